// The byte encoding and the object stream: readNum forms, range and size errors, bit groups,
// back-references, nested arrays, 16-bit narrowing and the clip-list rule.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RuntimeFixture.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/io/BWriter.h"
#include "puppet/core/type/RtRect.h"

namespace puppet::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The pointer views the vector's own storage, so it holds only while the vector lives and is not
// resized.
const char* bytesOf(const Bytes& b) {
    return reinterpret_cast<const char*>(b.data());
}

class ReaderTest : public RuntimeTest {};

TEST_F(ReaderTest, ReadNumForms) {
    // Each byte carries seven bits, highest group first, and a set top bit says another byte
    // follows: 0x81 0x08 is 1 · 128 + 8 = 136. Four bytes are the limit, giving at most 2^28 − 1 =
    // 268435455; a fourth byte that still asks for more is an error, and the position stays after
    // those four.
    struct Case {
        Bytes bytes;
        int value;
        int consumed;
        const char* error;  // null: none
    } cases[] = {
        {{0x00}, 0, 1, nullptr},
        {{0x7F}, 127, 1, nullptr},
        {{0x81, 0x08}, 136, 2, nullptr},
        {{0xFF, 0x7F}, 16383, 2, nullptr},
        {{0x81, 0x80, 0x00}, 16384, 3, nullptr},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 268435455, 4, nullptr},
        {{0x80, 0x80, 0x80, 0x80, 0x01}, 0, 4, "[4] readNum error"},
        // Cut off by the end: the position stays where the number began.
        {{0x81}, 0, 0, "[0] range error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        ByteBuffer b(bytesOf(c.bytes), int(c.bytes.size()));
        EXPECT_EQ(b.readNum(), c.value);
        EXPECT_EQ(b.getPosition(), c.consumed);
        if (c.error) {
            ASSERT_EQ(b.getErrors().size(), 1);
            EXPECT_STREQ(b.getErrors()[0].c_str(), c.error);
        } else {
            EXPECT_EQ(b.getErrorCount(), 0);
        }
    }
}

TEST_F(ReaderTest, PrimitivesAreBigEndianAndStopAtTheEnd) {
    Bytes data = {0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0xFF, 0xFE, 0xAB};
    ByteBuffer b(bytesOf(data), int(data.size()));
    EXPECT_EQ(b.readInt(), 0x12345678);
    // 0x3F800000 is the IEEE 754 pattern of 1.0.
    EXPECT_EQ(b.readFloat(), 1.0f);
    EXPECT_EQ(b.readShort(), -2);
    // One byte left: a 4-byte read fails, yields 0 and does not move.
    EXPECT_EQ(b.readInt(), 0);
    EXPECT_EQ(b.getPosition(), 10);
    // The failed read left this byte in place. It comes back unsigned, as 171 and not as a
    // negative number.
    EXPECT_EQ(b.readByte(), 0xAB);
    EXPECT_EQ(b.readDouble(), 0.0);
    ASSERT_EQ(b.getErrors().size(), 2);
    EXPECT_STREQ(b.getErrors()[0].c_str(), "[10] range error");
    EXPECT_STREQ(b.getErrors()[1].c_str(), "[11] range error");
}

TEST_F(ReaderTest, ArrayCountsAreBoundedByTheData) {
    // The third case needs 3 · 4 = 12 bytes but only 8 follow the count. In the fourth, 0x81 0x00
    // is a count of 128, while 6 bytes of data allow at most 12.
    struct Case {
        Bytes bytes;
        int count;  // -1: refused
        const char* error;
    } cases[] = {
        {{0x02, 0, 0, 0, 1, 0, 0, 0, 2}, 2, nullptr},
        {{0x00}, 0, nullptr},
        // Count 3 with two elements present: element data past the end.
        {{0x03, 0, 0, 0, 1, 0, 0, 0, 2}, -1, "range error"},
        // Count above twice the data length.
        {{0x81, 0x00, 0, 0, 0, 1}, -1, "illegal size of array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        ByteBuffer b(bytesOf(c.bytes), int(c.bytes.size()));
        // A start value no case expects shows that the reader writes the count even when it
        // refuses the array.
        int n = -7;
        int32_t* a = b.readArrayInt(UtMemory::tmpMemoryParam, &n);
        if (c.count > 0) {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(n, c.count);
            EXPECT_EQ(a[1], 2);
        } else {
            // An empty array and a refused one look alike here, null with count 0; only the error
            // list tells them apart.
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(n, 0);
        }
        if (c.error) {
            ASSERT_GE(b.getErrors().size(), 1);
            EXPECT_NE(std::strstr(b.getErrors()[0].c_str(), c.error), nullptr);
        }
        UtMemory::free_exe(a);
        // The vector form refuses the same counts with an empty vector.
        ByteBuffer again(bytesOf(c.bytes), int(c.bytes.size()));
        RtVector<int>* v = again.readArrayIntAsVector(UtMemory::tmpMemoryParam);
        // This form returns a vector in every case, so the size can be read without a null check.
        EXPECT_EQ(v->size(), c.count < 0 ? 0 : c.count);
        delete v;
    }
}

TEST_F(ReaderTest, BitsTakeWholeBytesOfTheirOwn) {
    BWriter w;
    w.writeBit(true);
    w.writeBit(false);
    w.writeNullObject();  // completes the bit byte first
    // Nine bits spill into a second byte, whose last seven bits stay unused.
    for (int i = 0; i < 9; ++i) w.writeBit(i % 2 == 0);
    w.writeInt(42);
    const Bytes& data = w.getBytes();
    // One byte for the first two bits, one for the null object, two for the nine bits and four for
    // the int.
    ASSERT_EQ(data.size(), 1u + 1u + 2u + 4u);
    // Bits fill a byte from the top: true, then false, gives 10000000.
    EXPECT_EQ(data[0], 0x80);

    BReader r(bytesOf(data), int(data.size()));
    EXPECT_TRUE(r.readBit());
    EXPECT_FALSE(r.readBit());
    // Reading an object drops the six bits left in the current byte, mirroring the writer. Without
    // that, reader and writer would part ways here.
    EXPECT_EQ(r.readObject(nullptr), nullptr);
    EXPECT_EQ(r.getByteBuffer().getPosition(), 2);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.readBit(), i % 2 == 0) << i;
    // The int starts on a new byte, so a correct 42 proves the leftover bits were skipped.
    EXPECT_EQ(r.readInt(), 42);
    EXPECT_EQ(r.getByteBuffer().getErrorCount(), 0);
}

