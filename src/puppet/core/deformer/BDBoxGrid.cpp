/*
 * Loads a warp deformer and checks its cell counts before they set the size of the grid arrays,
 * because the update code indexes those arrays by divX and divY without further checks.
 */
#include "puppet/core/deformer/BDBoxGrid.h"

#include <cstdio>

#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

void BDBoxGrid::readV2(BReader& reader, MemoryParam* memory) {
    IBaseData::readV2(reader, memory);
    divY = reader.readInt();
    divX = reader.readInt();
    pivotManager =
        reader.readClassField<PivotManager>(memory, MocKind::PivotManager, "warp deformer: pivots");
    // After a failed read the counts may be meaningless, so loading stops before using them.
    if (reader.hasFailed()) return;
    const char* name = baseDataID ? baseDataID->c_str() : "?";
    // Every grid array must hold 2·(divX + 1)·(divY + 1) floats, which needs sane cell counts;
    // a grid has at least one cell each way.
    int64_t fileLength = reader.getByteBuffer().getLength();
    int64_t floats = 0;
    // A 5 x 4 grid has 6 x 5 points, so 60 floats; counts that fail this test leave floats at 0,
    // which is rejected below.
    if (divX >= 1 && divY >= 1 && divX <= fileLength && divY <= fileLength) {
        floats = 2 * (int64_t(divX) + 1) * (int64_t(divY) + 1);
    }
    if (floats == 0 || floats > fileLength) {
        reader.fail("warp deformer \"%.100s\": %d x %d cells", name, divX, divY);
        return;
    }
    pointsPerCombination = reader.readFloatArrayListField(memory, int(floats),
                                                          MocField("warp deformer", name, "grids"));
    if (reader.getFormatVersion() >= 10)
        opacityPerCombination = reader.readArrayFloatAsVector(memory);
}

}  // namespace puppet
