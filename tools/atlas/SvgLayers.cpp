/*
 * Loads a layered SVG and renders its layers singly or together through librsvg. load checks the
 * XML with pugixml, collects the layer ids and keeps two forms of the drawing: the original bytes,
 * and a parsed handle in which the layers are shown and their own clips and masks removed.
 * renderLayer draws from that handle, while renderComposite parses the original bytes again, edits
 * visibility and position, and renders the result. Both end in renderWith, which hands the caller
 * a surface to destroy.
 */
#include "SvgLayers.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>

// Owns one librsvg handle and drops its reference on destruction, so early returns need no
// cleanup.
struct SvgLayers::Handle {
    RsvgHandle* h = nullptr;
    ~Handle() {
        if (h) g_object_unref(h);
    }
};

namespace {

bool isLayer(const pugi::xml_node& n) {
    // pugixml gives an empty string for a missing attribute, so a plain group simply compares
    // unequal.
    return std::string(n.name()) == "g" &&
           std::string(n.attribute("inkscape:groupmode").value()) == "layer";
}

// Removes display:none from a style attribute so hidden layers still render.
void showNode(pugi::xml_node n) {
    // A pugixml node is a light reference: although n is passed by value, the edit reaches the
    // document.
    n.remove_attribute("display");
    pugi::xml_attribute style = n.attribute("style");
    if (!style) return;
    std::string s = style.value(), out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ';')) {
        std::string compact;
        for (char c : item)
            if (c != ' ') compact += c;
        // Spaces are ignored for the comparison only; kept items retain their text.
        // "fill:red;display: none;opacity:1" becomes "fill:red;opacity:1".
        if (compact == "display:none" || compact == "display:inline") continue;
        if (!out.empty()) out += ';';
        out += item;
    }
    style.set_value(out.c_str());
}

void hideNode(pugi::xml_node n) {
    // Clears display settings already there first, so the one appended below is not joined by a
    // contrary one.
    showNode(n);
    pugi::xml_attribute style = n.attribute("style");
    if (!style) style = n.append_attribute("style");
    std::string s = style.value();
    style.set_value((s.empty() ? std::string("display:none") : s + ";display:none").c_str());
}

// First reference that leaves the document (href to a file or URL, url() to
// anything but a local fragment), or "".
std::string findExternalRef(const pugi::xml_node& root) {
    std::string found;
    struct Walker : pugi::xml_tree_walker {
        std::string* found;
        bool for_each(pugi::xml_node& node) override {
            for (pugi::xml_attribute a : node.attributes()) {
                std::string name = a.name(), v = a.value();
                if (name == "href" || name == "xlink:href") {
                    // Empty targets, local fragments and embedded data: content pass in an href.
                    // In url() only a local fragment passes.
                    if (!v.empty() && v[0] != '#' && v.rfind("data:", 0) != 0) {
                        *found = std::string("<") + node.name() + " " + name + "=\"" + v + "\">";
                        // Returning false ends the traversal, so the first hit is the one
                        // reported.
                        return false;
                    }
                }
                size_t p = v.find("url(");
                while (p != std::string::npos) {
                    // Steps over spaces and quotes, so url('#g') is recognised as local. The next
                    // search starts at q, which lets one attribute hold several url() parts.
                    size_t q = p + 4;
                    while (q < v.size() && (v[q] == ' ' || v[q] == '\'' || v[q] == '"')) ++q;
                    if (q < v.size() && v[q] != '#') {
                        *found = std::string("<") + node.name() + " " + name + "=\"" + v + "\">";
                        return false;
                    }
                    p = v.find("url(", q);
                }
            }
            return true;
        }
    } walker;
    walker.found = &found;
    // traverse is not const, so it is called on a copy of the node reference; the tree itself is
    // not copied.
    pugi::xml_node copy = root;
    copy.traverse(walker);
    return found;
}

std::string toString(const pugi::xml_document& doc) {
    std::ostringstream os;
    // format_raw adds no indentation or line breaks to the markup.
    doc.save(os, "", pugi::format_raw);
    return os.str();
}

// Returns a handle the caller must unref, or null with error set.
RsvgHandle* parse(const std::string& text, std::string& error) {
    GError* err = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &err);
    if (!h) {
        error = err ? err->message : "librsvg could not read it";
        if (err) g_error_free(err);
    }
    return h;
}

cairo_surface_t* renderWith(RsvgHandle* h, const char* id, double w, double hgt, double scale,
                            std::string& error) {
    // Rounds up so a fractional last pixel is kept: a width of 100.5 at scale 1.5 is 150.75 and
    // gives 151 pixels.
    int pw = static_cast<int>(std::ceil(w * scale));
    int ph = static_cast<int>(std::ceil(hgt * scale));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    // cairo returns a surface object even on failure, so the status has to be asked instead of
    // testing for null.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        error = "cannot allocate a " + std::to_string(pw) + "x" + std::to_string(ph) + " surface";
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    // The viewport is in canvas units; the cairo scale above turns it into pixels.
    RsvgRectangle vp{0, 0, w, hgt};
    GError* err = nullptr;
    // With an id, one element is drawn at the place it has in the whole picture; a null id draws
    // the document.
    gboolean ok = id ? rsvg_handle_render_layer(h, cr, id, &vp, &err)
                     : rsvg_handle_render_document(h, cr, &vp, &err);
    cairo_destroy(cr);
    if (!ok) {
        error = err ? err->message : "librsvg failed to render";
        if (err) g_error_free(err);
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Finishes pending drawing so the caller can read the pixels directly.
    cairo_surface_flush(s);
    return s;
}

}  // namespace

