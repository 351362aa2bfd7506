#pragma once

#include <string>
#include <vector>

namespace puppet {
class APuppetModel;
}

namespace puppet::framework {

// One part of a pose group: its id, the indices resolved for one model, and the parts whose
// opacity follows it. Copies carry the id and the linked parts.
class PartsParam {
  public:
    explicit PartsParam(std::string id) : partId(std::move(id)) {}

    // Resolves the "VISIBLE:" + id parameter (added when the model has none) and the part
    // (-1 when the model lacks it), then sets that parameter to 1.
    void initIndex(puppet::APuppetModel* model);

    std::string partId;
    int visibleParamIndex = -1;
    int partIndex = -1;
    std::vector<PartsParam> linkedParts;
};

}  // namespace puppet::framework
