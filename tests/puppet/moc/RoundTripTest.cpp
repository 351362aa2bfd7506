// Writer → reader over a model with every class, at the format versions on both sides of each
// version gate, and the text form's own round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MocTestSupport.h"
#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/io/BWriter.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/AvatarPartsItem.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"

namespace puppet::test {
namespace {

// Holds the sample as a live model. It is both what the tests write out and, once dropFieldsAfter
// has trimmed it, what they expect to read back.
class RoundTripTest : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        model = modelFromText(sampleModelJson());
        // If the sample does not build, this fatal failure skips the test body. TearDown still
        // runs, and deleting a null model does nothing.
        ASSERT_NE(model, nullptr);
    }
    void TearDown() override {
        // The model goes before the base class tears down, the reverse of the order in SetUp.
        delete model;
        RuntimeTest::TearDown();
    }

    // What a file of `version` keeps of the sample: the fields of later versions take the
    // values a reader gives them when they are absent.
    void dropFieldsAfter(int version) {
        // Changes the fixture's own model, and nothing restores a dropped field. A test that goes
        // through several versions must therefore go from newest to oldest.
        for (PartsData* part : *model->partList) {
            for (IBaseData* d : *part->deformerList) {
                if (version < 10) d->opacityPerCombination = nullptr;
                // The type is checked before the cast because the warp deformers in the same list
                // have no affines.
                if (version < 10 && d->getType() == IBaseData::TYPE_BD_AFFINE) {
                    for (AffineEnt* e : *static_cast<BDAffine*>(d)->affines) {
                        e->reflectX = e->reflectY = false;
                    }
                }
            }
            for (IDrawData* m : *part->meshList) {
                // This cast is unchecked and relies on the sample's meshes all being DDTexture.
                auto* t = static_cast<DDTexture*>(m);
                if (version < 11) t->setClipID(nullptr, model->getMemoryParam());
                if (version < 8) {
                    t->setOptions(0);
                    t->colorValue = 0;
                }
            }
        }
    }

    ModelImpl* model = nullptr;
};

TEST_F(RoundTripTest, EveryVersionLoadsWhatItCanHold) {
    // The order matters: starting at 0 would strip the sample before version 11 was written. The
    // pairs 11/10, 10/9 and 8/7 straddle the gates for clip ids, for deformer opacities and mirror
    // flags, and for options and the end marker.
    for (int version : {11, 10, 9, 8, 7, 0}) {
        SCOPED_TRACE(version);
        // The sample is trimmed only after this call, so at 10, 9 and 7 the writer is handed
        // fields the version cannot hold and must leave them out.
        Bytes bytes = ModelWriter::write(*model, version);
        // Stops here on a short result, since the checks below read the first four bytes and the
        // last four.
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(std::memcmp(bytes.data(), "moc", 3), 0);
        EXPECT_EQ(bytes[3], version);
        bool marker =
            std::equal(bytes.end() - 4, bytes.end(), Bytes{0x88, 0x88, 0x88, 0x88}.begin());
        EXPECT_EQ(marker, version >= 8);

        ModelImpl* loaded = nullptr;
        int fileVersion = -1;
        ASSERT_EQ(load(bytes, &loaded, &fileVersion), 0) << testing::PrintToString(log.lines);
        EXPECT_EQ(fileVersion, version);
        // Brings the expected model down to what the file could carry. Comparing text forms then
        // covers the whole model at once.
        dropFieldsAfter(version);
        EXPECT_EQ(ModelText::toJson(*loaded), ModelText::toJson(*model));
        delete loaded;
    }
}

TEST_F(RoundTripTest, LoadedFieldsAndSharedIdentifiers) {
    Bytes bytes = ModelWriter::write(*model, 11);
    // Identifiers are written once and then referred to.
    std::string text(bytes.begin(), bytes.end());
    // The sample uses PARAM_A in a parameter definition and in the pivots of two deformers, yet
    // its name may appear once in the bytes.
    size_t first = text.find("PARAM_A");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("PARAM_A", first + 1), std::string::npos);

    ModelImpl* loaded = nullptr;
    ASSERT_EQ(load(bytes, &loaded), 0);
    EXPECT_EQ(loaded->canvasWidth, 640);
    PartsData* body = (*loaded->partList)[0];
    EXPECT_TRUE(body->flag);
    EXPECT_FALSE((*loaded->partList)[1]->visible);
    auto* face = static_cast<DDTexture*>((*body->meshList)[0]);
    EXPECT_EQ(face->drawDataID, DrawDataID::getID("MESH_FACE"));
    // This and the culling flag are not separate fields in the sample's text: both come out of the
    // mesh's single options number.
    EXPECT_EQ(face->compositionMode, 3);
    EXPECT_FALSE(face->culling);
    EXPECT_EQ(face->colorValue, 287454020);
    EXPECT_EQ(face->fileValue, 7);
    ASSERT_NE(face->clipMeshIds, nullptr);
    // The id array keeps the order of the file, skin before hair, while the joined string in
    // clipID is sorted by name. The two must not be assumed to line up.
    EXPECT_EQ((*face->clipMeshIds)[0], DrawDataID::getID("MESH_SKIN"));
    EXPECT_EQ((*face->clipMeshIds)[1], DrawDataID::getID("MESH_HAIR"));
    EXPECT_STREQ(face->clipID->c_str(), "MESH_HAIR,MESH_SKIN");
    EXPECT_EQ(face->indexArray[5], 3);
    // Entry 5 of the second shape is the y of the third point, 0.5 there and 1 in the first shape,
    // so this also shows that the shapes are not swapped.
    EXPECT_EQ((*face->pointsPerCombination)[1][5], 0.5f);
    // The draw-order range of loaded models grows to the file's orders.
    EXPECT_LE(IDrawData::totalMinOrder, 490);
    EXPECT_GE(IDrawData::totalMaxOrder, 520);
    delete loaded;
}

