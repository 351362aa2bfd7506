// The warp deformer at run time: its grid blended over the pivots, carried into the parent's
// space, and the mapping of the unit square (and the plane around it) onto the grid.

#include <cmath>
#include <cstring>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/deformer/BDBoxGrid.h"
#include "puppet/core/deformer/BDBoxGridContext.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/model/PivotManager.h"
#include "puppet/core/param/UtInterpolate.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

IBaseContext* BDBoxGrid::init(ModelContext& ctx) {
    MemoryParam* memory = ctx.getMemoryParam();
    auto* context = new (memory) BDBoxGridContext(this);
    size_t bytes = sizeof(float) * 2 * size_t(getNumPts());
    context->blendedPoints = static_cast<float*>(UtMemory::malloc_exe(memory, bytes));
    std::memset(context->blendedPoints, 0, bytes);
    if (needTransform()) {
        context->transformedPoints = static_cast<float*>(UtMemory::malloc_exe(memory, bytes));
        std::memset(context->transformedPoints, 0, bytes);
    }
    return context;
}

void BDBoxGrid::setupInterpolate(ModelContext& ctx, IBaseContext* base) {
    auto* context = static_cast<BDBoxGridContext*>(base);
    if (!pivotManager->checkParamUpdated(ctx)) {
        context->mappingChanged = false;
        return;
    }
    context->mappingChanged = true;
    bool outside = false;
    UtInterpolate::Corners c = UtInterpolate::findCorners(ctx, *pivotManager, &outside);
    UtInterpolate::blendPoints(c, getNumPts(), pointsPerCombination->getPtr(),
                               context->blendedPoints, 0, 2);
    context->outsideRange = outside;
    context->blendedOpacity = opacityPerCombination
                                  ? UtInterpolate::blendFloat(c, opacityPerCombination->getPtr())
                                  : 1.0f;
}

void BDBoxGrid::setupTransform(ModelContext& ctx, IBaseContext* base) {
    auto* context = static_cast<BDBoxGridContext*>(base);
    context->available = true;
    if (!needTransform()) {
        context->combinedOpacity = context->blendedOpacity;
        return;
    }
    if (context->parentDeformerIndex == -2)
        context->parentDeformerIndex = ctx.getBaseDataIndex(parentDeformerID);
    int index = context->parentDeformerIndex;
    if (index < 0) {
        UtDebug::println("Target baseData[%s] is not available.", parentDeformerID->c_str());
        context->available = false;
        return;
    }
    IBaseData* parent = ctx.getBaseData(index);
    IBaseContext* q = ctx.getBaseContext(index);
    if (!parent || !q->available || q->outsideRange) {
        context->available = false;
        return;
    }
    context->canvasScale = q->canvasScale;
    context->combinedOpacity = q->combinedOpacity * context->blendedOpacity;
    context->mappingChanged = context->mappingChanged || q->mappingChanged;
    if (context->mappingChanged) {
        parent->transformPoints(ctx, q, context->blendedPoints, context->transformedPoints,
                                getNumPts(), 0, 2);
    }
}

