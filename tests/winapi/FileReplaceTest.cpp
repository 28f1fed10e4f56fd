// Replacing a file whole: the path names the old file or the new one, never a part of either.
#include "platform/winapi/FileReplace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's folder.
    Dir = fs::temp_directory_path() /
          ("orbisk-replace-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    File = (Dir / "data.json").string();
  }
  void TearDown() override { fs::remove_all(Dir); }

  static void Put(const std::string& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names in the folder: a temporary left behind would show.
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
  }

  fs::path Dir;
  std::string File;
};

// While it lives, no file of the process may grow past Bytes: a write beyond fails with EFBIG
// as a full disk fails one with ENOSPC.
class TFileSizeLimit {
public:
  // The signal is ignored before the limit is set, because SIGXFSZ by default ends the process;
  // ignored, it lets the write fail with EFBIG. Just the soft limit is lowered, so the destructor
  // may raise it again without privileges.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

private:
  rlimit FOld{};
  void (*FOldHandler)(int);
};

// The empty text comes last: bytes of the longer text would show if the file were overwritten
// without being cut.
TEST_F(FileReplace, ANewFileAndAReplacedOneHoldTheTextAndNothingElseIsLeft) {
  EXPECT_FALSE(ReplaceFileContents(File, "first").Failed());
  EXPECT_EQ(Text(File), "first");
  EXPECT_FALSE(ReplaceFileContents(File, "second, longer").Failed());
  EXPECT_EQ(Text(File), "second, longer");
  EXPECT_FALSE(ReplaceFileContents(File, "").Failed());
  EXPECT_EQ(Text(File), "");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplace, AWriteThatFailsMidwayLeavesTheOldFileAndNoTemporary) {
  const std::string old(10000, 'o');
  Put(File, old);
  const std::string path = (Dir / "new.json").string();
  TFileReplaceResult replaced, created;
  {
    // The limit holds for the whole process, so the block keeps it to the two calls. The 10000 old
    // bytes were written before it, and 20000 new ones cannot fit in 4096.
    const TFileSizeLimit limit(4096);
    replaced = ReplaceFileContents(File, std::string(20000, 'n'));
    created = ReplaceFileContents(path, std::string(20000, 'n'));
  }
  EXPECT_EQ(replaced.Step, TFileReplaceResult::Write);
  EXPECT_EQ(replaced.Error, EFBIG);
  EXPECT_EQ(replaced.Problem(), "cannot be written: File too large");
  EXPECT_EQ(Text(File), old);
  EXPECT_EQ(created.Error, EFBIG);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplace, AStopLeavesTheOldFile) {
  Put(File, "old");
  // The flag is set before the call, so the stop is already there when the replacement starts. Its
  // type is the one a signal handler may write to.
  volatile std::sig_atomic_t stop = 1;
  const TFileReplaceResult result = ReplaceFileContents(File, "new", &stop);
  EXPECT_EQ(result.Error, ECANCELED);
  EXPECT_EQ(result.Problem(), "not written: stopped");
  EXPECT_EQ(Text(File), "old");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplace, TheFileKeepsItsPermissionsAndALinkStaysALink) {
  Put(File, "old");
  ASSERT_EQ(chmod(File.c_str(), 0640), 0);
  const fs::path link = Dir / "link.json";
  fs::create_symlink(File, link);
  // The call goes through the link, yet the new text has to land in the file behind it. Renaming a
  // new file over the link's own path would turn the link into a regular file.
  ASSERT_FALSE(ReplaceFileContents(link.string(), "new").Failed());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Text(File), "new");
  struct stat info {};
  ASSERT_EQ(stat(File.c_str(), &info), 0);
  // The mask drops the file type and leaves the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A device keeps its place and takes the text, a folder is refused, and a missing parent folder is
// reported, not made.
TEST_F(FileReplace, WhatIsNoRegularFileIsWrittenInPlaceOrRefused) {
  EXPECT_FALSE(ReplaceFileContents("/dev/null", "text").Failed());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const TFileReplaceResult folder = ReplaceFileContents(Dir.string(), "text");
  EXPECT_EQ(folder.Problem(), "cannot be created: Is a directory");
  EXPECT_TRUE(fs::is_directory(Dir));
  const TFileReplaceResult missing = ReplaceFileContents((Dir / "no" / "file").string(), "text");
  EXPECT_EQ(missing.Problem(), "cannot be created: No such file or directory");
}

} // namespace
