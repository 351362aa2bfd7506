#pragma once

#include "puppet/core/physics/IPhysicsSrc.h"
#include "puppet/core/physics/PhysicsHair.h"
#include "puppet/core/type/RtString.h"

namespace puppet {

class ParamID;

// Moves p1.x, p1.y or the gravity angle towards scale × a parameter, by `weight` per step.
class PhysicsSrc : public IPhysicsSrc {
  public:
    PhysicsSrc(PhysicsHair::Src src, const char* paramID, float scale, float weight,
               MemoryParam* memory);
    void updateSrc(APuppetModel* model, PhysicsHair& hair) override;

  private:
    RtString paramName;
    float scale;
    float weight;
    PhysicsHair::Src srcType;
};

}  // namespace puppet
