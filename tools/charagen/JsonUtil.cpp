/*
 * Reads and writes whole files and wraps rapidjson in accessors that check the shape of a value
 * before using it. The keyed accessors go through member, then check the type under a path
 * extended by the key. The references and pointers they return point into the parsed document,
 * which must outlive them.
 */
#include "JsonUtil.h"

#include <rapidjson/error/en.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace charagen {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void makeParentDirs(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent, and create_directories would fail on an empty path.
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) throw BuildError("cannot create " + parent.string() + ": " + ec.message());
}

void writeFile(const std::string& path, const std::string& bytes) {
    makeParentDirs(path);
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw BuildError("cannot write " + tmp);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the test below; the destructor would
        // swallow that error.
        out.close();
        if (!out) throw BuildError("cannot write " + tmp);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) throw BuildError("cannot write " + path + ": " + ec.message());
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

JDoc parseJson(const std::string& textIn, const std::string& what) {
    JDoc doc;
    doc.Parse(textIn.c_str(), textIn.size());
    if (doc.HasParseError()) {
        throw BuildError(what + ": JSON error at byte " + std::to_string(doc.GetErrorOffset()) +
                         ": " + rapidjson::GetParseError_En(doc.GetParseError()));
    }
    return doc;
}

// A member that is present but null is returned as found, unlike in optionalMember.
const JValue& member(const JValue& v, const char* key, const std::string& where) {
    if (!v.IsObject()) throw BuildError(where + ": not an object");
    auto it = v.FindMember(key);
    if (it == v.MemberEnd()) throw BuildError(where + ": missing \"" + key + "\"");
    return it->value;
}

// A missing key, a null value and a parent that is not an object all give null, so callers cannot
// tell them apart.
const JValue* optionalMember(const JValue& v, const char* key) {
    if (!v.IsObject()) return nullptr;
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || it->value.IsNull()) return nullptr;
    return &it->value;
}

double number(const JValue& v, const std::string& where) {
    if (!v.IsNumber()) throw BuildError(where + ": not a number");
    return v.GetDouble();
}

// With where "layers[2].rect" and key "x", a wrong type is reported at "layers[2].rect.x", a
// missing key at "layers[2].rect".
double numberAt(const JValue& v, const char* key, const std::string& where) {
    return number(member(v, key, where), where + "." + key);
}

std::string text(const JValue& v, const std::string& where) {
    if (!v.IsString()) throw BuildError(where + ": not a string");
    // The explicit length keeps a string with a zero character in it whole.
    return std::string(v.GetString(), v.GetStringLength());
}

std::string textAt(const JValue& v, const char* key, const std::string& where) {
    return text(member(v, key, where), where + "." + key);
}

const JValue& arrayAt(const JValue& v, const char* key, const std::string& where) {
    const JValue& a = member(v, key, where);
    if (!a.IsArray()) throw BuildError(where + "." + key + ": not an array");
    return a;
}

void pair(const JValue& v, const std::string& where, double* x, double* y) {
    if (!v.IsArray() || v.Size() != 2) throw BuildError(where + ": not a pair [x, y]");
    *x = number(v[0], where + "[0]");
    *y = number(v[1], where + "[1]");
}

std::string pretty(const JValue& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    // Arrays stay on one line while objects are indented, which keeps long number lists readable.
    w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    v.Accept(w);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace charagen
