/*
 * Works out the default asset folder from the location of the running program.
 * defaultAssetDirFor() tries the installed folder, then climbs from the program folder looking for
 * a marker file; an empty string from a helper means that it found nothing.
 */
#include "engine/system/InstallPaths.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef KIRARU_INSTALL_ASSET_RELDIR
#define KIRARU_INSTALL_ASSET_RELDIR "../share/kiraru"
#endif

namespace stage {

namespace {
namespace fs = std::filesystem;

bool isDirectory(const fs::path& p) {
    // The error_code overload makes a missing path count as false instead of throwing.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Build programs sit at most this deep below the build folder (build/tests/tools/x/x).
constexpr int kBuildTreeDepth = 5;

std::string buildTreeAssetDir(fs::path dir) {
    for (int i = 0; i < kBuildTreeDepth && !dir.empty(); ++i) {
        std::ifstream marker(dir / "KiraruAssetTree.txt");
        std::string line;
        if (marker && std::getline(marker, line) && !line.empty()) return line;
        // The filesystem root is its own parent, so the climb ends here.
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return {};
}
}  // namespace

const char* installedAssetDirRelative() {
    return KIRARU_INSTALL_ASSET_RELDIR;
}

std::string programDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string defaultAssetDirFor(const std::string& programDir) {
    if (!programDir.empty()) {
        // With the default setting, "/usr/local/bin" gives "/usr/local/share/kiraru" once the ".."
        // is folded away.
        const fs::path installed =
            (fs::path(programDir) / installedAssetDirRelative()).lexically_normal();
        if (isDirectory(installed)) return installed.string();
        std::string built = buildTreeAssetDir(programDir);
        if (!built.empty()) return built;
    }
    return "assets";
}

std::string defaultAssetDir() {
    return defaultAssetDirFor(programDir());
}

}  // namespace stage
