/*
 * Plays keyframed lines into a model and lets single lines override the motion's fades.
 * updateParamExe turns the time since the entry's start into a frame number and a fraction,
 * samples the lines there and blends parameter values over what the model holds, then loops or
 * finishes the entry at maxLength. The fade setters and getters look lines up by their key as
 * written in the file.
 */
#include "puppet/core/motion/PuppetMotion.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/motion/Motion.h"
#include "puppet/core/motion/MotionQueueEnt.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

int PuppetMotion::mtnCounter = 0;

PuppetMotion::PuppetMotion()
    : memoryHolder(new MemoryHolderFixed("PuppetMotion")),
      memoryParam(new (UtMemory::tmpMemoryParam) MemoryParam(memoryHolder)),
      motions(new (memoryParam) RtVector<Motion*>(memoryParam)),
      serialNo(mtnCounter++) {}

PuppetMotion::~PuppetMotion() {
    for (Motion* line : *motions) delete line;
    delete motions;
    delete memoryParam;
    delete memoryHolder;  // every line and value in one step
}

void PuppetMotion::updateParamExe(APuppetModel* model, long long t, float w,
                                  MotionQueueEnt* entry) {
    long long elapsed = t - entry->startTimeMSec;
    if (elapsed < 0) elapsed = 0;
    // At 30 frames per second, 510 ms gives f = 15.3: frame 15, and r = 0.3 of the way to frame
    // 16.
    float f = float(elapsed) * srcFps / 1000.0f;
    float whole = std::floor(f);
    // Saturated so that any clock stays a valid frame number (every line holds its last value).
    long long k = whole < 9.0e18f ? static_cast<long long>(whole) : (1LL << 62);
    float r = f - whole;

    // w already contains both factors; they are computed again so that a line overriding one fade
    // can still use the motion's other one.
    float fi = fadeInFactor(fadeInMsec, t, *entry);
    float fo = fadeOutFactor(fadeOutMsec, t, *entry);

    ModelContext* context = model->getModelContext();
    for (Motion* line : *motions) {
        int n = line->values.size();
        // A key without numbers holds no frame to write.
        if (n == 0 || !line->isWrittenAtPlayback()) continue;
        const float* values = line->values.getPtr();
        // Past its end a line holds its last value: with 10 values, frame 8 blends entries 8 and
        // 9, and from frame 9 on entry 9 serves as both.
        int a = k < n - 1 ? int(k) : n - 1;
        int b = k + 1 < n - 1 ? int(k + 1) : n - 1;
        int index = line->getParamIndex(model);
        if (line->motionType == Motion::MOTION_TYPE_PARTS_VISIBLE) {
            // Visibility takes the whole frame's value, without interpolation or fade weight.
            context->setParamFloat(unsigned(index), values[a]);
            continue;
        }
        float cur = context->getParamFloat(unsigned(index));
        float v = values[a];
        float u = values[b];
        // For a range of 0 to 30 the threshold is 12: a change from 5 to 15 is interpolated, while
        // 5 to 20 stays at 5 until the next frame.
        float range = context->getParamMax(unsigned(index)) - context->getParamMin(unsigned(index));
        // A larger jump between two frames is a step: no in-between values.
        if (std::fabs(u - v) <= 0.4f * range) v = v + (u - v) * r;
        float value;
        if (line->fadeInMsec < 0 && line->fadeOutMsec < 0) {
            // With cur 10, v 20 and w 0.25 the result is 12.5.
            value = cur + (v - cur) * w;
        } else {
            float lfi = line->fadeInMsec < 0 ? fi : fadeInFactor(line->fadeInMsec, t, *entry);
            float lfo = line->fadeOutMsec < 0 ? fo : fadeOutFactor(line->fadeOutMsec, t, *entry);
            value = cur + (v - cur) * lfi * weight * lfo;
        }
        context->setParamFloat(unsigned(index), value);
    }

    if (k >= maxLength) {
        if (loop) {
            // The next pass starts from now, dropping any overshoot; unless fadeInOnLoop is set,
            // the fade-in isn't repeated.
            entry->startTimeMSec = t;
            if (fadeInOnLoop) entry->fadeInStartTimeMSec = t;
        } else {
            entry->finished = true;
        }
    }
    lastWeight = w;
}

Motion* PuppetMotion::findLine(const char* key, int length) const {
    for (Motion* line : *motions) {
        if (line->hasKey(key, length)) return line;
    }
    return nullptr;
}

void PuppetMotion::setParamFadeIn(const RtString& key, int msec) {
    if (Motion* line = findLine(key.c_str(), key.length())) line->fadeInMsec = msec;
}

void PuppetMotion::setParamFadeOut(const RtString& key, int msec) {
    if (Motion* line = findLine(key.c_str(), key.length())) line->fadeOutMsec = msec;
}

int PuppetMotion::getParamFadeIn(const char* key) const {
    const Motion* line = findLine(key, int(std::strlen(key)));
    // -1 means either no such line or a line that uses the motion's own fade.
    return line ? line->fadeInMsec : -1;
}

int PuppetMotion::getParamFadeOut(const char* key) const {
    const Motion* line = findLine(key, int(std::strlen(key)));
    return line ? line->fadeOutMsec : -1;
}

void PuppetMotion::dump() const {
    for (const Motion* line : *motions) {
        // One log line each (the log cuts lines at 256 bytes, long keys included).
        char text[256];
        int n = std::snprintf(
            text, sizeof(text), "%s%.*s [%d]. ", line->isLayout() ? Motion::LAYOUT_PREFIX : "",
            line->paramName.length(), line->paramName.c_str(), line->values.size());
        // snprintf returns the length it wanted to write, so n can exceed the buffer size; the
        // test ends the loop before text + n points outside it.
        for (int i = 0; i < line->values.size() && i < 10 && n >= 0 && n < int(sizeof(text)); ++i) {
            n += std::snprintf(text + n, sizeof(text) - size_t(n), "%5.2f ,",
                               double(line->values[i]));
        }
        UtDebug::println("%s", text);
    }
}

}  // namespace puppet
