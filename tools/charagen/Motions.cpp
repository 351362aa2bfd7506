/*
 * Writes character motions as text, sampled at 30 frames a second. motionTargets reads from the
 * rig which parameters exist and which parts its pose shows or hides. idleMotion and voiceMotion
 * then fill the per-parameter tracks of a Motion, lay blinks over them, choose the part visibility
 * and let Motion::text write the result, leaving out parameters the rig lacks. Both seed a random
 * generator from their arguments, so adding or moving a draw changes everything drawn after it.
 * Blinks multiply the eye tracks and must therefore come after the code that assigns them.
 */
#include "Motions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

namespace charagen {

bool MotionTargets::has(const std::string& id) const {
    return std::find(params.begin(), params.end(), id) != params.end();
}

// A pose group [A, B, C] puts A in poseShown and B and C in poseHidden. The pose comes from the
// JSON document the rig keeps; without one the pose lists stay empty.
MotionTargets motionTargets(const Rig& rig) {
    MotionTargets t;
    for (const Param& p : rig.params) t.params.push_back(p.id);
    const JValue* pose = optionalMember(rig.doc, "pose");
    if (pose && pose->IsArray()) {
        for (const JValue& g : pose->GetArray()) {
            const JValue* list = optionalMember(g, "group");
            // Groups that are not filled arrays are skipped without an error, as are entries that
            // are not strings.
            if (!list || !list->IsArray() || list->Empty()) continue;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                if (!(*list)[i].IsString()) continue;
                std::string id = (*list)[i].GetString();
                (i == 0 ? t.poseShown : t.poseHidden).push_back(id);
            }
            // A group whose second part is a raised arm gives the wave gesture.
            if (list->Size() >= 2 && (*list)[1].IsString() && t.waveShown.empty()) {
                // The first group that fits wins, because waveShown is then no longer empty. A
                // third or later part of that group stays hidden during a wave.
                t.waveShown = (*list)[0].GetString();
                t.waveHidden = (*list)[1].GetString();
            }
        }
    }
    return t;
}

namespace {

constexpr double TAU = 6.283185307179586;

// One parameter's value for each frame, filled with the rest value so that frames left unwritten
// hold it.
struct Track {
    std::vector<double> v;
    Track(size_t n, double value) : v(n, value) {}
};

class Motion {
  public:
    // At least one frame, so a motion of length zero still writes one rest value per parameter.
    explicit Motion(size_t frames) : n(std::max<size_t>(frames, 1)) {}
    // Creates the track on first use; later calls ignore `rest` and return the existing one.
    // Callers hold several of these references while adding more tracks, which works because
    // inserting into a std::map leaves references to its elements valid. A vector of tracks would
    // break that.
    Track& track(const std::string& id, double rest) {
        auto it = tracks.find(id);
        if (it == tracks.end()) {
            // The map sorts by name, so this list keeps the order of first use for the output.
            order.push_back(id);
            it = tracks.emplace(id, Track(n, rest)).first;
        }
        return it->second;
    }
    size_t frames() const { return n; }
    std::string text(const MotionTargets& t, const std::string& comment) const {
        std::string out = "# " + comment + "\n$fps=30\n";
        char num[32];
        for (const std::string& id : order) {
            // Callers fill every track they know about; this test drops those the rig has no
            // parameter for, such as a tail angle on a rig without a tail.
            if (!t.has(id)) continue;
            out += id + "=";
            const std::vector<double>& v = tracks.at(id).v;
            for (size_t i = 0; i < v.size(); ++i) {
                // Three decimals: 0.12345 is written as 0.123, and -0.0004 rounds to a negative
                // zero, which the next line turns into a plain 0.
                double x = std::round(v[i] * 1000) / 1000;
                if (x == 0) x = 0;  // no "-0"
                std::snprintf(num, sizeof num, "%s%g", i ? "," : "", x);
                out += num;
            }
            out += "\n";
        }
        // Pose keys: one value, the part group's choice for the whole motion.
        for (const auto& [key, value] : visible) out += "VISIBLE:" + key + "=" + value + "\n";
        return out;
    }
    std::vector<std::pair<std::string, std::string>> visible;

