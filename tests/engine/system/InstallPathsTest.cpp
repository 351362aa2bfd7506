#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/system/InstallPaths.h"
#include "support/TempDir.h"

namespace {
namespace fs = std::filesystem;

TEST(InstallPaths, InstalledTreeIsFoundBesideTheProgramsFolder) {
    kiraru::test::TempDir root("install-paths");
    // A copy of an installed tree anywhere (a DESTDIR, a moved prefix) finds its own assets.
    fs::create_directories(root.path / "opt/k/bin");
    fs::create_directories(root.path / "opt/k/share/kiraru/img");
    // A build-tree marker further up loses against the installed tree.
    std::ofstream(root.path / "KiraruAssetTree.txt") << "/elsewhere/assets\n";
    EXPECT_EQ(stage::defaultAssetDirFor(root / "opt/k/bin"), root / "opt/k/share/kiraru");
    EXPECT_EQ(std::string(stage::installedAssetDirRelative()), "../share/kiraru");
}

TEST(InstallPaths, BuildTreeProgramsReadTheMarkerAFewFoldersUp) {
    kiraru::test::TempDir root("build-paths");
    fs::create_directories(root.path / "build/tools/kiraru-ctl");
    std::ofstream(root.path / "build/KiraruAssetTree.txt") << "/work/build/assets\n";
    EXPECT_EQ(stage::defaultAssetDirFor(root / "build/tools/kiraru-ctl"), "/work/build/assets");
    EXPECT_EQ(stage::defaultAssetDirFor(root / "build"), "/work/build/assets");
    // An empty marker names nothing (outside the build tree, whose own marker is further up).
    fs::path lone = fs::temp_directory_path() / ("kiraru-no-tree-" + std::to_string(::getpid()));
    fs::create_directories(lone / "a/b");
    std::ofstream(lone / "a/KiraruAssetTree.txt") << "";
    EXPECT_EQ(stage::defaultAssetDirFor((lone / "a/b").string()), "assets");
    fs::remove_all(lone);
}

TEST(InstallPaths, WithoutEitherTheRelativeFolderIsLeft) {
    EXPECT_EQ(stage::defaultAssetDirFor(""), "assets");
    EXPECT_EQ(stage::defaultAssetDirFor("/nonexistent/kiraru/bin"), "assets");
    // The running test program sits in the build tree.
    EXPECT_EQ(stage::defaultAssetDir(), KIRARU_ASSET_DIR);
}

}  // namespace
