#include "puppet/core/io/ByteBuffer.h"

#include <cstdio>
#include <cstring>

#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet {

bool ByteBuffer::isBigEndianSys = UtSystem::isBigEndian();

void ByteBuffer::staticInit_notForClientCall() {
    isBigEndianSys = UtSystem::isBigEndian();
}

namespace {

inline uint16_t swap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
inline uint32_t swap32(uint32_t v) {
    return __builtin_bswap32(v);
}
inline uint64_t swap64(uint64_t v) {
    return __builtin_bswap64(v);
}

}  // namespace

ByteBuffer::ByteBuffer(const char* data, int len)
    : start(data),
      cur(data),
      end(data && len > 0 ? data + len : data),
      length(data && len > 0 ? len : 0),
      errors(UtMemory::tmpMemoryParam) {}

ByteBuffer::~ByteBuffer() = default;

void ByteBuffer::addError(const char* message) {
    ++errorCount;
    if (errors.size() >= MAX_KEPT_ERRORS) return;
    char text[160];
    std::snprintf(text, sizeof(text), "[%d] %s", getPosition(), message);
    errors.push_back(RtString(text, UtMemory::tmpMemoryParam));
}

int ByteBuffer::readByte() {
    if (!has(1)) {
        addError("range error");
        return 0;
    }
    return static_cast<unsigned char>(*cur++);
}

bool ByteBuffer::readBoolean() {
    return readByte() != 0;
}

int16_t ByteBuffer::readShort() {
    if (!has(2)) {
        addError("range error");
        return 0;
    }
    uint16_t v;
    std::memcpy(&v, cur, 2);
    cur += 2;
    if (dataIsBigEndian != isBigEndianSys) v = swap16(v);
    return static_cast<int16_t>(v);
}

int32_t ByteBuffer::readInt() {
    if (!has(4)) {
        addError("range error");
        return 0;
    }
    uint32_t v;
    std::memcpy(&v, cur, 4);
    cur += 4;
    if (dataIsBigEndian != isBigEndianSys) v = swap32(v);
    return static_cast<int32_t>(v);
}

int64_t ByteBuffer::readLong() {
    if (!has(8)) {
        addError("range error");
        return 0;
    }
    uint64_t v;
    std::memcpy(&v, cur, 8);
    cur += 8;
    if (dataIsBigEndian != isBigEndianSys) v = swap64(v);
    return static_cast<int64_t>(v);
}

float ByteBuffer::readFloat() {
    uint32_t bits = static_cast<uint32_t>(readInt());
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double ByteBuffer::readDouble() {
    uint64_t bits = static_cast<uint64_t>(readLong());
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

int ByteBuffer::readNum() {
    // Decoded on a local cursor so that a number cut off by the end leaves the position alone.
    const char* p = cur;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) {
            addError("range error");
            return 0;
        }
        int b = static_cast<unsigned char>(*p++);
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            cur = p;
            return value;
        }
    }
    cur = p;
    addError("readNum error");
    return 0;
}

RtString* ByteBuffer::readString(MemoryParam* memory) {
    const RefString& ref = readStringAsRef();
    return new (memory) RtString(ref.ptr ? ref.ptr : "", ref.length, RtString::COPY, memory);
}

const RefString& ByteBuffer::readStringAsRef() {
    int n = readNum();
    if (!has(n)) {
        addError("range error");
        n = 0;
    }
    scratch = RefString(cur, n);
    cur += n;
    return scratch;
}

int ByteBuffer::readArrayCount(int elementSize) {
    int n = readNum();
    if (n < 0 || static_cast<int64_t>(n) > 2 * static_cast<int64_t>(length)) {
        addError("illegal size of array");
        return -1;
    }
    if (!has(static_cast<int64_t>(n) * elementSize)) {
        addError("range error");
        return -1;
    }
    return n;
}