  private:
    size_t n;
    std::map<std::string, Track> tracks;
    std::vector<std::string> order;
};

// 0..1..0 over [start, start + length) frames, a smooth sine-squared hump.
double hump(double f, double start, double length) {
    // This also catches a length of zero before the division below.
    if (f < start || f >= start + length) return 0;
    // For start 4 and length 14 the sine reaches 1 at frame 11, halfway, and the hump falls back
    // to 0 at frame 18.
    double s = std::sin((f - start) / length * TAU / 2);
    return s * s;
}

// 0 → 1 over `in` frames at the start, 1 → 0 over `out` frames at the end.
double envelope(double f, double frames, double in, double out) {
    double a = in > 0 ? std::clamp(f / in, 0.0, 1.0) : 1.0;
    // Measured from the last frame, so frame `frames - 1` gets exactly 0. In a clip too short for
    // both ramps they overlap: with 5 frames and ramps of 6, the middle frame has ease(1/3)
    // squared, about 0.06.
    double b = out > 0 ? std::clamp((frames - 1 - f) / out, 0.0, 1.0) : 1.0;
    auto ease = [](double x) { return 0.5 - 0.5 * std::cos(x * TAU / 2); };
    return ease(a) * ease(b);
}

// A blink whose lids are shut at frame `at`: quick to close, slower to open.
void blink(Motion& m, double at) {
    // Lid opening for eight frames, the third being frame `at`: a blink at 30 covers frames 28 to
    // 35 and is shut at 30 and 31.
    static const double SHAPE[] = {0.75, 0.3, 0.0, 0.0, 0.2, 0.5, 0.8, 0.95};
    for (const char* eye : {"PARAM_EYE_L_OPEN", "PARAM_EYE_R_OPEN"}) {
        Track& t = m.track(eye, 1);
        for (int k = 0; k < 8; ++k) {
            long f = long(at) - 2 + k;
            // Multiplying keeps the expression under the blink: lids held at 0.55 close from there
            // and return to 0.55. Frames outside the motion are skipped.
            if (f >= 0 && size_t(f) < t.v.size()) t.v[size_t(f)] *= SHAPE[k];
        }
    }
}

// Blinks every 2.5–4.5 s, the first after about a second, none in the last half second.
void blinks(Motion& m, std::mt19937& rng, double firstMin) {
    std::uniform_real_distribution<double> first(firstMin, firstMin + 0.6), gap(2.5, 4.5);
    double total = double(m.frames());
    // Stopping 15 frames before the end leaves room for the five frames a blink needs after `at`,
    // so the lids have reopened by the last frame. The shortest gap, 75 frames, keeps blinks from
    // overlapping.
    for (double at = first(rng) * MOTION_FPS; at < total - 0.5 * MOTION_FPS;
         at += gap(rng) * MOTION_FPS)
        blink(m, at);
}

void restPose(Motion& m, const MotionTargets& t) {
    for (const std::string& p : t.poseShown) m.visible.emplace_back(p, "1");
    for (const std::string& p : t.poseHidden) m.visible.emplace_back(p, "0");
}

// The expression and gesture of each voice type (types as in the voice list).
struct Mood {
    // Targets at full envelope. `eyes` is the lid opening, where 1 leaves the lids as they are at
    // rest; the others are offsets from 0, and a negative `form` is a pout.
    double eyes, form, browY, browAngle, cheek;
    enum Gesture { Nod, Tilt, Bounce, Shake, Wave, Sleepy, Lean } gesture;
    const char* name;
};

// Types without a case of their own, 5 and 12 among them, get the default mood. The name goes only
// into the motion's comment line.
Mood moodOf(int type) {
    switch (type) {
        case 1:
            return {0.8, 0.5, 0.2, 0.2, 0.1, Mood::Nod, "morning"};
        case 2:
            return {1.0, 0.8, 0.3, 0.3, 0.3, Mood::Bounce, "lunch"};
        case 3:
            return {0.9, 0.5, 0.0, 0.1, 0.2, Mood::Tilt, "evening"};
        case 4:
            return {0.55, 0.25, -0.4, -0.2, 0.1, Mood::Sleepy, "night"};
        case 6:
            return {0.75, 1.0, 0.3, 0.5, 0.8, Mood::Tilt, "tap on the head"};
        case 7:
            return {1.0, 0.8, 0.6, 0.4, 0.2, Mood::Wave, "alarm"};
        case 8:
            return {1.0, 0.5, 0.7, 0.0, 0.1, Mood::Lean, "fortune"};
        case 9:
            return {0.7, -1.0, -0.5, -1.0, 0.3, Mood::Shake, "hungry"};
        case 10:
            return {1.0, 0.7, 0.2, 0.3, 0.3, Mood::Nod, "fed"};
        case 11:
            return {0.8, 1.0, 0.4, 0.5, 0.8, Mood::Bounce, "full"};
        default:
            return {1.0, 0.6, 0.2, 0.2, 0.2, Mood::Nod, "random"};
    }
}

}  // namespace

