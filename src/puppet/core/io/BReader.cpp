/*
 * Deserializes a tagged object stream: readObjectEntry() takes a tag, readPayload() decodes its
 * value or builds a class instance, and that instance's readV2() is handed the reader to load its
 * own fields. Completed objects go into a table that back references index, so what gets an entry,
 * and when, is part of the format. Each result carries a kind and a count, which expect() and the
 * typed field readers check before casting. The first failure is kept and makes later object reads
 * return null.
 */
#include "puppet/core/io/BReader.h"

#include <cstdarg>
#include <cstdio>

#include "puppet/core/deformer/RtAffineTransform.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/io/FileFormat2.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/type/RtColor.h"
#include "puppet/core/type/RtPoint.h"
#include "puppet/core/type/RtRect.h"

namespace puppet {

const char* mocKindName(MocKind k) {
    // Indexed by MocKind, so the order must match the enum; the assertion catches a wrong number
    // of names but not two swapped ones.
    static const char* const names[] = {"null",
                                        "string",
                                        "colour",
                                        "rectangle",
                                        "point",
                                        "list",
                                        "affine matrix",
                                        "rectangle",
                                        "point",
                                        "nested array",
                                        "int array",
                                        "16-bit array",
                                        "double array",
                                        "float array",
                                        "mesh id",
                                        "deformer id",
                                        "parameter id",
                                        "part id",
                                        "warp deformer",
                                        "pivot manager",
                                        "pivots",
                                        "rotation deformer",
                                        "affine frame",
                                        "mesh",
                                        "parameter",
                                        "part",
                                        "model",
                                        "parameter set",
                                        "avatar part item"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(MocKind::Count));
    unsigned i = static_cast<unsigned>(k);
    return i < static_cast<unsigned>(MocKind::Count) ? names[i] : "?";
}

namespace {

// A class without a case here would be built and read but carry kind Null, which expect() takes
// for an absent object.
MocKind kindOfClass(int classNo) {
    switch (classNo) {
        case MocClass::BDBoxGrid:
            return MocKind::BDBoxGrid;
        case MocClass::PivotManager:
            return MocKind::PivotManager;
        case MocClass::ParamPivots:
            return MocKind::ParamPivots;
        case MocClass::BDAffine:
            return MocKind::BDAffine;
        case MocClass::AffineEnt:
            return MocKind::AffineEnt;
        case MocClass::DDTexture:
            return MocKind::DDTexture;
        case MocClass::ParamDefFloat:
            return MocKind::ParamDefFloat;
        case MocClass::PartsData:
            return MocKind::PartsData;
        case MocClass::ModelImpl:
            return MocKind::ModelImpl;
        case MocClass::ParamDefSet:
            return MocKind::ParamDefSet;
        case MocClass::AvatarPartsItem:
            return MocKind::AvatarPartsItem;
        default:
            return MocKind::Null;
    }
}

MocObject objectOf(void* ptr, MocKind kind, int count = 0) {
    MocObject o;
    o.ptr = ptr;
    // An empty array keeps its kind even when its pointer is null, while a null pointer with a
    // nonzero count, say 5, becomes Null. A matching kind alone therefore does not promise a
    // non-null pointer.
    o.kind = ptr || count == 0 ? kind : MocKind::Null;
    o.count = count;
    return o;
}

}  // namespace

BReader::BReader(const char* data, int length)
    : buffer(data, length), table(UtMemory::tmpMemoryParam, INITIAL_TABLE_CAPACITY) {}

BReader::~BReader() = default;

void BReader::fail(const char* format, ...) {
    if (failed) return;
    failed = true;
    char message[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::snprintf(failure, sizeof(failure), "%s (near byte %d)", message, buffer.getPosition());
}

// Labels a field for failure messages: owner "mesh", name "A" and part "points" give mesh "A":
// points, and without an owner the part stands alone.
MocField::Text MocField::text() const {
    Text t;
    if (owner) {
        std::snprintf(t.chars, sizeof(t.chars), "%s \"%.100s\": %s", owner, name ? name : "?",
                      part);
    } else {
        std::snprintf(t.chars, sizeof(t.chars), "%s", part);
    }
    return t;
}

// False has two meanings: a mismatch, recorded through fail(), or a permitted null, which leaves
// `failed` unset.
bool BReader::expect(const MocObject& o, MocKind kind, const MocField& field, bool nullable) {
    if (failed) return false;
    if (o.kind == kind) return true;
    if (o.kind == MocKind::Null && nullable) return false;
    fail("%s: expected a %s, found a %s", field.text().chars, mocKindName(kind),
         mocKindName(o.kind));
    return false;
}

// Claims the reader for one model. The flag is not cleared here, so a second claim fails, and
// readPayload() refuses a further model tag before building anything.
bool BReader::beginModel() {
    if (insideModel) {
        fail("a model inside a model");
        return false;
    }
    insideModel = true;
    return true;
}

// Takes bits from the highest down, fetching a byte once eight are used: 0xA0 yields true, false,
// true, then false five times.
bool BReader::readBit() {
    if (bitsUsed >= 8) {
        bitByte = buffer.readByte();
        bitsUsed = 0;
    }
    return ((bitByte >> (7 - bitsUsed++)) & 1) != 0;
}

int BReader::readNum() {
    // The buffer already stands past the byte readBit() was taking bits from, so a whole value
    // starts at the next byte.
    resetBits();
    return buffer.readNum();
}

int BReader::readInt() {
    resetBits();
    return buffer.readInt();
}

float BReader::readFloat() {
    resetBits();
    return buffer.readFloat();
}

double BReader::readDouble() {
    resetBits();
    return buffer.readDouble();
}

bool BReader::readBoolean() {
    resetBits();
    return buffer.readBoolean();
}

RtVector<int>* BReader::readArrayIntAsVector(MemoryParam* memory) {
    resetBits();
    return buffer.readArrayIntAsVector(memory);
}

RtVector<float>* BReader::readArrayFloatAsVector(MemoryParam* memory) {
    resetBits();
    return buffer.readArrayFloatAsVector(memory);
}

void* BReader::readObject(MemoryParam* memory, int tag, int flags) {
    return readObjectEntry(memory, tag, flags).ptr;
}

// A negative tag means it is still to be read from the stream. `flags` apply to this object alone,
// as list and array elements are read without them.
MocObject BReader::readObjectEntry(MemoryParam* memory, int tag, int flags) {
    resetBits();
    if (failed) return MocObject();
    if (tag < 0) tag = buffer.readNum();
    // Yields the same pointer again, not a copy, and adds no table entry. An index outside the
    // table gives a null object without failing the read.
    if (tag == MocTag::BackReference) {
        int i = buffer.readInt();
        if (i >= 0 && i < table.size()) return table[i];
        return MocObject();
    }
    if (depth >= MAX_DEPTH) {
        fail("objects nested deeper than %d levels", MAX_DEPTH);
        return MocObject();
    }
    // read_array_ent() counts in `depth` too, so mixed recursion through both shares one limit on
    // stack use.
    ++depth;
    MocObject o = readPayload(memory, tag, flags);
    --depth;
    if (failed) return MocObject();
    // Added after the payload, so children precede parents: a first list of two new strings puts
    // them at 0 and 1 and itself at 2. Null results take an entry too; skipping them would shift
    // later back references.
    table.push_back(o);
    return o;
}

MocObject BReader::readList(MemoryParam* memory) {
    int n = buffer.readNum();
    // Every element takes at least one byte, so a larger count is damage, not a long loop.
    if (n > buffer.bytesLeft()) {
        buffer.addError("illegal size of list");
        return MocObject();
    }
    // Room for what is there rather than what the count claims: nested lists could each claim
    // the rest of the file.
    auto* list = new (memory) RtVector<void*>(memory, n < 64 ? n : 64);
    MocObject o = objectOf(list, MocKind::List, 0);
    for (int i = 0; i < n && !gaveUp(); ++i) {
        MocObject e = readObjectEntry(memory);
        list->push_back(e.ptr);
        ++o.count;
        o.elementKinds |= kindBit(e.kind);
        // -2 means no element seen yet and -1 means mixed counts: arrays of 8 and 8 floats leave
        // 8, and a following 6 turns it into -1, where it stays.
        if (o.elementCount == -2) {
            o.elementCount = e.count;
        } else if (o.elementCount != e.count) {
            o.elementCount = -1;
        }
    }
    return o;
}

// Reads `dimensions` levels of nested vectors, each vector preceded by its own count. A 2 by 3
// array of kind 1 gives an outer vector of two inner ones with three objects each. Newly read
// objects enter the table, the inner vectors do not.
void* BReader::read_array_ent(MemoryParam* memory, int kind, int dimensions) {
    resetBits();
    int n = buffer.readNum();
    if (failed) return nullptr;
    // These kinds give null at two dimensions, with this level's count already consumed.
    if (dimensions == 2 && kind >= 2 && kind <= 9) return nullptr;
    if (n > buffer.bytesLeft()) {
        buffer.addError("illegal size of list");
        return nullptr;
    }
    if (depth >= MAX_DEPTH) {
        fail("arrays nested deeper than %d levels", MAX_DEPTH);
        return nullptr;
    }
    ++depth;
    auto* v = new (memory) RtVector<void*>(memory, n < 64 ? n : 64);
    for (int i = 0; i < n && !gaveUp(); ++i) {
        if (dimensions == 1) {
            v->push_back(readObjectEntry(memory).ptr);
        } else {
            v->push_back(read_array_ent(memory, kind, dimensions - 1));
        }
    }
    --depth;
    return v;
}

MocObject BReader::readPayload(MemoryParam* memory, int tag, int flags) {
    switch (tag) {
        case MocTag::String:
            return objectOf(buffer.readString(memory), MocKind::String);
        case MocTag::Color:
            return objectOf(new (memory) RtColor(buffer.readInt()), MocKind::Color);
        case MocTag::RectD: {
            // Separate declarations fix the read order, which C++ leaves open for constructor
            // arguments. The doubles narrow to float, so both rectangle forms share one kind.
            double x = buffer.readDouble(), y = buffer.readDouble();
            double w = buffer.readDouble(), h = buffer.readDouble();
            return objectOf(new (memory) RtRectF(float(x), float(y), float(w), float(h)),
                            MocKind::RectF);
        }
        case MocTag::RectF: {
            float x = buffer.readFloat(), y = buffer.readFloat();
            float w = buffer.readFloat(), h = buffer.readFloat();
            return objectOf(new (memory) RtRectF(x, y, w, h), MocKind::RectF);
        }
        case MocTag::PointD: {
            double x = buffer.readDouble(), y = buffer.readDouble();
            return objectOf(new (memory) RtPointF(float(x), float(y)), MocKind::PointF);
        }
        case MocTag::PointF: {
            float x = buffer.readFloat(), y = buffer.readFloat();
            return objectOf(new (memory) RtPointF(x, y), MocKind::PointF);
        }
        case MocTag::List:
            return readList(memory);
        case MocTag::AffineTransform: {
            float m[6];
            for (float& f : m) f = float(buffer.readDouble());
            return objectOf(new (memory) RtAffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]),
                            MocKind::AffineTransform);
        }
        case MocTag::Rect: {
            int x = buffer.readInt(), y = buffer.readInt();
            int w = buffer.readInt(), h = buffer.readInt();
            return objectOf(new (memory) RtRect(x, y, w, h), MocKind::Rect);
        }
        case MocTag::Point: {
            int x = buffer.readInt(), y = buffer.readInt();
            return objectOf(new (memory) RtPoint(x, y), MocKind::Point);
        }
        case MocTag::NestedArray: {
            int dimensions = buffer.readNum();
            int kind = buffer.readNum();
            void* v = read_array_ent(memory, kind, dimensions);
            return objectOf(v, MocKind::NestedArray,
                            v ? static_cast<RtVector<void*>*>(v)->size() : 0);
        }
        case MocTag::IntArray: {
            int n = 0;
            // The caller picks the width, not the stream. The table keeps the form first read, and
            // a back reference returns that form whatever flags come with it.
            if (flags & FLAG_READ_AS_USHORT_ARRAY) {
                uint16_t* a = buffer.readArrayIntAsUShort(memory, &n);
                return objectOf(a, MocKind::UShortArray, n);
            }
            int32_t* a = buffer.readArrayInt(memory, &n);
            return objectOf(a, MocKind::IntArray, n);
        }
        case MocTag::DoubleArray: {
            int n = 0;
            double* a = buffer.readArrayDouble(memory, &n);
            return objectOf(a, MocKind::DoubleArray, n);
        }
        case MocTag::FloatArray: {
            int n = 0;
            float* a = buffer.readArrayFloat(memory, &n);
            return objectOf(a, MocKind::FloatArray, n);
        }
        case MocTag::DrawDataID:
            // Identifiers belong to their registries, not to `memory`, so they are shared between
            // objects and must not be deleted with the loaded data.
            return objectOf(DrawDataID::getID(buffer.readStringAsRef()), MocKind::DrawDataID);
        case MocTag::BaseDataID:
            return objectOf(BaseDataID::getID(buffer.readStringAsRef()), MocKind::BaseDataID);
        case MocTag::ParamID:
            return objectOf(ParamID::getID(buffer.readStringAsRef()), MocKind::ParamID);
        case MocTag::PartsDataID:
            return objectOf(PartsDataID::getID(buffer.readStringAsRef()), MocKind::PartsDataID);
        default:
            break;
    }
    if (tag < 48) return MocObject();  // tags without meaning carry no payload
    if (tag == MocClass::ModelImpl && insideModel) {
        fail("a model inside a model");
        return MocObject();
    }
    ISerializableV2* object = FileFormat2::newInstance(memory, tag);
    if (!object) return MocObject();
    object->readV2(*this, memory);
    // The void* holds an ISerializableV2 address, so it must be cast back to that type before any
    // cast to the concrete class.
    return objectOf(static_cast<void*>(object), kindOfClass(tag));
}

