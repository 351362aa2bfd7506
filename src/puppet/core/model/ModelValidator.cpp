/*
 * Walks a loaded model without changing it and stops at the first thing that does not fit, leaving
 * a message in the caller's buffer. validate checks the parameter set and the parts, then hands
 * each deformer and mesh to a shared Check. That takes the item's combination count from its
 * pivots and compares the list lengths with it. Null tests come before the code that follows the
 * pointers, so the order of the checks matters.
 */
#include "puppet/core/model/ModelValidator.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/deformer/BDBoxGrid.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

namespace {

// The largest of n values, 0 for none: sixteen at a time with AVX2, eight with SSE2's vectors.
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));

// Keeps N running maxima, one per lane, then folds them into one and adds the values that fill no
// whole vector. With N = 8 and n = 21, the vector loop covers indices 0 to 15 and the last loop 16
// to 20.
template <typename V, int N>
inline uint16_t largestLanes(const uint16_t* values, int n) {
    V lanes = {};
    int k = 0;
    for (; k + N <= n; k += N) {
        V v;
        // Copied with memcpy because the values need not be aligned for a vector.
        std::memcpy(&v, values + k, sizeof(v));
        // The comparison and the choice both work lane by lane.
        lanes = v > lanes ? v : lanes;
    }
    uint16_t largest = 0;
    for (int lane = 0; lane < N; ++lane) largest = lanes[lane] > largest ? lanes[lane] : largest;
    for (; k < n; ++k) largest = values[k] > largest ? values[k] : largest;
    return largest;
}

#if defined(__x86_64__)
// Compiled for AVX2 whatever the build's target is, so it may be called only after the processor
// check in largestOf.
__attribute__((target("avx2"))) uint16_t largestAvx2(const uint16_t* values, int n) {
    return largestLanes<U16x16, 16>(values, n);
}
#endif

uint16_t largestOf(const uint16_t* values, int n) {
#if defined(__x86_64__)
    // A static, so the processor is asked only on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return largestAvx2(values, n);
#endif
    return largestLanes<U16x8, 8>(values, n);
}

class Check {
  public:
    Check(char* out, int size) : message(out), messageSize(size) {
        // A model that passes leaves an empty message, not old buffer contents.
        if (message && messageSize > 0) message[0] = 0;
    }

