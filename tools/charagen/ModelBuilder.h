#pragma once
// Turns a rig and one costume's atlas manifest into the runtime's model: every layer a
// textured grid mesh over its opaque pixels, the rig's deformer groups, a depth warp per
// layer for the head and body turns, the key shapes of every behaviour, and the hit areas.
// The result is the model's text form, which the runtime's own reader and writer turn into
// the model file (so what we write is checked exactly as a loaded file is).

#include <string>
#include <vector>

#include "Rig.h"

namespace charagen {

struct ManifestLayer {
    std::string id;
    int atlas = -1;                         // page, -1 = no visible pixels
    int rx = 0, ry = 0, rw = 0, rh = 0;     // pixels on the page
    double cx = 0, cy = 0, cw = 0, ch = 0;  // the same rectangle in canvas units
};

struct Manifest {
    double scale = 1;
    struct Page {
        std::string file;
        int width = 0, height = 0;
    };
    std::vector<Page> pages;
    std::vector<ManifestLayer> layers;
    const ManifestLayer* find(const std::string& id) const;
};

Manifest loadManifest(const std::string& path);

// Alpha of each atlas page, top row first.
struct AlphaPage {
    int width = 0, height = 0;
    std::vector<unsigned char> alpha;
};

struct ModelStats {
    int meshes = 0, deformers = 0, points = 0, triangles = 0, droppedTriangles = 0;
    long long textureBytes = 0;  // RGBA8 pages with their mipmap chains
};

struct BuiltModel {
    std::string text;  // the model's text form
    ModelStats stats;
    std::vector<std::string> textures;  // page files, by texture number
};

// `pages` are the manifest's pages in order (their alpha decides which triangles stay).
BuiltModel buildModel(const Rig& rig, const std::string& costume, const Manifest& manifest,
                      const std::vector<AlphaPage>& pages);

// Reads the manifest's page PNGs from `dir`.
std::vector<AlphaPage> loadAlphaPages(const Manifest& manifest, const std::string& dir);

// The model file bytes (format version 11) of a text form, read back through the loader
// before they are returned; throws BuildError when the runtime refuses them.
std::vector<unsigned char> writeModelFile(const std::string& modelText);

}  // namespace charagen
