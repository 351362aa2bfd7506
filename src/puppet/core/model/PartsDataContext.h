#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class PartsData;

// The per-model state of a part: the opacity multiplied into each of its meshes when drawn.
class PartsDataContext : public RtObject {
  public:
    explicit PartsDataContext(PartsData* source);

    float getPartsOpacity() const { return partsOpacity; }
    void setPartsOpacity(float opacity) { partsOpacity = opacity; }

    float partsOpacity;
    PartsData* sourceData;
};

}  // namespace puppet
