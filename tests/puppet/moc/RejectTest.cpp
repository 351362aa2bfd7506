// Damaged files: one small file for each check that keeps a file from handing the runtime
// something it cannot use. Each is refused with 2001, a message naming the problem, and nothing
// of it kept.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MocTestSupport.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/io/BWriter.h"
#include "puppet/core/io/MocKind.h"
#include "puppet/core/io/ModelWriter.h"

namespace puppet::test {
namespace {

using Write = std::function<void(BWriter&)>;

// Writes the tag and a zero count but leaves the list open. A caller that needs it closed calls
// endObject itself, as modelFile does for the parameter list.
void emptyList(BWriter& w) {
    w.writeTag(MocTag::List);
    w.writeNum(0);
}

// A pivot manager over parameter "A" with the given pivots (none: no parameters).
void pivots(BWriter& w, std::vector<float> values, int count = -1) {
    // A negative count means "use the length of values". An explicit count is written as given, so
    // it can disagree with the values that follow it.
    w.writeTag(MocClass::PivotManager);
    w.writeTag(MocTag::List);
    // Only an omitted count drops the parameter. With no values and count 0 the entry for "A" is
    // still written, which the case "pivots without values" depends on.
    if (values.empty() && count < 0) {
        w.writeNum(0);
    } else {
        w.writeNum(1);
        w.writeTag(MocClass::ParamPivots);
        w.writeID(MocTag::ParamID, ParamID::getID("A"));
        // With values {0, 1} and count 3 the file says 3 here and then carries an array of two
        // floats.
        w.writeInt(count < 0 ? int(values.size()) : count);
        w.writeFloatArrayObject(values.empty() ? nullptr : values.data(), int(values.size()));
        // Objects are ended innermost first: the entry for "A", then the list, then the manager.
        // Changing that order would change the object numbers that back-references use.
        w.endObject(nullptr);
    }
    w.endObject(nullptr);
    w.endObject(nullptr);
}

// Writes n equal floats as an array object. The cases that use it test its length, so the value
// itself does not matter; n must not be negative.
void floats(BWriter& w, int n) {
    std::vector<float> v(size_t(n), 0.5f);
    w.writeTag(MocTag::FloatArray);
    w.writeArrayFloat(v.data(), n);
    w.endObject(nullptr);
}

// The defaults describe a sound mesh: one triangle over three points, with six floats (x and y for
// three points) in both the texture coordinates and the shape. The fields are written
// independently, so changing one of them makes exactly one disagreement.
struct Mesh {
    int points = 3;
    int triangles = 1;
    std::vector<int> indices = {0, 1, 2};
    int uvFloats = 6;
    int shapeFloats = 6;
    // Left empty, the mesh depends on no parameter and has a single combination.
    std::vector<float> pivotValues;  // pivots of "A"
    // For a sound mesh this must match the pivots: 1 when pivotValues is empty, otherwise its
    // length, since "A" is the one parameter.
    int combinations = 1;            // entries written per combination
    // A function rather than a plain id, so that a case can write something else in its place,
    // such as a back-reference.
    Write id = [](BWriter& w) { w.writeID(MocTag::DrawDataID, DrawDataID::getID("M")); };
};

// A mesh written by hand (format version 11), so that its arrays can disagree with its counts.
void mesh(BWriter& w, const Mesh& m) {
    // The order of the writes below is the order in which the reader takes the fields. Moving one
    // would make it misread what follows, and the cases would then fail for the wrong reason.
    w.writeTag(MocClass::DDTexture);
    m.id(w);
    w.writeNullObject();  // on the canvas
    pivots(w, m.pivotValues);
    w.writeInt(0);
    // An order this extreme would show in the shared draw-order range if a refused mesh had
    // already been counted there.
    std::vector<int32_t> orders(size_t(m.combinations), 9999);
    w.writeArrayInt(orders.data(), m.combinations);
    std::vector<float> opacities(size_t(m.combinations), 1.0f);
    w.writeArrayFloat(opacities.data(), m.combinations);
    w.writeNullObject();  // no clip
    w.writeInt(0);        // texture
    // The counts are written as they stand, so a huge one costs nothing here: no array is sized
    // from it.
    w.writeInt(m.points);
    w.writeInt(m.triangles);
    w.writeIntArrayObject(m.indices.data(), int(m.indices.size()));
    w.writeTag(MocTag::List);
    // Orders, opacities and shapes share one count. When it is too small for the pivots, the draw
    // orders come first in the file and are what the message names.
    w.writeNum(uint32_t(m.combinations));
    for (int i = 0; i < m.combinations; ++i) floats(w, m.shapeFloats);
    w.endObject(nullptr);
    floats(w, m.uvFloats);
    w.writeInt(0);  // options
    w.endObject(nullptr);
}

void meshList(BWriter& w, const Mesh& m) {
    w.writeTag(MocTag::List);
    w.writeNum(1);
    mesh(w, m);
    w.endObject(nullptr);
}

// A warp deformer by hand: divX × divY cells, `grids` arrays of `gridFloats` floats.
void warpList(BWriter& w, int divX, int divY, int gridFloats, int grids = 1,
              std::vector<float> pivotValues = {}) {
    w.writeTag(MocTag::List);
    w.writeNum(1);
    w.writeTag(MocClass::BDBoxGrid);
    w.writeID(MocTag::BaseDataID, BaseDataID::getID("W"));
    w.writeNullObject();
    // Rows go before columns in the file, the reverse of this function's parameters and of the "x
    // by y" in the messages.
    w.writeInt(divY);
    w.writeInt(divX);
    pivots(w, pivotValues);
    w.writeTag(MocTag::List);
    w.writeNum(uint32_t(grids));
    // A sound grid holds two floats for every cell corner, (divX + 1) * (divY + 1) * 2. For 2 x 1
    // cells that is 3 * 2 * 2 = 12.
    for (int i = 0; i < grids; ++i) floats(w, gridFloats);
    w.endObject(nullptr);
    std::vector<float> opacities(size_t(grids), 1.0f);
    w.writeArrayFloat(opacities.data(), grids);
    w.endObject(nullptr);
    w.endObject(nullptr);
}

// A version 11 file: no parameters and one part "P" with the given deformer and mesh lists.
Bytes modelFile(const Write& deformers, const Write& meshes) {
    // Builds the header, the model, its parameter set and a list with one part, then lets the two
    // callbacks fill in the part. Deformers come before meshes, so damage in the deformers is met
    // before any mesh is read.
    BWriter w;
    w.writeRaw("moc", 3);
    w.writeByte(11);
    w.writeTag(MocClass::ModelImpl);
    w.writeTag(MocClass::ParamDefSet);  // objects 0 (its list) and 1
    emptyList(w);
    w.endObject(nullptr);
    // Numbers are given out as objects are finished, so the inner list takes 0 and the set takes
    // 1. The part id below is then 2, which the back-reference case relies on.
    w.endObject(nullptr);
    w.writeTag(MocTag::List);
    w.writeNum(1);
    w.writeTag(MocClass::PartsData);
    w.writeBit(false);
    w.writeBit(true);
    w.writeID(MocTag::PartsDataID, PartsDataID::getID("P"));  // object 2
    deformers(w);
    meshes(w);
    w.writeInt(64);
    w.writeInt(64);
    // Version 8 and later must end with this marker. Without it even an undamaged file would be
    // refused.
    w.writeInt(int32_t(MocTag::EndMarker));
    return w.takeBytes();
}

Write none() {
    return [](BWriter& w) { emptyList(w); };
}
Write oneMesh(Mesh m) {
    // The mesh is captured by value because the returned function outlives the parameter m.
    return [m](BWriter& w) { meshList(w, m); };
}

// The file is a function, so its bytes are built when the case runs. The message is looked for
// inside the log lines and need not be a whole line.
struct Damage {
    const char* what;
    std::function<Bytes()> file;
    const char* message;
};

class RejectTest : public RuntimeTest {};

// This is the control for the damaged cases: if the helpers' sound output were refused, those
// refusals would prove nothing.
TEST_F(RejectTest, SoundHandMadeFileLoads) {
    // The helpers above make sound files unless told otherwise.
    ModelImpl* model = nullptr;
    Mesh m;
    // Two pivots of "A" give two combinations, so the next line asks for two orders, two opacities
    // and two shapes.
    m.pivotValues = {0, 1};
    m.combinations = 2;
    ASSERT_EQ(load(modelFile([](BWriter& w) { warpList(w, 2, 1, 12); }, oneMesh(m)), &model), 0)
        << testing::PrintToString(log.lines);
    delete model;
}

TEST_F(RejectTest, DamagedFilesAreRefused) {
    // Most cases start from the sound defaults and change one thing, so the expected message can
    // name just that problem.
    Damage cases[] = {
        {"an object of the wrong class in a list",
         [] { return modelFile(oneMesh(Mesh()), oneMesh(Mesh())); },
         "part \"P\": deformers: the list holds an object of the wrong class"},
        {"a null where a list is expected",
         [] { return modelFile([](BWriter& w) { w.writeNullObject(); }, none()); },
         "part \"P\": deformers: expected a list, found a null"},
        {"a back-reference to an object of the wrong class",
         [] {
             Mesh m;
             m.id = [](BWriter& w) {
                 // Number 2 exists and is already read, so the reference itself resolves. Its
                 // class is what must be refused.
                 w.writeTag(MocTag::BackReference);
                 w.writeInt(2);  // the part's id
             };
             return modelFile(none(), oneMesh(m));
         },
         "mesh: id: expected a mesh id, found a part id"},
        {"an index naming a point the mesh lacks",
         [] {
             Mesh m;
             // Three points allow indices 0 to 2, so 3 is the first one outside. The "index 2" in
             // the message is the position in the array, not the value.
             m.indices = {0, 1, 3};
             return modelFile(none(), oneMesh(m));
         },
         "mesh \"M\": index 2 names point 3 of 3"},
        {"fewer indices than the triangles need",
         [] {
             Mesh m;
             // Two triangles need 2 * 3 = 6 indices, while the default array still has three.
             m.triangles = 2;
             return modelFile(none(), oneMesh(m));
         },
         "mesh \"M\": indices: 3 indices where 6 are needed"},
        {"texture coordinates for fewer points",
         [] {
             Mesh m;
             // Four floats cover two points, and the mesh has three.
             m.uvFloats = 4;
             return modelFile(none(), oneMesh(m));
         },
         "texture coordinates: 4 floats where 6 are needed"},
        {"a shape shorter than the mesh",
         [] {
             Mesh m;
             m.shapeFloats = 4;
             return modelFile(none(), oneMesh(m));
         },
         "mesh \"M\": shapes: each array must hold 6 floats"},
        {"point counts beyond the file",
         [] {
             Mesh m;
             // Twice this count does not fit in a 32-bit int, so the count has to be refused
             // before a float length is worked out from it.
             m.points = 0x7FFFFFFF;
             return modelFile(none(), oneMesh(m));
         },
         "mesh \"M\": 2147483647 points"},
        {"a warp grid shorter than its cells",
         [] { return modelFile([](BWriter& w) { warpList(w, 2, 1, 8); }, none()); },
         "warp deformer \"W\": grids: each array must hold 12 floats"},
        {"a warp without cells",
         [] { return modelFile([](BWriter& w) { warpList(w, 0, 1, 4); }, none()); },
         "warp deformer \"W\": 0 x 1 cells"},
        {"cell counts no file could hold",
         [] {
             // The corner formula would give 2^31 * 2^31 * 2 = 2^63 floats, one more than a signed
             // 64-bit integer can hold. The counts must be rejected before they are multiplied.
             return modelFile([](BWriter& w) { warpList(w, 0x7FFFFFFF, 0x7FFFFFFF, 4); }, none());
         },
         "warp deformer \"W\": 2147483647 x 2147483647 cells"},
        {"fewer grids than pivot combinations",
         [] {
             // Eight floats are right for 1 x 1 cells (2 * 2 * 2), so the number of grids is the
             // one thing wrong.
             return modelFile([](BWriter& w) { warpList(w, 1, 1, 8, 1, {0, 1}); }, none());
         },
         "warp deformer \"W\": 1 grids for 2 pivot combinations"},
        {"fewer draw orders than pivot combinations",
         [] {
             Mesh m;
             m.pivotValues = {0, 1, 2};
             m.combinations = 2;
             return modelFile(none(), oneMesh(m));
         },
         "mesh \"M\": 2 draw orders for 3 pivot combinations"},
        {"pivots without values",
         [] {
             return modelFile(
                 [](BWriter& w) {
                     w.writeTag(MocTag::List);
                     w.writeNum(1);
                     w.writeTag(MocClass::BDAffine);
                     w.writeID(MocTag::BaseDataID, BaseDataID::getID("R"));
                     w.writeNullObject();
                     // The deformer's later fields are left out, because reading is expected to
                     // stop at these pivots.
                     pivots(w, {}, 0);
                 },
                 none());
         },
         "pivots of parameter \"A\": pivot count 0 with 0 values"},
        {"a pivot count that is not its values' length",
         [] {
             return modelFile(none(), [](BWriter& w) {
                 w.writeTag(MocTag::List);
                 w.writeNum(1);
                 w.writeTag(MocClass::DDTexture);
                 w.writeID(MocTag::DrawDataID, DrawDataID::getID("M"));
                 w.writeNullObject();
                 pivots(w, {0, 1}, 3);
             });
         },
         "pivots of parameter \"A\": pivot count 3 with 2 values"},
        {"a list count larger than the bytes left",
         [] {
             return modelFile(
                 [](BWriter& w) {
                     w.writeTag(MocTag::List);
                     // What follows is an empty list, two ints and the marker, far too few bytes
                     // for 100000 entries. The count must be checked before it is used.
                     w.writeNum(100000);
                 },
                 none());
         },
         "illegal size of list"},
        {"a nested array count larger than the bytes left",
         [] {
             return modelFile(
                 [](BWriter& w) {
                     w.writeTag(MocTag::NestedArray);
                     w.writeNum(1);
                     w.writeNum(0);
                     w.writeNum(100000);
                 },
                 none());
         },
         "illegal size of list"},
        {"lists nested deeper than the reader goes",
         [] {
             return modelFile(
                 [](BWriter& w) {
                     // Each list holds the next as its one entry. At 150 levels the limit of 100
                     // is passed well before the innermost null.
                     for (int i = 0; i < 150; ++i) {
                         w.writeTag(MocTag::List);
                         w.writeNum(1);
                     }
                     w.writeNullObject();
                 },
                 none());
         },
         "objects nested deeper than 100 levels"},
        {"a model inside a model",
         [] {
             return modelFile(
                 [](BWriter& w) {
                     w.writeTag(MocTag::List);
                     w.writeNum(1);
                     // The tag is written without any fields, so the refusal has to come from the
                     // class alone.
                     w.writeTag(MocClass::ModelImpl);
                 },
                 none());
         },
         "a model inside a model"},
        {"a root that is not a model",
         [] {
             BWriter w;
             w.writeRaw("moc", 3);
             w.writeByte(11);
             // Nothing follows the tag. The expected message is about the root's class, not about
             // running out of bytes.
             w.writeTag(MocClass::PartsData);
             return w.takeBytes();
         },
         "the file does not hold a model"},
        {"a file cut short before version 8",
         [] {
             ModelImpl* sample = modelFromText(sampleModelJson());
             // Version 7 has no end marker to miss, so the cut must be noticed by the read that
             // runs past the end.
             Bytes b = ModelWriter::write(*sample, 7);
             delete sample;
             b.resize(b.size() / 2);
             return b;
         },
         "range error"},
    };
    // Taken before the loop. The last case builds and deletes a sample of its own, which leaves
    // the count balanced.
    const int models = ModelImpl::getInstanceCount();
    const int minOrder = IDrawData::totalMinOrder, maxOrder = IDrawData::totalMaxOrder;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a message logged by an earlier case could satisfy a later one.
        log.lines.clear();
        // A non-null junk value, so the check below shows that a failed load really sets the
        // pointer to null. It is never dereferenced.
        ModelImpl* model = reinterpret_cast<ModelImpl*>(0x1);
        EXPECT_EQ(load(c.file(), &model), 2001);
        EXPECT_EQ(model, nullptr);
        EXPECT_TRUE(log.contains(c.message)) << testing::PrintToString(log.lines);
        EXPECT_TRUE(log.contains("Damaged model data"));
        // A refused file must not leave a half-built model behind.
        EXPECT_EQ(ModelImpl::getInstanceCount(), models);
    }
    // The meshes above carry draw order 9999: none of it reached the shared range.
    EXPECT_EQ(IDrawData::totalMinOrder, minOrder);
    EXPECT_EQ(IDrawData::totalMaxOrder, maxOrder);
}

TEST_F(RejectTest, UnreadableFileIs1001) {
    ModelImpl* model = nullptr;
    // Goes to the loader by path, because the failure under test comes before there are any bytes.
    // It has its own code, apart from the 2001 of damaged data.
    EXPECT_EQ(ModelLoader::loadModel_exe(RtString("/nonexistent/model.moc"), &model), 1001);
    EXPECT_EQ(model, nullptr);
    EXPECT_TRUE(log.contains("load file failed : file : /nonexistent/model.moc"));
}

TEST_F(RejectTest, EmptyAndTinyInputs) {
    // In turn: an empty file, part of the signature, the signature without a version, and a full
    // header with nothing after it.
    for (int size : {0, 1, 3, 4}) {
        SCOPED_TRACE(size);
        Bytes bytes = {'m', 'o', 'c', 11};
        bytes.resize(size_t(size));
        ModelImpl* model = nullptr;
        EXPECT_EQ(load(bytes, &model), 2001);
        EXPECT_EQ(model, nullptr);
    }
}

}  // namespace
}  // namespace puppet::test
