#include "puppet/core/context/ModelContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "puppet/core/context/IBaseContext.h"
#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/gl/ClippingManagerOpenGL.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"

namespace puppet {

ModelContext::ModelContext(APuppetModel* model)
    : owner(model),
      holderMain(new MemoryHolderFixed("ModelContext", RtAllocator::MAIN)),
      holderGPU(new MemoryHolderFixed("ModelContext-GPU", RtAllocator::GPU)),
      memoryParam(new (UtMemory::tmpMemoryParam) MemoryParam(holderMain, holderGPU)) {
    createLists();
}

ModelContext::~ModelContext() {
    release();
    delete memoryParam;
    delete holderGPU;
    delete holderMain;
}

void ModelContext::createLists() {
    MemoryParam* m = memoryParam;
    paramIds = new (m) RtVector<ParamID*>(m);
    currentValues = new (m) RtVector<float>(m);
    previousValues = new (m) RtVector<float>(m);
    minValues = new (m) RtVector<float>(m);
    maxValues = new (m) RtVector<float>(m);
    savedValues = new (m) RtVector<float>(m);
    paramUpdated = new (m) RtVector<uint8_t>(m);
    deformerList = new (m) RtVector<IBaseData*>(m);
    meshList = new (m) RtVector<IDrawData*>(m);
    partList = new (m) RtVector<PartsData*>(m);
    deformerContexts = new (m) RtVector<IBaseContext*>(m);
    meshContexts = new (m) RtVector<IDrawContext*>(m);
    partContexts = new (m) RtVector<PartsDataContext*>(m);
    firstMeshOfOrder = new (m) RtVector<unsigned short>(m);
    lastMeshOfOrder = new (m) RtVector<unsigned short>(m);
    nextMeshOfSameOrder = new (m) RtVector<unsigned short>(m);
}

void ModelContext::release() {
    if (!paramIds) return;
    delete clippingManager;
    clippingManager = nullptr;
    for (IBaseContext* c : *deformerContexts) delete c;
    for (IDrawContext* c : *meshContexts) delete c;
    for (PartsDataContext* c : *partContexts) delete c;
    delete paramIds;
    delete currentValues;
    delete previousValues;
    delete minValues;
    delete maxValues;
    delete savedValues;
    delete paramUpdated;
    delete deformerList;
    delete meshList;
    delete partList;
    delete deformerContexts;
    delete meshContexts;
    delete partContexts;
    delete firstMeshOfOrder;
    delete lastMeshOfOrder;
    delete nextMeshOfSameOrder;
    paramIds = nullptr;
    // Everything above lived in the two arenas; a rebuild starts them afresh.
    holderMain->clear();
    holderGPU->clear();
}

void ModelContext::init() {
    ++initGeneration;
    release();
    createLists();

    ModelImpl* model = owner->getModelImpl();
    MemoryParam* tmp = UtMemory::tmpMemoryParam;
    RtVector<IBaseData*> pending(tmp, 100);
    RtVector<IBaseContext*> pendingContexts(tmp, 400);
    RtVector<PartsData*>& parts = *model->getPartsDataList();
    for (int i = 0; i < parts.size(); ++i) {
        PartsData* part = parts[i];
        partList->push_back(part);
        partContexts->push_back(part->init(*this));
        for (IBaseData* d : *part->getBaseData()) {
            IBaseContext* c = d->init(*this);
            c->ownerPartIndex = i;
            pending.push_back(d);
            pendingContexts.push_back(c);
        }
        for (IDrawData* m : *part->getDrawData()) {
            IDrawContext* c = m->init(*this);
            c->ownerPartIndex = i;
            meshList->push_back(m);
            meshContexts->push_back(c);
        }
    }
    orderDeformers(pending, pendingContexts);

    for (ParamDefFloat* p : *model->getParamDefSet()->getParamDefFloatList()) {
        addFloatParam(p->paramID, p->defaultValue, p->minValue, p->maxValue);
    }
    clippingManager = new (memoryParam) ClippingManagerOpenGL(memoryParam);
    clippingManager->init(memoryParam, *this, meshList, meshContexts);
    setupPending = true;
}

// Parents before children, by repeated passes over the deformers in model order: a pass
// appends every deformer whose parent is the canvas or already appended. A deformer whose parent
// never appears stays out and is never updated (its context is dropped with the others).
//
// The passes are not run literally — a long chain listed child first would take one pass per
// link, quadratic in the deformers. Instead each deformer's pass number is found directly: a
// root is in pass 1; a child of a deformer q is in q's pass when it comes after q in the model,
// else in the next pass; with several deformers of the parent's id the earliest wins. Visiting
// deformers by (pass, position), like a shortest-path search, yields exactly the passes' order.
void ModelContext::orderDeformers(RtVector<IBaseData*>& pending,
                                  RtVector<IBaseContext*>& pendingContexts) {
    int n = pending.size();
    if (n == 0) return;
    std::unordered_multimap<const BaseDataID*, int> childrenOf;
    using Key = std::pair<int, int>;  // pass, position
    std::priority_queue<Key, std::vector<Key>, std::greater<Key>> queue;
    std::vector<int> pass(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        IBaseData* d = pending[i];
        if (!d->needTransform()) {
            pass[size_t(i)] = 1;
            queue.emplace(1, i);
        } else {
            childrenOf.emplace(d->getTargetBaseDataID(), i);
        }
    }
    std::vector<bool> done(size_t(n), false);
    while (!queue.empty()) {
        auto [p, i] = queue.top();
        queue.pop();
        if (done[size_t(i)]) continue;
        done[size_t(i)] = true;
        deformerList->push_back(pending[i]);
        deformerContexts->push_back(pendingContexts[i]);
        auto range = childrenOf.equal_range(pending[i]->getBaseDataID());
        for (auto it = range.first; it != range.second; ++it) {
            int c = it->second;
            if (done[size_t(c)]) continue;
            int childPass = c > i ? p : p + 1;
            if (pass[size_t(c)] == 0 || childPass < pass[size_t(c)]) {
                pass[size_t(c)] = childPass;
                queue.emplace(childPass, c);
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!done[size_t(i)]) delete pendingContexts[i];
    }
}

void ModelContext::update() {
    int params = paramIds->size();
    float* current = currentValues->getPtr();
    float* previous = previousValues->getPtr();
    uint8_t* updated = paramUpdated->getPtr();
    for (int i = 0; i < params; ++i) {
        if (current[i] != previous[i]) {
            updated[i] = 1;
            previous[i] = current[i];
        }
    }

    // Draw-order buckets span every order seen in the models loaded so far. A file whose
    // orders lie far apart would make that span huge (memory and a pass over it each frame),
    // so beyond MAX_ORDER_BUCKETS the buckets are the distinct orders of this update instead,
    // found by a stable sort: the same painting order either way.
    int minOrder = IDrawData::totalMinOrder;
    int64_t span = int64_t(IDrawData::totalMaxOrder) - minOrder + 1;
    bool bucketed = span >= 1 && span <= MAX_ORDER_BUCKETS;
    int orders = bucketed ? int(span) : 1;
    int meshes = meshList->size();
    firstMeshOfOrder->assign(orders, NO_MESH);
    lastMeshOfOrder->assign(orders, NO_MESH);
    nextMeshOfSameOrder->assign(meshes, NO_MESH);

    int deformers = deformerList->size();
    for (int i = 0; i < deformers; ++i) {
        IBaseData* d = (*deformerList)[i];
        IBaseContext* c = (*deformerContexts)[i];
        if (!d) continue;  // replaced by null through setBaseData
        d->setupInterpolate(*this, c);
        d->setupTransform(*this, c);
    }

    unsigned short* first = firstMeshOfOrder->getPtr();
    unsigned short* last = lastMeshOfOrder->getPtr();
    unsigned short* next = nextMeshOfSameOrder->getPtr();
    for (int i = 0; i < meshes; ++i) {
        IDrawData* m = (*meshList)[i];
        IDrawContext* c = (*meshContexts)[i];
        m->setupInterpolate(*this, c);
        m->setupTransform(*this, c);
        if (!bucketed) continue;
        // Orders come from the model's own per-combination values, which the loader folded
        // into the global range; a hand-built model may not have been, so stay in the buckets.
        int k = c->drawOrder - minOrder;
        if (k < 0) k = 0;
        if (k >= orders) k = orders - 1;
        auto index = static_cast<unsigned short>(i);
        if (last[k] == NO_MESH) {
            first[k] = index;
        } else {
            next[last[k]] = index;
        }
        last[k] = index;
    }
    if (!bucketed) chainByDistinctOrders();

    if (params > 0) std::memset(paramUpdated->getPtr(), 0, size_t(paramUpdated->size()));
    setupPending = false;
}

void ModelContext::chainByDistinctOrders() {
    int meshes = meshList->size();
    std::vector<int> sorted(static_cast<size_t>(meshes));
    for (int i = 0; i < meshes; ++i) sorted[size_t(i)] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [this](int a, int b) {
        return (*meshContexts)[a]->drawOrder < (*meshContexts)[b]->drawOrder;
    });
    int distinct = 0;
    for (int i = 0; i < meshes; ++i) {
        if (i == 0 || (*meshContexts)[sorted[size_t(i)]]->drawOrder !=
                          (*meshContexts)[sorted[size_t(i - 1)]]->drawOrder) {
            ++distinct;
        }
    }
    firstMeshOfOrder->assign(distinct, NO_MESH);
    lastMeshOfOrder->assign(distinct, NO_MESH);
    unsigned short* first = firstMeshOfOrder->getPtr();
    unsigned short* last = lastMeshOfOrder->getPtr();
    unsigned short* next = nextMeshOfSameOrder->getPtr();
    int k = -1;
    for (int i = 0; i < meshes; ++i) {
        int mesh = sorted[size_t(i)];
        auto index = static_cast<unsigned short>(mesh);
        if (i == 0 ||
            (*meshContexts)[mesh]->drawOrder != (*meshContexts)[sorted[size_t(i - 1)]]->drawOrder) {
            first[++k] = index;
        } else {
            next[last[k]] = index;
        }
        last[k] = index;
    }
}

void ModelContext::deviceLost() {
    for (int i = 0; i < meshList->size(); ++i) (*meshList)[i]->deviceLost((*meshContexts)[i]);
}

int ModelContext::getBaseDataIndex(BaseDataID* id) const {
    for (int i = deformerList->size() - 1; i >= 0; --i) {
        IBaseData* d = (*deformerList)[i];
        if (d && d->getBaseDataID() == id) return i;
    }
    return -1;
}

int ModelContext::getDrawDataIndex(DrawDataID* id) const {
    for (int i = meshList->size() - 1; i >= 0; --i) {
        if ((*meshList)[i]->getDrawDataID() == id) return i;
    }
    return -1;
}

int ModelContext::getPartsDataIndex(PartsDataID* id) const {
    for (int i = partList->size() - 1; i >= 0; --i) {
        if ((*partList)[i]->getPartsDataID() == id) return i;
    }
    return -1;
}

void ModelContext::setBaseData(int index, IBaseData* deformer) {
    if (index < 0 || index >= deformerList->size()) return;
    (*deformerList)[index] = deformer;
    // The cached mappings and parent lookups may name the old deformer: recompute everything.
    setupPending = true;
}

void ModelContext::setPartsOpacity(int index, float opacity) {
    if (index < 0 || index >= partContexts->size()) return;
    (*partContexts)[index]->partsOpacity = opacity;
}

float ModelContext::getPartsOpacity(int index) const {
    return (*partContexts)[index]->partsOpacity;
}

int ModelContext::addFloatParam(ParamID* id, float value, float min, float max) {
    paramIds->push_back(id);
    currentValues->push_back(value);
    previousValues->push_back(value);
    minValues->push_back(min);
    maxValues->push_back(max);
    paramUpdated->push_back(1);
    return paramIds->size() - 1;
}

int ModelContext::getParamIndex(ParamID* id) {
    ParamID* const* ids = paramIds->getPtr();
    for (int i = paramIds->size() - 1; i >= 0; --i) {
        if (ids[i] == id) return i;
    }
    return addFloatParam(id, 0, -1000000, 1000000);
}

void ModelContext::setParamFloat(unsigned index, float value) {
    if (index >= unsigned(paramIds->size())) return;
    if (std::isnan(value)) value = 0;
    float min = minValues->getPtr()[index];
    float max = maxValues->getPtr()[index];
    if (value < min) value = min;
    if (value > max) value = max;
    currentValues->getPtr()[index] = value;
}

void ModelContext::saveParam() {
    int n = currentValues->size();
    if (savedValues->size() < n) savedValues->updateSize(n, 0.0f);
    std::memcpy(savedValues->getPtr(), currentValues->getPtr(), sizeof(float) * size_t(n));
}

void ModelContext::loadParam() {
    int n = currentValues->size();
    if (savedValues->size() < n) n = savedValues->size();
    if (n > 0)
        std::memcpy(currentValues->getPtr(), savedValues->getPtr(), sizeof(float) * size_t(n));
}

}  // namespace puppet
