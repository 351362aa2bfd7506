// puppet render MODEL.moc --texture N=FILE.png [--texture ...] --out OUT.png [--size W×H]
//                        [--param ID=VALUE]... [--matrix m0,...,m15] [--texture-alpha MODE]
// puppet render SETTINGS.model.json --out OUT.png [--size W×H] [--param ID=VALUE]...
// Draws the model once, after one update, on a transparent background in a headless GL
// context and writes the picture as a PNG (straight alpha, as PNG viewers expect).

#include <GLES2/gl2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Command.h"
#include "JsonWriter.h"
#include "TextureLoad.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/gl/DrawProfileGL.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::tool {

namespace {

// Each usage error passes this name to usageError, which looks it up among COMMANDS to print the
// argument line. Without a matching entry only the message would appear.
constexpr const char* NAME = "render";

// One texture to load and the model's texture number to bind it to. The number comes from
// --texture or, for a settings file, from the entry's place in the list.
struct TextureArg {
    int number;
    std::string path;
};

struct ParamArg {
    std::string id;
    float value;
};

// Accepts the text only if the number ends exactly at end, so "1.5px" fails. The end need not be
// the terminator: parseMatrix passes the position of the next comma. On failure *out keeps its old
// value.
bool parseFloat(const char* text, const char* end, float* out) {
    errno = 0;
    char* stop = nullptr;
    float v = std::strtof(text, &stop);
    // An overflow sets errno. The isfinite test is still needed because strtof reads "inf" and
    // "nan" as valid numbers.
    if (errno != 0 || stop != end || stop == text || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// "ID=VALUE", split at the last '='.
bool parseParam(const char* text, ParamArg* out) {
    // The ID may therefore hold '=' itself: "a=b=2" gives the ID "a=b" and the value 2. An empty
    // ID or an empty value is refused.
    const char* eq = std::strrchr(text, '=');
    if (!eq || eq == text || !eq[1]) return false;
    if (!parseFloat(eq + 1, eq + std::strlen(eq), &out->value)) return false;
    out->id.assign(text, size_t(eq - text));
    return true;
}

// "N=FILE" with N a texture number 0..9998.
bool parseTexture(const char* text, TextureArg* out) {
    // The first '=' splits here, unlike in parseParam, so the file name may contain '='. The
    // number must run right up to it: "3x=a.png" fails because strtol stops at the 'x'.
    const char* eq = std::strchr(text, '=');
    if (!eq || eq == text || !eq[1]) return false;
    errno = 0;
    char* stop = nullptr;
    long n = std::strtol(text, &stop, 10);
    if (errno != 0 || stop != eq || n < 0 || n > 9998) return false;
    out->number = int(n);
    out->path = eq + 1;
    return true;
}

// "W×H" (or WxH), each 1..8192.
bool parseSize(const char* text, int* w, int* h) {
    errno = 0;
    char* stop = nullptr;
    long a = std::strtol(text, &stop, 10);
    if (stop == text) return false;
    if (*stop == 'x' || *stop == 'X') {
        ++stop;
    } else if (std::strncmp(stop, "\xC3\x97", 2) == 0) {
        // The multiplication sign takes two bytes in UTF-8, hence the step of two.
        stop += 2;
    } else {
        return false;
    }
    const char* second = stop;
    long b = std::strtol(second, &stop, 10);
    // errno is cleared once, before the first number, and strtol never resets it, so this one test
    // catches an overflow in either. Testing *stop refuses trailing text such as "640x480px".
    // Width and height are written only after both pass, so a failure leaves the caller's values
    // alone.
    if (errno != 0 || stop == second || *stop || a < 1 || b < 1 || a > 8192 || b > 8192)
        return false;
    *w = int(a);
    *h = int(b);
    return true;
}

bool parseMatrix(const char* text, float m[16]) {
    const char* p = text;
    for (int i = 0; i < 16; ++i) {
        const char* end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        // Each of the first 15 numbers must be followed by a comma and the last must not, so both
        // 15 and 17 numbers fail. After a failure m may be partly filled; the caller then returns
        // without using it.
        if ((i < 15) != (*end == ',')) return false;
        if (!parseFloat(p, end, &m[i])) return false;
        // After the last number this points past the terminator, but the loop ends there and p is
        // not read again.
        p = end + 1;
    }
    return true;
}

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The length is tested first because s.size() - n would wrap round for a string shorter than
    // the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Prints a complete JSON object of its own and returns the exit status, so that callers can write
// "return fail(...)". A report already begun in another JsonWriter is simply dropped.
int fail(const std::string& message, std::FILE* out) {
    JsonWriter w;
    w.beginObject().key("error").string(message).endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
    return EXIT_FAILURE_;
}

// The model file and texture paths of a model settings file, relative to its folder.
bool readSettings(const std::string& path, std::string* model, std::vector<TextureArg>* textures,
                  std::string* error) {
    Json* json = Json::parseFromFile(path.c_str());
    if (!json) {
        *error = "cannot read " + path + " as JSON";
        return false;
    }
    std::string dir;
    size_t slash = path.rfind('/');
    // The slash is kept, so "a/b/x.model.json" gives "a/b/" and names can be appended directly.
    // Without a slash dir stays empty and the names are resolved from the working directory.
    if (slash != std::string::npos) dir = path.substr(0, slash + 1);
    Value& root = json->getRoot();
    // From here on failures clear ok instead of returning, so that control still reaches the
    // delete at the end. The paths are copied into std::string before that.
    bool ok = root.isMap();
    if (!ok) *error = path + " is not a JSON object";
    if (ok) {
        Value& m = root["model"];
        if (!m.isString() || m.toString().length() == 0) {
            *error = path + ": no \"model\"";
            ok = false;
        } else {
            *model = dir + m.c_str();
        }
    }
    if (ok) {
        // Textures that are not an array are no error: the loop does not run and the model is
        // drawn with none set.
        Value& list = root["textures"];
        for (int i = 0; list.isArray() && i < list.size(); ++i) {
            Value& t = list[i];
            if (!t.isString()) {
                *error = path + ": texture " + std::to_string(i) + " is not a file name";
                ok = false;
                break;
            }
            // The place in the list is the texture number, starting at 0. Entries added before a
            // bad one stay in *textures, so the caller must not use the list after a false return.
            textures->push_back({i, dir + t.c_str()});
        }
    }
    delete json;
    return ok;
}

// Fits the whole canvas inside the picture, centred, aspect kept, canvas Y
// down as the model matrix has it. The model matrix is made 2 view units wide (or as high as
// the view when the canvas is the taller shape) and centred on the origin; the projection
// scales Y by W/H so that view units are square in the picture.
void fitMatrix(float canvasW, float canvasH, int w, int h, float m[16]) {
    // Indices 0, 5, 10 and 15 are the diagonal, so this starts from the identity matrix.
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    float viewH = 2.0f * float(h) / float(w);  // view height when the view is 2 wide
    // The axis that fills first sets the scale. For a 1000×1000 canvas in an 800×400 picture,
    // viewH is 1 and the canvas is the taller shape, so s = 1 / 1000 = 0.001.
    float s = canvasW / canvasH >= float(w) / float(h) ? 2.0f / canvasW : viewH / canvasH;
    float modelM[16];
    for (int i = 0; i < 16; ++i) modelM[i] = m[i];
    modelM[0] = s;
    modelM[5] = -s;
    modelM[12] = -canvasW * modelM[0] * 0.5f;
    // modelM[5] is negative, so this offset is positive and canvas Y 0 lands on the top edge. In
    // the 800×400 example it is 0.5, which projY = 2 turns into 1. X then runs from -0.5 to 0.5,
    // which is 400 pixels, the same as the height.
    modelM[13] = -canvasH * modelM[5] * 0.5f;
    float projY = float(w) / float(h);
    m[0] = modelM[0];
    m[5] = modelM[5] * projY;
    m[12] = modelM[12];
    m[13] = modelM[13] * projY;
}

}  // namespace

// Checks all arguments before touching GL, then creates the context, loads the model and textures,
// draws, saves and cleans up. Once the model is loaded, failures set status and skip ahead instead
// of returning, so that the clean-up runs.
int runRender(int argc, char** argv, std::FILE* out) {
    std::string input, outPath;
    std::vector<TextureArg> textures;
    std::vector<ParamArg> params;
    int width = 512, height = 512;
    bool haveMatrix = false;
    float matrix[16];
    TextureAlpha alpha = TextureAlpha::Auto;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option given last, without its value, matches none of the value branches and ends up
        // as "unknown or incomplete". The value itself may start with '-', as a matrix with a
        // negative first number does.
        bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--texture") == 0 && hasValue) {
            TextureArg t;
            if (!parseTexture(argv[++i], &t)) return usageError(NAME, "--texture wants N=FILE");
            textures.push_back(t);
        } else if (std::strcmp(a, "--out") == 0 && hasValue) {
            outPath = argv[++i];
        } else if (std::strcmp(a, "--size") == 0 && hasValue) {
            if (!parseSize(argv[++i], &width, &height))
                return usageError(NAME, "--size wants W×H (or WxH), 1 to 8192 each");
        } else if (std::strcmp(a, "--param") == 0 && hasValue) {
            ParamArg p;
            if (!parseParam(argv[++i], &p)) return usageError(NAME, "--param wants ID=VALUE");
            // Repeated --param options pile up and are applied in order, so for a repeated ID the
            // last value is set last.
            params.push_back(p);
        } else if (std::strcmp(a, "--matrix") == 0 && hasValue) {
            if (!parseMatrix(argv[++i], matrix))
                return usageError(NAME, "--matrix wants 16 numbers, column-major, comma-separated");
            haveMatrix = true;
        } else if (std::strcmp(a, "--texture-alpha") == 0 && hasValue) {
            if (!parseTextureAlpha(argv[++i], &alpha))
                return usageError(NAME, "--texture-alpha wants auto, premultiplied or straight");
        } else if (a[0] == '-' && a[1]) {
            // A lone "-" does not come here; it is taken as the input path.
            return usageError(NAME, (std::string("unknown or incomplete option ") + a).c_str());
        } else if (input.empty()) {
            input = a;
        } else {
            return usageError(NAME, "one model or settings file only");
        }
    }
    if (input.empty()) return usageError(NAME, "no model or settings file");
    if (outPath.empty()) return usageError(NAME, "no --out file");