// Defined here because the unique_ptr member needs the complete Handle type to delete it, and the
// header only declares it.
SvgLayers::~SvgLayers() = default;

std::unique_ptr<SvgLayers> SvgLayers::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return nullptr;
    }
    std::unique_ptr<SvgLayers> self(new SvgLayers());
    self->path_ = path;
    // Kept unmodified for renderComposite, which needs the clip paths and hidden states that the
    // edits to doc below remove.
    self->source_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    pugi::xml_document doc;
    pugi::xml_parse_result pr = doc.load_buffer(self->source_.data(), self->source_.size());
    if (!pr) {
        error =
            path + ": not valid XML at byte " + std::to_string(pr.offset) + ": " + pr.description();
        return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "svg") {
        error = path + ": root element is <" + std::string(root.name()) + ">, not <svg>";
        return nullptr;
    }
    std::string ext = findExternalRef(root);
    if (!ext.empty()) {
        error = path + ": reference outside the document: " + ext;
        return nullptr;
    }
    std::set<std::string> seen;
    for (pugi::xml_node n : root.children()) {
        if (!isLayer(n)) continue;
        std::string id = n.attribute("id").value();
        // The id is how renderLayer addresses a layer, so a layer without one could not be drawn
        // alone.
        if (id.empty()) {
            error = path + ": a top-level layer has no id (label \"" +
                    std::string(n.attribute("inkscape:label").value()) + "\")";
            return nullptr;
        }
        if (!seen.insert(id).second) {
            error = path + ": layer id \"" + id + "\" is used twice";
            return nullptr;
        }
        // Ids are stored in document order, which layerIds passes on.
        self->ids_.push_back(id);
        showNode(n);
        // Only the layer's own attributes go; clips and masks on elements inside it stay.
        n.remove_attribute("clip-path");
        n.remove_attribute("mask");
    }
    if (self->ids_.empty()) {
        error = path + ": no top-level <g inkscape:groupmode=\"layer\"> groups";
        return nullptr;
    }
    self->unclipped_ = std::make_unique<Handle>();
    std::string perr;
    self->unclipped_->h = parse(toString(doc), perr);
    if (!self->unclipped_->h) {
        error = path + ": " + perr;
        return nullptr;
    }
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(self->unclipped_->h, &w, &h) || w <= 0 ||
        h <= 0) {
        error = path + ": the <svg> element needs a width and height in pixels";
        return nullptr;
    }
    self->canvasW_ = w;
    self->canvasH_ = h;
    return self;
}

cairo_surface_t* SvgLayers::renderLayer(const std::string& id, double scale,
                                        std::string& error) const {
    if (!seenLayer(id)) {
        error = path_ + ": no layer \"" + id + "\"";
        return nullptr;
    }
    // librsvg expects the id as a fragment with a leading "#".
    std::string fragment = "#" + id;
    cairo_surface_t* s =
        renderWith(unclipped_->h, fragment.c_str(), canvasW_, canvasH_, scale, error);
    if (!s) error = path_ + ": layer \"" + id + "\": " + error;
    return s;
}

cairo_surface_t* SvgLayers::renderComposite(const std::vector<std::string>& ids, double scale,
                                            const std::map<std::string, LayerOffset>& offsets,
                                            std::string& error) const {
    // As a set, ids only selects: repeats and order have no effect, and drawing follows the
    // document. An empty list hides every layer, so a caller wanting all of them must pass all
    // ids.
    std::set<std::string> wanted(ids.begin(), ids.end());
    for (const std::string& id : wanted)
        if (!seenLayer(id)) {
            error = path_ + ": no layer \"" + id + "\"";
            return nullptr;
        }
    for (const auto& [id, off] : offsets)
        if (!seenLayer(id)) {
            error = path_ + ": no layer \"" + id + "\" to move";
            return nullptr;
        }
    pugi::xml_document doc;
    doc.load_buffer(source_.data(), source_.size());  // parsed fine in load()
    for (pugi::xml_node n : doc.document_element().children()) {
        // Other children of the root, such as definitions or loose shapes, are left as the file
        // has them.
        if (!isLayer(n)) continue;
        std::string id = n.attribute("id").value();
        if (wanted.count(id))
            showNode(n);
        else
            hideNode(n);
        auto it = offsets.find(id);
        if (it != offsets.end()) {
            std::ostringstream t;
            // The move goes in front of the existing transform, so that transform does not scale
            // or turn it. With "scale(2)" and an offset of 5,0 the result is "translate(5 0)
            // scale(2)", a shift of 5 and not 10.
            t << "translate(" << it->second.dx << " " << it->second.dy << ") "
              << n.attribute("transform").value();
            // set_value does nothing on a missing attribute, so it is appended first.
            if (!n.attribute("transform")) n.append_attribute("transform");
            n.attribute("transform").set_value(t.str().c_str());
        }
    }
    Handle h;
    h.h = parse(toString(doc), error);
    if (!h.h) {
        error = path_ + ": " + error;
        return nullptr;
    }
    cairo_surface_t* s = renderWith(h.h, nullptr, canvasW_, canvasH_, scale, error);
    if (!s) error = path_ + ": " + error;
    return s;
}

bool SvgLayers::seenLayer(const std::string& id) const {
    for (const std::string& s : ids_)
        if (s == id) return true;
    return false;
}