    // The result is false in every case, so a check can record its message and fail in one return
    // statement. Text beyond messageSize is cut off. The format attribute counts from 2 because
    // `this` is argument 1.
    bool problem(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (message && messageSize > 0) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(message, size_t(messageSize), format, args);
            va_end(args);
        }
        return false;
    }

    // The item's combination count, or -1 (with the problem recorded).
    int64_t combinations(const PivotManager* pivots, const char* what, const char* name) {
        if (!pivots || !pivots->pivotsByParam) {
            // Names are cut to 100 characters, so a long one cannot push the reason out of the
            // loader's 256-byte buffer.
            problem("%s \"%.100s\": no pivots", what, name);
            return -1;
        }
        // Each parameter is checked before the count is asked for, so the count rests on
        // parameters with at least one pivot.
        for (const ParamPivots* p : *pivots->pivotsByParam) {
            if (!p || !p->paramID || p->pivotCount < 1 || !p->pivotValues) {
                problem("%s \"%.100s\": a parameter without pivots", what, name);
                return -1;
            }
        }
        int64_t n = pivots->getCombinationCount();
        if (n < 0) problem("%s \"%.100s\": too many pivot combinations", what, name);
        return n;
    }

    bool perCombination(int64_t have, int64_t combos, const char* what, const char* name,
                        const char* list) {
        if (have == combos) return true;
        return problem("%s \"%.100s\": %lld %s for %lld pivot combinations", what, name,
                       static_cast<long long>(have), list, static_cast<long long>(combos));
    }

    bool deformer(const IBaseData* d) {
        if (!d || !d->baseDataID) return problem("a deformer without an id");
        const char* name = d->baseDataID->c_str();
        const char* what =
            d->getType() == IBaseData::TYPE_BD_AFFINE ? "rotation deformer" : "warp deformer";
        int64_t combos = -1;
        // The type decides the cast; whatever is not a rotation deformer is treated as a
        // BDBoxGrid.
        if (d->getType() == IBaseData::TYPE_BD_AFFINE) {
            auto* a = static_cast<const BDAffine*>(d);
            if ((combos = combinations(a->pivotManager, what, name)) < 0) return false;
            // A null list counts as 0 entries, so with 4 combinations it is reported as "0 frames
            // for 4 pivot combinations". The same is done for the other required lists.
            int64_t frames = a->affines ? a->affines->size() : 0;
            if (!perCombination(frames, combos, what, name, "frames")) return false;
            for (const AffineEnt* e : *a->affines) {
                if (!e) return problem("%s \"%.100s\": a missing frame", what, name);
            }
        } else {
            auto* g = static_cast<const BDBoxGrid*>(d);
            if (g->divX < 1 || g->divY < 1) {
                return problem("%s \"%.100s\": %d x %d cells", what, name, g->divX, g->divY);
            }
            if ((combos = combinations(g->pivotManager, what, name)) < 0) return false;
            int64_t grids = g->pointsPerCombination ? g->pointsPerCombination->size() : 0;
            if (!perCombination(grids, combos, what, name, "grids")) return false;
            for (const float* p : *g->pointsPerCombination) {
                if (!p) return problem("%s \"%.100s\": a missing grid", what, name);
            }
        }
        // Optional for a deformer: a null list passes, but one that is present must match. A mesh
        // has no such exception.
        if (d->opacityPerCombination &&
            !perCombination(d->opacityPerCombination->size(), combos, what, name, "opacities")) {
            return false;
        }
        return true;
    }

    bool mesh(const IDrawData* m) {
        if (!m || !m->drawDataID) return problem("a mesh without an id");
        // Has to come before the cast to DDTexture below.
        if (m->getType() != IDrawData::TYPE_DD_TEXTURE) return problem("a mesh of unknown kind");
        auto* t = static_cast<const DDTexture*>(m);
        const char* name = t->drawDataID->c_str();
        const char* what = "mesh";
        int64_t combos = combinations(t->pivotManager, what, name);
        if (combos < 0) return false;
        int64_t orders = t->ordersPerCombination ? t->ordersPerCombination->size() : 0;
        if (!perCombination(orders, combos, what, name, "draw orders")) return false;
        int64_t opacities = t->opacityPerCombination ? t->opacityPerCombination->size() : 0;
        if (!perCombination(opacities, combos, what, name, "opacities")) return false;
        int64_t shapes = t->pointsPerCombination ? t->pointsPerCombination->size() : 0;
        if (!perCombination(shapes, combos, what, name, "shapes")) return false;
        // Both counts are signed, and later checks use them as bounds, so negative values are
        // refused first.
        if (t->numPoints < 0 || t->triangleCount < 0) {
            return problem("mesh \"%.100s\": %d points, %d triangles", name, t->numPoints,
                           t->triangleCount);
        }
        // A mesh without points may lack texture coordinates and shapes.
        if (t->numPoints > 0) {
            if (!t->uvCoords) return problem("mesh \"%.100s\": no texture coordinates", name);
            for (const float* p : *t->pointsPerCombination) {
                if (!p) return problem("mesh \"%.100s\": a missing shape", name);
            }
        }
        if (t->triangleCount > 0 && !t->indexArray) {
            return problem("mesh \"%.100s\": no indices", name);
        }
        // The largest index first (a loop without exits); only a file that fails needs the
        // search for the first bad one.
        const uint16_t largest = largestOf(t->indexArray, 3 * t->triangleCount);
        // Valid indices run from 0 to numPoints - 1: with 4 points a largest index of 3 passes and
        // 4 fails. With triangles but no points, even index 0 fails.
        if (t->triangleCount <= 0 || largest < t->numPoints) return true;
        // For 4 points and the indices 0, 1, 2, 2, 3, 4 this stops at i = 5 and reports "index 5
        // names point 4 of 4".
        for (int i = 0; i < 3 * t->triangleCount; ++i) {
            if (t->indexArray[i] >= t->numPoints) {
                return problem("mesh \"%.100s\": index %d names point %d of %d", name, i,
                               t->indexArray[i], t->numPoints);
            }
        }
        return true;
    }

  private:
    char* message;
    int messageSize;
};

}  // namespace

bool ModelValidator::validate(const ModelImpl& model, char* message, int messageSize) {
    Check check(message, messageSize);
    if (!model.paramDefSet || !model.paramDefSet->paramDefinitions) {
        return check.problem("no parameter set");
    }
    for (const ParamDefFloat* p : *model.paramDefSet->paramDefinitions) {
        if (!p || !p->paramID) return check.problem("a parameter without an id");
    }
    if (!model.partList) return check.problem("no part list");
    for (const PartsData* part : *model.partList) {
        if (!part || !part->partsID) return check.problem("a part without an id");
        // An empty list is fine but a null one is not, since the loops below and the one in
        // ModelLoader go through the lists unchecked.
        if (!part->deformerList || !part->meshList) {
            return check.problem("part \"%.100s\": a missing list", part->partsID->c_str());
        }
        for (const IBaseData* d : *part->deformerList) {
            if (!check.deformer(d)) return false;
        }
        for (const IDrawData* m : *part->meshList) {
            if (!check.mesh(m)) return false;
        }
    }
    return true;
}

}  // namespace puppet
