#pragma once
// The three jobs of the atlas tool, callable without a process around them.
#include <map>
#include <string>
#include <vector>

#include "SvgLayers.h"

enum AtlasExit {
    kExitOk = 0,
    kExitInput = 1,   // unreadable or invalid SVG/PNG, unknown layer id
    kExitUsage = 2,   // bad command line
    kExitTooBig = 3,  // a layer does not fit on one atlas page
    kExitOutput = 4,  // cannot write a result file
};

struct PackJob {
    std::string svg;
    std::string outDir;
    std::string name;                 // pages are <name>_NN.png, manifest <name>.json
    double scale = 1.0;               // pixels per canvas unit
    int padding = 4;                  // transparent pixels kept around each layer
    bool straight = false;            // write straight alpha instead of premultiplied
    int maxSide = 2048;               // largest page side
    std::vector<std::string> layers;  // empty: every layer of the file
};

struct CompositeJob {
    std::string svg;
    std::string out;
    double scale = 1.0;
    std::vector<std::string> layers;  // empty: every layer
    std::map<std::string, LayerOffset> offsets;
    std::string background;  // "#rrggbb" or "" for transparent
};

struct SheetJob {
    std::string out;
    std::vector<std::string> inputs;
    int columns = 3;
    int cellWidth = 0;  // 0: widest input
    std::string background = "#ffffff";
};

int runPack(const PackJob& job, std::string& error);
int runComposite(const CompositeJob& job, std::string& error);
int runSheet(const SheetJob& job, std::string& error);

// Escapes a text for a JSON string literal.
std::string jsonEscape(const std::string& s);