std::string idleMotion(const MotionTargets& t, int index, double seconds) {
    size_t n = size_t(std::lround(seconds * MOTION_FPS));
    Motion m(n);
    // Seeded by the index, so a given loop comes out the same on each run while different loops
    // vary.
    std::mt19937 rng(0x1d1e + unsigned(index) * 7919u);
    std::uniform_real_distribution<double> u(-1, 1);
    // Amplitudes: 2 to 6 for the turn, 2 to 4 for the nod and the tilt.
    double ax = 4 + 2 * u(rng), ay = 3 + u(rng), az = 3 + u(rng);
    // Cycles per loop. They must stay whole numbers or the loop would jump where it joins; odd
    // loops turn the head twice, even ones once.
    int kx = 1 + index % 2, ky = 2, kz = 1;
    Track& x = m.track("PARAM_ANGLE_X", 0);
    Track& y = m.track("PARAM_ANGLE_Y", 0);
    Track& z = m.track("PARAM_ANGLE_Z", 0);
    Track& bx = m.track("PARAM_BODY_ANGLE_X", 0);
    Track& ex = m.track("PARAM_EYE_BALL_X", 0);
    Track& ey = m.track("PARAM_EYE_BALL_Y", 0);
    // Asking for a track is enough to have it written, so the loop sets these parameters to rest
    // even where nothing below changes them.
    m.track("PARAM_EYE_L_OPEN", 1);
    m.track("PARAM_EYE_R_OPEN", 1);
    Track& form = m.track("PARAM_MOUTH_FORM", 0.35);
    m.track("PARAM_MOUTH_OPEN_Y", 0);
    m.track("PARAM_BROW_L_Y", 0);
    m.track("PARAM_BROW_R_Y", 0);
    m.track("PARAM_CHEEK", 0);
    Track& arm = m.track("PARAM_ARM_L_ANGLE", 0);
    Track& armR = m.track("PARAM_ARM_R_ANGLE", 0);
    double nn = double(n);
    // Whole numbers of cycles over the loop: each track ends where it began.
    for (size_t f = 0; f < n; ++f) {
        // Divided by n and not n - 1: the last frame lies one step before the full cycle, and
        // frame 0 of the next pass supplies that step.
        double p = double(f) / nn * TAU;
        x.v[f] = ax * std::sin(kx * p);
        y.v[f] = ay * std::sin(ky * p) * 0.5 + ay * 0.5 * std::sin(p);
        // Odd loops tilt the opposite way, by half a turn of phase, which still starts at zero.
        z.v[f] = az * std::sin(kz * p + (index % 2 ? TAU / 2 : 0));
        bx.v[f] = 2 * std::sin(p);
        arm.v[f] = 0.15 * std::sin(p);
        armR.v[f] = -0.15 * std::sin(p);
        form.v[f] = 0.35 + 0.1 * std::sin(p);
    }
    // Two glances away and back, the eyes leading the head.
    for (int g = 0; g < 2; ++g) {
        // In a loop of 300 frames the glances start near frames 45 and 180, each up to 10 frames
        // earlier or later, and last 75 frames, so the eyes are back at centre before the loop
        // ends.
        double start = nn * (0.15 + 0.45 * g) + 10 * u(rng);
        double length = nn * 0.25;
        double gx = 0.6 * (g == 0 ? 1 : -1) + 0.2 * u(rng), gy = 0.3 * u(rng);
        for (size_t f = 0; f < n; ++f) {
            // Cutting the raised hump off at 1 makes the eyes hold the glance: they stay on target
            // while the hump is at 0.4 or more.
            double w = std::min(1.0, 2.5 * hump(double(f), start, length));
            ex.v[f] += gx * w;
            ey.v[f] += gy * w;
        }
    }
    blinks(m, rng, 1.0);
    restPose(m, t);
    char comment[96];
    std::snprintf(comment, sizeof comment, "idle loop %d, %.2f s", index, seconds);
    return m.text(t, comment);
}

