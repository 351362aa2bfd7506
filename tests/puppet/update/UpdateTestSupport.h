/*
 * Builds puppet models for tests from small pieces of JSON text. The string helpers nest:
 * parameters, pivots, meshes and parts are put together into one model text, which is parsed,
 * written to bytes and loaded again, so a test exercises the writer and the loader as well. The
 * fixture owns the loaded models and offers shortcuts to read transformed points and paint order.
 * The helpers splice their arguments in without escaping, so ids must not contain quotes or
 * backslashes.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "puppet/core/context/IBaseContext.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"

namespace puppet::test {

// The model file of a text form, as our writer makes it.
inline std::vector<uint8_t> mocFromText(const std::string& text) {
    // Receives the parser's reason, which is shown only if no model comes back.
    std::string error;
    ModelImpl* model = ModelText::fromJson(text.data(), int(text.size()), &error);
    EXPECT_NE(model, nullptr) << error;
    // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
    // a failed parse leaves here with an empty vector.
    if (!model) return {};
    std::vector<uint8_t> bytes = ModelWriter::write(*model, 11);
    delete model;
    return bytes;
}

// Models loaded from a text form through the writer and the loader, destroyed with the test.
class UpdateTest : public RuntimeTest {
  protected:
    APuppetModel* load(const std::string& text) {
        std::vector<uint8_t> bytes = mocFromText(text);
        auto* model = new APuppetModel();
        // Registered before loading, so a model whose load fails is still deleted in TearDown. It
        // is also returned in that case, with the test already marked as failed.
        models.push_back(model);
        EXPECT_EQ(APuppetModel::loadModel_exe(model, bytes.data(), int(bytes.size())), 0) << text;
        return model;
    }
    void TearDown() override {
        // The models go before the base class tears down its part of the set-up.
        for (APuppetModel* m : models) delete m;
        models.clear();
        RuntimeTest::TearDown();
    }

    static DDTextureContext* meshContext(APuppetModel* m, const char* id) {
        int i = m->getDrawDataIndex(id);
        EXPECT_GE(i, 0) << id;
        // The cast is unchecked: the id has to belong to a mesh whose context really is a
        // DDTextureContext.
        return static_cast<DDTextureContext*>(m->getModelContext()->getDrawContext(i));
    }
    static std::vector<float> points(APuppetModel* m, const char* id) {
        int n = 0;
        float* p = m->getTransformedPoints(m->getDrawDataIndex(id), &n);
        EXPECT_NE(p, nullptr) << id;
        // n counts points, not floats, so the buffer holds 2 * n values. They are copied, which
        // lets a test compare results from before and after a later update. A null buffer gives an
        // empty vector.
        return p ? std::vector<float>(p, p + 2 * n) : std::vector<float>();
    }
    // The meshes that drawing would paint, in order.
    static std::vector<std::string> paintOrder(APuppetModel* m) {
        std::vector<std::string> ids;
        ModelContext& ctx = *m->getModelContext();
        ctx.forEachMeshToPaint(
            [&](int i) { ids.emplace_back(ctx.getDrawData(i)->getDrawDataID()->c_str()); });
        return ids;
    }

    // Owning pointers; a test must not delete a model it got from load.
    std::vector<APuppetModel*> models;
};

// --- Text form pieces

inline std::string num(double v) {
    char text[40];
    // Nine significant digits are enough to bring any float back unchanged, and the longest such
    // text fits easily into 40 characters.
    std::snprintf(text, sizeof(text), "%.9g", v);
    return text;
}

// An empty vector gives "[]"; {0, 1} gives "[0, 1]".
inline std::string list(const std::vector<double>& values) {
    std::string s = "[";
    for (size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + num(values[i]);
    return s + "]";
}

// A mesh of `points` (x, y pairs per combination), a triangle over its first three points.
inline std::string meshJson(const std::string& id, const char* parent, const std::string& pivots,
                            const std::vector<std::vector<double>>& shapes,
                            const std::vector<double>& orders = {},
                            const std::vector<double>& opacities = {}) {
    // The first shape sets the point count for the whole mesh: six numbers make n = 3 and
    // therefore six zero uvs. The fixed indices 0, 1, 2 need at least three points.
    size_t n = shapes.empty() ? 0 : shapes[0].size() / 2;
    std::vector<double> uvs(2 * n, 0.0);
    std::string s = "{\"id\": \"" + id +
                    "\", \"parent\": " + (parent ? "\"" + std::string(parent) + "\"" : "null") +
                    ", \"pivots\": " + pivots + ", \"indices\": [0, 1, 2], \"uvs\": " + list(uvs);
    // Empty orders and opacities leave their keys out altogether, so the parser sees a mesh
    // without them rather than one with empty lists.
    if (!orders.empty()) s += ", \"orders\": " + list(orders);
    if (!opacities.empty()) s += ", \"opacities\": " + list(opacities);
    s += ", \"shapes\": [";
    for (size_t i = 0; i < shapes.size(); ++i) s += (i ? ", " : "") + list(shapes[i]);
    return s + "]}";
}

// Yields one object without brackets; meshJson expects the complete array, so callers add "[" and
// "]" themselves, or pass "[]" for none.
inline std::string pivot(const char* param, const std::vector<double>& values) {
    return std::string("{\"param\": \"") + param + "\", \"values\": " + list(values) + "}";
}

inline std::string partJson(const std::string& id, const std::vector<std::string>& deformers,
                            const std::vector<std::string>& meshes) {
    std::string s = "{\"id\": \"" + id + "\", \"deformers\": [";
    for (size_t i = 0; i < deformers.size(); ++i) s += (i ? ", " : "") + deformers[i];
    s += "], \"meshes\": [";
    for (size_t i = 0; i < meshes.size(); ++i) s += (i ? ", " : "") + meshes[i];
    return s + "]}";
}

// params is text already joined with commas, while parts are joined here. An empty string and an
// empty vector give a valid model text with nothing in it.
inline std::string modelJson(const std::string& params, const std::vector<std::string>& parts) {
    std::string s = "{\"canvas\": [640, 480], \"params\": [" + params + "], \"parts\": [";
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? ", " : "") + parts[i];
    return s + "]}";
}

inline std::string param(const char* id, double min, double max, double def = 0) {
    return std::string("{\"id\": \"") + id + "\", \"min\": " + num(min) + ", \"max\": " + num(max) +
           ", \"default\": " + num(def) + "}";
}

}  // namespace puppet::test
