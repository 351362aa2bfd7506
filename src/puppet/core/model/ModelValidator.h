#pragma once

namespace puppet {

class ModelImpl;

// Checks that a model's parts fit together before anything uses it: every item's
// per-combination lists hold one entry per pivot combination, warp grids have cells, mesh
// indices name points the mesh has. (Array lengths against their counts are checked while
// reading, where the lengths are known.)
class ModelValidator {
  public:
    // True when the model is sound; otherwise false with a message naming the first problem.
    static bool validate(const ModelImpl& model, char* message, int messageSize);
};

}  // namespace puppet
