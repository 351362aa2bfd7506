#pragma once
// Where the app keeps its data (the saved settings and the notification spool).
//
//   explicit override (--data-dir) > $KIRARU_DATA_DIR > $XDG_DATA_HOME/kiraru
//   > $HOME/.local/share/kiraru
// Relative XDG_DATA_HOME values are ignored, as the XDG rules ask.

#include <string>
#include <string_view>

namespace stage {

std::string resolveDataDir(std::string_view override = {});

// The settings database inside a data folder: dir + "/settings.db".
std::string settingsPath(std::string_view dataDir);

// mkdir -p with mode 0700; true when the folder exists afterwards.
bool makeDirectories(const std::string& dir);

}  // namespace stage
