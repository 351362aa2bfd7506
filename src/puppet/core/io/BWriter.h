#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace puppet {

class ID;

// Writes the tagged object stream of model files: the exact inverse of BReader. Objects are
// numbered in the order they are completed, as the reader numbers them, so that an object the
// stream already holds is written again as a back-reference (tag 33 and its number).
//
// An authoring aid (tools, tests, content builds), not part of loading; it keeps its bytes in a
// standard vector.
class BWriter {
  public:
    // Bits fill a byte from the most significant bit down; any other write first completes a
    // partly filled bit byte, as the reader abandons one.
    void writeBit(bool bit);
    void writeByte(int value);
    void writeBoolean(bool value) { writeByte(value ? 1 : 0); }
    void writeShort(int value);
    void writeInt(int32_t value);
    void writeLong(int64_t value);
    void writeFloat(float value);
    void writeDouble(double value);
    // 0 to 268435455 (four 7-bit groups); larger values are cut to that range.
    void writeNum(uint32_t value);
    void writeString(const char* bytes, int length);
    void writeArrayInt(const int32_t* values, int count);
    void writeArrayFloat(const float* values, int count);
    void writeArrayDouble(const double* values, int count);
    void writeRaw(const void* bytes, size_t length);

    // --- Objects.
    void writeTag(int tag) { writeNum(static_cast<uint32_t>(tag)); }
    // When `object` was completed before, writes the back-reference and returns true.
    bool writeBackRef(const void* object);
    // Enters the object just written into the table (null objects take a number too).
    void endObject(const void* object);
    void writeNullObject();
    // An identifier object (tags 50, 51, 60, 134), or the null object for null.
    void writeID(int tag, const ID* id);
    // Bare arrays (tags 27 and 25), shared by pointer. Integer arrays are always written with
    // 32-bit elements; the reader narrows them where the field asks for 16 bits.
    void writeFloatArrayObject(const float* values, int count);
    void writeIntArrayObject(const int32_t* values, int count);
    void writeUShortArrayObject(const uint16_t* values, int count);

    int getObjectCount() const { return objectCount; }
    const std::vector<uint8_t>& getBytes() const { return out; }
    std::vector<uint8_t> takeBytes();

  private:
    void flushBits();

    std::vector<uint8_t> out;
    int bitByte = 0;
    int bitsUsed = 0;
    int objectCount = 0;
    std::unordered_map<const void*, int> numbers;
};

}  // namespace puppet
