// puppet motion FILE.mtn [--at MS] [--range ID=MIN:MAX]...
// Prints what the runtime read from a motion file; with --at it also plays the motion alone
// through a motion queue, one update at the start and one MS later, on a model holding the
// --range parameters (starting at 0, clamped into their range) and every other parameter the
// motion names (0, range ±1000000), and prints every parameter of that model.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Command.h"
#include "JsonWriter.h"
#include "ModelLoad.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/motion/Motion.h"
#include "puppet/core/motion/MotionQueueManager.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet::tool {

namespace {

struct Range {
    std::string id;
    float min;
    float max;
};

// Copies the slice because strtof needs a terminator, then demands that all of it is consumed.
// Overflow such as 1e99 is caught through errno, while "inf" and "nan" parse without an error and
// are caught by the finite test. The output is untouched on failure.
bool parseFloat(const char* text, const char* end, float* out) {
    std::string s(text, size_t(end - text));
    if (s.empty()) return false;
    errno = 0;
    char* stop = nullptr;
    float v = std::strtof(s.c_str(), &stop);
    if (errno != 0 || *stop != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// "ID=MIN:MAX" with finite MIN ≤ MAX.
bool parseRange(const char* text, Range* out) {
    // Splitting at the last '=' lets an id contain one: "A=B=0:1" gives the id "A=B". An empty id
    // is refused.
    const char* eq = std::strrchr(text, '=');
    if (!eq || eq == text) return false;
    const char* colon = std::strchr(eq + 1, ':');
    if (!colon) return false;
    if (!parseFloat(eq + 1, colon, &out->min)) return false;
    // The second number runs to the end of the text, so "0:1:2" fails on its trailing ":2". By
    // then min may already be stored; the caller discards the range on failure.
    if (!parseFloat(colon + 1, colon + std::strlen(colon), &out->max)) return false;
    if (out->min > out->max) return false;
    out->id.assign(text, size_t(eq - text));
    return true;
}

// The upper limit keeps the later sum with START_MSEC far from overflow. Text without digits
// leaves end at text and is refused.
bool parseMillis(const char* text, long long* out) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < 0 || v > 1000000000000LL) return false;
    *out = v;
    return true;
}

std::string_view view(const RtString& s) {
    return std::string_view(s.c_str(), size_t(s.length()));
}

// The user clock of the first update; only differences matter.
constexpr long long START_MSEC = 1000;

// Adds a "params" member to the object the caller has open, so it must be called before that
// object ends. The model exists only for this call; the motion stays the caller's.
void writeParams(JsonWriter& json, PuppetMotion& motion, const std::vector<Range>& ranges,
                 long long atMSec) {
    auto* model = new APuppetModel();
    model->getModelImpl();  // an empty model: no parameters, no parts
    model->init();
    ModelContext& context = *model->getModelContext();
    // The given ranges go in before the motion's own parameters are looked up. In the other order,
    // a parameter would already exist with the default range when its requested range arrives.
    for (const Range& r : ranges) {
        // Zero is moved to the nearest bound: 5:10 starts at 5, -10:-2 at -2, and -1:1 stays at 0.
        float start = 0;
        if (start < r.min) start = r.min;
        if (start > r.max) start = r.max;
        context.addFloatParam(ParamID::getID(r.id.c_str()), start, r.min, r.max);
    }
    // Every parameter the motion writes; getParamIndex adds the missing ones at 0, ±1000000.
    for (int i = 0; i < motion.getMotionCount(); ++i) {
        Motion* line = motion.getMotion(i);
        // Called only for its side effect of adding the parameter; the index is not used. Lines
        // that playback does not write add nothing.
        if (line->isWrittenAtPlayback()) context.getParamIndex(ParamID::getID(line->paramName));
    }

    MotionQueueManager queue;
    // runMotion still deletes the motion afterwards, so the queue must leave it alive.
    queue.startMotion(&motion, false);
    UtSystem::setUserTimeMSec(START_MSEC);
    // The first update runs at the start time and the second MS later: --at 500 gives clocks of
    // 1000 and 1500. With --at 0 both run at the same time.
    queue.updateParam(model);
    UtSystem::setUserTimeMSec(START_MSEC + atMSec);
    queue.updateParam(model);
    // The user clock is shared by the whole process, so it is handed back once the updates are
    // done.
    UtSystem::resetUserTimeMSec();
    queue.stopAllMotions();

    json.key("params").beginObject();
    for (int i = 0; i < context.getParamCount(); ++i) {
        json.key(view(context.getParamID(i)->toString()))
            .number(shortestFloat(context.getParamFloat(unsigned(i))));
    }
    json.endObject();
    delete model;
}

}  // namespace

