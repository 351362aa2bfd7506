// puppet play SETTINGS.model.json [--group NAME] [--motion FILE.mtn] [--seconds S] [--fps F]
//             [--size W×H] [--drag X,Y] [--print ID,...] [--out DIR] [--texture-alpha MODE]
// A headless preview of a character: loads everything its settings file names, starts the
// group's first motion (default "idle") or the given motion file — again each time it ends —
// and runs the frames on a user clock advancing 1/F s a frame: drag target, loadParam, motion,
// saveParam, expressions, physics, pose, runtime update, and with --out a drawing written as
// DIR/frame_0001.png … Prints one JSON line per frame with the --print parameters.

#include <GLES2/gl2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "JsonWriter.h"
#include "ModelLoad.h"
#include "TextureLoad.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/gl/DrawProfileGL.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/desktop/PlatformManager.h"
#include "puppet/desktop/PreviewModel.h"
#include "puppet/framework/Framework.h"
#include "puppet/framework/Matrix44.h"
#include "puppet/framework/TargetPoint.h"

namespace puppet::tool {

namespace {

constexpr const char* NAME = "play";
// The user clock of the first frame; only differences matter.
constexpr long long START_MSEC = 1000;

// Accepts a slice only if strtod consumes all of it and the result is finite, so range checks in
// the callers never see NaN or infinity.
bool parseNumber(const char* text, const char* end, double* out) {
    std::string s(text, size_t(end - text));
    if (s.empty()) return false;
    errno = 0;
    char* stop = nullptr;
    double v = std::strtod(s.c_str(), &stop);
    if (errno != 0 || *stop != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseNumber(const char* text, double* out) {
    return parseNumber(text, text + std::strlen(text), out);
}

// "W×H" or "WxH", 1 to 8192 each.
bool parseSize(const char* text, int* w, int* h) {
    // The multiplication sign takes two bytes in UTF-8, so the second number begins at sep + 2;
    // after a plain 'x' it begins at sep + 1. For "640x480" the slices are "640" and "480".
    const char* sep = std::strstr(text, "\xC3\x97");  // ×
    size_t sepLength = 2;
    if (!sep) {
        sep = std::strchr(text, 'x');
        sepLength = 1;
    }
    double dw = 0, dh = 0;
    if (!sep || !parseNumber(text, sep, &dw) || !parseNumber(sep + sepLength, &dh)) return false;
    // The limits are tested on the doubles, before the conversion to int, so an oversized number
    // cannot overflow it. "1e3" passes as 1000, while 640.5 is refused.
    if (dw != std::floor(dw) || dh != std::floor(dh) || dw < 1 || dh < 1 || dw > 8192 || dh > 8192)
        return false;
    *w = int(dw);
    *h = int(dh);
    return true;
}

// "X,Y" in view units.
bool parsePoint(const char* text, float* x, float* y) {
    const char* comma = std::strchr(text, ',');
    double dx = 0, dy = 0;
    // A second comma makes the second number fail, since it must reach the end of the text. The
    // outputs are set only when both numbers parse.
    if (!comma || !parseNumber(text, comma, &dx) || !parseNumber(comma + 1, &dy)) return false;
    *x = float(dx);
    *y = float(dy);
    return true;
}

std::vector<std::string> splitIds(const char* text) {
    std::vector<std::string> ids;
    std::string current;
    for (const char* p = text;; ++p) {
        // The terminator is handled like a comma, so the last id is stored before the loop ends.
        // Empty pieces are dropped: "A,,B," gives A and B.
        if (*p == ',' || *p == 0) {
            if (!current.empty()) ids.push_back(current);
            current.clear();
            if (*p == 0) break;
        } else {
            current += *p;
        }
    }
    return ids;
}

// Prints the error as one JSON line and returns the failure status, so a caller can return it
// directly or store it and carry on to its cleanup.
int fail(const std::string& message, std::FILE* out) {
    JsonWriter w;
    w.beginObject().key("error").string(message).endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
    return EXIT_FAILURE_;
}

}  // namespace

int runPlay(int argc, char** argv, std::FILE* out) {
    std::string settingsPath, group = "idle", motionPath, outDir;
    bool groupGiven = false, dragGiven = false;
    double seconds = 2, fps = 30;
    int width = 512, height = 512;
    float dragX = 0, dragY = 0;
    std::vector<std::string> printIds;
    TextureAlpha alpha = TextureAlpha::Auto;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option given last, without its value, matches no branch that needs one and ends up in
        // the unknown or incomplete option message.
        bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--group") == 0 && hasValue) {
            group = argv[++i];
            groupGiven = true;
        } else if (std::strcmp(a, "--motion") == 0 && hasValue) {
            motionPath = argv[++i];
        } else if (std::strcmp(a, "--seconds") == 0 && hasValue) {
            if (!parseNumber(argv[++i], &seconds) || seconds < 0 || seconds > 3600)
                return usageError(NAME, "--seconds wants a number from 0 to 3600");
        } else if (std::strcmp(a, "--fps") == 0 && hasValue) {
            if (!parseNumber(argv[++i], &fps) || fps < 1 || fps > 240)
                return usageError(NAME, "--fps wants a number from 1 to 240");
        } else if (std::strcmp(a, "--size") == 0 && hasValue) {
            if (!parseSize(argv[++i], &width, &height))
                return usageError(NAME, "--size wants W×H (or WxH), 1 to 8192 each");
        } else if (std::strcmp(a, "--drag") == 0 && hasValue) {
            if (!parsePoint(argv[++i], &dragX, &dragY))
                return usageError(NAME, "--drag wants X,Y (view units)");
            dragGiven = true;
        } else if (std::strcmp(a, "--print") == 0 && hasValue) {
            // Repeated --print options add up, and the ids keep the order in which they were
            // given.
            for (std::string& id : splitIds(argv[++i])) printIds.push_back(std::move(id));
        } else if (std::strcmp(a, "--out") == 0 && hasValue) {
            outDir = argv[++i];
        } else if (std::strcmp(a, "--texture-alpha") == 0 && hasValue) {
            if (!parseTextureAlpha(argv[++i], &alpha))
                return usageError(NAME, "--texture-alpha wants auto, premultiplied or straight");
        } else if (a[0] == '-' && a[1]) {
            return usageError(NAME, (std::string("unknown or incomplete option ") + a).c_str());
        } else if (settingsPath.empty()) {
            settingsPath = a;
        } else {
            return usageError(NAME, "one settings file only");
        }
    }
    if (settingsPath.empty()) return usageError(NAME, "no settings file");
    // The flag is tested rather than the group name, because the name is already "idle" when no
    // option was given.
    if (groupGiven && !motionPath.empty())
        return usageError(NAME, "--group and --motion exclude each other");

