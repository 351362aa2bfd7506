/*
 * Runs the automatic blink as a state machine driven by repeated setParam calls. A call reads the
 * user clock, moves at most one state on and writes the same value to both eyes. Phases are timed
 * from the call that entered them, so a late call lengthens the blink instead of skipping a phase.
 */
#include "puppet/core/motion/EyeBlinkMotion.h"

#include <cstdlib>

#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet {

namespace {

// How far a phase of `length` ms has run; a phase of no length is over at once (instead of
// dividing by zero).
float progress(long long elapsed, int length) {
    return length > 0 ? float(elapsed) / float(length) : 1.0f;
}

}  // namespace

long long EyeBlinkMotion::calcNextBlink() {
    long long t = UtSystem::getUserTimeMSec();
    // lrand48 goes up to 2147483647, so q runs from 0 to 1 and an interval of 4000 gives a wait of
    // 0 to 7999 ms.
    double q = double(lrand48()) / 2147483647.0;
    return t + static_cast<long long>(q * (2.0 * blinkIntervalMsec - 1));
}

void EyeBlinkMotion::setInterval(int msec) {
    blinkIntervalMsec = msec;
}

void EyeBlinkMotion::setEyeMotion(int closing, int closed, int opening) {
    closingMotionMsec = closing;
    closedMotionMsec = closed;
    openingMotionMsec = opening;
}

void EyeBlinkMotion::setParam(APuppetModel* model) {
    long long t = UtSystem::getUserTimeMSec();
    float v;
    switch (eyeState) {
        case STATE_INTERVAL:
            v = 1;
            if (nextBlinkTime < t) {
                eyeState = STATE_CLOSING;
                stateStartTime = t;
            }
            break;
        case STATE_CLOSING: {
            float p = progress(t - stateStartTime, closingMotionMsec);
            if (p >= 1) {
                // A late call can overshoot, and without the clamp 1 - p would go negative. In a
                // 100 ms closing, 30 ms gives 0.7 and 130 ms gives 0.
                p = 1;
                eyeState = STATE_CLOSED;
                stateStartTime = t;
            }
            v = 1 - p;
            break;
        }
        case STATE_CLOSED:
            if (progress(t - stateStartTime, closedMotionMsec) >= 1) {
                eyeState = STATE_OPENING;
                stateStartTime = t;
            }
            v = 0;
            break;
        case STATE_OPENING: {
            float p = progress(t - stateStartTime, openingMotionMsec);
            if (p >= 1) {
                eyeState = STATE_INTERVAL;
                nextBlinkTime = calcNextBlink();
                v = 1;
            } else {
                v = p;
            }
            break;
        }
        // The first call lands here from STATE_FIRST and draws a wait; starting in STATE_INTERVAL
        // with nextBlinkTime 0 would blink at once.
        default:
            eyeState = STATE_INTERVAL;
            nextBlinkTime = calcNextBlink();
            v = 1;
            break;
    }
    if (!closedAtZero) v = -v;
    model->setParamFloat(eyeIdLeft, v, 1.0f);
    model->setParamFloat(eyeIdRight, v, 1.0f);
}

}  // namespace puppet
