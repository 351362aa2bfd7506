#pragma once

#include "puppet/core/physics/IPhysicsTarget.h"
#include "puppet/core/physics/PhysicsHair.h"
#include "puppet/core/type/RtString.h"

namespace puppet {

// Writes scale × the angle (or angular velocity) into a parameter with `weight`.
class PhysicsTarget : public IPhysicsTarget {
  public:
    PhysicsTarget(PhysicsHair::Target target, const char* paramID, float scale, float weight,
                  MemoryParam* memory);
    void updateTarget(APuppetModel* model, PhysicsHair& hair) override;

  private:
    RtString paramName;
    float scale;
    float weight;
    PhysicsHair::Target targetType;
};

}  // namespace puppet
