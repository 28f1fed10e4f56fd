// Writing a whole file so that a failure or a stop midway never leaves it half written.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <string_view>

// What a replacement did: nothing failed (Error 0), or the step that failed, with the system's
// error number (ECANCELED when asked to stop).
struct TFileReplaceResult {
  enum TStep { Done, Create, Write, Replace };
  TStep Step = Done;
  int Error = 0;

  bool Failed() const { return Error != 0; }
  // "cannot be created: Permission denied", "cannot be written: No space left on device" ...
  std::string Problem() const;
};

// Replaces the file at Path (a link: the file it leads to) by Text. The text goes into a new
// file in the same folder, which is flushed to the disk, given the old file's permissions and
// owner and renamed over it, so the path names either the old file whole or the new one whole.
// On any failure the new file is removed and the old one is left as it was. A path that names
// something other than a regular file (a device, a pipe) is written in place, as nothing can be
// put in its stead. Stop, when given, is watched until the rename: once it is non-zero, nothing
// more is done and the old file stays.
TFileReplaceResult ReplaceFileContents(const std::string& path, std::string_view text,
                                       const volatile std::sig_atomic_t* stop = nullptr);

// Takes the text piece by piece.
using TTextSink = std::function<void(std::string_view)>;
// The same for a text that Produce hands to its sink in pieces, so that it is never whole in
// memory. An exception out of Produce removes the new file, leaves the old one as it was and goes
// on to the caller.
TFileReplaceResult ReplaceFileContents(const std::string& path,
                                       const std::function<void(const TTextSink&)>& produce,
                                       const volatile std::sig_atomic_t* stop = nullptr);
