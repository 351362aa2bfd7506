#pragma once

namespace puppet {

struct DEF {
    // A parameter closer than this to a pivot counts as lying on it.
    static constexpr float GOSA = 0.0001f;
};

}  // namespace puppet