    std::string modelPath = input;
    if (endsWith(input, ".json")) {
        // readSettings numbers its textures from 0 and appends them, so textures from the command
        // line could clash with them.
        if (!textures.empty()) return usageError(NAME, "the settings file names the textures");
        std::string error;
        if (!readSettings(input, &modelPath, &textures, &error)) return fail(error, out);
    }

    std::string error;
    // The context comes before the model and the textures and lives until this function returns,
    // because both loading and deleting textures need it.
    auto context = stage::gl::HeadlessContext::create(width, height, &error);
    if (!context) return fail("no OpenGL ES 2 context: " + error, out);

    PuppetModelOpenGL* model = PuppetModelOpenGL::loadModel(RtString(modelPath.c_str()));
    if (!model) {
        unsigned code = Puppet::getError();
        return fail("cannot load " + modelPath + " (error " + std::to_string(code) + ")", out);
    }

    std::vector<uint32_t> names;
    JsonWriter w;
    w.beginObject().key("out").string(outPath).key("size").beginArray().integer(width).integer(
        height);
    w.endArray().key("textures").beginArray();
    int status = EXIT_OK;
    for (const TextureArg& t : textures) {
        bool premultiplied = false;
        uint32_t name = loadTexturePng(t.path, alpha, &error, &premultiplied);
        if (!name) {
            status = EXIT_FAILURE_;
            break;
        }
        // The model is given only the number, so the name is also kept here for glDeleteTextures
        // at the end.
        names.push_back(name);
        model->setTexture(t.number, name);
        w.beginObject().key("number").integer(t.number).key("file").string(t.path);
        w.key("alpha").string(premultiplied ? "premultiplied" : "straight").endObject();
    }
    w.endArray();

