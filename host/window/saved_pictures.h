// Where F12 in the window saves the picture: in the desktop's pictures folder, as the user's
// user-dirs.dirs names it (XDG_PICTURES_DIR, what screenshot tools use), or in the current folder
// where none is named or it is not there; under a name with the local time, a number added when
// that name is taken.
#pragma once

#include <ctime>
#include <string>

// The folder, without a slash at its end (the current one by its whole path). home is $HOME and configHome
// $XDG_CONFIG_HOME (null pointers: not set; the latter is then $HOME/.config).
std::string PicturesFolder(const char* home, const char* configHome);

// quorvale-2026-11-01-213000.png in that folder, or quorvale-2026-11-01-213000-2.png (and on)
// where a file of that name is there already.
std::string NewPictureName(const std::string& folder, const std::tm& localTime);
