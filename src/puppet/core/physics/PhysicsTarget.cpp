/*
 * Sends the pendulum's motion back to the model: it picks the angle or its turning speed, scales
 * it and sets the named parameter with a weight.
 */
#include "puppet/core/physics/PhysicsTarget.h"

#include "puppet/core/facade/APuppetModel.h"

namespace puppet {

PhysicsTarget::PhysicsTarget(PhysicsHair::Target target, const char* paramID, float s, float w,
                             MemoryParam* memory)
    : paramName(paramID ? paramID : "", memory), scale(s), weight(w), targetType(target) {}

void PhysicsTarget::updateTarget(APuppetModel* model, PhysicsHair& hair) {
    // Any target type other than TARGET_FROM_ANGLE reads the velocity.
    float value = targetType == PhysicsHair::TARGET_FROM_ANGLE ? hair.getAngleP1toP2Deg()
                                                               : hair.getAngleP1toP2Deg_velocity();
    model->setParamFloat(paramName.c_str(), scale * value, weight);
}

}  // namespace puppet
