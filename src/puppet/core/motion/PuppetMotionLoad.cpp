// Reading motion files. One pass over the bytes; every line is bounded by its CR or LF, and
// every step moves forward by at least one byte, so no input can make the reader loop.

#include <climits>
#include <cstdint>
#include <cstring>

#include "puppet/core/Puppet.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/motion/Motion.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/util/UtFile.h"
#include "puppet/core/util/UtString.h"

namespace puppet {

namespace {

// Plain ASCII ranges, so the locale has no say; digits, spaces and bytes above 127 start no data
// line.
bool isKeyStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The text is a slice of the file with no terminating zero, so the length is checked before memcmp
// can read past it.
bool startsWith(const char* text, int length, const char* prefix) {
    int n = int(std::strlen(prefix));
    return length >= n && std::memcmp(text, prefix, size_t(n)) == 0;
}

bool equals(const char* text, int length, const char* word) {
    return length == int(std::strlen(word)) && std::memcmp(text, word, size_t(length)) == 0;
}

// Truncation towards zero, held inside int for values that do not fit.
int toInt(float v) {
    // INT_MAX has no exact float: 2147483647.0f rounds up to 2^31, so >= catches the first float
    // that would overflow the cast.
    if (v >= 2147483647.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return int(v);
}

// The numbers of text[from, to): spaces, tabs and commas separate them, and a character that
// starts no number is skipped on its own.
void readNumbers(const char* text, int from, int to, RtVector<float>& out) {
    out.clear();
    for (int i = from; i < to;) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
            continue;
        }
        int end = -1;
        float v = UtString::strToFloat(text, to, i, &end);
        // Still -1 means no number began at i. Nothing stands in for a skipped character, so
        // "1,x,2" yields two values and the 2 becomes frame 1.
        if (end < 0) {
            ++i;
            continue;
        }
        out.push_back(v);
        i = end;
    }
}

int layoutType(const char* name, int length) {
    struct Entry {
        const char* prefix;
        int type;
    };
    static const Entry order[] = {
        {"ANCHOR_X", Motion::MOTION_TYPE_LAYOUT_ANCHOR_X},
        {"ANCHOR_Y", Motion::MOTION_TYPE_LAYOUT_ANCHOR_Y},
        {"SCALE_X", Motion::MOTION_TYPE_LAYOUT_SCALE_X},
        {"SCALE_Y", Motion::MOTION_TYPE_LAYOUT_SCALE_Y},
        {"X", Motion::MOTION_TYPE_LAYOUT_X},
        {"Y", Motion::MOTION_TYPE_LAYOUT_Y},
    };
    for (const Entry& e : order) {
        // Prefix match, so a longer name such as SCALE_X2 still counts as SCALE_X.
        if (startsWith(name, length, e.prefix)) return e.type;
    }
    return Motion::MOTION_TYPE_LAYOUT_UNKNOWN;
}

// A "$fadein:KEY=" or "$fadeout:KEY=" line, applied once the whole file is read.
struct LineFade {
    int keyStart;
    int keyLength;
    bool fadeIn;
    // -1 when the line holds no number, which leaves the key on the motion's own fades.
    int msec;
};

// Where each line's key sits in the file.
struct KeySpan {
    // Entry n belongs to line n of `motions`. The span covers the key as written, prefix included,
    // as an offset into the text given to parse.
    int start;
    int length;
};

uint64_t hashBytes(const char* bytes, int length) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The cast keeps bytes above 127 from being sign-extended. The hash only picks a starting
    // slot; slotOf compares the actual bytes.
    for (int i = 0; i < length; ++i) h = (h ^ uint8_t(bytes[i])) * 1099511628211ull;
    return h;
}

}  // namespace

// The caller owns the motion. The file buffer is released before returning, so nothing kept in the
// motion may point into it.
PuppetMotion* PuppetMotion::loadMotion(const RtString& path) {
    int size = 0;
    char* data = UtFile::loadFile(path.c_str(), &size);
    if (!data) {
        Puppet::setError(Puppet::ERROR_LOAD_FILE);
        return nullptr;
    }
    PuppetMotion* motion = loadMotion(data, size);
    UtFile::releaseLoadBuffer(data);
    return motion;
}

PuppetMotion* PuppetMotion::loadMotion(const void* data, int size) {
    auto* motion = new PuppetMotion();
    // Null data or a size of zero or less parses as an empty file: no lines and a duration of 0.
    motion->parse(static_cast<const char*>(data), size > 0 && data ? size : 0);
    return motion;
}