TEST_F(RoundTripTest, FileWithoutHeaderIsReadAsVersionZero) {
    BWriter out;
    ModelWriter writer(out, 0);
    // Writes the body alone. ModelWriter::write would put the signature and version in front.
    writer.writeModelImpl(*model);
    Bytes bytes = out.takeBytes();
    ModelImpl* loaded = nullptr;
    // A value no file gives, so the 0 below must have been set by the load.
    int version = -1;
    ASSERT_EQ(load(bytes, &loaded, &version), 0);
    EXPECT_EQ(version, 0);
    EXPECT_TRUE(log.contains("Warning: Invalid model data or too old version"));
    dropFieldsAfter(0);
    EXPECT_EQ(ModelText::toJson(*loaded), ModelText::toJson(*model));
    delete loaded;
}

TEST_F(RoundTripTest, EndMarkerFromVersion8On) {
    Bytes v7 = ModelWriter::write(*model, 7);
    ModelImpl* loaded = nullptr;
    ASSERT_EQ(load(v7, &loaded), 0);
    delete loaded;

    Bytes v8 = v7;
    // Only the version byte changes, so the body still ends without a marker while the reader now
    // expects one.
    v8[3] = 8;
    EXPECT_EQ(load(v8, &loaded), 2001);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(log.contains("Load Model EOF Check Error @APuppetModel#loadModel_exe()"));

    // v7 holds no option flags, which version 8 reads: rewrite at 8 for the marker case.
    Bytes good8 = ModelWriter::write(*model, 8);
    Bytes wrongMarker = good8;
    // One wrong byte in the marker is enough. The unchanged copy loads just below, which shows the
    // marker was the cause.
    wrongMarker.back() = 0x89;
    EXPECT_EQ(load(wrongMarker, &loaded), 2001);
    ASSERT_EQ(load(good8, &loaded), 0);
    delete loaded;
    // Bytes after the marker are ignored.
    good8.push_back(0x42);
    ASSERT_EQ(load(good8, &loaded), 0);
    delete loaded;
}

TEST_F(RoundTripTest, NewerFormatIsRefusedBeforeReading) {
    Bytes bytes = ModelWriter::write(*model, 11);
    // One above the newest version the reader accepts. The code is 2000, so callers can tell a
    // newer file from a damaged one.
    bytes[3] = 12;
    ModelImpl* loaded = nullptr;
    EXPECT_EQ(load(bytes, &loaded), 2000);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(log.contains("Illegal data version ( available : 11 < loaded :: 12 )"));
}

