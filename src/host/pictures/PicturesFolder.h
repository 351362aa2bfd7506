#pragma once
// Where the user keeps pictures: XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (the
// file xdg-user-dirs writes, lines like XDG_PICTURES_DIR="$HOME/Bilder"), else ~/Pictures.
// A value that is $HOME itself means the folder is switched off, and ~/Pictures is used too.

#include <string>

namespace host {

// `home` and `configHome` as $HOME and $XDG_CONFIG_HOME ("" when unset: ~/.config).
// "" when there is no home folder to start from.
std::string picturesFolder(const std::string& home, const std::string& configHome);
// The same from the process environment.
std::string picturesFolder();

}  // namespace host
