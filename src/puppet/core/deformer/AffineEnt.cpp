/*
 * Reads, copies and prints one rotation-deformer frame; the reads follow the order of the values
 * in the stream, so they cannot be rearranged.
 */
#include "puppet/core/deformer/AffineEnt.h"

#include "puppet/core/io/BReader.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

void AffineEnt::readV2(BReader& reader, MemoryParam*) {
    originX = reader.readFloat();
    originY = reader.readFloat();
    scaleX = reader.readFloat();
    scaleY = reader.readFloat();
    rotationDeg = reader.readFloat();
    // Data below format version 10 has no mirror flags, so nothing is read and a new frame keeps
    // both false.
    if (reader.getFormatVersion() >= 10) {
        reflectX = reader.readBoolean();
        reflectY = reader.readBoolean();
    }
}

void AffineEnt::init(const AffineEnt& other) {
    originX = other.originX;
    originY = other.originY;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    rotationDeg = other.rotationDeg;
    reflectX = other.reflectX;
    reflectY = other.reflectY;
}

void AffineEnt::DUMP() const {
    UtDebug::print("origin(%7.2f,%7.2f) scale(%7.2f,%7.2f) rotate(%5.1fdeg)\n", originX, originY,
                   scaleX, scaleY, rotationDeg);
}

}  // namespace puppet