TEST_F(RoundTripTest, AvatarPartsItemReadsItsOwnLists) {
    PartsData* body = (*model->partList)[0];
    // Placed in the model's arena and never deleted here. It borrows the body's lists, which still
    // belong to the part.
    auto* item = new (model->getMemoryParam()) AvatarPartsItem();
    item->partsID = PartsDataID::getID("PART_ALT");
    item->meshList = body->meshList;
    item->deformerList = body->deformerList;
    BWriter out;
    ModelWriter writer(out, 11);
    writer.writeAvatarPartsItem(*item);
    Bytes bytes = out.takeBytes();

    auto* arena = new ModelImpl();  // an arena for what is read
    BReader reader(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    // The bytes have no header, so the version must be set by hand before the first read, as it
    // decides which fields are expected.
    reader.setFormatVersion(11);
    MocObject o = reader.readObjectEntry(arena->getMemoryParam());
    // Must hold before the cast below, which does no check of its own.
    ASSERT_EQ(o.kind, MocKind::AvatarPartsItem) << (reader.getFailure() ? reader.getFailure() : "");
    auto* read = static_cast<AvatarPartsItem*>(static_cast<ISerializableV2*>(o.ptr));
    EXPECT_EQ(read->partsID, PartsDataID::getID("PART_ALT"));
    ASSERT_EQ(read->deformerList->size(), 2);
    EXPECT_EQ((*read->deformerList)[1]->getType(), IBaseData::TYPE_BD_BOXGRID);
    ASSERT_EQ(read->meshList->size(), 1);

    // Handing the lists to a part moves them.
    PartsData target;
    target.initDirect(arena->getMemoryParam());
    RtVector<IDrawData*>* meshes = read->meshList;
    read->replacePartsData(&target);
    // The same pointer, not an equal copy, and the item's own is then null, so the list has one
    // holder.
    EXPECT_EQ(target.meshList, meshes);
    EXPECT_EQ(read->meshList, nullptr);
    delete arena;
}

TEST_F(RoundTripTest, TextFormIsStable) {
    std::string once = ModelText::toJson(*model);
    ModelImpl* again = modelFromText(once.c_str());
    ASSERT_NE(again, nullptr);
    // Compared with the first output rather than the sample's source, whose layout and number
    // spelling may differ.
    EXPECT_EQ(ModelText::toJson(*again), once);
    delete again;
}

TEST_F(RoundTripTest, TextFormKeepsOddNamesAndNumbers) {
    // Whatever a file can hold comes back from its text form: control bytes and quotes in
    // names, empty names, the floats JSON has no number for, negative zero, fractions.
    ModelImpl odd;
    odd.initDirect();
    const char name[] = "P\x01\"\\\n\x7f";
    // One row per parameter: minimum, maximum, default. The rows go with the three names chosen
    // below: the odd one, the empty one and "Q".
    const float values[][3] = {{NAN, INFINITY, -0.0f}, {-INFINITY, 0.1f, 1.0e-7f}, {-30, 1e10f, 0}};
    for (int i = 0; i < 3; ++i) {
        auto* p = new (odd.getMemoryParam()) ParamDefFloat();
        p->paramID = ParamID::getID(i == 0 ? name : i == 1 ? "" : "Q");
        p->minValue = values[i][0];
        p->maxValue = values[i][1];
        p->defaultValue = values[i][2];
        odd.paramDefSet->paramDefinitions->push_back(p);
    }
    std::string text = ModelText::toJson(odd);
    ModelImpl* back = modelFromText(text.c_str());
    ASSERT_NE(back, nullptr) << text;
    // Texts are compared because NaN never equals itself, so comparing values field by field would
    // fail on a correct result.
    EXPECT_EQ(ModelText::toJson(*back), text);
    const ParamDefFloat& first = *(*back->paramDefSet->paramDefinitions)[0];
    EXPECT_EQ(first.paramID, ParamID::getID(name));
    EXPECT_TRUE(std::isnan(first.minValue));
    // Negative zero compares equal to zero, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(first.defaultValue));
    // Exact equality: the text must carry enough digits to give back the same float.
    EXPECT_EQ((*back->paramDefSet->paramDefinitions)[1]->maxValue, 0.1f);
    EXPECT_NE(text.find("\"max\": 1e+10"), std::string::npos) << text;
    delete back;
}

TEST_F(RoundTripTest, TextFormRefusesWhatCannotBeAModel) {
    // Each row makes one edit to the sample and names a fragment of the error it must cause. In
    // the last row the unquoted key breaks the JSON itself, and the error gives its place: the
    // second line of the text.
    struct Case {
        const char* from;  // replaced in the sample
        const char* to;
        const char* error;
    } cases[] = {
        {"\"canvas\": [640, 480]", "\"canvas\": [640]", "canvas: two numbers"},
        {"\"flag\": true,", "\"flagg\": true,", "parts[0]: unknown key \"flagg\""},
        {"\"indices\": [0, 1, 2, 0, 2, 3]", "\"indices\": [0, 1, 2, 0, 2]",
         "parts[0].meshes[0].indices: 5 values, not a multiple of 3"},
        {"\"values\": [-30, 0, 30]", "\"values\": []", "at least one pivot"},
        {"\"opacities\": [1, 0.5, 0.75]", "\"opacities\": [1, 0.5]",
         "rotation deformer \"ROT\": 2 opacities for 3 pivot combinations"},
        {"\"indices\": [2, 1, 0]", "\"indices\": [2, 1, 3]",
         "mesh \"MESH_HAIR\": index 2 names point 3 of 3"},
        {"\"cells\": [2, 1]", "\"cells\": [2, 0]", "cell counts"},
        {"\"type\": \"warp\"", "\"type\": \"bend\"", "\"rotation\" or \"warp\""},
        {"\"canvas\"", "canvas", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = sampleModelJson();
        size_t at = text.find(c.from);
        // If the sample is edited so that the fragment disappears, the case fails here instead of
        // testing an unchanged model.
        ASSERT_NE(at, std::string::npos);
        // Replaces the first occurrence only, so a fragment must be chosen with its first place in
        // the sample in mind.
        text.replace(at, std::strlen(c.from), c.to);
        std::string error;
        ModelImpl* built = ModelText::fromJson(text.data(), int(text.size()), &error);
        EXPECT_EQ(built, nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Does nothing in the expected case. It frees the model if one was built by mistake.
        delete built;
    }
}

}  // namespace
}  // namespace puppet::test