void PuppetMotion::parse(const char* text, int size) {
    MemoryParam* tmp = UtMemory::tmpMemoryParam;
    RtVector<float> numbers(tmp);
    RtVector<LineFade> lineFades(tmp);
    RtVector<KeySpan> keys(tmp);

    for (int i = 0; i < size;) {
        int end = i;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        char first = text[i];
        if (first == '$' || isKeyStart(first)) {
            int eq = i;
            while (eq < end && text[eq] != '=') ++eq;
            if (eq < end && first == '$') {
                readNumbers(text, eq + 1, end, numbers);
                // The last number counts: "$fps=24,60" gives 60. Without one, -1 fails the range
                // checks below and the setting keeps its value.
                float value = numbers.empty() ? -1.0f : numbers.back();
                const char* name = text + i + 1;
                int nameLength = eq - (i + 1);
                // The last colon before the equals sign splits a per-line fade; the setting
                // name must end right there, so keys with colons of their own get none.
                int colon = eq - 1;
                while (colon > i && text[colon] != ':') --colon;
                if (colon > i) {
                    int settingLength = colon - (i + 1);
                    bool in = equals(name, settingLength, "fadein");
                    if (in || equals(name, settingLength, "fadeout")) {
                        lineFades.push_back({colon + 1, eq - (colon + 1), in, toInt(value)});
                    }
                } else if (equals(name, nameLength, "fps")) {
                    // Both bounds are exclusive; this also keeps srcFps from being zero when the
                    // duration is divided by it.
                    if (5 < value && value < 121) srcFps = value;
                } else if (equals(name, nameLength, "fadein")) {
                    if (value >= 0) fadeInMsec = toInt(value);
                } else if (equals(name, nameLength, "fadeout")) {
                    if (value >= 0) fadeOutMsec = toInt(value);
                }
            } else if (eq < end) {
                const char* key = text + i;
                int keyLength = eq - i;
                int type = Motion::MOTION_TYPE_PARAM;
                const char* name = key;
                int nameLength = keyLength;
                // A VISIBLE key keeps its prefix in the name handed to Motion, while a LAYOUT key
                // loses it.
                if (startsWith(key, keyLength, Motion::VISIBLE_PREFIX)) {
                    type = Motion::MOTION_TYPE_PARTS_VISIBLE;
                } else if (startsWith(key, keyLength, Motion::LAYOUT_PREFIX)) {
                    int prefix = int(std::strlen(Motion::LAYOUT_PREFIX));
                    name = key + prefix;
                    nameLength = keyLength - prefix;
                    type = layoutType(name, nameLength);
                }
                readNumbers(text, eq + 1, end, numbers);
                int count = numbers.size();
                // A key without numbers still gets a line with no values, which keeps `motions`
                // and `keys` in step.
                auto* line = new (memoryParam) Motion(memoryParam, type, name, nameLength, count);
                if (count) {
                    std::memcpy(line->values.getPtr(), numbers.getPtr(),
                                sizeof(float) * size_t(count));
                }
                motions->push_back(line);
                keys.push_back({i, keyLength});
                if (count > maxLength) maxLength = count;
            }
        }
        i = end;
        while (i < size && (text[i] == '\r' || text[i] == '\n')) ++i;
    }

    // Worked out after the loop because $fps may follow the data: 90 frames at 30 fps give 3000
    // ms.
    float duration = float(maxLength) * 1000.0f / srcFps;
    loopDurationMSec = toInt(duration);

    if (lineFades.empty()) return;
    // First line of every key through a hash table, so that many per-line fades over many
    // lines stay linear.
    int lines = motions->size();
    // A power of two lets a mask replace the modulo, and having at least twice as many slots as
    // lines leaves free ones for the probe to stop at: 100 lines get 256.
    int slots = 16;
    while (slots < 2 * lines) slots *= 2;
    RtVector<int> table(tmp, slots, slots, false);
    for (int s = 0; s < slots; ++s) table[s] = -1;
    // Linear probing: returns the slot holding the key, or the free slot where it would go, with
    // `found` telling which.
    auto slotOf = [&](const char* key, int length, bool* found) {
        int s = int(hashBytes(key, length) & uint64_t(slots - 1));
        for (;;) {
            int line = table[s];
            if (line < 0) {
                *found = false;
                return s;
            }
            const KeySpan& k = keys[line];
            if (k.length == length && std::memcmp(text + k.start, key, size_t(length)) == 0) {
                *found = true;
                return s;
            }
            s = (s + 1) & (slots - 1);
        }
    };
    for (int line = 0; line < lines; ++line) {
        bool found = false;
        int s = slotOf(text + keys[line].start, keys[line].length, &found);
        // A repeated key keeps its first line, so later lines with that key get no fade from the
        // file.
        if (!found) table[s] = line;
    }
    // Applied in file order, so the last of several fades for one key and direction wins; a fade
    // for a key without a line is dropped.
    for (const LineFade& fade : lineFades) {
        bool found = false;
        int s = slotOf(text + fade.keyStart, fade.keyLength, &found);
        if (!found) continue;
        Motion* line = (*motions)[table[s]];
        (fade.fadeIn ? line->fadeInMsec : line->fadeOutMsec) = fade.msec;
    }
}

}  // namespace puppet
