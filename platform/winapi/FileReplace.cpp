#include "platform/winapi/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How much is written between two looks at the stop.
constexpr size_t WriteChunk = size_t{1} << 20;
// The longest file name whose temporary keeps all of it; a longer one is cut in the temporary's
// name, which must stay within the file system's limit of 255 bytes.
constexpr size_t KeptNameLength = 200;

bool Stopped(const volatile std::sig_atomic_t* stop) {
  return stop != nullptr && *stop != 0;
}

// 0, or the error of the write that failed.
int WriteAll(int fd, std::string_view text, const volatile std::sig_atomic_t* stop) {
  size_t done = 0;
  while (done < text.size()) {
    if (Stopped(stop))
      return ECANCELED;
    const ssize_t written =
        ::write(fd, text.data() + done, std::min(WriteChunk, text.size() - done));
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    done += static_cast<size_t>(written);
  }
  return 0;
}

// Collects the pieces of a text and writes them out a chunk at a time; after the first failure
// it only keeps its error.
class TChunkWriter {
public:
  TChunkWriter(int fd, const volatile std::sig_atomic_t* stop) : FFd(fd), FStop(stop) {}

  void Add(std::string_view piece) {
    if (FError != 0)
      return;
    // A large piece goes out as it is, not through a copy.
    if (piece.size() >= WriteChunk) {
      Flush();
      if (FError == 0)
        FError = WriteAll(FFd, piece, FStop);
      return;
    }
    FBuffer += piece;
    if (FBuffer.size() >= WriteChunk)
      Flush();
  }
  // 0, or the error of the write that failed.
  int Finish() {
    Flush();
    return FError;
  }

private:
  void Flush() {
    if (FError == 0)
      FError = WriteAll(FFd, FBuffer, FStop);
    FBuffer.clear();
  }

  int FFd;
  const volatile std::sig_atomic_t* FStop;
  std::string FBuffer;
  int FError = 0;
};

// Writes what Produce hands out into Fd: 0, or the error of the write that failed.
int WriteProduced(int fd, const std::function<void(const TTextSink&)>& produce,
                  const volatile std::sig_atomic_t* stop) {
  TChunkWriter writer(fd, stop);
  produce([&writer](std::string_view piece) { writer.Add(piece); });
  return writer.Finish();
}

TFileReplaceResult Failure(TFileReplaceResult::TStep step, int error) {
  return TFileReplaceResult{step, error};
}

// What cannot be replaced by another file is written where it is.
TFileReplaceResult WriteInPlace(const std::string& path,
                                const std::function<void(const TTextSink&)>& produce,
                                const volatile std::sig_atomic_t* stop) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return Failure(TFileReplaceResult::Create, errno);
  int error;
  try {
    error = WriteProduced(fd, produce, stop);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && error == 0)
    error = errno;
  return error == 0 ? TFileReplaceResult{} : Failure(TFileReplaceResult::Write, error);
}

} // namespace

std::string TFileReplaceResult::Problem() const {
  if (Error == 0)
    return {};
  if (Error == ECANCELED)
    return "not written: stopped";
  static const char* const verbs[] = {
      "", "cannot be created: ", "cannot be written: ", "cannot be replaced: "};
  return verbs[Step] + std::string(std::strerror(Error));
}

TFileReplaceResult ReplaceFileContents(const std::string& path, std::string_view text,
                                       const volatile std::sig_atomic_t* stop) {
  return ReplaceFileContents(
      path, [text](const TTextSink& sink) { sink(text); }, stop);
}

TFileReplaceResult ReplaceFileContents(const std::string& path,
                                       const std::function<void(const TTextSink&)>& produce,
                                       const volatile std::sig_atomic_t* stop) {
  using TStep = TFileReplaceResult::TStep;
  constexpr TStep Create = TFileReplaceResult::Create, Write = TFileReplaceResult::Write,
                  Replace = TFileReplaceResult::Replace;
  if (Stopped(stop))
    return Failure(Create, ECANCELED);
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode))
    return WriteInPlace(path, produce, stop);
  // A link is followed: the file it leads to is replaced, and the link stays.
  std::string target = path;
  if (exists) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "/." + name.substr(0, KeptNameLength) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return Failure(Create, errno);
  auto abandon = [&temp, fd](TStep step, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Failure(step, error);
  };

  // The new file gets the old one's permissions and owner; a new path the permissions that
  // creating the file would have given it.
  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0)
    return abandon(Create, errno);
  // Only a privileged writer can give a file away; without that right the new file is the
  // writer's, as a file the writer creates is.
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
  }

  int written;
  try {
    written = WriteProduced(fd, produce, stop);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (written != 0)
    return abandon(Write, written);
  if (::fsync(fd) != 0)
    return abandon(Write, errno);
  const int closed = ::close(fd);
  const int closeError = errno;
  if (closed != 0) {
    ::unlink(temp.c_str());
    return Failure(Write, closeError);
  }
  if (Stopped(stop)) {
    ::unlink(temp.c_str());
    return Failure(Replace, ECANCELED);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Failure(Replace, error);
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}
