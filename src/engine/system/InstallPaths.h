#pragma once
// Where the programs find the generated asset tree when none is given (--assets, $KIRARU_ASSETS).
// Nothing absolute is compiled in, so an installed tree works under any prefix or DESTDIR copy:
//
//   1. installed: <program dir>/<bin to data dir>/kiraru, e.g. /usr/local/bin/../share/kiraru
//   2. build tree: the folder named in "KiraruAssetTree.txt" of the build folder, which the
//      configure step writes and which sits a few folders above every built program
//   3. "assets" (relative), which only a run from such a folder finds

#include <string>

namespace stage {

// Folder of the running program (from /proc/self/exe), "" when the system does not say.
std::string programDir();

// The rules above for a program in `programDir`.
std::string defaultAssetDirFor(const std::string& programDir);
// The same for the running program.
std::string defaultAssetDir();

// The installed asset folder relative to the program folder ("../share/kiraru" by default).
const char* installedAssetDirRelative();

}  // namespace stage
