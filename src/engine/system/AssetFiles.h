#pragma once
// Read-only access to the app's asset tree ("characters/kiraru/sounds/voice.csv"
// and so on). Paths handed around the program are relative to one asset root,
// set once at start (the app, the tools' --assets).

#include <optional>
#include <string>
#include <string_view>

namespace stage {

class AssetFiles {
  public:
    static void setRoot(std::string root);
    static const std::string& root();

    // root + "/" + relative. Relative paths containing ".." segments or
    // starting with "/" are refused (empty result): assets stay inside the root.
    static std::string fullPath(std::string_view relative);

    // Whole file, or nullopt when missing or unreadable.
    static std::optional<std::string> read(std::string_view relative);
    static bool exists(std::string_view relative);
};

// Whole file at an ordinary filesystem path, or nullopt.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace stage
