/*
 * Decodes numbers, strings and arrays from a byte range through one moving cursor, cur. Scalar
 * reads check has() before touching the data; array reads all go through readArrayCount, which
 * vets the count against the remaining bytes, and then copy in bulk. Failures are not thrown but
 * recorded by addError, so a caller tells a real zero from a failed read by the error count. The
 * bulk copies pick the widest method the processor offers and finish the remainder with narrower
 * steps, giving the same result on each path.
 */
#include "puppet/core/io/ByteBuffer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet {

bool ByteBuffer::isBigEndianSys = UtSystem::isBigEndian();

// Computes the same value as the static initializer above, for code that needs the flag before
// this file's own initializer has run.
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
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U16x4 = uint16_t __attribute__((vector_size(8)));
// The shifts work on four values at once: 0x11223344 becomes 0x44332211 in each lane.
inline U32x4 swapLanes(U32x4 v) {
    return (v << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
inline uint64_t swap64(uint64_t v) {
    return __builtin_bswap64(v);
}

// The array bodies of a file are most of its bytes: where the processor has AVX2, one byte
// shuffle turns eight big-endian values around per step. Each returns how many it did.
#if defined(__x86_64__)
bool hasAvx2() {
    // The processor is asked once; later calls reuse the stored answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Handles whole groups of eight and returns how many values it did, so for n = 19 it returns 16
// and the caller finishes the other three. Loads and stores are the unaligned kind because arrays
// can begin at any byte of the stream.
__attribute__((target("avx2"))) int swapWordsAvx2(const char* src, uint32_t* dst, int n) {
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                           2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * size_t(i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, order));
    }
    return i;
}

__attribute__((target("avx2"))) int lowHalvesAvx2(const char* src, uint16_t* dst, int n) {
    // Bytes 3 and 2 of each value to the low half of its 128-bit lane, then both halves together.
    const __m256i pick =
        _mm256_setr_epi8(3, 2, 7, 6, 11, 10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1, 3, 2, 7, 6, 11,
                         10, 15, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * size_t(i)));
        // The shuffle leaves four 16-bit results in the low 8 bytes of each 128-bit lane and zeros
        // above them (an index of -1 yields zero). Selector 0x08 then puts quadwords 0 and 2 side
        // by side, so the low 128 bits hold all eight results in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, pick), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(packed));
    }
    return i;
}
#else
bool hasAvx2() {
    return false;
}
int swapWordsAvx2(const char*, uint32_t*, int) {
    return 0;
}
int lowHalvesAvx2(const char*, uint16_t*, int) {
    return 0;
}
#endif

}  // namespace

// Null data or a length of zero or less gives an empty buffer with start, cur and end equal, so
// has() refuses any read of a byte or more.
ByteBuffer::ByteBuffer(const char* data, int len)
    : start(data),
      cur(data),
      end(data && len > 0 ? data + len : data),
      length(data && len > 0 ? len : 0),
      errors(UtMemory::tmpMemoryParam) {}

ByteBuffer::~ByteBuffer() = default;

void ByteBuffer::addError(const char* message) {
    // Counted before the limit is checked: the count stays exact when the text is dropped, and
    // BReader stops its lists on this count.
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
    // Going through unsigned char keeps the result in 0 to 255; a plain char could make 0xFF come
    // out as -1.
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
    // memcpy, here and in the wider reads, because cur need not be aligned for the type.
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
        // The bytes 0x82 0x2C give 2, then (2 << 7) | 44 = 300. Four groups hold at most 28 bits,
        // so the value cannot become negative.
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            cur = p;
            return value;
        }
    }
    // The fourth byte still announced another one. Unlike a number cut off by the end, this moves
    // the position past the four bytes.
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
        // A length beyond the data becomes an empty string. The length itself has been consumed,
        // so the position stays just after it.
        n = 0;
    }
    scratch = RefString(cur, n);
    cur += n;
    return scratch;
}

// Returns -1 for a refused array and 0 for one that is really empty. In a 100-byte buffer a count
// of 201 is an illegal size, while 30 elements of 4 bytes pass that test but fail the range check,
// needing 120 bytes. Either way the count is already consumed and the elements are not.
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

// Does no range check: n must come from readArrayCount with the same element size, and dst must
// have room for n elements. Callers pass sizes 4 and 8, the two that have a swapping branch.
void ByteBuffer::copySwapped(void* dst, int n, int size) {
    size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(size);
    if (dataIsBigEndian == isBigEndianSys) {
        std::memcpy(dst, cur, bytes);
    } else if (size == 4) {
        // Copy and swap in one pass over the data, four values per step (the shifts map onto
        // plain SIMD instructions, where a scalar byte swap does one value at a time).
        auto* out = static_cast<uint32_t*>(dst);
        // For n = 15 with AVX2, eight values are done here, four in the next loop and three one by
        // one.
        int i = hasAvx2() ? swapWordsAvx2(cur, out, n) : 0;
        for (; i + 4 <= n; i += 4) {
            U32x4 v;
            std::memcpy(&v, cur + 4 * size_t(i), sizeof(v));
            v = swapLanes(v);
            std::memcpy(out + i, &v, sizeof(v));
        }
        for (; i < n; ++i) {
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
    // The count is set only after the copy, so a failed allocation also reports 0 along with the
    // null.
    if (!out) return nullptr;
    copySwapped(out, n, 4);
    *count = n;
    return out;
}

// Keeps the low 16 bits of each 32-bit value without a range check: 0x00012345 becomes 0x2345. The
// input still takes 4 bytes per element, while the output needs 2.
uint16_t* ByteBuffer::readArrayIntAsUShort(MemoryParam* memory, int* count) {
    *count = 0;
    int n = readArrayCount(4);
    if (n <= 0) return nullptr;
    auto* out = static_cast<uint16_t*>(UtMemory::malloc_exe(memory, sizeof(uint16_t) * size_t(n)));
    if (!out) return nullptr;
    // The low 16 bits of each big-endian integer are its last two bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(cur);
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (hasAvx2()) {
            i = lowHalvesAvx2(cur, out, n);
            p += 4 * size_t(i);
        }
        for (; i + 4 <= n; i += 4, p += 16) {
            U32x4 v;
            std::memcpy(&v, p, sizeof(v));
            // Loaded little-endian, a value's last two bytes sit in bits 16 to 31. The first term
            // moves byte 2 to bits 8 to 15 and the second moves byte 3 to bits 0 to 7, which swaps
            // and narrows in one go.
            U16x4 low = __builtin_convertvector(((v >> 8) & 0xFF00u) | (v >> 24), U16x4);
            std::memcpy(out + i, &low, sizeof(low));
        }
    }
    // Works from single bytes, so it is right in either byte order; it does the remainder, or the
    // whole array on a big-endian machine.
    for (; i < n; ++i, p += 4) out[i] = static_cast<uint16_t>((p[2] << 8) | p[3]);
    // The loops advanced only p, so the cursor moves once here, over all n elements.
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
    // A refused array becomes an empty vector, not null as in the bare array reads; only the
    // recorded error tells it from an empty one.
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
    // Compares distances first, so no pointer before the start is ever formed. With the position
    // at 3, a rollback of 5 lands on 0.
    cur = (n > cur - start) ? start : cur - n;
}

void ByteBuffer::skip(int n) {
    if (n < 0) return;
    cur = (n > end - cur) ? end : cur + n;
}

}  // namespace puppet
