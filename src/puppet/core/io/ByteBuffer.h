#pragma once

#include <cstdint>

#include "puppet/core/type/RefString.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class MemoryParam;

// Big-endian reads over a model file held in memory. The buffer never owns the data. A read that
// would run past the end records "range error", yields 0 and leaves the position where it was,
// so a damaged file degrades into zeros and recorded errors, never into a read outside the data.
class ByteBuffer {
  public:
    // Model files are big-endian everywhere; values are swapped when this machine is not.
    static bool isBigEndianSys;
    static void staticInit_notForClientCall();

    // Error texts kept per buffer; later errors are only counted.
    static constexpr int MAX_KEPT_ERRORS = 100;

    ByteBuffer(const char* data, int length);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    int readByte();
    bool readBoolean();
    int16_t readShort();
    int32_t readInt();
    int64_t readLong();
    float readFloat();
    double readDouble();
    // 7 bits a byte, most significant group first, 0x80 on every byte but the last; 1 to 4 bytes.
    int readNum();
    RtString* readString(MemoryParam* memory);
    // Views the bytes inside the buffer; valid until the next readStringAsRef.
    const RefString& readStringAsRef();

    // Bare arrays: null (and *count 0) for an empty or refused array.
    int32_t* readArrayInt(MemoryParam* memory, int* count);
    uint16_t* readArrayIntAsUShort(MemoryParam* memory, int* count);
    float* readArrayFloat(MemoryParam* memory, int* count);
    double* readArrayDouble(MemoryParam* memory, int* count);
    RtVector<int>* readArrayIntAsVector(MemoryParam* memory);
    RtVector<float>* readArrayFloatAsVector(MemoryParam* memory);
    RtVector<double>* readArrayDoubleAsVector(MemoryParam* memory);

    // Steps back (never before the start) or forward (never past the end).
    void rollback(int n);
    void skip(int n);

    int getPosition() const { return static_cast<int>(cur - start); }
    int getLength() const { return length; }
    int bytesLeft() const { return static_cast<int>(end - cur); }
    bool atEnd() const { return cur >= end; }

    // "[" + offset + "] " + message for every recorded error (the first MAX_KEPT_ERRORS).
    const RtVector<RtString>& getErrors() const { return errors; }
    int getErrorCount() const { return errorCount; }
    void addError(const char* message);

  private:
    bool has(int64_t n) const { return n >= 0 && n <= end - cur; }
    // The element count of an array: readNum, checked against the data length.
    int readArrayCount(int elementSize);
    // Copies n elements of `size` bytes, swapping each when the byte orders differ.
    void copySwapped(void* dst, int n, int size);

    const char* start;
    const char* cur;
    const char* end;
    int length;
    bool dataIsBigEndian = true;
    RtVector<RtString> errors;
    int errorCount = 0;
    RefString scratch;
};

}  // namespace puppet
