/*
 * Produces test input in three separate steps: deflateBytes compresses bytes, base64 turns bytes
 * into text, and plist wraps keys and values in an XML document. Chained in that order they can
 * put compressed data into an entry, passed to plist as a ready-made element.
 */
#pragma once
// Builds particle-designer property lists for the tests.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace particles_test {

// Keys and values go in without XML escaping, so they must already be valid XML text. Entries come
// out in key order.
inline std::string plist(const std::map<std::string, std::string>& entries) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>\n";
    for (const auto& [key, value] : entries) {
        xml += "<key>" + key + "</key>";
        if (value.rfind("<", 0) == 0) {
            xml += value;  // already an element such as <true/> or <string>..</string>
        } else {
            xml += "<real>" + value + "</real>";
        }
        xml += "\n";
    }
    return xml + "</dict></plist>\n";
}

inline std::string base64(const std::vector<uint8_t>& data) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each group of three bytes gives four characters, with = for missing bytes: the single byte
    // 0x4D gives indexes 19 and 16, so TQ==.
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t n = data[i] << 16;
        if (i + 1 < data.size()) n |= data[i + 1] << 8;
        if (i + 2 < data.size()) n |= data[i + 2];
        out += abc[(n >> 18) & 63];
        out += abc[(n >> 12) & 63];
        out += i + 1 < data.size() ? abc[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? abc[n & 63] : '=';
        // A line is 76 characters plus its newline, hence the remainder by 77.
        if (out.size() % 77 == 76) out += '\n';  // designers wrap long lines
    }
    return out;
}

// windowBits 31 writes gzip, 15 zlib.
inline std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& in, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets one Z_FINISH call complete the stream; total_out then trims the
    // buffer.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace particles_test
