#pragma once

#include <cstdint>
#include <vector>

namespace puppet {

class BWriter;
class ModelImpl;
class ParamDefSet;
class ParamDefFloat;
class PartsData;
class AvatarPartsItem;
class PivotManager;
class ParamPivots;
class IBaseData;
class BDAffine;
class AffineEnt;
class BDBoxGrid;
class IDrawData;
class DDTexture;

// Writes model classes as the reader reads them: field by field, in the class's order, with the
// fields of a later format version only when the target version has them. An object met a
// second time (an identifier used again, or anything else the model shares) is written as a
// back-reference. Data the target version lacks is left out; data the model lacks but the
// version needs takes its neutral value (opacity 1 for every pivot combination).
class ModelWriter {
  public:
    // The whole model file: header, model, end marker for version 8 and later.
    static std::vector<uint8_t> write(const ModelImpl& model, int version);

    ModelWriter(BWriter& output, int formatVersion) : out(output), version(formatVersion) {}

    // Each writes one complete object (tag and body), or a back-reference.
    void writeModelImpl(const ModelImpl& model);
    void writeParamDefSet(const ParamDefSet& set);
    void writeParamDefFloat(const ParamDefFloat& param);
    void writePartsData(const PartsData& part);
    void writeAvatarPartsItem(const AvatarPartsItem& item);
    void writePivotManager(const PivotManager& pivots);
    void writeParamPivots(const ParamPivots& pivots);
    void writeDeformer(const IBaseData& deformer);
    void writeAffineEnt(const AffineEnt& frame);
    void writeMesh(const IDrawData& mesh);

  private:
    void writeDeformerBody(const IBaseData& deformer);
    void writeOpacities(const void* list, const PivotManager* pivots);
    void writeDeformerList(const void* list);
    void writeMeshList(const void* list);

    BWriter& out;
    int version;
};

}  // namespace puppet