    // Drawing needs the context before the textures load.
    std::string error;
    std::unique_ptr<stage::gl::HeadlessContext> context;
    if (!outDir.empty()) {
        std::error_code ec;
        // A directory that already exists is not an error here.
        std::filesystem::create_directories(outDir, ec);
        if (ec) return fail("cannot create " + outDir + ": " + ec.message(), out);
        context = stage::gl::HeadlessContext::create(width, height, &error);
        if (!context) return fail("no OpenGL ES 2 context: " + error, out);
    }

    desktop::PlatformManager platform([alpha](const char* path, std::string* why) {
        return unsigned(loadTexturePng(path, alpha, why));
    });
    // The framework keeps a pointer to a local object, so it has to be cleared before this
    // function returns.
    framework::Framework::setPlatformManager(&platform);
    framework::TargetPoint::resetSharedTime();
    UtSystem::setUserTimeMSec(START_MSEC);
    // From here on process-wide state is set. Failures are therefore recorded in status instead of
    // returned at once, so that the cleanup at the end runs on every path.
    int status = EXIT_OK;
    {
        desktop::PreviewModel model;
        if (!model.load(settingsPath)) {
            // Settings that were read but produced no model mean the model file is at fault;
            // otherwise the settings file itself is blamed.
            status = fail(model.getSetting() && !model.hasModel()
                              ? "the model of " + settingsPath + " does not load"
                              : "cannot read " + settingsPath,
                          out);
        } else if (!motionPath.empty() ? !model.playMotionFile(motionPath)
                                       : !model.playGroupMotion(group, 0) && groupGiven) {
            // A motion file that cannot be played is always an error. A group that cannot be
            // started is one only if --group was given; a character without an "idle" group just
            // plays with no motion.
            status = fail(
                motionPath.empty() ? "no motion in group " + group : "cannot read " + motionPath,
                out);
        }
        if (status == EXIT_OK) {
            if (dragGiven) model.setDrag(dragX, dragY);
            framework::Matrix44 projection;
            // Stretching y by the aspect ratio makes a view unit equally long in both directions.
            // At 1024 by 512 the factor is 2, and one unit covers 512 pixels along either axis.
            projection.scale(1, float(width) / float(height));
            // 2 seconds at 30 frames a second give 60 frames. Zero seconds give none, which still
            // succeeds but prints no lines.
            int frames = int(std::lround(seconds * fps));
            for (int k = 0; k < frames && status == EXIT_OK; ++k) {
                // Computed from the frame number rather than by adding a rounded step, so rounding
                // errors do not build up: at 30 frames a second the offsets are 0, 33, 67, 100.
                long long now = START_MSEC + std::llround(k * 1000.0 / fps);
                // The user clock and the argument of update must carry the same time.
                UtSystem::setUserTimeMSec(now);
                model.update(now);

                JsonWriter w;
                w.beginObject().key("frame").integer(k + 1).key("time_ms").integer(now -
                                                                                   START_MSEC);
                if (context) {
                    char name[32];
                    // Numbers past 9999 simply get wider. The limits on seconds and fps allow at
                    // most 864000 frames, so the name fits the buffer.
                    std::snprintf(name, sizeof(name), "frame_%04d.png", k + 1);
                    std::string file = (std::filesystem::path(outDir) / name).string();
                    // Target, viewport and clear colour are set anew for each frame, so nothing
                    // depends on what the previous drawing left behind. Clearing with zero alpha
                    // gives a transparent background.
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    glViewport(0, 0, width, height);
                    glClearColor(0, 0, 0, 0);
                    glClear(GL_COLOR_BUFFER_BIT);
                    DrawProfileGL::preDraw();
                    model.draw(projection);
                    DrawProfileGL::postDraw();
                    // Waits until the drawing is complete before the pixels are read.
                    glFinish();
                    std::vector<uint8_t> pixels = context->readPixels();
                    if (!stage::image::savePng(file, width, height, pixels, true, &error)) {
                        // Leaving here skips the frame's own line, so the error object is the last
                        // line printed.
                        status = fail("cannot write " + file + ": " + error, out);
                        break;
                    }
                    w.key("file").string(file);
                }
                // Written even without --print, as an empty object, so each frame line has the
                // same members.
                w.key("params").beginObject();
                for (const std::string& id : printIds) {
                    w.key(id).number(
                        shortestFloat(model.getRuntimeModel()->getParamFloat(id.c_str())));
                }
                w.endObject().endObject();
                std::fprintf(out, "%s\n", w.text().c_str());
            }
        }
    }  // the model and its textures go while the context is still current
    // Done after the model is gone and before platform, a local, is destroyed.
    framework::Framework::setPlatformManager(nullptr);
    UtSystem::resetUserTimeMSec();
    // The context is still alive at this point; it goes when the function returns.
    if (context) DrawParam_OpenGLES2::reloadShader();
    return status;
}

}  // namespace puppet::tool