// All arguments are checked before the file is opened, so a usage error prints no JSON.
int runMotion(int argc, char** argv, std::FILE* out) {
    const char* path = nullptr;
    bool play = false;
    long long atMSec = 0;
    std::vector<Range> ranges;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--at") == 0) {
            if (i + 1 >= argc || !parseMillis(argv[i + 1], &atMSec)) {
                return usageError("motion", "--at expects MS (whole milliseconds, 0 or more)");
            }
            play = true;
            ++i;
        } else if (std::strcmp(argv[i], "--range") == 0) {
            Range r;
            if (i + 1 >= argc || !parseRange(argv[i + 1], &r)) {
                return usageError("motion", "--range expects ID=MIN:MAX (numbers, MIN <= MAX)");
            }
            bool replaced = false;
            for (Range& known : ranges) {
                // Replacing in place keeps ids unique and leaves the entry where it first stood:
                // A=0:1, B=0:1, A=0:5 gives A with 0:5, then B.
                if (known.id == r.id) known = r, replaced = true;  // the last one given wins
            }
            if (!replaced) ranges.push_back(r);
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            // A lone "-" does not come here and counts as a file name. A negative value after --at
            // does not either, because that option has already examined it.
            return usageError("motion", "unknown option");
        } else if (path) {
            return usageError("motion", "expects exactly one FILE.mtn");
        } else {
            path = argv[i];
        }
    }
    if (!path) return usageError("motion", "expects exactly one FILE.mtn");

    PuppetMotion* motion = PuppetMotion::loadMotion(RtString(path));
    if (!motion) {
        std::fprintf(out, "{\"error\": %u}\n", Puppet::getError());
        return EXIT_FAILURE_;
    }

    JsonWriter json;
    json.beginObject();
    json.key("fps").number(shortestFloat(motion->getSrcFps()));
    json.key("fade_in").integer(motion->getFadeIn());
    json.key("fade_out").integer(motion->getFadeOut());
    json.key("max_length").integer(motion->getMaxLength());
    json.key("loop_duration").integer(motion->getLoopDurationMSec());
    json.key("lines").beginArray();
    for (int i = 0; i < motion->getMotionCount(); ++i) {
        const Motion& line = *motion->getMotion(i);
        std::string key = line.isLayout() ? Motion::LAYOUT_PREFIX : "";
        // The prefix goes back in front of the name, so a layout line cannot be confused with a
        // parameter of the same name.
        key += view(line.paramName);
        json.beginObject();
        json.key("key").string(key);
        json.key("type").integer(line.motionType);
        json.key("fade_in").integer(line.fadeInMsec);
        json.key("fade_out").integer(line.fadeOutMsec);
        json.key("values").beginArray();
        for (float v : line.values) json.number(shortestFloat(v));
        json.endArray();
        json.endObject();
    }
    json.endArray();
    // Runs while the outer object is still open and the motion still exists. Without --at, any
    // --range is checked but has no effect.
    if (play) writeParams(json, *motion, ranges, atMSec);
    json.endObject();
    std::fprintf(out, "%s\n", json.text().c_str());
    delete motion;
    return EXIT_OK;
}

}  // namespace puppet::tool
