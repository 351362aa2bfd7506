#pragma once
// The puppet tool's JSON output is the shared writer with its standard rules: bytes that are
// not valid UTF-8 become \ufffd, so the output is always valid JSON; numbers use the shortest
// text that reads back to the same double; NaN and infinities are written as null.

#include "base/json/JsonOut.h"

namespace puppet::tool {

using JsonWriter = kiraru::json::Writer;

}  // namespace puppet::tool
