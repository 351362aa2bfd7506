// puppet json FILE — the runtime's JSON reader as a command.

#include <string_view>

#include "Command.h"
#include "JsonWriter.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/util/UtFile.h"

namespace puppet::tool {

namespace {

// Each call writes exactly one complete value and recurses for the members of maps and arrays, so
// the call depth equals the nesting depth of the input. A value that matches none of the tested
// kinds is written as null, which keeps the output well formed whatever the tree holds.
void writeValue(JsonWriter& w, Value& v) {
    if (v.isMap()) {
        w.beginObject();
        for (auto& pair : *v.getMap(nullptr)) {
            w.key(std::string_view(pair.first.c_str(), static_cast<size_t>(pair.first.length())));
            // A key can be stored with a null pointer; it still needs a value after its colon, so
            // the shared null value stands in.
            writeValue(w, pair.second ? *pair.second : *Value::NULL_VALUE);
        }
        w.endObject();
    } else if (v.isArray()) {
        w.beginArray();
        for (int i = 0; i < v.size(); ++i) writeValue(w, v[i]);
        w.endArray();
    } else if (v.isString()) {
        const RtString& s = static_cast<String&>(v).getString();
        w.string(std::string_view(s.c_str(), static_cast<size_t>(s.length())));
    } else if (v.isDouble()) {
        w.number(v.toDouble());
    } else if (v.isBool()) {
        w.boolean(v.toBoolean());
    } else {
        w.null();
    }
}

}  // namespace

int runJson(int argc, char** argv, std::FILE* out) {
    if (argc != 2) return usageError("json", "expects exactly one FILE");
    const char* path = argv[1];
    JsonWriter w;
    int size = 0;
    char* bytes = UtFile::loadFile(path, &size);
    if (!bytes) {
        w.beginObject().key("error").string(std::string("cannot read ") + path).endObject();
        std::fprintf(out, "%s\n", w.text().c_str());
        return EXIT_FAILURE_;
    }
    Json* json = Json::parseFromBytes(bytes, size, 0);
    // The buffer goes back before the result is read, so nothing below may touch bytes.
    UtFile::releaseLoadBuffer(bytes);
    int status = EXIT_OK;
    w.beginObject();
    if (!json) {
        // A null result and a result carrying an error message are separate failures; only the
        // second has a line to report.
        w.key("error").string("no value");
        status = EXIT_FAILURE_;
    } else if (const char* error = json->getErrorMessage()) {
        w.key("error").string(error).key("line").integer(json->getErrorLine());
        status = EXIT_FAILURE_;
    } else {
        w.key("value");
        writeValue(w, json->getRoot());
    }
    w.endObject();
    // The error text and the root have been copied into w by now. Deleting a null json does
    // nothing.
    delete json;
    std::fprintf(out, "%s\n", w.text().c_str());
    return status;
}

}  // namespace puppet::tool
