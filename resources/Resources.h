// The module's own pictures (tree icons, tool-bar glyphs, the macro picture, the check-box
// pictures, the pattern bitmaps and the cursors), embedded at build time from the .pic files
// beside this header.
#pragma once

// Enters the pictures as the resources of the module that this is linked into; before any unit
// looks a resource up.
void ResourcesInitialization();
// Takes them out again, before the module is unloaded.
void ResourcesFinalization();