TEST_F(ReaderTest, BackReferencesNumberObjectsInOrderOfCompletion) {
    BWriter w;
    w.writeTag(MocTag::List);
    // The count covers the id and the two back-references after it; whatever is written later lies
    // outside the list.
    w.writeNum(3);
    w.writeID(MocTag::ParamID, ParamID::getID("PARAM_X"));  // entry 0
    w.writeTag(MocTag::BackReference);
    w.writeInt(0);  // entry 0 again
    w.writeTag(MocTag::BackReference);
    w.writeInt(1);  // the table holds one entry: null
    // The list completes after its elements: entry 1.
    w.writeTag(MocTag::BackReference);
    w.writeInt(1);
    w.writeTag(MocTag::BackReference);
    // A negative index is out of range as well and reads as null.
    w.writeInt(-1);
    const Bytes& data = w.getBytes();

    BReader r(bytesOf(data), int(data.size()));
    // The reader returns an untyped pointer, so the cast must match the tag that was written.
    auto* list = static_cast<RtVector<void*>*>(r.readObject(UtMemory::tmpMemoryParam));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3);
    EXPECT_EQ((*list)[0], ParamID::getID("PARAM_X"));
    EXPECT_EQ((*list)[1], ParamID::getID("PARAM_X"));
    EXPECT_EQ((*list)[2], nullptr);
    EXPECT_EQ(r.getObjectCount(), 2);  // back-references take no entry
    // The back-reference gives the very same list and not a copy, so it is deleted only once
    // below. The ids inside are the shared ones from getID and are not deleted here.
    EXPECT_EQ(r.readObject(nullptr), list);
    EXPECT_EQ(r.readObject(nullptr), nullptr);
    delete list;
}

TEST_F(ReaderTest, PrimitiveObjectTags) {
    BWriter w;
    w.writeTag(MocTag::RectD);
    // The four doubles are x, y, width and height; the reader narrows them to a float rectangle,
    // hence the kind RectF below.
    for (double d : {1.5, 2.5, 3.0, 4.0}) w.writeDouble(d);
    w.writeTag(7);  // a tag without meaning: no payload
    w.writeTag(MocTag::String);
    w.writeString("hi", 2);
    w.writeTag(140);  // a class number without a class: no payload
    w.writeInt(5);
    const Bytes& data = w.getBytes();
    BReader r(bytesOf(data), int(data.size()));
    MocObject rect = r.readObjectEntry(UtMemory::tmpMemoryParam);
    // The kind is the only clue to what ptr points at, so it is asserted before the cast.
    ASSERT_EQ(rect.kind, MocKind::RectF);
    EXPECT_EQ(static_cast<RtRectF*>(rect.ptr)->width, 3.0f);
    EXPECT_EQ(r.readObject(nullptr), nullptr);
    auto* s = static_cast<RtString*>(r.readObject(UtMemory::tmpMemoryParam));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->c_str(), "hi");
    EXPECT_EQ(r.readObject(nullptr), nullptr);
    // Had either unknown tag consumed a byte, this int would be read from the wrong place.
    EXPECT_EQ(r.readInt(), 5);
    // The two tags that gave null take an entry too, next to the rectangle and the string. Later
    // back-reference numbers depend on this.
    EXPECT_EQ(r.getObjectCount(), 4);
    delete static_cast<RtRectF*>(rect.ptr);
    delete s;
}

