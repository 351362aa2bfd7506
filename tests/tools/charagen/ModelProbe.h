#pragma once
// Loads model bytes through the runtime's loader (which validates them), sets parameters,
// runs one update and returns every mesh's drawn points and opacity, as `puppet points`
// prints them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"

namespace charagen::test {

struct MeshState {
    std::string id;
    float opacity = 0;
    std::vector<float> points;
};

using Params = std::vector<std::pair<std::string, float>>;

// Empty when the loader refuses the bytes (*error holds its code).
inline std::vector<MeshState> probe(const std::vector<unsigned char>& bytes, const Params& params,
                                    int* error = nullptr) {
    puppet::ModelImpl* impl = nullptr;
    int code = puppet::ModelLoader::loadModel_exe(bytes.data(), int(bytes.size()), &impl);
    if (error) *error = code;
    if (code != 0 || !impl) {
        delete impl;
        return {};
    }
    auto model = std::make_unique<puppet::APuppetModel>();
    model->setModelImpl(impl);
    model->init();
    for (const auto& [id, v] : params) model->setParamFloat(id.c_str(), v, 1.0f);
    model->update();
    puppet::ModelContext& ctx = *model->getModelContext();
    std::vector<MeshState> out;
    for (int i = 0; i < ctx.getMeshCount(); ++i) {
        auto* mesh = static_cast<puppet::DDTexture*>(ctx.getDrawData(i));
        auto* c = static_cast<puppet::DDTextureContext*>(ctx.getDrawContext(i));
        MeshState s;
        s.id = mesh->getDrawDataID()->c_str();
        s.opacity = c->blendedOpacity * ctx.getPartsOpacity(c->ownerPartIndex) * c->baseOpacity;
        if (c->available && !c->outsideRange)
            s.points.assign(c->drawPoints, c->drawPoints + 2 * mesh->getNumPoints());
        out.push_back(std::move(s));
    }
    return out;
}

inline const MeshState* findMesh(const std::vector<MeshState>& meshes, const std::string& id) {
    for (const MeshState& m : meshes)
        if (m.id == id) return &m;
    return nullptr;
}

// Largest change of any point or opacity between two states of the same model.
inline float largestChange(const std::vector<MeshState>& a, const std::vector<MeshState>& b) {
    float most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].points.size() != b[i].points.size()) return 1e9f;
        for (size_t k = 0; k < a[i].points.size(); ++k) {
            float d = a[i].points[k] - b[i].points[k];
            most = std::max(most, d < 0 ? -d : d);
        }
        float d = a[i].opacity - b[i].opacity;
        most = std::max(most, (d < 0 ? -d : d) * 100);  // an opacity step reads like a move
    }
    return most;
}

}  // namespace charagen::test
