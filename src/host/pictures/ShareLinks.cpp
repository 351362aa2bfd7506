#include "host/pictures/ShareLinks.h"

namespace host {

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string shareAddress(ShareService service, std::string_view text) {
    const std::string encoded = percentEncode(text);
    switch (service) {
        case ShareService::Twitter:
            return "https://twitter.com/intent/tweet?text=" + encoded;
        case ShareService::Facebook:
            // Facebook's share page takes no free text of its own, only a quote to go with it.
            return "https://www.facebook.com/sharer/sharer.php?quote=" + encoded;
        case ShareService::Line:
            return "https://line.me/R/share?text=" + encoded;
    }
    return {};
}

const char* serviceName(ShareService service) {
    switch (service) {
        case ShareService::Twitter:
            return "Twitter";
        case ShareService::Facebook:
            return "Facebook";
        case ShareService::Line:
            return "LINE";
    }
    return "";
}

}  // namespace host