TEST_F(ReaderTest, NestedArraysEnterOnlyTheirObjects) {
    BWriter w;
    w.writeTag(MocTag::NestedArray);
    w.writeNum(2);  // dimensions
    w.writeNum(0);  // element kind: objects
    // Each row then brings its own count before its objects: 1 for the first, 2 for the second.
    w.writeNum(2);  // two rows
    w.writeNum(1);
    w.writeID(MocTag::ParamID, ParamID::getID("P1"));
    w.writeNum(2);
    w.writeID(MocTag::ParamID, ParamID::getID("P2"));
    w.writeNullObject();
    // Two dimensions of a primitive kind: the count is read, nothing else.
    w.writeTag(MocTag::NestedArray);
    w.writeNum(2);
    w.writeNum(3);
    w.writeNum(5);
    w.writeInt(99);
    const Bytes& data = w.getBytes();
    BReader r(bytesOf(data), int(data.size()));
    auto* rows = static_cast<RtVector<void*>*>(r.readObject(UtMemory::tmpMemoryParam));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 2);
    auto* row0 = static_cast<RtVector<void*>*>((*rows)[0]);
    auto* row1 = static_cast<RtVector<void*>*>((*rows)[1]);
    ASSERT_EQ(row0->size(), 1);
    ASSERT_EQ(row1->size(), 2);
    EXPECT_EQ((*row1)[0], ParamID::getID("P2"));
    EXPECT_EQ((*row1)[1], nullptr);
    // The inner rows take no entry of their own, though a null element does.
    EXPECT_EQ(r.getObjectCount(), 4);  // P1, P2, null, the whole array
    EXPECT_EQ(r.readObject(nullptr), nullptr);
    // The count of 5 promised elements, yet none are consumed: the next int is still 99.
    EXPECT_EQ(r.readInt(), 99);
    EXPECT_EQ(r.getByteBuffer().getErrorCount(), 0);
    // The outer vector holds bare pointers to the rows, so the test deletes each row separately.
    delete row0;
    delete row1;
    delete rows;
}

TEST_F(ReaderTest, IntArraysNarrowToTheirLow16Bits) {
    BWriter w;
    const int32_t values[] = {1, 65537, 0x7FFFFFFF};
    const int32_t same[] = {1, 65537, 0x7FFFFFFF};  // another array: no back-reference
    w.writeIntArrayObject(values, 3);
    w.writeIntArrayObject(same, 3);
    const Bytes& data = w.getBytes();
    BReader r(bytesOf(data), int(data.size()));
    // The flag applies to this one read. The equal array after it is read without the flag and
    // keeps its full 32 bits.
    MocObject narrow =
        r.readObjectEntry(UtMemory::tmpMemoryParam, -1, BReader::FLAG_READ_AS_USHORT_ARRAY);
    ASSERT_EQ(narrow.kind, MocKind::UShortArray);
    ASSERT_EQ(narrow.count, 3);
    auto* u = static_cast<uint16_t*>(narrow.ptr);
    EXPECT_EQ(u[0], 1);
    // 65537 is 0x10001, so its low 16 bits are 1; 0x7FFFFFFF likewise leaves 0xFFFF.
    EXPECT_EQ(u[1], 1);
    EXPECT_EQ(u[2], 0xFFFF);
    MocObject wide = r.readObjectEntry(UtMemory::tmpMemoryParam);
    ASSERT_EQ(wide.kind, MocKind::IntArray);
    EXPECT_EQ(static_cast<int32_t*>(wide.ptr)[1], 65537);
    UtMemory::free_exe(narrow.ptr);
    UtMemory::free_exe(wide.ptr);
}

TEST_F(ReaderTest, ClipIdentifierBecomesTheClipList) {
    // The first name moves to the end and the rest keep their order: A,B,C becomes B, C, A.
    struct Case {
        const char* name;  // null: no clip id
        std::vector<const char*> list;
    } cases[] = {
        {"A,B,C", {"B", "C", "A"}}, {"A", {"A"}}, {"A,B", {"B", "A"}}, {"", {}}, {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // A new mesh for each case, so no list carries over from the one before.
        DDTexture mesh;
        mesh.setClipID(c.name ? DrawDataID::getID(c.name) : nullptr, UtMemory::tmpMemoryParam);
        if (c.list.empty()) {
            // With no names to list, the pointer itself stays null; code using it must test for
            // that and not for an empty vector.
            EXPECT_EQ(mesh.clipMeshIds, nullptr);
            continue;
        }
        ASSERT_NE(mesh.clipMeshIds, nullptr);
        ASSERT_EQ(mesh.clipMeshIds->size(), int(c.list.size()));
        for (size_t i = 0; i < c.list.size(); ++i) {
            // Comparing pointers is enough, because getID returns the same object for the same
            // name.
            EXPECT_EQ((*mesh.clipMeshIds)[int(i)], DrawDataID::getID(c.list[i]));
        }
        delete mesh.clipMeshIds;
    }
}

}  // namespace
}  // namespace puppet::test