void ByteBuffer::copySwapped(void* dst, int n, int size) {
    size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(size);
    if (dataIsBigEndian == isBigEndianSys) {
        std::memcpy(dst, cur, bytes);
    } else if (size == 4) {
        // Copy and swap in one pass over the data.
        auto* out = static_cast<uint32_t*>(dst);
        for (int i = 0; i < n; ++i) {
            uint32_t v;
            std::memcpy(&v, cur + 4 * size_t(i), 4);
            out[i] = swap32(v);
        }
    } else if (size == 8) {
        auto* out = static_cast<uint64_t*>(dst);
        for (int i = 0; i < n; ++i) {
            uint64_t v;
            std::memcpy(&v, cur + 8 * size_t(i), 8);
            out[i] = swap64(v);
        }
    }
    cur += bytes;
}

int32_t* ByteBuffer::readArrayInt(MemoryParam* memory, int* count) {
    *count = 0;
    int n = readArrayCount(4);
    if (n <= 0) return nullptr;
    auto* out = static_cast<int32_t*>(UtMemory::malloc_exe(memory, sizeof(int32_t) * size_t(n)));
    if (!out) return nullptr;
    copySwapped(out, n, 4);
    *count = n;
    return out;
}

uint16_t* ByteBuffer::readArrayIntAsUShort(MemoryParam* memory, int* count) {
    *count = 0;
    int n = readArrayCount(4);
    if (n <= 0) return nullptr;
    auto* out = static_cast<uint16_t*>(UtMemory::malloc_exe(memory, sizeof(uint16_t) * size_t(n)));
    if (!out) return nullptr;
    // The low 16 bits of each big-endian integer are its last two bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(cur);
    for (int i = 0; i < n; ++i, p += 4) out[i] = static_cast<uint16_t>((p[2] << 8) | p[3]);
    cur += static_cast<size_t>(n) * 4;
    *count = n;
    return out;
}

float* ByteBuffer::readArrayFloat(MemoryParam* memory, int* count) {
    *count = 0;
    int n = readArrayCount(4);
    if (n <= 0) return nullptr;
    auto* out = static_cast<float*>(UtMemory::malloc_exe(memory, sizeof(float) * size_t(n)));
    if (!out) return nullptr;
    copySwapped(out, n, 4);
    *count = n;
    return out;
}

double* ByteBuffer::readArrayDouble(MemoryParam* memory, int* count) {
    *count = 0;
    int n = readArrayCount(8);
    if (n <= 0) return nullptr;
    auto* out = static_cast<double*>(UtMemory::malloc_exe(memory, sizeof(double) * size_t(n)));
    if (!out) return nullptr;
    copySwapped(out, n, 8);
    *count = n;
    return out;
}

RtVector<int>* ByteBuffer::readArrayIntAsVector(MemoryParam* memory) {
    int n = readArrayCount(4);
    if (n < 0) n = 0;
    auto* v = new (memory) RtVector<int>(memory, n, n, false);
    if (n > 0) copySwapped(v->getPtr(), n, 4);
    return v;
}

RtVector<float>* ByteBuffer::readArrayFloatAsVector(MemoryParam* memory) {
    int n = readArrayCount(4);
    if (n < 0) n = 0;
    auto* v = new (memory) RtVector<float>(memory, n, n, false);
    if (n > 0) copySwapped(v->getPtr(), n, 4);
    return v;
}

RtVector<double>* ByteBuffer::readArrayDoubleAsVector(MemoryParam* memory) {
    int n = readArrayCount(8);
    if (n < 0) n = 0;
    auto* v = new (memory) RtVector<double>(memory, n, n, false);
    if (n > 0) copySwapped(v->getPtr(), n, 8);
    return v;
}

void ByteBuffer::rollback(int n) {
    if (n < 0) return;
    cur = (n > cur - start) ? start : cur - n;
}

void ByteBuffer::skip(int n) {
    if (n < 0) return;
    cur = (n > end - cur) ? end : cur + n;
}

}  // namespace puppet