namespace {

struct Vec {
    float x, y;
};

// The affine fit of the grid's four corners: F(u, v) = O + u·ex + v·ey.
struct AffineFit {
    Vec o, ex, ey;
    Vec at(float u, float v) const {
        return {o.x + u * ex.x + v * ey.x, o.y + u * ex.y + v * ey.y};
    }
};

AffineFit fitCorners(const float* g, int nx, int ny) {
    int row = nx + 1;
    Vec c00{g[0], g[1]};
    Vec c10{g[2 * nx], g[2 * nx + 1]};
    Vec c01{g[2 * (ny * row)], g[2 * (ny * row) + 1]};
    Vec c11{g[2 * (nx + ny * row)], g[2 * (nx + ny * row) + 1]};
    Vec m{(c00.x + c10.x + c01.x + c11.x) / 4, (c00.y + c10.y + c01.y + c11.y) / 4};
    Vec diag{c11.x - c00.x, c11.y - c00.y};
    Vec anti{c10.x - c01.x, c10.y - c01.y};
    Vec ex{(diag.x + anti.x) / 2, (diag.y + anti.y) / 2};
    Vec ey{(diag.x - anti.x) / 2, (diag.y - anti.y) / 2};
    return {{m.x - (ex.x + ey.x) / 2, m.y - (ex.y + ey.y) / 2}, ex, ey};
}

// One axis of a point in the band: its cell and local factor. A corner of the cell lies on a
// grid line (`line` 0..n) or, for the outer ring, at the coordinate `outer`.
struct BandAxis {
    int line[2];     // grid line of local 0 and 1, or -1 where the corner is outer
    float coord[2];  // the coordinate of local 0 and 1 (used for outer corners and the fit)
    float t;
};

BandAxis bandAxis(float u, float f, int n) {
    BandAxis a;
    if (u <= 0) {
        a = {{-1, 0}, {-2.0f, 0.0f}, (u + 2) / 2};
    } else if (u < 1) {
        int i = static_cast<int>(f);
        if (i >= n) i = n - 1;
        if (i < 0) i = 0;
        a = {{i, i + 1}, {float(i) / float(n), float(i + 1) / float(n)}, f - float(i)};
    } else {
        // u ≥ 1, and whatever compares false to everything: it must still get some point
        a = {{n, -1}, {1.0f, 3.0f}, (u - 1) / 2};
    }
    return a;
}

// A point outside the unit square: far out on the affine fit, else in the band of cells
// that joins the grid's border to the fit.
[[gnu::noinline]] void mapOutside(const float* g, int nx, int ny, const AffineFit& fit, float u,
                                  float v, float fx, float fy, float* out) {
    const int row = nx + 1;
    if (u <= -2 || u >= 3 || v <= -2 || v >= 3) {
        Vec p = fit.at(u, v);
        out[0] = p.x;
        out[1] = p.y;
        return;
    }
    BandAxis ax = bandAxis(u, fx, nx);
    BandAxis ay = bandAxis(v, fy, ny);
    Vec k[2][2];  // k[local y][local x]
    for (int b = 0; b < 2; ++b) {
        for (int a = 0; a < 2; ++a) {
            if (ax.line[a] >= 0 && ay.line[b] >= 0) {
                const float* p = g + 2 * (ax.line[a] + ay.line[b] * row);
                k[b][a] = {p[0], p[1]};
            } else {
                k[b][a] = fit.at(ax.coord[a], ay.coord[b]);
            }
        }
    }
    float tx = ax.t, ty = ay.t;
    Vec r;
    if (tx + ty <= 1) {
        r = {k[0][0].x + tx * (k[0][1].x - k[0][0].x) + ty * (k[1][0].x - k[0][0].x),
             k[0][0].y + tx * (k[0][1].y - k[0][0].y) + ty * (k[1][0].y - k[0][0].y)};
    } else {
        r = {k[1][1].x + (1 - tx) * (k[1][0].x - k[1][1].x) + (1 - ty) * (k[0][1].x - k[1][1].x),
             k[1][1].y + (1 - tx) * (k[1][0].y - k[1][1].y) + (1 - ty) * (k[0][1].y - k[1][1].y)};
    }
    out[0] = r.x;
    out[1] = r.y;
}

}  // namespace

namespace {

// One point: inside the grid by its cell's triangles, otherwise by mapOutside (the affine fit
// made on the first point that needs it).
struct GridMap {
    const float* g;
    int nx, ny, row;
    float fnx, fny;
    bool fitted = false;
    AffineFit fit{};

