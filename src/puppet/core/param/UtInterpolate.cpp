/*
 * Blends stored values, one per pivot combination, into the value for the current parameters.
 * findCorners has the PivotManager locate the pivots and fill the context's scratch tables; the
 * blend routines then work from that table and its factors, so one search can serve several
 * blends. Single values are folded axis by axis up to four axes; beyond that, and for blended
 * points, each corner gets one weight. The corners hold only until the next findCorners on the
 * same context overwrites the scratch tables.
 */
#include "puppet/core/param/UtInterpolate.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

UtInterpolate::Corners UtInterpolate::findCorners(ModelContext& ctx, PivotManager& pivots,
                                                  bool* outsideRange) {
    // calcPivotValue has to run first: it leaves the pivots and factors that calcPivotIndexies
    // reads. The second count can be lower than the first, as it is capped at the blend limit.
    int count = pivots.calcPivotValue(ctx, outsideRange);
    unsigned short* table = ctx.getTmpPivotTableIndicesRef();
    float* factors = ctx.getTmpT_ArrayRef();
    count = pivots.calcPivotIndexies(table, factors, count);
    return {table, factors, count};
}

void UtInterpolate::cornerWeights(const Corners& c, float* weights) {
    weights[0] = 1.0f;
    // Doubling: after factor j the first 2^(j+1) weights are complete.
    for (int j = 0; j < c.count; ++j) {
        float t = c.factors[j];
        int half = 1 << j;
        for (int k = 0; k < half; ++k) {
            // The upper half is written before the lower is scaled, since both start from the old
            // weight. Factors 0.25 and 0.5 give 0.75, 0.25 and then 0.375, 0.125, 0.375, 0.125.
            weights[k + half] = weights[k] * t;
            weights[k] *= 1.0f - t;
        }
    }
}

