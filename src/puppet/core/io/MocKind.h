#pragma once

#include <cstdint>

namespace puppet {

// What an object of a model file's stream is, as far as the field that receives it cares. The
// reader records it for every object it returns, so that a field can refuse an object of the
// wrong class, whether it came inline or through a back-reference.
enum class MocKind : uint8_t {
    Null,
    String,
    Color,
    RectF,
    PointF,
    List,
    AffineTransform,
    Rect,
    Point,
    NestedArray,
    IntArray,
    UShortArray,
    DoubleArray,
    FloatArray,
    DrawDataID,
    BaseDataID,
    ParamID,
    PartsDataID,
    BDBoxGrid,
    PivotManager,
    ParamPivots,
    BDAffine,
    AffineEnt,
    DDTexture,
    ParamDefFloat,
    PartsData,
    ModelImpl,
    ParamDefSet,
    AvatarPartsItem,
    Count
};
static_assert(static_cast<int>(MocKind::Count) <= 32, "kinds are kept as bits of a 32-bit set");

constexpr uint32_t kindBit(MocKind k) {
    return 1u << static_cast<unsigned>(k);
}

// A readable name of the kind, for messages.
const char* mocKindName(MocKind k);

// The class numbers of the model file's class table.
struct MocClass {
    static constexpr int BDBoxGrid = 65;
    static constexpr int PivotManager = 66;
    static constexpr int ParamPivots = 67;
    static constexpr int BDAffine = 68;
    static constexpr int AffineEnt = 69;
    static constexpr int DDTexture = 70;
    static constexpr int ParamDefFloat = 131;
    static constexpr int PartsData = 133;
    static constexpr int ModelImpl = 136;
    static constexpr int ParamDefSet = 137;
    static constexpr int AvatarPartsItem = 142;
};

// The tags of the stream that are not classes.
struct MocTag {
    static constexpr int Null = 0;
    static constexpr int String = 1;
    static constexpr int Color = 10;
    static constexpr int RectD = 11;
    static constexpr int RectF = 12;
    static constexpr int PointD = 13;
    static constexpr int PointF = 14;
    static constexpr int List = 15;
    static constexpr int AffineTransform = 17;
    static constexpr int Rect = 21;
    static constexpr int Point = 22;
    static constexpr int NestedArray = 23;
    static constexpr int IntArray = 25;
    static constexpr int DoubleArray = 26;
    static constexpr int FloatArray = 27;
    static constexpr int BackReference = 33;
    static constexpr int DrawDataID = 50;
    static constexpr int BaseDataID = 51;
    static constexpr int ParamID = 60;
    static constexpr int PartsDataID = 134;
    // Version 8 and later end with this 32-bit integer.
    static constexpr uint32_t EndMarker = 0x88888888u;
    // The highest format version this runtime reads.
    static constexpr int MaxVersion = 11;
};

}  // namespace puppet
