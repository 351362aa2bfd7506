#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class APuppetModel;
class PhysicsHair;

// Something that moves the pendulum from the model before a step.
class IPhysicsSrc : public RtObject {
  public:
    ~IPhysicsSrc() override = default;
    virtual void updateSrc(APuppetModel*, PhysicsHair&) {}
};

}  // namespace puppet
