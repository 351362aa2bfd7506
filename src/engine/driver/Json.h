#pragma once
// The driver's one-line JSON answers: the shared writer, with numbers to six significant
// digits (positions and volumes read better so, and the answers stay stable across builds).

#include "base/json/JsonOut.h"

namespace stage::driver {

class JsonOut : public kiraru::json::Writer {
  public:
    JsonOut() : Writer(Options{{}, 6}) {}
};

}  // namespace stage::driver