    if (status == EXIT_OK) {
        // Parameters go in before the single update so that it takes them into account. The canvas
        // size is needed only when no --matrix was given.
        for (const ParamArg& p : params) model->setParamFloat(p.id.c_str(), p.value);
        model->update();
        if (!haveMatrix)
            fitMatrix(model->getCanvasWidth(), model->getCanvasHeight(), width, height, matrix);
        model->setMatrix(matrix);

        // Draw to framebuffer 0 at full picture size, whatever was bound before.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawProfileGL::preDraw();
        model->draw();
        DrawProfileGL::postDraw();
        glFinish();
        std::vector<uint8_t> pixels = context->readPixels();
        // The framebuffer holds premultiplied colour; the file gets straight colour.
        if (!stage::image::savePng(outPath, width, height, pixels, true, &error))
            status = EXIT_FAILURE_;
    }
    // Success and failure both pass here, while the context still exists. A texture that failed to
    // load has no name in the list, but the ones before it do.
    if (!names.empty()) glDeleteTextures(GLsizei(names.size()), names.data());
    delete model;
    // The programs and mask framebuffers die with this context, not later without one.
    DrawParam_OpenGLES2::reloadShader();
    // Reported only after the clean-up. The message was left in error by loadTexturePng or
    // savePng, and the half-built report in w is not printed.
    if (status != EXIT_OK) return fail(error, out);
    w.endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
    return EXIT_OK;
}

}  // namespace puppet::tool