// Each frame combines three layers: the mood's expression scaled by the envelope, the mouth
// opening from `mouth`, and the gesture added on top. An empty `mouth` skips the frame loop and
// yields one frame of rest values.
std::string voiceMotion(const MotionTargets& t, const std::string& character, int id, int type,
                        const std::vector<double>& mouth) {
    size_t n = mouth.size();
    Motion m(n);
    double nn = double(std::max<size_t>(n, 1));
    std::mt19937 rng(unsigned(id) * 2654435761u + unsigned(type));
    std::uniform_real_distribution<double> u(-1, 1);
    Mood mood = moodOf(type);
    Track& x = m.track("PARAM_ANGLE_X", 0);
    Track& y = m.track("PARAM_ANGLE_Y", 0);
    Track& z = m.track("PARAM_ANGLE_Z", 0);
    Track& bx = m.track("PARAM_BODY_ANGLE_X", 0);
    Track& bz = m.track("PARAM_BODY_ANGLE_Z", 0);
    Track& ex = m.track("PARAM_EYE_BALL_X", 0);
    Track& ey = m.track("PARAM_EYE_BALL_Y", 0);
    Track& eyeL = m.track("PARAM_EYE_L_OPEN", 1);
    Track& eyeR = m.track("PARAM_EYE_R_OPEN", 1);
    Track& open = m.track("PARAM_MOUTH_OPEN_Y", 0);
    Track& form = m.track("PARAM_MOUTH_FORM", 0);
    Track& browLY = m.track("PARAM_BROW_L_Y", 0);
    Track& browRY = m.track("PARAM_BROW_R_Y", 0);
    Track& browLA = m.track("PARAM_BROW_L_ANGLE", 0);
    Track& browRA = m.track("PARAM_BROW_R_ANGLE", 0);
    Track& cheek = m.track("PARAM_CHEEK", 0);
    Track& armL = m.track("PARAM_ARM_L_ANGLE", 0);
    Track& armR = m.track("PARAM_ARM_R_ANGLE", 0);
    Track& tail = m.track("PARAM_TAIL_ANGLE", 0);
    // One side per voice, so head, body and eyes agree on a direction throughout the motion.
    double side = u(rng) < 0 ? -1 : 1;
    for (size_t f = 0; f < n; ++f) {
        double fd = double(f);
        double e = envelope(fd, nn, 6, 6);  // the expression settles in and out
        double talk = mouth[f];
        // Blends from open lids to the mood's: 0.55 at full envelope, 1 at both ends.
        eyeL.v[f] = eyeR.v[f] = 1 + (mood.eyes - 1) * e;
        // Lips: the loudness, a little wider for a smile; a pout keeps them smaller.
        open.v[f] = std::clamp(talk * (mood.form < 0 ? 0.75 : 1.0), 0.0, 1.0);
        // Loud speech takes up to 30% off the smile or pout, leaving the lips free to open.
        form.v[f] = mood.form * e * (1 - 0.3 * talk);
        browLY.v[f] = browRY.v[f] = mood.browY * e;
        browLA.v[f] = browRA.v[f] = mood.browAngle * e;
        cheek.v[f] = mood.cheek * e;
        // Speech beats: the head lifts a little on loud syllables.
        y.v[f] = 3 * talk * e;
        double p = fd / MOTION_FPS;  // seconds
        // The gestures add to the values assigned above, so those assignments have to come first.
        // Terms scaled by `e` are zero on the first and last frame.
        switch (mood.gesture) {
            case Mood::Nod:
                // Two nods: 7 down at frame 11, then a weaker 4.9 at frame 27.
                y.v[f] -= 7 * (hump(fd, 4, 14) + 0.7 * hump(fd, 20, 14));
                x.v[f] += 4 * side * e;
                break;
            case Mood::Tilt:
                z.v[f] += 9 * side * e;
                x.v[f] += 6 * side * e;
                // The eyes go against the head's turn, which keeps the gaze nearer the front.
                ex.v[f] += -0.3 * side * e;
                break;
            case Mood::Bounce:
                bz.v[f] += 4 * std::sin(p * TAU * 1.1) * e;
                z.v[f] += 5 * std::sin(p * TAU * 1.1 + 0.6) * e;
                y.v[f] += 3 * e;
                tail.v[f] += 0.8 * std::sin(p * TAU * 1.1) * e;
                break;
            case Mood::Shake:
                // The shake lasts 36 frames, or the whole clip if that is shorter, so it always
                // fades out within the motion.
                x.v[f] += 10 * std::sin(p * TAU * 2.2) * hump(fd, 0, std::min(nn, 36.0));
                y.v[f] -= 4 * e;
                ex.v[f] += 0.4 * side * e;
                ey.v[f] -= 0.3 * e;
                break;
            case Mood::Wave:
                armR.v[f] += 0.9 * std::sin(p * TAU * 1.6) * e;
                z.v[f] += 5 * side * e;
                y.v[f] += 4 * e;
                tail.v[f] += 0.6 * std::sin(p * TAU * 1.6) * e;
                break;
            case Mood::Sleepy:
                y.v[f] -= 6 * e;
                z.v[f] += 7 * side * e;
                ey.v[f] -= 0.3 * e;
                break;
            case Mood::Lean:
                bx.v[f] += 6 * side * e;
                x.v[f] += 10 * side * e;
                ex.v[f] += 0.6 * side * e;
                ey.v[f] += 0.3 * e;
                z.v[f] += 4 * side * e;
                break;
        }
        armL.v[f] += 0.1 * std::sin(p * TAU * 0.5) * e;
    }
    blinks(m, rng, 0.7);
    // A wave swaps the two parts of its pose group for the whole motion and leaves the other
    // groups at rest. Without such a group the rest pose is kept.
    if (mood.gesture == Mood::Wave && !t.waveShown.empty()) {
        for (const std::string& p : t.poseShown)
            m.visible.emplace_back(p, p == t.waveShown ? "0" : "1");
        for (const std::string& p : t.poseHidden)
            m.visible.emplace_back(p, p == t.waveHidden ? "1" : "0");
    } else {
        restPose(m, t);
    }
    char comment[160];
    std::snprintf(comment, sizeof comment,
                  "%s voice %d (%s), %zu frames = %.3f s, mouth from its loudness",
                  character.c_str(), id, mood.name, n, double(n) / MOTION_FPS);
    return m.text(t, comment);
}

}  // namespace charagen
