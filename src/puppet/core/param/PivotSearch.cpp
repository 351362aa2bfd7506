// The pivot search and corner table of PivotManager: which key shapes surround the current
// parameter values and with what factors they blend.

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/model/PivotManager.h"
#include "puppet/core/util/DEF.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

namespace {

// The parameter's number in the context, looked up once per init of the context.
inline int paramNumber(ModelContext& ctx, ParamPivots* p) {
    // -2 means not looked up yet. A negative result is cached like any other, so a parameter the
    // context lacks is not searched for on every call.
    int generation = ctx.getInitVersion();
    if (p->cachedGeneration != generation) p->cachedParamNumber = -2;
    if (p->cachedParamNumber == -2) {
        p->cachedParamNumber = ctx.getParamIndex(p->paramID);
        p->cachedGeneration = generation;
    }
    return p->cachedParamNumber;
}

}  // namespace

bool PivotManager::checkParamUpdated(ModelContext& ctx) const {
    if (ctx.requireSetup()) return true;
    int generation = ctx.getInitVersion();
    for (int i = pivotsByParam->size() - 1; i >= 0; --i) {
        ParamPivots* p = (*pivotsByParam)[i];
        // A number cached under an earlier init could belong to another parameter, so it counts
        // only for the current generation; otherwise it is looked up afresh, without touching the
        // cache.
        int number = p->cachedGeneration == generation ? p->cachedParamNumber
                                                       : ctx.getParamIndex(p->paramID);
        if (number >= 0 && ctx.isParamUpdated(number)) return true;
    }
    return false;
}

// Stores each parameter's pivot and factor in its ParamPivots, where calcPivotIndexies picks them
// up, and returns how many lie between two pivots. `outsideRange` is only ever set to true, so the
// caller has to clear it first.
int PivotManager::calcPivotValue(ModelContext& ctx, bool* outsideRange) const {
    int between = 0;
    const float eps = DEF::GOSA;
    for (ParamPivots* p : *pivotsByParam) {
        int number = paramNumber(ctx, p);
        float v = number >= 0 ? ctx.getParamFloat(unsigned(number)) : 0.0f;
        int n = p->pivotCount;
        const float* pivots = p->pivotValues;
        int index = 0;
        float t = 0;
        if (n < 1) {
            index = -1;
        } else if (n == 1) {
            if (!(v > pivots[0] - eps && v < pivots[0] + eps)) *outsideRange = true;
        } else if (v < pivots[0] - eps) {
            *outsideRange = true;
        } else if (v < pivots[0] + eps) {
            // on the first pivot
        } else {
            int k = 1;
            for (; k < n; ++k) {
                if (v < pivots[k] + eps) {
                    // Within eps of a pivot the value snaps to it with factor 0, which saves a
                    // blend axis. Otherwise, with pivots 0, 10 and 30, a value of 15 gives index 1
                    // and t = 5 / 20 = 0.25.
                    if (v > pivots[k] - eps) {
                        index = k;
                    } else {
                        index = k - 1;
                        t = (v - pivots[k - 1]) / (pivots[k] - pivots[k - 1]);
                        ++between;
                    }
                    break;
                }
            }
            if (k == n) {
                // beyond the last pivot, or NaN-free values that never fell below one
                index = n - 1;
                *outsideRange = true;
            }
        }
        p->foundPivot = index;
        p->foundFactor = t;
    }
    return between;
}

// Needs the results of calcPivotValue on the same manager, and room for 2^count + 1 table entries
// and count + 1 factors, as both get an end mark.
int PivotManager::calcPivotIndexies(unsigned short* table, float* tArray, int count) const {
    if (count > MAX_BLEND_PARAMS) {
        long long corners = count < 62 ? 1LL << count : -1;
        UtDebug::print("------------------------------------------------------------\n");
        UtDebug::print("Over the interpolation buffer size :: %lld\n ", corners);
        UtDebug::print("------------------------------------------------------------\n");
        UtDebug::print(
            "Enlarge the pivot table size to blend more parameters at once; "
            "blending the first %d, the others held at their lower pivot.\n",
            MAX_BLEND_PARAMS);
        count = MAX_BLEND_PARAMS;
    }
    int corners = 1 << count;
    for (int k = 0; k < corners; ++k) table[k] = 0;
    int stride = 1;
    int bit = 1;
    int j = 0;
    for (ParamPivots* p : *pivotsByParam) {
        int d = p->foundPivot;
        float t = p->foundFactor;
        // Bit n of a corner number picks the lower or upper pivot of the n-th in-between
        // parameter. With pivot counts 3 and 2, found pivots 1 and 0 and factors 0.25 and 0.5, the
        // table becomes 1, 2, 4, 5.
        if (t != 0 && j < count) {
            int low = stride * d;
            int high = stride * (d + 1);
            for (int k = 0; k < corners; ++k) table[k] += ((k / bit) & 1) ? high : low;
            tArray[j++] = t;
            bit <<= 1;
        } else {
            // On a pivot, or past the cap: the corners all take the same pivot and no factor is
            // stored.
            int low = stride * d;
            for (int k = 0; k < corners; ++k) table[k] += low;
        }
        stride *= p->pivotCount;
    }
    table[corners] = 0xFFFF;
    tArray[j] = -1.0f;
    return j;
}

}  // namespace puppet