RtVector<float*>* BReader::readFloatArrayListField(MemoryParam* memory, int elementLength,
                                                   const MocField& field) {
    MocObject o = readObjectEntry(memory);
    if (!expect(o, MocKind::List, field, false)) return nullptr;
    if ((o.elementKinds & ~kindBit(MocKind::FloatArray)) != 0) {
        fail("%s: the list holds something other than float arrays", field.text().chars);
        return nullptr;
    }
    // With 8 expected, arrays of 8 and 8 pass, while 8 and 6 fail because elementCount is -1. An
    // empty list passes and gives an empty vector.
    if (o.count > 0 && o.elementCount != elementLength) {
        fail("%s: each array must hold %d floats", field.text().chars, elementLength);
        return nullptr;
    }
    auto* source = static_cast<RtVector<void*>*>(o.ptr);
    // RtVector<void*> and RtVector<float*> are unrelated types, so the pointers are copied into a
    // new vector. The source stays in the object table, and both point at the same arrays.
    auto* typed = new (memory) RtVector<float*>(memory, source->size());
    for (void* p : *source) typed->push_back(static_cast<float*>(p));
    return typed;
}

float* BReader::readFloatArrayField(MemoryParam* memory, int length, const MocField& field) {
    MocObject o = readObjectEntry(memory);
    if (!expect(o, MocKind::FloatArray, field, false)) return nullptr;
    // The returned pointer carries no count, so the length has to be settled here.
    if (o.count != length) {
        fail("%s: %d floats where %d are needed", field.text().chars, o.count, length);
        return nullptr;
    }
    return static_cast<float*>(o.ptr);
}

uint16_t* BReader::readIndexArrayField(MemoryParam* memory, int length, const MocField& field) {
    // An array first loaded as 32-bit ints and reached again by back reference has another kind
    // and fails the next check.
    MocObject o = readObjectEntry(memory, -1, FLAG_READ_AS_USHORT_ARRAY);
    if (!expect(o, MocKind::UShortArray, field, false)) return nullptr;
    if (o.count != length) {
        fail("%s: %d indices where %d are needed", field.text().chars, o.count, length);
        return nullptr;
    }
    return static_cast<uint16_t*>(o.ptr);
}

}  // namespace puppet
