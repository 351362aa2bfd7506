// The one entry for pictures from files: the decoder is chosen by the first bytes, so a JPEG
// saved under a .png name (as some phones and chat apps do) still loads.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/image/Image.h"

namespace stage::image {

namespace {

// Far beyond any photo that fits the size limits; a file over it is not read into memory.
constexpr long long kMaxFileBytes = 256LL * 1024 * 1024;

bool isPng(std::span<const uint8_t> b) {
    static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 8 && std::equal(kSig, kSig + 8, b.begin());
}

bool isJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

}  // namespace

Image decodeImage(std::span<const uint8_t> bytes, const DecodeLimits& limits, std::string* error) {
    if (isJpeg(bytes)) return decodeJpeg(bytes, limits, error);
    if (isPng(bytes)) {
        Image img = decodePng(bytes, error);
        if (limits.maxSide > 0) img = shrinkToFit(std::move(img), limits.maxSide);
        return img;
    }
    if (error) *error = "not a picture this app reads (PNG or JPEG)";
    return {};
}

Image loadImage(const std::string& path, const DecodeLimits& limits, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        if (error) *error = "cannot open " + path;
        return {};
    }
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0 && st.st_size > kMaxFileBytes) {
        if (error) *error = path + ": file too large for a picture";
        return {};
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::string why;
    Image img = decodeImage(bytes, limits, &why);
    if (img.empty() && error) *error = path + ": " + why;
    return img;
}

}  // namespace stage::image
