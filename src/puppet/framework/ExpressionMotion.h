#pragma once

#include <string>
#include <vector>

#include "puppet/core/motion/AMotion.h"

namespace puppet::framework {

// A facial expression: a motion without end that sets, adds to or multiplies parameters,
// weighted by its fade. Read from an expression file:
//   {"fade_in": ms, "fade_out": ms, "params": [{"id", "val", "calc": "add"|"mult"|"set",
//    "def"}]}
// Values are stored already combined with the file's defaults: add val − def (def 0),
// mult val / def (def 1; a def of 0 counts as 1), set val.
class ExpressionMotion : public puppet::AMotion {
  public:
    static constexpr int TYPE_SET = 0;
    static constexpr int TYPE_ADD = 1;
    static constexpr int TYPE_MULT = 2;

    struct ExpressionParam {
        std::string paramId;
        int calcType;
        float paramValue;
    };

    // Null when the bytes hold no JSON document or malformed JSON (the reader logs the line).
    static ExpressionMotion* loadJson(const void* bytes, int size);

    void updateParamExe(puppet::APuppetModel* model, long long timeMSec, float weight,
                        puppet::MotionQueueEnt* entry) override;

    const std::vector<ExpressionParam>& getParams() const { return paramList; }

  private:
    std::vector<ExpressionParam> paramList;
};

}  // namespace puppet::framework
