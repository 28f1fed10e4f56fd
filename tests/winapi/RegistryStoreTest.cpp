/*
 * Checks a file-backed registry, reached through the Windows Reg* calls, against a scratch file on
 * disk. The fixture points the process-wide store at a fresh file before each test, and its
 * helpers write, read and list keys through those same calls. To prove that data reached the disk,
 * a test calls SetRegistryFile again, which drops the state in memory, and then reads back. Tests
 * of refused changes compare the raw file text before and after, or look for keys that must not
 * exist.
 */
#include "platform/winapi/RegistryStore.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owns the scratch directory and the store's global settings for one test. The current file and
// the read-only flag outlive a test within the process, so both are set on the way in and reset on
// the way out.
class RegistryStore : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name together keep test processes that run in parallel out of
    // each other's directories.
    Dir = fs::temp_directory_path() /
          ("orbisk-reg-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a directory of the same name, and an old
    // registry file in it would be loaded as this test's data.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    File = (Dir / "registry.reg").string();
    SetRegistryFile(File);
    SetRegistryReadOnly(false);
  }
  // The store lets go of the file before the directory is removed. The read-only flag is cleared
  // here too, since a test that stops at a failed ASSERT never reaches its own cleanup.
  void TearDown() override {
    SetRegistryReadOnly(false);
    SetRegistryFile("");
    fs::remove_all(Dir);
  }

  // The size passed on counts the terminating zero, so "1" is stored as 2 bytes. GetString relies
  // on this when it compares the size with strlen + 1.
  static LONG SetString(HKEY key, const char* name, const std::string& value) {
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
  }
  // Failures come back as marker strings, so a mismatch in EXPECT_EQ shows whether the key or the
  // value was absent. The buffer limits values to 511 characters plus the zero; a longer one would
  // be reported as "<no value>".
  static std::string GetString(HKEY root, const char* subKey, const char* name) {
    HKEY key = 0;
    if (RegOpenKey(root, subKey, &key) != ERROR_SUCCESS)
      return "<no key>";
    char buffer[512];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG status =
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
      return "<no value>";
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, std::strlen(buffer) + 1);
    return buffer;
  }
  // Lists direct children in the store's own order. An existing key without children gives an
  // empty vector, while a key that cannot be opened gives "<no key>", so the two cases stay
  // distinct in a comparison.
  static std::vector<std::string> SubKeys(HKEY root, const char* subKey) {
    std::vector<std::string> names;
    HKEY key = 0;
    if (RegOpenKey(root, subKey, &key) != ERROR_SUCCESS)
      return {"<no key>"};
    char name[256];
    for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i)
      names.push_back(name);
    RegCloseKey(key);
    return names;
  }
  // Reads the bytes unchanged for before-and-after comparisons. A file that is missing gives the
  // same empty text as an empty one.
  std::string FileText() const {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path Dir;
  std::string File;
};

TEST_F(RegistryStore, CreatesKeysAndValuesThatSurviveAReload) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Brenvo\\GIS", &key), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, nullptr, "default"), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, "Active", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  SetRegistryFile(File); // drop what is in memory: read the file again
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "Software\\Brenvo\\GIS", ""), "default");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "Software\\Brenvo\\GIS", "Active"), "1");
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, ""), std::vector<std::string>{"Software"});
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, "Software"), std::vector<std::string>{"Brenvo"});
  EXPECT_EQ(SubKeys(HKEY_CLASSES_ROOT, ""), std::vector<std::string>{});
  // The temporary file of the atomic write is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(RegistryStore, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  const AnsiString cyrillic = Cp1251("Ключ");
  const AnsiString upper = Cp1251("КЛЮЧ");
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ("CLSID\\" + cyrillic).c_str(), &key), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, "Value", "a"), ERROR_SUCCESS);
  // Differs from the first name only in case, so it must overwrite that value and not add a second
  // one.
  EXPECT_EQ(SetString(key, "VALUE", "b"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, ("clsid\\" + upper).c_str(), "value"), "b");
  EXPECT_EQ(SubKeys(HKEY_CLASSES_ROOT, "CLSID"), std::vector<std::string>{cyrillic});

  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ("CLSID\\" + cyrillic).c_str(), &key), ERROR_SUCCESS);
  char name[16];
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Value");
  // On input the size is the room in the buffer, zero included; on output it is the length without
  // the zero, 5 for "Value". It has to be set again before the next call.
  EXPECT_EQ(nameSize, 5u);
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryStore, AnyByteTextRoundTripsThroughTheFile) {
  // Holds the characters that the file format itself uses. If the writer left the percent sign as
  // it is, "100%41" would read back as "100A".
  std::string odd = "quote\" percent% 100%41 ] [x] back\\slash\nline\ttab";
  odd += Cp1251("Проверка объекта");
  odd += '\x7F';
  const std::string keyName = "Key ]%\"" + Cp1251("Ж");
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, keyName.c_str(), &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "Name=\"x\"", odd), ERROR_SUCCESS);
  RegCloseKey(key);
  SetRegistryFile(File);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, keyName.c_str(), "Name=\"x\""), odd);
}

