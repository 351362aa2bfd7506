/*
 * Simulates a pendulum with root p1 and tip p2: sources move it from the model, and targets carry
 * its state back. The first update only records the time and measures the length; later ones run
 * the sources, one step of update_exe and then the targets. Sources and targets belong to the hair
 * and are deleted with it.
 */
#include "puppet/core/physics/PhysicsHair.h"

#include <cmath>

#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/physics/PhysicsSrc.h"
#include "puppet/core/physics/PhysicsTarget.h"

namespace puppet {

namespace {

constexpr float MAX_STEP_SEC = 0.033f;
constexpr float GRAVITY = 9.8f;
constexpr double PI = 3.14159265358979323846;

}  // namespace

PhysicsHair::PhysicsHair() {
    init("PhysicsHair-A");
    setup(0.3f, 0.5f, 0.1f);
}

PhysicsHair::PhysicsHair(float length, float air, float mass) {
    init("PhysicsHair-B");
    setup(length, air, mass);
}

void PhysicsHair::init(const char* holderName) {
    memoryHolder = new MemoryHolderFixed(holderName, RtAllocator::MAIN, 1024);
    memoryParam = new (UtMemory::tmpMemoryParam) MemoryParam(memoryHolder);
    srcList = new (memoryParam) RtVector<IPhysicsSrc*>(memoryParam);
    targetList = new (memoryParam) RtVector<IPhysicsTarget*>(memoryParam);
}

PhysicsHair::~PhysicsHair() {
    for (IPhysicsSrc* s : *srcList) delete s;
    for (IPhysicsTarget* t : *targetList) delete t;
    delete srcList;
    delete targetList;
    delete memoryParam;
    delete memoryHolder;
}

void PhysicsHair::setup(float length, float air, float mass) {
    restLength = length;
    airResistance = air;
    // update_exe divides by the tip's mass, so it must not be zero.
    p1.mass = mass;
    p2.mass = mass;
    p2.y = length;
    lastAngle = calcAngle();
    p2.setupLast();
}

void PhysicsHair::addSrcParam(Src src, const char* paramID, float scale, float weight) {
    srcList->push_back(new (memoryParam) PhysicsSrc(src, paramID, scale, weight, memoryParam));
}

void PhysicsHair::addTargetParam(Target target, const char* paramID, float scale, float weight) {
    targetList->push_back(new (memoryParam)
                              PhysicsTarget(target, paramID, scale, weight, memoryParam));
}

// In degrees: 0 with the tip at the root's x and a larger y, about 90.003 with the tip level with
// the root at a larger x.
float PhysicsHair::calcAngle() const {
    // 3.1415 rather than π, as the physics files are tuned against.
    return float(-180.0 * std::atan2(double(p1.x - p2.x), double(-(p1.y - p2.y))) / 3.1415);
}

void PhysicsHair::update(APuppetModel* model, long long timeMSec) {
    // 0 marks a pendulum not yet started. The measured distance replaces the length given to
    // setup.
    if (startTime == 0) {
        startTime = lastTime = timeMSec;
        restLength = std::hypot(p1.x - p2.x, p1.y - p2.y);
        return;
    }
    float dt = float(timeMSec - lastTime) / 1000.0f;
    // A repeated time skips the step, which would divide by zero, but the targets are still
    // written.
    if (dt != 0) {
        for (int i = srcList->size() - 1; i >= 0; --i) (*srcList)[i]->updateSrc(model, *this);
        update_exe(dt);
        angleP1toP2Deg = calcAngle();
        angleVelocity = (angleP1toP2Deg - lastAngle) / dt;
        lastAngle = angleP1toP2Deg;
    }
    for (int i = targetList->size() - 1; i >= 0; --i) (*targetList)[i]->updateTarget(model, *this);
    lastTime = timeMSec;
}

void PhysicsHair::update_exe(float dt) {
    // A 100 ms frame is simulated as 33 ms, which limits how far one step can carry the tip.
    if (dt > MAX_STEP_SEC) dt = MAX_STEP_SEC;
    float inv = 1.0f / dt;

    // The root's velocity and acceleration come from how far it moved since the last step, so
    // p1.setupLast has to follow these lines.
    p1.vx = (p1.x - p1.lastX) * inv;
    p1.vy = (p1.y - p1.lastY) * inv;
    p1.ax = (p1.vx - p1.lastVx) * inv;
    p1.ay = (p1.vy - p1.lastVy) * inv;
    p1.fx = p1.ax * p1.mass;
    p1.fy = p1.ay * p1.mass;
    p1.setupLast();

    float theta = -std::atan2(p1.y - p2.y, p1.x - p2.x);
    float s = std::sin(theta);
    float c = std::cos(theta);
    // The part of gravity that acts along the swing: with the tip at the root's x and a larger y
    // and gravityAngleDeg 0, theta is π/2 and g is practically 0.
    float g = float(double(p2.mass) * GRAVITY *
                    std::cos(double(theta) - double(gravityAngleDeg) * PI / 180.0));
    p2.fx = g * s - p1.fx * s * s - p2.vx * airResistance;
    p2.fy = g * c - p1.fy * s * c - p2.vy * airResistance;
    p2.ax = p2.fx / p2.mass;
    p2.ay = p2.fy / p2.mass;
    p2.vx += p2.ax * dt;
    p2.vy += p2.ay * dt;
    p2.x += p2.vx * dt;
    p2.y += p2.vy * dt;

    // Back onto the circle around p1. When the tip lands on the root there is no direction to
    // keep; it stays where it is rather than becoming NaN.
    float dx = p2.x - p1.x;
    float dy = p2.y - p1.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d > 0) {
        p2.x = p1.x + restLength * dx / d;
        p2.y = p1.y + restLength * dy / d;
    }

    // Taken again from the corrected position, so the motion that the circle cancelled is not
    // carried into the next step.
    p2.vx = (p2.x - p2.lastX) * inv;
    p2.vy = (p2.y - p2.lastY) * inv;
    p2.setupLast();
}

}  // namespace puppet
