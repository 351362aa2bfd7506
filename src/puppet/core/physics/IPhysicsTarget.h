#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class APuppetModel;
class PhysicsHair;

// Something that writes the pendulum's state into the model after a step.
class IPhysicsTarget : public RtObject {
  public:
    ~IPhysicsTarget() override = default;
    virtual void updateTarget(APuppetModel*, PhysicsHair&) {}
};

}  // namespace puppet
