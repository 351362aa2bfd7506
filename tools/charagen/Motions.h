#pragma once
// Motion files (.mtn text: "$fps=30" and one "KEY=v,v,..." line per parameter, one value a
// frame) for a character: idle loops and one motion per voice line whose mouth follows the
// voice, with a gesture and an expression chosen by the voice's type.

#include <string>
#include <vector>

#include "Rig.h"

namespace charagen {

constexpr double MOTION_FPS = 30;

// What a motion may write: the rig's parameters and the visibility keys of its pose.
struct MotionTargets {
    std::vector<std::string> params;
    std::vector<std::string> poseShown;   // first part of each pose group
    std::vector<std::string> poseHidden;  // the other alternatives
    std::string waveShown, waveHidden;    // the waving arm's pose group ("" without one)
    bool has(const std::string& id) const;
};

MotionTargets motionTargets(const Rig& rig);

// Idle loop number `index` (0, 1, 2 …), `seconds` long: breathing room for the head, eye
// darts, blinks. Starts and ends at rest so loops join.
std::string idleMotion(const MotionTargets& t, int index, double seconds);

// The motion of voice `id` of the given type (1..12), with the mouth opening per frame
// (its length is the motion's length).
std::string voiceMotion(const MotionTargets& t, const std::string& character, int id, int type,
                        const std::vector<double>& mouth);

}  // namespace charagen
