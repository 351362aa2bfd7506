/*
 * Copies variadic arguments into float arrays taken from runtime memory, and logs interleaved
 * point data for debugging.
 */
#include "puppet/core/util/UtArray.h"

#include <cstdarg>

#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

float* UtArray::floatArray(MemoryParam* memory, int n, ...) {
    if (n <= 0) return nullptr;
    auto* out = static_cast<float*>(UtMemory::malloc_exe(memory, sizeof(float) * size_t(n)));
    if (!out) return nullptr;
    va_list args;
    va_start(args, n);
    // C++ promotes float arguments to double in a variadic call, so each is read as double and
    // narrowed; an int passed here would be read wrongly.
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(va_arg(args, double));
    va_end(args);
    return out;
}

void UtArray::dumpPoints(const float* points, int numPoints, int ptOffset, int ptStep) {
    for (int i = 0; i < numPoints; ++i) {
        const float* p = points + ptOffset + i * ptStep;
        UtDebug::println("%3d : ( %8.3f , %8.3f )", i, double(p[0]), double(p[1]));
    }
}

}  // namespace puppet
