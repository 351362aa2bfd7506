#pragma once
// Where the credits' two pages are: a configured address made into one the browser opener
// takes. An http(s) or file: address stays as it is; a relative path names a page of the asset
// tree, or else of the documentation folder installed beside it (<assets>/../doc/kiraru), and
// becomes that file's file: address. The folders are those the app runs with, never ones fixed
// when it was built.

#include <string>
#include <vector>

namespace credits {

// The folders the app's own pages may be opened from: the asset root and the documentation
// folder beside it.
std::vector<std::string> pageFolders(const std::string& assetRoot);

// The address to open; "" when a relative page is in none of the folders.
std::string resolvePageAddress(const std::string& configured, const std::string& assetRoot);

}  // namespace credits
