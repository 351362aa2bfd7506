#pragma once
// The web share pages of the services the photo screen offers, with the share text in the
// address. The text is percent-encoded byte by byte (UTF-8), everything but A-Z a-z 0-9 - . _ ~,
// so no character of it can end the parameter or add another.

#include <string>
#include <string_view>

#include "host/PictureServices.h"

namespace host {

std::string percentEncode(std::string_view text);
// The share page's address, e.g. "https://twitter.com/intent/tweet?text=..." .
std::string shareAddress(ShareService service, std::string_view text);
const char* serviceName(ShareService service);

}  // namespace host
