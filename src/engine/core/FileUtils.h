#pragma once
// Finding and reading files: asset names are looked up along the search
// path (the generated asset tree first); absolute paths are used as they are.
// The writable folder is the app's data directory.

#include <optional>
#include <string>
#include <vector>

namespace stage {

class FileUtils {
  public:
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(std::string path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The existing file `name` stands for, or "" when there is none.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    // The whole file, or nullopt when it is missing or unreadable.
    std::optional<std::string> getContents(const std::string& name) const;

    // Always ends with '/'. Set by the app; "./" until then.
    void setWritablePath(std::string path);
    const std::string& getWritablePath() const { return writablePath_; }

  private:
    std::vector<std::string> searchPaths_;
    std::string writablePath_ = "./";
};

}  // namespace stage
