#pragma once

#include "puppet/core/io/ISerializableV2.h"

namespace puppet {

// One frame of a rotation deformer: origin, scale, rotation in degrees and mirror flags.
class AffineEnt : public ISerializableV2 {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;
    // Copies all seven values.
    void init(const AffineEnt& other);
    void DUMP() const;

    float originX = 0;
    float originY = 0;
    float scaleX = 1;
    float scaleY = 1;
    float rotationDeg = 0;
    bool reflectX = false;
    bool reflectY = false;
};

}  // namespace puppet
