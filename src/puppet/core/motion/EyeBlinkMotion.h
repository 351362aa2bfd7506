#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class APuppetModel;

// The runtime's automatic blink: waits a random time up to twice the interval, then closes,
// holds and opens both eyes, writing "PARAM_EYE_L_OPEN" and "PARAM_EYE_R_OPEN" every call.
class EyeBlinkMotion : public RtObject {
  public:
    enum EyeState {
        STATE_FIRST = 0,
        STATE_INTERVAL = 1,
        STATE_CLOSING = 2,
        STATE_CLOSED = 3,
        STATE_OPENING = 4,
    };

    EyeBlinkMotion() = default;

    // The time of the next blink: now + q·(2·interval − 1), q uniform in [0, 1) from the
    // process's 48-bit generator (lrand48).
    long long calcNextBlink();
    void setInterval(int blinkIntervalMsec);
    void setEyeMotion(int closingMotionMsec, int closedMotionMsec, int openingMotionMsec);
    // Advances the blink to the user clock and writes both eye parameters (1 open, 0 closed;
    // negated when the eyes are not closed at zero).
    void setParam(APuppetModel* model);

    int getEyeState() const { return eyeState; }
    long long getNextBlinkTime() const { return nextBlinkTime; }
    void setClosedAtZero(bool v) { closedAtZero = v; }

  private:
    long long nextBlinkTime = 0;
    int eyeState = STATE_FIRST;
    long long stateStartTime = 0;
    bool closedAtZero = true;
    const char* eyeIdLeft = "PARAM_EYE_L_OPEN";
    const char* eyeIdRight = "PARAM_EYE_R_OPEN";
    int blinkIntervalMsec = 4000;
    int closingMotionMsec = 100;
    int closedMotionMsec = 50;
    int openingMotionMsec = 150;
};

}  // namespace puppet
