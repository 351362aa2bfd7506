/*
 * Gives callers one object per model and passes their calls on to the model context, turning
 * parameter, part and mesh names into indices on the way. The object owns the context, made in the
 * constructor, and the model data, which is made on demand or handed over by a load. A load
 * installs the new data and then runs the context's init. On top of this,
 * setupPartsOpacityGroup_alphaImpl fades between parts using the same parameter and opacity calls.
 */
#include "puppet/core/facade/APuppetModel.h"

#include <cstdint>
#include <cstring>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/gl/DrawParam.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

int APuppetModel::instanceCount = 0;

APuppetModel::APuppetModel() : modelContext(new (UtMemory::tmpMemoryParam) ModelContext(this)) {
    ++instanceCount;
}

APuppetModel::~APuppetModel() {
    // The context goes first, because the mesh states it owns keep pointers to the meshes they
    // were made from.
    delete modelContext;
    delete modelImpl;
    --instanceCount;
}

void APuppetModel::init() {
    modelContext->init();
}

void APuppetModel::update() {
    modelContext->update();
}

// Makes an empty model on the first call if none was set. The canvas getters do not do this and
// give 0 instead.
ModelImpl* APuppetModel::getModelImpl() {
    if (!modelImpl) {
        modelImpl = new (UtMemory::tmpMemoryParam) ModelImpl();
        modelImpl->initDirect();
    }
    return modelImpl;
}

// Takes ownership and deletes the model held before, unless it is the same one. The context is not
// touched here; loadModel_exe runs its init right after.
void APuppetModel::setModelImpl(ModelImpl* model) {
    if (modelImpl && modelImpl != model) delete modelImpl;
    modelImpl = model;
}

// Caches results by the address of the name, so that repeated calls with the same string skip the
// id lookup. An address alone proves little: another model may have been loaded, or the buffer may
// hold new text. A slot therefore counts only if its index still leads to the same id and the id's
// text equals the name.
int APuppetModel::paramIndex(const char* name) {
    if (!name) return modelContext->getParamIndex(ParamID::getID(name));
    // The multiplication spreads neighbouring addresses over the upper bits, and the slot is
    // picked from those.
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
    RecentParam& recent = recentParams[(mixed >> 40) % uint64_t(RECENT_PARAMS)];
    if (recent.text == name && recent.id && recent.index >= 0 &&
        recent.index < modelContext->getParamCount() &&
        modelContext->getParamID(recent.index) == recent.id &&
        std::strcmp(recent.id->c_str(), name) == 0) {
        return recent.index;
    }
    ParamID* id = ParamID::getID(name);
    const int index = modelContext->getParamIndex(id);
    // A negative index is stored as well but fails the test above, so such a name is looked up
    // again next time.
    recent = RecentParam{name, id, index};
    return index;
}

float APuppetModel::getParamFloat(const char* name) {
    return modelContext->getParamFloat(unsigned(paramIndex(name)));
}

void APuppetModel::setParamFloat(const char* name, float value, float weight) {
    int i = paramIndex(name);
    // A current value of 10 with value 20 and weight 0.25 gives 12.5; weight 1 needs no read of
    // the old value.
    if (weight != 1.0f)
        value = (1 - weight) * modelContext->getParamFloat(unsigned(i)) + weight * value;
    modelContext->setParamFloat(unsigned(i), value);
}

void APuppetModel::addToParamFloat(const char* name, float value, float weight) {
    int i = paramIndex(name);
    modelContext->setParamFloat(unsigned(i),
                                modelContext->getParamFloat(unsigned(i)) + value * weight);
}

// The weight pulls the factor towards 1: value 3 at weight 0.5 multiplies by 2, and weight 0
// changes nothing.
void APuppetModel::multParamFloat(const char* name, float value, float weight) {
    int i = paramIndex(name);
    modelContext->setParamFloat(
        unsigned(i), modelContext->getParamFloat(unsigned(i)) * (1 + (value - 1) * weight));
}

void APuppetModel::saveParam() {
    modelContext->saveParam();
}

void APuppetModel::loadParam() {
    modelContext->loadParam();
}

void APuppetModel::setPartsOpacity(int index, float opacity) {
    modelContext->setPartsOpacity(index, opacity);
}

void APuppetModel::setPartsOpacity(const char* partsID, float opacity) {
    int index = modelContext->getPartsDataIndex(PartsDataID::getID(partsID));
    if (index >= 0) modelContext->setPartsOpacity(index, opacity);
}

float APuppetModel::getPartsOpacity(int index) {
    return modelContext->getPartsOpacity(index);
}

float APuppetModel::getPartsOpacity(const char* partsID) {
    int index = modelContext->getPartsDataIndex(PartsDataID::getID(partsID));
    // An unknown part reads as 0, the same as a fully transparent one; the setter by name ignores
    // it.
    return index >= 0 ? modelContext->getPartsOpacity(index) : 0.0f;
}

int APuppetModel::getDrawDataIndex(const char* name) {
    return modelContext->getDrawDataIndex(DrawDataID::getID(name));
}

IDrawData* APuppetModel::getDrawData(int index) {
    return modelContext->getDrawData(index);
}

