/*
 * Pulls the pendulum's root or its gravity angle towards a scaled model parameter, reading the
 * parameter by name on each updateSrc and closing only part of the gap.
 */
#include "puppet/core/physics/PhysicsSrc.h"

#include "puppet/core/facade/APuppetModel.h"

namespace puppet {

PhysicsSrc::PhysicsSrc(PhysicsHair::Src src, const char* paramID, float s, float w,
                       MemoryParam* memory)
    : paramName(paramID ? paramID : "", memory), scale(s), weight(w), srcType(src) {}

void PhysicsSrc::updateSrc(APuppetModel* model, PhysicsHair& hair) {
    float value = scale * model->getParamFloat(paramName.c_str());
    PhysicsPoint& p1 = hair.getPhysicsPoint1();
    switch (srcType) {
        case PhysicsHair::SRC_TO_X:
            // Weight 1 jumps to the value and 0 leaves p1.x alone; from 2 towards 10 with weight
            // 0.25 gives 4.
            p1.x = p1.x + (value - p1.x) * weight;
            break;
        case PhysicsHair::SRC_TO_Y:
            p1.y = p1.y + (value - p1.y) * weight;
            break;
        case PhysicsHair::SRC_TO_G_ANGLE: {
            float g = hair.getGravityAngleDeg();
            hair.setGravityAngleDeg(g + (value - g) * weight);
            break;
        }
    }
}

}  // namespace puppet
