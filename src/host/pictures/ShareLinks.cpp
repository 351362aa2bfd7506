/*
 * Builds the address that opens a service's share page with the text filled in, and gives the name
 * to show for each service. Both switches must cover a newly added service.
 */
#include "host/pictures/ShareLinks.h"

#include "engine/browser/BrowserOpener.h"

namespace host {

std::string percentEncode(std::string_view text) {
    return stage::BrowserOpener::percentEncode(text);
}

std::string shareAddress(ShareService service, std::string_view text) {
    // Encoded before it is joined on, so "a b&c" arrives as a%20b%26c and the & starts no new
    // parameter.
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
    // Reached only by a value no case names.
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
