#pragma once
// Reading the rig and manifests: rapidjson with checked accessors that throw BuildError naming
// the path of the bad value, so a broken source file gives one clear message.

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace charagen {

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using JValue = rapidjson::Value;
using JDoc = rapidjson::Document;

// Whole file as text; throws when it cannot be read.
std::string readFile(const std::string& path);
// Writes atomically enough for a build rule: a temporary beside it, then a rename.
void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
// Creates the directories above `path`.
void makeParentDirs(const std::string& path);

JDoc parseJson(const std::string& text, const std::string& what);

const JValue& member(const JValue& v, const char* key, const std::string& where);
const JValue* optionalMember(const JValue& v, const char* key);
double number(const JValue& v, const std::string& where);
double numberAt(const JValue& v, const char* key, const std::string& where);
std::string text(const JValue& v, const std::string& where);
std::string textAt(const JValue& v, const char* key, const std::string& where);
const JValue& arrayAt(const JValue& v, const char* key, const std::string& where);
// [x, y] as two numbers.
void pair(const JValue& v, const std::string& where, double* x, double* y);

// A compact JSON text of a value, for copying rig sections into output files.
std::string pretty(const JValue& v);

}  // namespace charagen
