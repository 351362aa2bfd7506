// puppet build MODEL.json -o OUT.moc [--version N] — writes the model file of a text form.

#include <cstdlib>
#include <cstring>
#include <string>

#include "Command.h"
#include "JsonWriter.h"
#include "puppet/core/io/MocKind.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"
#include "puppet/core/util/UtFile.h"

namespace puppet::tool {

namespace {

// Turns a model's text form into a binary model file. runBuild reads and parses the text, writes
// the model to bytes in memory, loads those bytes as a test and only then opens the output.
// Failures along the way go through fail, as a JSON object on out with exit status 1, while wrong
// arguments go to usageError.
int fail(std::FILE* out, const std::string& message) {
    JsonWriter w;
    w.beginObject().key("error").string(message).endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
    return EXIT_FAILURE_;
}

}  // namespace

int runBuild(int argc, char** argv, std::FILE* out) {
    const char* input = nullptr;
    const char* output = nullptr;
    int version = MocTag::MaxVersion;
    for (int i = 1; i < argc; ++i) {
        // A trailing "-o" or "--version" with no value after it fails the i + 1 test and ends up
        // as an unexpected argument.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            // *end is the first character not read, so "11x" is refused. A number too large for
            // long comes back as LONG_MAX and fails the upper bound.
            if (*end || v < 0 || v > MocTag::MaxVersion) {
                return usageError("build", "--version takes a format version from 0 to 11");
            }
            version = int(v);
        } else if (!input && argv[i][0] != '-') {
            input = argv[i];
        } else {
            return usageError("build", (std::string("unexpected argument ") + argv[i]).c_str());
        }
    }
    if (!input || !output) return usageError("build", "expects MODEL.json and -o OUT.moc");

    int size = 0;
    char* text = UtFile::loadFile(input, &size);
    if (!text) return fail(out, std::string("cannot read ") + input);
    std::string error;
    ModelImpl* model = ModelText::fromJson(text, size, &error);
    // Released before the result is looked at, so the failure path frees it too.
    UtFile::releaseLoadBuffer(text);
    if (!model) return fail(out, std::string(input) + ": " + error);
    std::vector<uint8_t> bytes = ModelWriter::write(*model, version);
    delete model;

    // What we write must load: check it before it lands.
    ModelImpl* check = nullptr;
    int code = ModelLoader::loadModel_exe(bytes.data(), int(bytes.size()), &check);
    // Only the code matters; deleting a null pointer does nothing if the load gave no model.
    delete check;
    if (code != 0)
        return fail(out, "the written model does not load (error " + std::to_string(code) + ")");

    // "wb" empties an existing file, so a model that fails the check leaves the old output
    // untouched.
    std::FILE* f = std::fopen(output, "wb");
    if (!f) return fail(out, std::string("cannot write ") + output);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that it runs even after a short write. It also
    // flushes the buffer, so a full disk may show up only here.
    written = (std::fclose(f) == 0) && written;
    if (!written) return fail(out, std::string("cannot write ") + output);
    JsonWriter w;
    w.beginObject()
        .key("written")
        .string(output)
        .key("version")
        .integer(version)
        .key("bytes")
        .integer(static_cast<long long>(bytes.size()))
        .endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
    return EXIT_OK;
}

}  // namespace puppet::tool
