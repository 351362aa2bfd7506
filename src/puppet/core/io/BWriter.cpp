/*
 * Turns values and objects into a big-endian byte stream collected in out. Every value written
 * after a run of bits first flushes the partly filled bit byte, so whole values start on a byte
 * boundary. The object writers share one pattern: try a back-reference, otherwise write tag and
 * body, then call endObject, which hands out the next number. Back-references carry nothing but
 * that number, so the order and count of endObject calls must stay in step with the reader's
 * table.
 */
#include "puppet/core/io/BWriter.h"

#include <cstring>

#include "puppet/core/id/ID.h"
#include "puppet/core/io/MocKind.h"

namespace puppet {

// The unused low bits go out as zeros. With no bits pending this does nothing, so value writers
// can call it unconditionally.
void BWriter::flushBits() {
    if (bitsUsed == 0) return;
    out.push_back(static_cast<uint8_t>(bitByte));
    bitByte = 0;
    bitsUsed = 0;
}

void BWriter::writeBit(bool bit) {
    // Bits 1, 0, 1 set 0x80 and 0x20, so a following writeByte emits 0xA0 ahead of its own byte.
    if (bit) bitByte |= 0x80 >> bitsUsed;
    if (++bitsUsed == 8) flushBits();
}

void BWriter::writeByte(int value) {
    flushBits();
    out.push_back(static_cast<uint8_t>(value));
}

void BWriter::writeShort(int value) {
    flushBits();
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void BWriter::writeInt(int32_t value) {
    flushBits();
    auto v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void BWriter::writeLong(int64_t value) {
    flushBits();
    auto v = static_cast<uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void BWriter::writeFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    writeInt(static_cast<int32_t>(bits));
}

void BWriter::writeDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    writeLong(static_cast<int64_t>(bits));
}

void BWriter::writeNum(uint32_t value) {
    flushBits();
    if (value > 0x0FFFFFFFu) value = 0x0FFFFFFFu;
    // 300 needs two groups: 300 >> 7 is 2, written as 0x82 with the continuation bit, then the low
    // seven bits, 44, as 0x2C.
    int groups = value < (1u << 7) ? 1 : value < (1u << 14) ? 2 : value < (1u << 21) ? 3 : 4;
    for (int g = groups - 1; g >= 0; --g) {
        auto b = static_cast<uint8_t>((value >> (7 * g)) & 0x7F);
        if (g > 0) b |= 0x80;
        out.push_back(b);
    }
}

void BWriter::writeRaw(const void* bytes, size_t length) {
    flushBits();
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + length);
}

void BWriter::writeString(const char* bytes, int length) {
    writeNum(static_cast<uint32_t>(length));
    writeRaw(bytes, static_cast<size_t>(length));
}

void BWriter::writeArrayInt(const int32_t* values, int count) {
    writeNum(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) writeInt(values[i]);
}

void BWriter::writeArrayFloat(const float* values, int count) {
    writeNum(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) writeFloat(values[i]);
}

void BWriter::writeArrayDouble(const double* values, int count) {
    writeNum(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) writeDouble(values[i]);
}

bool BWriter::writeBackRef(const void* object) {
    if (!object) return false;
    auto it = numbers.find(object);
    if (it == numbers.end()) return false;
    writeTag(MocTag::BackReference);
    writeInt(it->second);
    return true;
}

void BWriter::endObject(const void* object) {
    // A null gets no map entry, but the count below still rises, or every later number would be
    // one too low. emplace leaves an existing entry alone, so a pointer keeps its first number.
    if (object) numbers.emplace(object, objectCount);
    ++objectCount;
}

void BWriter::writeNullObject() {
    writeTag(MocTag::Null);
    endObject(nullptr);
}

void BWriter::writeID(int tag, const ID* id) {
    if (!id) {
        writeNullObject();
        return;
    }
    if (writeBackRef(id)) return;
    writeTag(tag);
    writeString(id->c_str(), id->toString().length());
    endObject(id);
}

void BWriter::writeFloatArrayObject(const float* values, int count) {
    // An empty array is neither looked up nor entered by its pointer, so that pointer cannot turn
    // a later array into a false back-reference. It still takes a number.
    if (count > 0 && writeBackRef(values)) return;
    writeTag(MocTag::FloatArray);
    writeArrayFloat(values, count);
    endObject(count > 0 ? values : nullptr);
}

void BWriter::writeIntArrayObject(const int32_t* values, int count) {
    if (count > 0 && writeBackRef(values)) return;
    writeTag(MocTag::IntArray);
    writeArrayInt(values, count);
    endObject(count > 0 ? values : nullptr);
}

void BWriter::writeUShortArrayObject(const uint16_t* values, int count) {
    if (count > 0 && writeBackRef(values)) return;
    writeTag(MocTag::IntArray);
    writeNum(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) writeInt(values[i]);
    endObject(count > 0 ? values : nullptr);
}

std::vector<uint8_t> BWriter::takeBytes() {
    flushBits();
    return std::move(out);
}

}  // namespace puppet
