#pragma once

#include <cstdint>

#include "puppet/core/io/ByteBuffer.h"
#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/io/MocKind.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class MemoryParam;

// One object as the reader returned it: the pointer (null for the null object and for empty
// arrays) and what it is. Lists also record which kinds their elements have and the common
// length of their array elements, so that a field can check a list it got by back-reference.
struct MocObject {
    void* ptr = nullptr;
    MocKind kind = MocKind::Null;
    int count = 0;              // array length or list size
    uint32_t elementKinds = 0;  // lists: the kinds of their elements, as bits
    int elementCount = -2;      // lists: the length shared by every element, -1 when they differ
};

// The name of a field in failure messages: a plain text, or "<owner> \"<name>\": <part>" put
// together only when a message needs it (loads read thousands of named fields).
struct MocField {
    MocField(const char* text) : part(text) {}  // NOLINT: plain texts convert freely
    MocField(const char* ownerKind, const char* ownerName, const char* fieldPart)
        : owner(ownerKind), name(ownerName), part(fieldPart) {}
    struct Text {
        char chars[160];
    };
    Text text() const;

    const char* owner = nullptr;
    const char* name = nullptr;
    const char* part;
};

// Reads the tagged object stream of a model file: bits, primitives, objects with their
// back-references, nested arrays. The object table borrows every object it returns; the objects
// themselves belong to whatever they were read into.
//
// Beyond the format's own errors (kept by the ByteBuffer), the reader refuses what would hand a
// model class something it cannot use: an object of the wrong class, a null where the field
// needs an object, nesting deeper than MAX_DEPTH, a model inside a model. The first such
// problem fails the reader; from then on object reads return null at once.
class BReader {
  public:
    static constexpr int INITIAL_TABLE_CAPACITY = 10000;
    static constexpr int MAX_DEPTH = 100;
    // Bit 0 of readObject's flags: an integer array (tag 25) as 16-bit values.
    static constexpr int FLAG_READ_AS_USHORT_ARRAY = 1;

    BReader(const char* data, int length);
    ~BReader();
    BReader(const BReader&) = delete;
    BReader& operator=(const BReader&) = delete;

    int getFormatVersion() const { return formatVersion; }
    void setFormatVersion(int version) { formatVersion = version; }

    // A negative tag is read from the stream first. Null for the null object, for tags without
    // meaning and for classes the table does not know.
    void* readObject(MemoryParam* memory, int tag = -1, int flags = 0);
    MocObject readObjectEntry(MemoryParam* memory, int tag = -1, int flags = 0);
    // The body of a nested array (tag 23).
    void* read_array_ent(MemoryParam* memory, int kind, int dimensions);

    bool readBit();
    int readNum();
    int readInt();
    float readFloat();
    double readDouble();
    bool readBoolean();
    RtVector<int>* readArrayIntAsVector(MemoryParam* memory);
    RtVector<float>* readArrayFloatAsVector(MemoryParam* memory);
    void rollback(int n) { buffer.rollback(n); }

    ByteBuffer& getByteBuffer() { return buffer; }
    int getObjectCount() const { return table.size(); }

    // --- Field reads of the model classes. Each takes one object and checks that it is what
    // the field holds; anything else fails the reader and yields null.
    template <typename T>
    T* readIdField(MemoryParam* memory, MocKind kind, const MocField& field, bool nullable);
    template <typename T>
    T* readClassField(MemoryParam* memory, MocKind kind, const MocField& field);
    // A list (tag 15) whose elements are all of the kinds in `allowed`; copied into a typed
    // vector in `memory`.
    template <typename T>
    RtVector<T*>* readListField(MemoryParam* memory, uint32_t allowed, const MocField& field);
    // A list of float arrays (tag 27), each of `elementLength` floats.
    RtVector<float*>* readFloatArrayListField(MemoryParam* memory, int elementLength,
                                              const MocField& field);
    // A float array (tag 27) of exactly `length` floats.
    float* readFloatArrayField(MemoryParam* memory, int length, const MocField& field);
    // An integer array (tag 25) of exactly `length` values, narrowed to 16 bits.
    uint16_t* readIndexArrayField(MemoryParam* memory, int length, const MocField& field);

    // Fails the reader with a message (the first one is kept).
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool hasFailed() const { return failed; }
    // A model's readV2 calls this first: a model inside a model fails the reader (the inner one
    // would own memory that the outer one's arenas do not release).
    bool beginModel();
    const char* getFailure() const { return failure; }

  private:
    void resetBits() { bitsUsed = 8; }
    // Lists stop at the first failure or format error: what follows is damage, and a file that
    // has either is refused anyway, so the rest of a claimed count costs nothing.
    bool gaveUp() const { return failed || buffer.getErrorCount() > 0; }
    MocObject readPayload(MemoryParam* memory, int tag, int flags);
    MocObject readList(MemoryParam* memory);
    bool expect(const MocObject& o, MocKind kind, const MocField& field, bool nullable);

    ByteBuffer buffer;
    int formatVersion = 0;
    int bitByte = 0;
    int bitsUsed = 8;  // 8: no partly used bit byte
    int depth = 0;
    bool failed = false;
    bool insideModel = false;
    char failure[256] = {};
    RtVector<MocObject> table;
};

template <typename T>
T* BReader::readIdField(MemoryParam* memory, MocKind kind, const MocField& field, bool nullable) {
    MocObject o = readObjectEntry(memory);
    if (!expect(o, kind, field, nullable)) return nullptr;
    return static_cast<T*>(o.ptr);
}

template <typename T>
T* BReader::readClassField(MemoryParam* memory, MocKind kind, const MocField& field) {
    MocObject o = readObjectEntry(memory);
    if (!expect(o, kind, field, false)) return nullptr;
    return static_cast<T*>(static_cast<ISerializableV2*>(o.ptr));
}

template <typename T>
RtVector<T*>* BReader::readListField(MemoryParam* memory, uint32_t allowed, const MocField& field) {
    MocObject o = readObjectEntry(memory);
    if (!expect(o, MocKind::List, field, false)) return nullptr;
    if ((o.elementKinds & ~allowed) != 0) {
        fail("%s: the list holds an object of the wrong class", field.text().chars);
        return nullptr;
    }
    auto* source = static_cast<RtVector<void*>*>(o.ptr);
    auto* typed = new (memory) RtVector<T*>(memory, source->size());
    for (void* p : *source) typed->push_back(static_cast<T*>(static_cast<ISerializableV2*>(p)));
    return typed;
}

}  // namespace puppet
