// The fifteen kinds of error as the checker window shows them, for the host program that reads
// its tree: each kind's switch name, its node text, whether it is a warning, and the caption of
// its box in the options dialog.
#pragma once

#include <string>
#include <vector>

// The pictures of the window's tree, by their index in its image list.
enum TTreeIcon : int { tiError = 0, tiWarning = 1, tiMap = 2, tiLayer = 3, tiObject = 4 };

struct TCheckerKind {
  int Kind;
  const char* Name; // the switch: "NoShapes" ...
  const char* Text; // UTF-8
  bool Warning;
  const char* BoxCaption; // UTF-8
  // What it means, in one line of English, for the help and the README.
  const char* Meaning;
  // The window can fix an error of the kind.
  bool Fixable;
};

const std::vector<TCheckerKind>& CheckerKinds();
// The names of every kind, or of the fixable ones, in kind order: "NoShapes, EmptyShapes, ...".
std::string KindNames(bool fixableOnly = false);
// The kind of a node text (UTF-8), or nil.
const TCheckerKind* KindOfText(const std::string& text);
// The kind of a switch name, letter case ignored, or nil.
const TCheckerKind* KindOfName(const std::string& name);
