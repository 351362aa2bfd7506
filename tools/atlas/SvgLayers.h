#pragma once
// A layered character drawing: the top-level Inkscape layers of an SVG file
// (direct children <g inkscape:groupmode="layer" id="..."> of the root), in
// document order = back to front. Each layer renders on its own at its canvas
// position, or the selected layers render together as a composite picture.
#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct LayerOffset {
    double dx = 0;
    double dy = 0;
};

class SvgLayers {
  public:
    ~SvgLayers();
    SvgLayers(const SvgLayers&) = delete;
    SvgLayers& operator=(const SvgLayers&) = delete;

    // Reads and checks the file. Returns null and sets error on a file that is
    // not XML, not SVG, has no canvas size, no layers, duplicate layer ids or
    // references outside the document.
    static std::unique_ptr<SvgLayers> load(const std::string& path, std::string& error);

    const std::vector<std::string>& layerIds() const { return ids_; }
    double canvasWidth() const { return canvasW_; }
    double canvasHeight() const { return canvasH_; }

    // The layer alone, unclipped and visible even when hidden in the file, on a
    // transparent premultiplied ARGB32 surface of the canvas size times scale.
    // Null with error set when rendering fails. Caller destroys the surface.
    cairo_surface_t* renderLayer(const std::string& id, double scale, std::string& error) const;

    // The given layers together as drawn in the file (clip paths kept), others
    // hidden; offsets move a layer in canvas units.
    cairo_surface_t* renderComposite(const std::vector<std::string>& ids, double scale,
                                     const std::map<std::string, LayerOffset>& offsets,
                                     std::string& error) const;

  private:
    SvgLayers() = default;
    bool seenLayer(const std::string& id) const;
    std::string path_;
    std::string source_;
    std::vector<std::string> ids_;
    double canvasW_ = 0;
    double canvasH_ = 0;
    struct Handle;
    std::unique_ptr<Handle> unclipped_;  // every layer shown, clip paths removed
};
