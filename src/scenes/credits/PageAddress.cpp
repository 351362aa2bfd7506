/*
 * Turns a configured page into an address for the browser: anything with a scheme passes through
 * unchanged, and the rest is looked up in the folders from pageFolders(), where the first regular
 * file found wins.
 */
#include "scenes/credits/PageAddress.h"

#include <filesystem>
#include <system_error>

#include "engine/browser/BrowserOpener.h"

namespace credits {

namespace {
// The first character must be a letter; digits, +, - and . may follow. "https:" counts, while
// "a/b:c" does not, because a slash comes before the colon.
bool hasScheme(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}
}  // namespace

std::vector<std::string> pageFolders(const std::string& assetRoot) {
    if (assetRoot.empty()) return {};
    return {assetRoot, (std::filesystem::path(assetRoot) / ".." / "doc" / "kiraru").string()};
}

std::string resolvePageAddress(const std::string& configured, const std::string& assetRoot) {
    if (configured.empty() || hasScheme(configured)) return configured;
    namespace fs = std::filesystem;
    for (const std::string& folder : pageFolders(assetRoot)) {
        std::error_code ec;
        // With ec, a missing file sends the search on to the next folder instead of throwing. The
        // ".." in the second folder is resolved here.
        const fs::path page = fs::canonical(fs::path(folder) / configured, ec);
        if (!ec && fs::is_regular_file(page, ec)) {
            return stage::BrowserOpener::fileAddress(page.string());
        }
    }
    return {};
}

}  // namespace credits