TEST_F(RegistryStore, RefusesEmptyNamesInAPath) {
  HKEY key = 0;
  for (const char* path : {"\\Software", "Software\\", "Software\\\\Brenvo"})
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, path, &key), ERROR_BAD_PATHNAME) << path;
  // The third path starts with a valid name, so this also shows that a path is refused before its
  // leading part is created.
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, ""), std::vector<std::string>{});
}

TEST_F(RegistryStore, ReadOnlyRefusesEveryChangeButReads) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "A\\B", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "V", "1"), ERROR_SUCCESS);
  const std::string before = FileText();

  SetRegistryReadOnly(true);
  HKEY other = 0;
  // The key exists already, so creating it would change nothing, yet the call is still refused.
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "A\\B", &other), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "C", &other), ERROR_ACCESS_DENIED);
  // This handle was opened while writing was allowed; the flag is checked at each change, not when
  // the key is opened.
  EXPECT_EQ(SetString(key, "V", "2"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(key, "V"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "A\\B", "V"), "1");
  EXPECT_EQ(FileText(), before);
  RegCloseKey(key);
}

TEST_F(RegistryStore, DeletesOnlyKeysWithoutSubkeys) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "CLSID\\X\\InprocServer32", &key), ERROR_SUCCESS);
  // A key with a child cannot be deleted, so a branch has to be removed from the bottom up.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\X"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\X\\InprocServer32"), ERROR_SUCCESS);
  // The handle names a deleted key now.
  EXPECT_EQ(SetString(key, nullptr, "x"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\X"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\X"), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key still has to be closed, and that succeeds once.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SubKeys(HKEY_CLASSES_ROOT, "CLSID"), std::vector<std::string>{});
}

TEST_F(RegistryStore, QueryReportsTheSizeItNeeds) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "V", "12345"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // Five characters and the terminating zero.
  EXPECT_EQ(size, 6u);
  BYTE small[3] = {'x', 'x', 'x'};
  size = sizeof small;
  // With 3 bytes of room the call fails but still reports the full 6, so a caller can allocate
  // that much and retry.
  EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(RegQueryValueEx(key, "W", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "K\\Missing", &key), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryStore, AChangeThatCannotBeWrittenIsNotMade) {
  SetRegistryFile((Dir / "missing-dir" / "registry.reg").string());
  HKEY key = 0;
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_CANTWRITE);
  EXPECT_EQ(GetRegistryFileProblem(), "cannot be created: No such file or directory");
  // The failed write must leave no trace in memory either. The answer is "not found" and not
  // ERROR_BADDB, because a file that does not exist counts as an empty registry, not as a broken
  // one.
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_FILE_NOT_FOUND);
}

// A change replaces the file by a whole new one that keeps the old one's permissions.
TEST_F(RegistryStore, AChangeKeepsTheFilesPermissions) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
  ASSERT_EQ(chmod(File.c_str(), 0600), 0);
  ASSERT_EQ(SetString(key, "v", "1"), ERROR_SUCCESS);
  struct stat info {};
  ASSERT_EQ(stat(File.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
  RegCloseKey(key);
}

TEST_F(RegistryStore, ABrokenFileIsNeitherUsedNorOverwritten) {
  {
    std::ofstream out(File);
    // The second quote closes the name right after "unterminated=", so the parser meets 1 where
    // the equals sign should be.
    out << "[HKEY_LOCAL_MACHINE\\K]\n\"unterminated=\"1\"\n";
  }
  const std::string before = FileText();
  SetRegistryFile(File);
  HKEY key = 0;
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_BADDB);
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "L", &key), ERROR_BADDB);
  EXPECT_EQ(GetRegistryFileProblem(), "is not a registry file");
  EXPECT_EQ(FileText(), before);
}