namespace {

inline int lerpInt(int a, int b, float t) {
    // The cast drops the fraction toward zero: 10 to 13 at 0.5 is 11, and -3 to 0 at 0.5 is -1.
    return static_cast<int>(static_cast<float>(a) + static_cast<float>(b - a) * t);
}

inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

int UtInterpolate::blendInt(const Corners& c, const int* values) {
    const unsigned short* k = c.table;
    const float* t = c.factors;
    switch (c.count) {
        case 0:
            return values[k[0]];
        case 1:
            return lerpInt(values[k[0]], values[k[1]], t[0]);
        case 2: {
            // Truncating per axis can change the result: corners 0, 1, 1, 2 at 0.5 and 0.5 give a
            // = 0, b = 1 and then 0, where a single weighted sum would give 1.
            int a = lerpInt(values[k[0]], values[k[1]], t[0]);
            int b = lerpInt(values[k[2]], values[k[3]], t[0]);
            return lerpInt(a, b, t[1]);
        }
        case 3:
        case 4: {
            int level[16];
            int n = 1 << c.count;
            for (int i = 0; i < n; ++i) level[i] = values[k[i]];
            // Each round halves the list in place; level[i] can be overwritten because later steps
            // of the round read only from 2i + 2 on.
            for (int j = 0; j < c.count; ++j) {
                n >>= 1;
                for (int i = 0; i < n; ++i)
                    level[i] = lerpInt(level[2 * i], level[2 * i + 1], t[j]);
            }
            return level[0];
        }
        default: {
            // With five or more factors the sum stays in float and is truncated once, at the end.
            float weights[PivotManager::MAX_CORNERS];
            cornerWeights(c, weights);
            float sum = 0;
            for (int i = 0; i < (1 << c.count); ++i) sum += weights[i] * float(values[k[i]]);
            return static_cast<int>(sum);
        }
    }
}

float UtInterpolate::blendFloat(const Corners& c, const float* values) {
    const unsigned short* k = c.table;
    const float* t = c.factors;
    switch (c.count) {
        case 0:
            return values[k[0]];
        case 1:
            return lerp(values[k[0]], values[k[1]], t[0]);
        case 2:
        case 3:
        case 4: {
            // Along t0 as a + (b - a)·t, then each further axis as (1 - t)·a + t·b.
            float level[16];
            int n = 1 << (c.count - 1);
            for (int i = 0; i < n; ++i)
                level[i] = lerp(values[k[2 * i]], values[k[2 * i + 1]], t[0]);
            // Equal on paper to lerp, but float rounding can differ in the last bits, so swapping
            // one form for the other can change results.
            for (int j = 1; j < c.count; ++j) {
                n >>= 1;
                for (int i = 0; i < n; ++i)
                    level[i] = (1 - t[j]) * level[2 * i] + t[j] * level[2 * i + 1];
            }
            return level[0];
        }
        default: {
            float weights[PivotManager::MAX_CORNERS];
            cornerWeights(c, weights);
            float sum = 0;
            for (int i = 0; i < (1 << c.count); ++i) sum += weights[i] * values[k[i]];
            return sum;
        }
    }
}

namespace {

// One pass of K corners over n floats: dst[j] (+)= Σ w[k]·src[k][j], the sum taken in corner
// order. The weights are spread over vector registers once per pass, and eight floats go at a
// time in independent lanes (the same operations in the same order as one float at a time).
template <int K, bool ADD>
inline void weightedPass(const float* const* src, const float* w, float* __restrict dst, int n) {
    // `dst` is declared __restrict, so it must not overlap a source array. Without ADD its old
    // contents are ignored.
    int j = 0;
#if defined(__SSE2__)
    __m128 wv[K];
    for (int k = 0; k < K; ++k) wv[k] = _mm_set1_ps(w[k]);
    // Eight floats are four points: of the 22 floats of 11 points, 16 are done here and 6 in the
    // scalar loop below, which does all the work when SSE2 is absent.
    for (; j + 8 <= n; j += 8) {
        __m128 r0 = ADD ? _mm_loadu_ps(dst + j) : _mm_setzero_ps();
        __m128 r1 = ADD ? _mm_loadu_ps(dst + j + 4) : _mm_setzero_ps();
        for (int k = 0; k < K; ++k) {
            const float* s = src[k] + j;
            r0 = _mm_add_ps(r0, _mm_mul_ps(wv[k], _mm_loadu_ps(s)));
            r1 = _mm_add_ps(r1, _mm_mul_ps(wv[k], _mm_loadu_ps(s + 4)));
        }
        _mm_storeu_ps(dst + j, r0);
        _mm_storeu_ps(dst + j + 4, r1);
    }
#endif
    for (; j < n; ++j) {
        float r = ADD ? dst[j] : 0.0f;
        for (int k = 0; k < K; ++k) r += w[k] * src[k][j];
        dst[j] = r;
    }
}

// dst[j] = Σ w[c]·src[c][j] over the corners, the common layout (offset 0, step 2) taken as
// one flat run of floats; corners go four to a pass so the loads stream.
template <int CORNERS>
void weightedFlat(const float* const* src, const float* w, float* dst, int n) {
    if constexpr (CORNERS == 2) {
        weightedPass<2, false>(src, w, dst, n);
    } else {
        weightedPass<4, false>(src, w, dst, n);
        // The first pass overwrote dst, so the rest add to it; CORNERS has to be 2 or a multiple
        // of 4.
        for (int k = 4; k < CORNERS; k += 4) weightedPass<4, true>(src + k, w + k, dst, n);
    }
}

}  // namespace

void UtInterpolate::blendPoints(const Corners& c, int numPoints, float* const* pointsPerCombination,
                                float* dst, int ptOffset, int ptStep) {
    if (numPoints <= 0) return;
    int corners = 1 << c.count;
    const float* src[PivotManager::MAX_CORNERS];
    for (int i = 0; i < corners; ++i) src[i] = pointsPerCombination[c.table[i]];
    bool flat = ptOffset == 0 && ptStep == 2;
    if (c.count == 0) {
        if (flat) {
            // No parameter lies between pivots, so the single corner is copied unchanged; memcpy
            // needs dst to be a separate array.
            std::memcpy(dst, src[0], sizeof(float) * 2 * size_t(numPoints));
        } else {
            for (int i = 0; i < numPoints; ++i) {
                dst[ptOffset + i * ptStep] = src[0][2 * i];
                dst[ptOffset + i * ptStep + 1] = src[0][2 * i + 1];
            }
        }
        return;
    }
    float weights[PivotManager::MAX_CORNERS];
    cornerWeights(c, weights);
    if (flat) {
        int n = 2 * numPoints;
        switch (c.count) {
            case 1:
                return weightedFlat<2>(src, weights, dst, n);
            case 2:
                return weightedFlat<4>(src, weights, dst, n);
            case 3:
                return weightedFlat<8>(src, weights, dst, n);
            case 4:
                return weightedFlat<16>(src, weights, dst, n);
            case 5:
                return weightedFlat<32>(src, weights, dst, n);
            default:
                // 64 corners are 2^6, so this case fits a count of 6; a higher blend limit would
                // need cases of its own.
                return weightedFlat<64>(src, weights, dst, n);
        }
    }
    for (int i = 0; i < numPoints; ++i) {
        float x = 0, y = 0;
        for (int k = 0; k < corners; ++k) {
            x += weights[k] * src[k][2 * i];
            y += weights[k] * src[k][2 * i + 1];
        }
        // Only these two floats of each step are written: with offset 2 and step 5, point 1 lands
        // in dst[7] and dst[8].
        dst[ptOffset + i * ptStep] = x;
        dst[ptOffset + i * ptStep + 1] = y;
    }
}

void UtInterpolate::blendPointRange(const Corners& c, float* const* pointsPerCombination, int first,
                                    int count, float* dst) {
    if (count <= 0) return;
    const float* shifted[PivotManager::MAX_CORNERS];
    int corners = 1 << c.count;
    // Two floats per point: first = 10 starts each source at float 20, which ends up in dst[0].
    for (int i = 0; i < corners; ++i) shifted[i] = pointsPerCombination[c.table[i]] + 2 * first;
    // The shifted arrays in corner order, blended through an identity table.
    unsigned short identity[PivotManager::MAX_CORNERS + 1];
    for (int i = 0; i < corners; ++i) identity[i] = static_cast<unsigned short>(i);
    Corners direct{identity, c.factors, c.count};
    // blendPoints only reads the source arrays, which is what permits the const_cast, and it goes
    // by count, so the identity table needs no end mark.
    blendPoints(direct, count, const_cast<float* const*>(shifted), dst, 0, 2);
}

int UtInterpolate::interpolateInt(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                                  RtVector<int>& values) {
    // `values` needs an entry for each combination number, as many as the product of the pivot
    // counts.
    return blendInt(findCorners(ctx, pivots, outsideRange), values.getPtr());
}

float UtInterpolate::interpolateFloat(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                                      RtVector<float>& values) {
    return blendFloat(findCorners(ctx, pivots, outsideRange), values.getPtr());
}

void UtInterpolate::interpolatePoints(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                                      int numPoints, RtVector<float*>& pointsPerCombination,
                                      float* dst, int ptOffset, int ptStep) {
    blendPoints(findCorners(ctx, pivots, outsideRange), numPoints, pointsPerCombination.getPtr(),
                dst, ptOffset, ptStep);
}

}  // namespace puppet