// Hands out the array that drawing uses, not a copy, so later updates change its contents. For a
// bad index or another kind of mesh it returns null and leaves numPoints unwritten.
float* APuppetModel::getTransformedPoints(int index, int* numPoints) {
    if (index < 0 || index >= modelContext->getMeshCount()) return nullptr;
    IDrawData* mesh = modelContext->getDrawData(index);
    if (mesh->getType() != IDrawData::TYPE_DD_TEXTURE) return nullptr;
    if (numPoints) *numPoints = static_cast<DDTexture*>(mesh)->getNumPoints();
    return static_cast<DDTextureContext*>(modelContext->getDrawContext(index))->drawPoints;
}

uint16_t* APuppetModel::getIndexArray(int index, int* triangleCount) {
    if (index < 0 || index >= modelContext->getMeshCount()) return nullptr;
    IDrawData* mesh = modelContext->getDrawData(index);
    // The type check is what makes the cast below valid.
    if (mesh->getType() != IDrawData::TYPE_DD_TEXTURE) return nullptr;
    auto* texture = static_cast<DDTexture*>(mesh);
    if (triangleCount) *triangleCount = texture->getNumPolygons();
    return texture->indexArray;
}

float APuppetModel::getCanvasWidth() const {
    return modelImpl ? float(modelImpl->getCanvasWidth()) : 0.0f;
}

float APuppetModel::getCanvasHeight() const {
    return modelImpl ? float(modelImpl->getCanvasHeight()) : 0.0f;
}

void APuppetModel::setPremultipliedAlpha(bool on) {
    if (DrawParam* dp = getDrawParam()) dp->setPremultipliedAlpha(on);
}

bool APuppetModel::isPremultipliedAlpha() {
    DrawParam* dp = getDrawParam();
    return dp && dp->isPremultipliedAlpha();
}

void APuppetModel::setAnisotropy(int n) {
    if (DrawParam* dp = getDrawParam()) dp->setAnisotropy(n <= 0 ? 1 : n);
}

int APuppetModel::getAnisotropy() {
    DrawParam* dp = getDrawParam();
    // -1 tells that there is no DrawParam to ask; the setter then does nothing.
    return dp ? dp->getAnisotropy() : -1;
}

// Shows one part of a group and fades out the rest. names ends with a null pointer, and each entry
// is a parameter name whose first 8 characters are skipped to get the part's id. The first entry
// with a nonzero parameter is shown.
void APuppetModel::setupPartsOpacityGroup_alphaImpl(const char** names, float deltaSec) {
    constexpr int MAX_ENTRIES = 999;
    constexpr size_t VISIBLE_PREFIX = 8;  // "VISIBLE:"
    int count = 0;
    while (count < MAX_ENTRIES && names[count]) ++count;
    if (count == 0) return;
    auto partOf = [&](int i) {
        const char* name = names[i];
        return std::strlen(name) > VISIBLE_PREFIX ? name + VISIBLE_PREFIX : "";
    };

    // Without elapsed time there is no fade: opacities jump to 1 or 0, and several parts may be
    // shown together.
    if (deltaSec == 0) {
        for (int i = 0; i < count; ++i)
            setPartsOpacity(partOf(i), getParamFloat(names[i]) != 0 ? 1.0f : 0.0f);
        return;
    }

    int visible = -1;
    float a = 1.0f;
    for (int i = 0; i < count; ++i) {
        if (getParamFloat(names[i]) == 0) continue;
        if (visible >= 0) {
            UtDebug::println("PartsVisible:Multiple visible error");
            continue;
        }
        visible = i;
        // A full fade-in takes half a second: from 0, steps of 0.1 s give 0.2, 0.4 and so on, up
        // to 1 after five.
        a = getPartsOpacity(partOf(i)) + 2 * deltaSec;
        if (a > 1) a = 1;
    }
    if (visible < 0) {
        UtDebug::println("No Parts Visible/ use default[%s]", names[0]);
        // With no entry chosen the first one becomes the default and is shown at full opacity at
        // once. Its parameter is set between the load and the save, so the choice is part of what
        // is saved.
        loadParam();
        setParamFloat(names[0], 1);
        saveParam();
        visible = 0;
        a = 1;
    }

    setPartsOpacity(partOf(visible), a);
    // The others fade out as the visible one fades in, but never leave the pair more than 15 %
    // see-through at once.
    float b = 1 - a;
    // At a = 0.5 the product is 0.25, so b rises from 0.5 to 0.7 and the product falls to 0.15. At
    // a = 1 the product is 0, so the division by 1 - a is not reached.
    if ((1 - b) * (1 - a) > 0.15f) b = 1 - 0.15f / (1 - a);
    for (int i = 0; i < count; ++i) {
        if (i == visible) continue;
        float current = getPartsOpacity(partOf(i));
        // Takes the lower value, so a part that is already more transparent is never brought back.
        setPartsOpacity(partOf(i), current < b ? current : b);
    }
}

int APuppetModel::loadModel_exe(APuppetModel* model, const void* data, int size) {
    ModelImpl* loaded = nullptr;
    int result = ModelLoader::loadModel_exe(data, size, &loaded);
    // On failure the model keeps its previous data and context state.
    if (result != 0) return result;
    model->setModelImpl(loaded);
    model->modelContext->init();
    return 0;
}

int APuppetModel::loadModel_exe(APuppetModel* model, const RtString& path) {
    ModelImpl* loaded = nullptr;
    int result = ModelLoader::loadModel_exe(path, &loaded);
    if (result != 0) return result;
    model->setModelImpl(loaded);
    model->modelContext->init();
    return 0;
}

}  // namespace puppet
