#include "puppet/core/param/UtInterpolate.h"

#include <cstring>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

UtInterpolate::Corners UtInterpolate::findCorners(ModelContext& ctx, PivotManager& pivots,
                                                  bool* outsideRange) {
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
            weights[k + half] = weights[k] * t;
            weights[k] *= 1.0f - t;
        }
    }
}

namespace {

inline int lerpInt(int a, int b, float t) {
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
            int a = lerpInt(values[k[0]], values[k[1]], t[0]);
            int b = lerpInt(values[k[2]], values[k[3]], t[0]);
            return lerpInt(a, b, t[1]);
        }
        case 3:
        case 4: {
            int level[16];
            int n = 1 << c.count;
            for (int i = 0; i < n; ++i) level[i] = values[k[i]];
            for (int j = 0; j < c.count; ++j) {
                n >>= 1;
                for (int i = 0; i < n; ++i)
                    level[i] = lerpInt(level[2 * i], level[2 * i + 1], t[j]);
            }
            return level[0];
        }
        default: {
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

// dst[j] = Σ w[c]·src[c][j] over `n` floats; the common layout (offset 0, step 2) as one flat run.
template <int CORNERS>
void weightedFlat(const float* const* src, const float* w, float* __restrict dst, int n) {
    if constexpr (CORNERS == 2) {
        const float* __restrict a = src[0];
        const float* __restrict b = src[1];
        float wa = w[0], wb = w[1];
        for (int j = 0; j < n; ++j) dst[j] = wa * a[j] + wb * b[j];
    } else if constexpr (CORNERS == 4) {
        const float* __restrict a = src[0];
        const float* __restrict b = src[1];
        const float* __restrict c = src[2];
        const float* __restrict d = src[3];
        float wa = w[0], wb = w[1], wc = w[2], wd = w[3];
        for (int j = 0; j < n; ++j) dst[j] = wa * a[j] + wb * b[j] + wc * c[j] + wd * d[j];
    } else {
        // Pairs of corners per pass keep the loads streaming without a long dependency chain.
        const float* __restrict a = src[0];
        const float* __restrict b = src[1];
        const float* __restrict c = src[2];
        const float* __restrict d = src[3];
        float wa = w[0], wb = w[1], wc = w[2], wd = w[3];
        for (int j = 0; j < n; ++j) dst[j] = wa * a[j] + wb * b[j] + wc * c[j] + wd * d[j];
        for (int k = 4; k < CORNERS; k += 4) {
            a = src[k];
            b = src[k + 1];
            c = src[k + 2];
            d = src[k + 3];
            wa = w[k], wb = w[k + 1], wc = w[k + 2], wd = w[k + 3];
            for (int j = 0; j < n; ++j) dst[j] += wa * a[j] + wb * b[j] + wc * c[j] + wd * d[j];
        }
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
                return weightedFlat<64>(src, weights, dst, n);
        }
    }
    for (int i = 0; i < numPoints; ++i) {
        float x = 0, y = 0;
        for (int k = 0; k < corners; ++k) {
            x += weights[k] * src[k][2 * i];
            y += weights[k] * src[k][2 * i + 1];
        }
        dst[ptOffset + i * ptStep] = x;
        dst[ptOffset + i * ptStep + 1] = y;
    }
}

int UtInterpolate::interpolateInt(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                                  RtVector<int>& values) {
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