    void point(float u, float v, float* out) {
        float fx = u * fnx, fy = v * fny;
        if (fx >= 0 && fx < fnx && fy >= 0 && fy < fny) {
            int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            float tx = fx - float(ix), ty = fy - float(iy);
            const float* a = g + 2 * (ix + iy * row);
            const float* b = a + 2;
            const float* c = a + 2 * row;
            // Split along the diagonal B-C: below it (1 - tx - ty)·A + tx·B + ty·C, above it
            // (tx + ty - 1)·D + (1 - tx)·C + (1 - ty)·B. The side is chosen by arithmetic, not
            // by a branch (which side a point falls on is not predictable): with s 0 below and
            // 1 above, the weights of B-or-C are |s - tx| and |s - ty|.
            bool up = tx + ty >= 1;
            float side = up ? 1.0f : 0.0f;
            int corner = (2 * row + 2) & -int(up);  // A or D
            int swap = (2 * row - 2) & -int(up);    // B then C, or C then B
            const float* p0 = a + corner;
            const float* p1 = b + swap;
            const float* p2 = c - swap;
            float w1 = std::fabs(side - tx);
            float w2 = std::fabs(side - ty);
            float w0 = 1 - w1 - w2;
            out[0] = w0 * p0[0] + w1 * p1[0] + w2 * p2[0];
            out[1] = w0 * p0[1] + w1 * p1[1] + w2 * p2[1];
            return;
        }
        if (!fitted) {
            fit = fitCorners(g, nx, ny);
            fitted = true;
        }
        mapOutside(g, nx, ny, fit, u, v, fx, fy, out);
    }
};

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

// Four points at a time when all four lie inside the grid: the same arithmetic as
// GridMap::point lane by lane, with only the corner loads done one lane at a time. Returns
// false (writing nothing) when a point lies outside.
inline bool fourInside(const GridMap& m, const float* src, float* dst) {
    F4 u = {src[0], src[2], src[4], src[6]};
    F4 v = {src[1], src[3], src[5], src[7]};
    F4 fx = u * m.fnx, fy = v * m.fny;
    I4 inside = (fx >= 0) & (fx < m.fnx) & (fy >= 0) & (fy < m.fny);
    if (!(inside[0] & inside[1] & inside[2] & inside[3])) return false;
    I4 ix = __builtin_convertvector(fx, I4), iy = __builtin_convertvector(fy, I4);
    F4 tx = fx - __builtin_convertvector(ix, F4), ty = fy - __builtin_convertvector(iy, F4);
    I4 up = (tx + ty) >= 1;  // -1 or 0
    F4 side = __builtin_convertvector(-up, F4);
    I4 absMask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    F4 w1 = (F4)((I4)(side - tx) & absMask);
    F4 w2 = (F4)((I4)(side - ty) & absMask);
    F4 w0 = 1 - w1 - w2;
    I4 a = 2 * (ix + iy * m.row);
    I4 corner = (2 * m.row + 2) & up;
    I4 swap = (2 * m.row - 2) & up;
    I4 k0 = a + corner, k1 = a + 2 + swap, k2 = a + 2 * m.row - swap;
    const float* g = m.g;
    F4 x0 = {g[k0[0]], g[k0[1]], g[k0[2]], g[k0[3]]};
    F4 y0 = {g[k0[0] + 1], g[k0[1] + 1], g[k0[2] + 1], g[k0[3] + 1]};
    F4 x1 = {g[k1[0]], g[k1[1]], g[k1[2]], g[k1[3]]};
    F4 y1 = {g[k1[0] + 1], g[k1[1] + 1], g[k1[2] + 1], g[k1[3] + 1]};
    F4 x2 = {g[k2[0]], g[k2[1]], g[k2[2]], g[k2[3]]};
    F4 y2 = {g[k2[0] + 1], g[k2[1] + 1], g[k2[2] + 1], g[k2[3] + 1]};
    F4 x = w0 * x0 + w1 * x1 + w2 * x2;
    F4 y = w0 * y0 + w1 * y1 + w2 * y2;
    for (int l = 0; l < 4; ++l) {
        dst[2 * l] = x[l];
        dst[2 * l + 1] = y[l];
    }
    return true;
}

}  // namespace

void BDBoxGrid::transformPoints(ModelContext&, IBaseContext* base, const float* src, float* dst,
                                int numPoints, int ptOffset, int ptStep) {
    auto* context = static_cast<BDBoxGridContext*>(base);
    GridMap m{context->transformedPoints ? context->transformedPoints : context->blendedPoints,
              divX,
              divY,
              divX + 1,
              float(divX),
              float(divY)};
    int end = numPoints * ptStep;
    int i = ptOffset;
    if (ptStep == 2) {
        for (; i + 8 <= end; i += 8) {
            if (fourInside(m, src + i, dst + i)) continue;
            for (int k = 0; k < 8; k += 2) m.point(src[i + k], src[i + k + 1], dst + i + k);
        }
    }
    for (; i < end; i += ptStep) m.point(src[i], src[i + 1], dst + i);
}

}  // namespace puppet
