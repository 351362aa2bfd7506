/*
 * Maps a class number from the stream to a newly made object of the matching model class,
 * allocated from the given memory. The objects are only default-constructed here; their content
 * comes later, when readV2 is called on them.
 */
#include "puppet/core/io/FileFormat2.h"

#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/deformer/BDBoxGrid.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/io/MocKind.h"
#include "puppet/core/model/AvatarPartsItem.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

// The result is a pointer to the common base. BReader's class and list field reads cast back
// through that same base, so each class listed here must derive from ISerializableV2.
ISerializableV2* FileFormat2::newInstance(MemoryParam* memory, int classNo) {
    switch (classNo) {
        case MocClass::BDBoxGrid:
            return new (memory) BDBoxGrid();
        case MocClass::PivotManager:
            return new (memory) PivotManager();
        case MocClass::ParamPivots:
            return new (memory) ParamPivots();
        case MocClass::BDAffine:
            return new (memory) BDAffine();
        case MocClass::AffineEnt:
            return new (memory) AffineEnt();
        case MocClass::DDTexture:
            return new (memory) DDTexture();
        case MocClass::ParamDefFloat:
            return new (memory) ParamDefFloat();
        case MocClass::PartsData:
            return new (memory) PartsData();
        case MocClass::ModelImpl:
            return new (memory) ModelImpl();
        case MocClass::ParamDefSet:
            return new (memory) ParamDefSet();
        case MocClass::AvatarPartsItem:
            return new (memory) AvatarPartsItem();
        default:
            // An unknown number allocates nothing, and the caller has to handle the null.
            return nullptr;
    }
}

}  // namespace puppet
