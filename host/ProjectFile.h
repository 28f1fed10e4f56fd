// Project files of the substitute host: a project as JSON text (UTF-8), read and written whole.
// The format is described in the README, section "Project files".
#pragma once

#include "host/ProjectData.h"
#include "platform/rtl/SysUtils.h"

#include <string>
#include <string_view>

// A file that is refused. The message names the place: a line and column for text that is not
// JSON, otherwise the JSON pointer of the offending value ("/maps/0/layers/1/id").
class EProjectFile : public Exception {
public:
  using Exception::Exception;
};

// The name of a command kind in project files ("move", "line", "arc", "close", "arcclose",
// "none"); empty for a kind outside the six.
std::string_view CommandKindName(int32_t kind);

// Reads a whole project, or raises EProjectFile and gives nothing; a text with a NUL byte is
// refused at the first one. Reading is linear in the size of the text. Where (a file name in
// UTF-8, as the file system has it), when given, begins the message, which is in code page 1251
// throughout.
TProjectData ParseProject(std::string_view text, const std::string& where = {});
// The same for a text read from the regular file at Path into Text, whose pages are given back
// as the objects are read, so that the text and the project are not held whole at once; the
// file is read again only for a message that names a place given back. A text that is not the
// file's whole content as it now stands is read as above, and held.
class TTextBuffer;
TProjectData ParseProjectFile(TTextBuffer& text, const std::string& path);
TProjectData ReadProjectFile(const std::string& path);

// The project as JSON text that ParseProject reads back to the same project. Raises
// EProjectFile for what JSON cannot carry (a number that is not finite, a command kind outside
// the six, a layer that lists an object the project lacks) and for a project that would not
// read back the same (the reader's message for what it refuses).
std::string ProjectToJson(const TProjectData& project);
void WriteProjectFile(const std::string& path, const TProjectData& project);