// Files that name what the registry cannot hold apart or cannot open are refused whole, as a
// file that is not in the format is: every call answers ERROR_BADDB, unrelated keys included,
// and nothing is written over the file.
TEST_F(RegistryStore, AFileWithNamesTheRegistryCannotHoldIsRefusedWhole) {
  // In these texts %5C decodes to a backslash and %00 to a zero byte. A backslash separates key
  // names in a path and a zero ends a C string, so no call could address such a name.
  const struct {
    const char* Case;
    const char* Text;
  } files[] = {
      {"backslash inside a key name", "[HKEY_LOCAL_MACHINE\\x%5C]\n"},
      {"backslash between two names", "[HKEY_LOCAL_MACHINE\\a%5Cb]\n@=\"1\"\n"},
      {"zero byte as a key name", "[HKEY_LOCAL_MACHINE\\%00]\n"},
      {"zero byte inside a key name", "[HKEY_CLASSES_ROOT\\a%00b]\n"},
      {"zero byte inside a value name", "[HKEY_LOCAL_MACHINE\\K]\n\"%00\"=\"1\"\n"},
      {"two keys equal but for case", "[HKEY_LOCAL_MACHINE\\Key]\n[HKEY_LOCAL_MACHINE\\KEY]\n"},
      {"a key and the parent of another, equal but for case",
       "[HKEY_LOCAL_MACHINE\\Key\\Sub]\n[HKEY_LOCAL_MACHINE\\key]\n"},
      {"two values equal but for case",
       "[HKEY_LOCAL_MACHINE\\K]\n\"Name\"=\"1\"\n\"NAME\"=\"2\"\n"},
      {"one value twice", "[HKEY_LOCAL_MACHINE\\K]\n\"Name\"=\"1\"\n\"Name\"=\"2\"\n"},
      {"two values of a root equal but for case",
       "[HKEY_LOCAL_MACHINE]\n\"v\"=\"1\"\n[HKEY_LOCAL_MACHINE]\n\"V\"=\"2\"\n"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.Case);
    {
      std::ofstream out(File, std::ios::binary | std::ios::trunc);
      // The valid section comes first, so a loader that kept what it had read before the error
      // would be caught by the open below.
      out << "[HKEY_LOCAL_MACHINE\\Unrelated]\n@=\"kept\"\n" << file.Text;
    }
    const std::string before = FileText();
    SetRegistryFile(File);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Unrelated", &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "L", &key), ERROR_BADDB);
    // Writes straight to the predefined root, which needs no opened handle, so the refusal has to
    // come from the value call itself.
    EXPECT_EQ(
        RegSetValueEx(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2),
        ERROR_BADDB);
    EXPECT_EQ(FileText(), before);
  }
}

// What the writer escapes reads back as it was, and a write keeps the file readable: after a
// change the file is read again to the same keys and values, names spelt as they were.
TEST_F(RegistryStore, EveryWriteLeavesAFileThatReadsBackTheSame) {
  {
    std::ofstream out(File, std::ios::binary);
    // The key reads as x%] and the value as "q" with its quotes. A plain backslash is allowed in a
    // value name, unlike in a key name. Mixed has no section of its own and exists only as the
    // parent of Case.
    out << "[HKEY_LOCAL_MACHINE\\x%25%5D]\n\"a\\b\"=\"%22q%22\"\n[HKEY_LOCAL_MACHINE\\Mixed\\Case]"
           "\n";
  }
  SetRegistryFile(File);
  HKEY key = 0;
  // Adding an unrelated key makes the store write the whole file anew, including the entries it
  // had only loaded.
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "other", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "v", "1"), ERROR_SUCCESS);
  RegCloseKey(key);
  SetRegistryFile(File);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "x%]", "a\\b"), "\"q\"");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "other", "v"), "1");
  // The names come back sorted, not in file order, where x%] stands first.
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, ""), (std::vector<std::string>{"Mixed", "other", "x%]"}));
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, "mixed"), (std::vector<std::string>{"Case"}));
}

TEST_F(RegistryStore, AFileThatCannotBeReadIsNeitherUsedNorReplaced) {
  // A directory stands for any file that is there but cannot be read.
  const fs::path unreadable = Dir / "unreadable.reg";
  // The entry inside would be lost if the store replaced the path with a new file.
  fs::create_directories(unreadable / "inside");
  SetRegistryFile(unreadable.string());
  HKEY key = 0;
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_BADDB);
  EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "L", &key), ERROR_BADDB);
  EXPECT_TRUE(fs::exists(unreadable / "inside"));
}

TEST_F(RegistryStore, MemoryOnlyWithoutAFile) {
  SetRegistryFile("");
  HKEY key = 0;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, "V", "1"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "K", "V"), "1");
  // The path given in SetUp must stay unused: choosing a file does not create it, and the changes
  // above must not reach it.
  EXPECT_FALSE(fs::exists(File));
}

} // namespace
