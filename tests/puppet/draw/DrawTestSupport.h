#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "engine/gl/HeadlessContext.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"

namespace puppet::test {

// Pictures are 64 × 64 pixels over a 64 × 64 canvas: canvas units are pixels, canvas (0, 0)
// the top-left corner of the picture.
constexpr int SIZE = 64;

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline uint8_t toByte(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint8_t(std::lround(v * 255.0f));
}

// A textured rectangle over canvas [x0, x1] × [y0, y1]: two triangles, clockwise on screen
// (front-facing) unless `reversed`, texture coordinates over the whole texture.
struct Mesh {
    std::string id;
    float x0, y0, x1, y1;
    int texture = 0;
    int order = 500;
    double opacity = 1;
    int options = 0;
    std::string clip;        // clip identifiers, "" for none
    std::string pivotParam;  // with pivots [0, 1] (two equal shapes) when not empty
    bool reversed = false;

    std::string json() const {
        auto n = [](double v) {
            char t[32];
            std::snprintf(t, sizeof t, "%.9g", v);
            return std::string(t);
        };
        std::string shape = "[" + n(x0) + ", " + n(y0) + ", " + n(x1) + ", " + n(y0) + ", " +
                            n(x0) + ", " + n(y1) + ", " + n(x1) + ", " + n(y1) + "]";
        bool pivoted = !pivotParam.empty();
        std::string s = "{\"id\": \"" + id + "\", \"texture\": " + std::to_string(texture);
        s += ", \"pivots\": ";
        s += pivoted ? "[{\"param\": \"" + pivotParam + "\", \"values\": [0, 1]}]" : "[]";
        int combos = pivoted ? 2 : 1;
        s += ", \"orders\": [" + std::to_string(order) +
             (combos == 2 ? ", " + std::to_string(order) : "") + "]";
        s += ", \"opacities\": [" + n(opacity) + (combos == 2 ? ", " + n(opacity) : "") + "]";
        s += ", \"options\": " + std::to_string(options);
        if (!clip.empty()) {
            // "A,B" names two clipping meshes.
            std::string ids = "\"";
            for (char ch : clip) ids += ch == ',' ? std::string("\", \"") : std::string(1, ch);
            s += ", \"clip\": [" + ids + "\"]";
        }
        s += reversed ? ", \"indices\": [0, 2, 1, 1, 2, 3]" : ", \"indices\": [0, 1, 2, 1, 3, 2]";
        s += ", \"uvs\": [0, 0, 1, 0, 0, 1, 1, 1]";
        s += ", \"shapes\": [" + shape + (combos == 2 ? ", " + shape : "") + "]}";
        return s;
    }
};

inline std::string modelText(const std::vector<Mesh>& meshes, const std::string& params = "") {
    std::string s = "{\"canvas\": [64, 64], \"params\": [" + params +
                    "], \"parts\": [{\"id\": \"PART\", \"meshes\": [";
    for (size_t i = 0; i < meshes.size(); ++i) s += (i ? ", " : "") + meshes[i].json();
    return s + "]}]}";
}

// The expected picture: a colour per pixel centre (x + 0.5, y + 0.5) in canvas units.
using Painter = std::function<Rgba(float x, float y, Rgba below)>;

inline bool inside(const Mesh& m, float x, float y) {
    return x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1;
}

class Picture {
  public:
    explicit Picture(Rgba background = {}) : pixels(size_t(SIZE * SIZE), background) {}
    void paint(const Painter& p) {
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                Rgba& c = pixels[size_t(y * SIZE + x)];
                c = p(float(x) + 0.5f, float(y) + 0.5f, c);
            }
    }
    Rgba at(int x, int y) const { return pixels[size_t(y * SIZE + x)]; }

  private:
    std::vector<Rgba> pixels;
};

// Headless drawing: one context for the whole test binary; the runtime is started per test.
class DrawTest : public RuntimeTest {
  protected:
    static void SetUpTestSuite() {
        if (!context) context = stage::gl::HeadlessContext::create(SIZE, SIZE, &contextError);
    }

    void SetUp() override {
        ASSERT_NE(context, nullptr) << contextError;
        context->makeCurrent();
        RuntimeTest::SetUp();
    }

    void TearDown() override {
        for (PuppetModelOpenGL* m : models) delete m;
        models.clear();
        if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
        textures.clear();
        // Stopping the runtime deletes the programs and mask framebuffers; the next test's
        // runtime makes them again.
        RuntimeTest::TearDown();
    }

    PuppetModelOpenGL* load(const std::string& text) {
        std::string error;
        ModelImpl* impl = ModelText::fromJson(text.data(), int(text.size()), &error);
        EXPECT_NE(impl, nullptr) << error;
        if (!impl) return nullptr;
        std::vector<uint8_t> bytes = ModelWriter::write(*impl, 11);
        delete impl;
        PuppetModelOpenGL* m = PuppetModelOpenGL::loadModel(bytes.data(), int(bytes.size()));
        EXPECT_NE(m, nullptr) << text;
        if (m) models.push_back(m);
        return m;
    }

    // A w × h texture of the given RGBA bytes, nearest filtering (texel colours stay exact).
    GLuint makeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(name);
        return name;
    }
    GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return makeTexture(1, 1, {r, g, b, a});
    }

    // Canvas units to clip space, canvas Y down as a model matrix has it.
    static void canvasMatrix(float m[16]) {
        for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
        m[0] = 2.0f / SIZE;
        m[5] = -2.0f / SIZE;
        m[12] = -1;
        m[13] = 1;
    }

    // One update and one draw over a cleared background; the picture top row first.
    std::vector<uint8_t> render(PuppetModelOpenGL* m, Rgba background = {}) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, SIZE, SIZE);
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT);
        float matrix[16];
        canvasMatrix(matrix);
        m->setMatrix(matrix);
        m->update();
        m->draw();
        glFinish();
        return context->readPixels();
    }

    // Every pixel within `tolerance` (of 255) of the expected picture; reports the first few
    // that are not.
    static void expectPicture(const std::vector<uint8_t>& got, const Picture& want,
                              int tolerance = 2) {
        ASSERT_EQ(got.size(), size_t(SIZE * SIZE * 4));
        int bad = 0;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                Rgba w = want.at(x, y);
                uint8_t e[4] = {toByte(w.r), toByte(w.g), toByte(w.b), toByte(w.a)};
                const uint8_t* g = &got[size_t((y * SIZE + x) * 4)];
                bool ok = true;
                for (int c = 0; c < 4; ++c) ok = ok && std::abs(int(g[c]) - int(e[c])) <= tolerance;
                if (!ok && ++bad <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << int(g[0]) << ","
                                  << int(g[1]) << "," << int(g[2]) << "," << int(g[3]) << " want "
                                  << int(e[0]) << "," << int(e[1]) << "," << int(e[2]) << ","
                                  << int(e[3]);
                }
            }
        }
        EXPECT_EQ(bad, 0) << "pixels off";
    }

    static inline std::unique_ptr<stage::gl::HeadlessContext> context;
    static inline std::string contextError;
    std::vector<PuppetModelOpenGL*> models;
    std::vector<GLuint> textures;
};

// Premultiplied "source over" of a colour onto what is below.
inline Rgba over(Rgba src, Rgba dst) {
    return {src.r + dst.r * (1 - src.a), src.g + dst.g * (1 - src.a), src.b + dst.b * (1 - src.a),
            src.a + dst.a * (1 - src.a)};
}

}  // namespace puppet::test
