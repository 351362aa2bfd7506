#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/physics/PhysicsPoint.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class APuppetModel;
class IPhysicsSrc;
class IPhysicsTarget;
class MemoryHolderFixed;
class MemoryParam;

// A two-point pendulum for hanging parts: the root p1 follows model parameters (the sources),
// the tip p2 swings under gravity and air resistance at a fixed distance, and the angle of the
// line from p1 to p2, or how fast it turns, is written back to parameters (the targets).
//
// Cost: one step is a few dozen float operations plus one parameter read or write per source
// and target; nothing is allocated after set-up.
class PhysicsHair : public RtObject {
  public:
    enum Src {
        SRC_TO_X = 0,        // moves p1.x
        SRC_TO_Y = 1,        // moves p1.y
        SRC_TO_G_ANGLE = 2,  // sets the gravity angle (degrees)
    };
    enum Target {
        TARGET_FROM_ANGLE = 0,    // writes the angle (degrees)
        TARGET_FROM_ANGLE_V = 1,  // writes the angular velocity (degrees per second)
    };

    // Length 0.3, air resistance 0.5, mass 0.1.
    PhysicsHair();
    PhysicsHair(float length, float airResistance, float mass);
    ~PhysicsHair() override;
    PhysicsHair(const PhysicsHair&) = delete;
    PhysicsHair& operator=(const PhysicsHair&) = delete;

    // Hangs p2 straight below p1 at `length`; both points get `mass`.
    void setup(float length, float airResistance, float mass);
    // Sources and targets run from the last added to the first.
    void addSrcParam(Src src, const char* paramID, float scale, float weight);
    void addTargetParam(Target target, const char* paramID, float scale, float weight);
    // The first call only starts the clock (and takes the current distance as the length);
    // each later one moves the pendulum to `timeMSec` and writes the targets.
    void update(APuppetModel* model, long long timeMSec);

    // Degrees, 0 when p2 hangs straight below p1.
    float calcAngle() const;

    PhysicsPoint& getPhysicsPoint1() { return p1; }
    PhysicsPoint& getPhysicsPoint2() { return p2; }
    float getGravityAngleDeg() const { return gravityAngleDeg; }
    void setGravityAngleDeg(float deg) { gravityAngleDeg = deg; }
    float getAngleP1toP2Deg() const { return angleP1toP2Deg; }
    float getAngleP1toP2Deg_velocity() const { return angleVelocity; }
    float getRestLength() const { return restLength; }
    float getAirResistance() const { return airResistance; }

  private:
    void init(const char* holderName);
    void update_exe(float dt);

    PhysicsPoint p1;
    PhysicsPoint p2;
    float restLength = 0;
    float gravityAngleDeg = 0;
    float airResistance = 0;
    float angleP1toP2Deg = 0;
    float lastAngle = 0;
    float angleVelocity = 0;
    long long startTime = 0;
    long long lastTime = 0;

    MemoryHolderFixed* memoryHolder = nullptr;
    MemoryParam* memoryParam = nullptr;
    RtVector<IPhysicsSrc*>* srcList = nullptr;
    RtVector<IPhysicsTarget*>* targetList = nullptr;
};

}  // namespace puppet
