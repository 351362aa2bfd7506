/*
 * Checks that AssetFiles reads files below its root and refuses names that lead out of it. The
 * test builds a small tree as the root and puts a readable file beside it, so a refusal cannot be
 * mistaken for a missing file. The root is shared by the whole process, so the old one is saved
 * and put back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/system/AssetFiles.h"

namespace {

TEST(AssetFiles, ReadsInsideTheRootOnly) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() / ("kiraru-assets-" + std::to_string(::getpid()));
    fs::create_directories(root / "characters/kiraru/sounds");
    std::ofstream(root / "characters/kiraru/sounds/voice.csv", std::ios::binary)
        << "id,type\n1,5\n";
    std::ofstream(root.parent_path() / "outside.txt") << "secret";

    const std::string previous = stage::AssetFiles::root();
    stage::AssetFiles::setRoot(root.string() + "/");
    // The trailing slash given to setRoot is dropped.
    EXPECT_EQ(stage::AssetFiles::root(), root.string());

    EXPECT_EQ(stage::AssetFiles::read("characters/kiraru/sounds/voice.csv").value_or("?"),
              "id,type\n1,5\n");
    EXPECT_TRUE(stage::AssetFiles::exists("characters/kiraru/sounds/voice.csv"));
    EXPECT_FALSE(stage::AssetFiles::exists("characters/kiraru/sounds"));  // a folder is no file
    EXPECT_FALSE(stage::AssetFiles::read("characters/sora/sounds/voice.csv").has_value());

    // The empty name and the last one lead to the root itself, which is refused too.
    for (const char* escape :
         {"../outside.txt", "characters/../../outside.txt", "/etc/passwd", "", "characters/.."}) {
        SCOPED_TRACE(escape);
        EXPECT_EQ(stage::AssetFiles::fullPath(escape), "");
        EXPECT_FALSE(stage::AssetFiles::read(escape).has_value());
    }
    // Names that merely contain dots are fine.
    EXPECT_NE(stage::AssetFiles::fullPath("a/..b/c..."), "");

    stage::AssetFiles::setRoot(previous);
    fs::remove_all(root);
    fs::remove(root.parent_path() / "outside.txt");
}

}  // namespace
