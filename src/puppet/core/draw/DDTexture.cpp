/*
 * Reads a textured mesh, continuing where IDrawData::readV2 stops. Fields are taken in file order,
 * and the counts come first because they give the array lengths. From version 8 on an options word
 * follows, which setOptions unpacks into composition mode and culling.
 */
#include "puppet/core/draw/DDTexture.h"

#include <cstdio>

#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {

int DDTexture::instanceCount = 0;

void DDTexture::readV2(BReader& reader, MemoryParam* memory) {
    if (!memory) memory = UtMemory::tmpMemoryParam;
    IDrawData::readV2(reader, memory);
    textureNo = reader.readInt();
    numPoints = reader.readInt();
    triangleCount = reader.readInt();
    if (reader.hasFailed()) return;
    const char* name = drawDataID ? drawDataID->c_str() : "?";
    // Each array below needs 4 bytes a value, so counts beyond the file are damage (and would
    // overflow the lengths).
    int64_t fileLength = reader.getByteBuffer().getLength();
    if (numPoints < 0 || triangleCount < 0 || 2 * int64_t(numPoints) > fileLength ||
        3 * int64_t(triangleCount) > fileLength) {
        reader.fail("mesh \"%.100s\": %d points, %d triangles", name, numPoints, triangleCount);
        return;
    }
    // Allocation type 1 covers only the indices and texture coordinates; the previous type is put
    // back before the shapes are read between them.
    int previousType = memory->setAllocType(1);
    indexArray =
        reader.readIndexArrayField(memory, 3 * triangleCount, MocField("mesh", name, "indices"));
    memory->setAllocType(previousType);
    pointsPerCombination =
        reader.readFloatArrayListField(memory, 2 * numPoints, MocField("mesh", name, "shapes"));
    previousType = memory->setAllocType(1);
    uvCoords = reader.readFloatArrayField(memory, 2 * numPoints,
                                          MocField("mesh", name, "texture coordinates"));
    memory->setAllocType(previousType);
    if (reader.getFormatVersion() >= 8) {
        int options = reader.readInt();
        // The colour is in the file only when its bit is set; skipping it then would misplace
        // every later read.
        if (options != 0 && (options & OPTION_COLOR)) colorValue = reader.readInt();
        setOptions(options);
    }
}

void DDTexture::setOptions(int options) {
    meshOptions = options;
    // Bits 1 to 4 hold the mode and bit 5 turns culling off: 0x22 gives mode 1 without culling,
    // 0x3 gives mode 1 with it.
    compositionMode = options ? (options >> 1) & 0xF : 0;
    culling = !(options & OPTION_NO_CULLING);
}

}  // namespace puppet
