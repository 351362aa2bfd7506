// Asset lookup along the search path and whole-file reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/FileUtils.h"

namespace stage {
namespace {

namespace fs = std::filesystem;

TEST(FileUtils, SearchPathOrderAbsolutePathsAndMissingFiles) {
    const fs::path root = fs::path(KIRARU_BINARY_DIR) / "test-tmp" / "fileutils";
    // Clears what an earlier run left behind, since a stale file could satisfy a lookup that
    // should fail.
    fs::remove_all(root);
    fs::create_directories(root / "a" / "img");
    fs::create_directories(root / "b" / "img");
    std::ofstream(root / "a" / "img" / "both.png") << "from a";
    std::ofstream(root / "b" / "img" / "both.png") << "from b";
    // The explicit length keeps the zero byte and what follows it. Reading back all three bytes
    // shows that contents are not cut at the first zero.
    std::ofstream(root / "b" / "img" / "only-b.png", std::ios::binary) << std::string("x\0y", 3);

    FileUtils files;
    files.setSearchPaths({(root / "a").string(), (root / "b").string()});
    EXPECT_EQ(files.getContents("img/both.png"), "from a");
    EXPECT_EQ(files.getContents("img/only-b.png"), std::string("x\0y", 3));
    // The true flag puts the folder at the front, although it is already in the list, so its copy
    // now wins.
    files.addSearchPath((root / "b").string(), true);
    EXPECT_EQ(files.getContents("img/both.png"), "from b");
    // An absolute path is returned as it is: folder a's copy is found even though b is searched
    // first.
    EXPECT_EQ(files.fullPathForFilename((root / "a" / "img" / "both.png").string()),
              (root / "a" / "img" / "both.png").string());
    EXPECT_FALSE(files.isFileExist("img/none.png"));
    // A missing file gives no value, which callers can tell apart from an empty file.
    EXPECT_FALSE(files.getContents("img/none.png").has_value());
    EXPECT_FALSE(files.isFileExist("img")) << "folders are not files";
    EXPECT_FALSE(files.isFileExist(""));

    // A trailing slash is added, so a file name can be appended directly.
    files.setWritablePath("/tmp/data");
    EXPECT_EQ(files.getWritablePath(), "/tmp/data/");
}

}  // namespace
}  // namespace stage
