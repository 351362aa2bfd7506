// atlas: renders the layers of a character drawing into texture atlases, or
// previews them as one picture. See `atlas --help`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AtlasBuild.h"

namespace {

// The defaults quoted here (padding 4, page side 2048) repeat the initialisers of PackJob, and the
// exit codes repeat AtlasExit, so a change to either has to be made in this text as well.
const char* kHelp =
    "usage:\n"
    "  atlas pack --svg FILE --out-dir DIR --name NAME [--scale S] [--padding PX]\n"
    "             [--max-size PX] [--layers ID,ID,...] [--alpha premultiplied|straight]\n"
    "      Renders each top-level layer of FILE on its own (hidden layers too, clip\n"
    "      paths removed), trims it to its opaque pixels plus padding (default 4) and\n"
    "      packs all of them into pages of at most --max-size (default 2048) square.\n"
    "      Where the canvas edge cuts a layer, its page keeps copies of the edge pixels\n"
    "      and then a transparent gap of padding on that side.\n"
    "      Writes DIR/NAME_00.png, NAME_01.png ... (RGBA; colour premultiplied by\n"
    "      alpha unless --alpha straight) and\n"
    "      DIR/NAME.json: per layer its page, its rectangle on the page (pixels) and\n"
    "      its place on the canvas (canvas units = pixels / scale).\n"
    "  atlas composite --svg FILE --out PNG [--scale S] [--layers ID,...]\n"
    "             [--move ID=DX,DY]... [--background #rrggbb]\n"
    "      Draws the chosen layers (default: all) as the file shows them, clip paths\n"
    "      kept, optionally moving layers by DX,DY canvas units.\n"
    "  atlas sheet --out PNG [--columns N] [--cell-width PX] [--background #rrggbb]\n"
    "             PICTURE.png...\n"
    "      Lays pictures out in a grid, each scaled to the cell width.\n"
    "  atlas --help\n"
    "exit codes: 0 done, 1 bad input (SVG, PNG, unknown layer), 2 bad command line,\n"
    "            3 a layer is larger than one page, 4 cannot write the output\n";

// Cuts at commas and drops empty items, so "a,,b," gives a and b. An empty text gives an empty
// list, which the job structs define as every layer.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    // After a trailing comma start equals the size; substr still accepts that position, yields an
    // empty item, and the break ends the loop.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item =
            s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) out.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Succeeds only when the whole text is consumed, so "1.5x" is refused. v is overwritten even on
// failure, so callers must look at the result first.
bool toDouble(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // strtod stops at once on an empty text, where *end is already the terminator; without the
    // empty test, "" would pass as 0.
    return !s.empty() && end && *end == '\0';
}

// Accepts decimal whole numbers from 0 to 65536 and leaves v alone on failure. Callers that cannot
// use 0 test for it themselves.
bool toInt(const std::string& s, int& v) {
    char* end = nullptr;
    long l = std::strtol(s.c_str(), &end, 10);
    // The range is checked on the long, before the narrowing cast. Digits too many for a long come
    // back from strtol as its largest or smallest value, so they fail here too.
    if (s.empty() || !end || *end || l < 0 || l > 1 << 16) return false;
    v = static_cast<int>(l);
    return true;
}

// Returns the exit code so that main can report and leave in one statement.
int usage(const std::string& msg) {
    std::fprintf(stderr, "atlas: %s\n(see atlas --help)\n", msg.c_str());
    return kExitUsage;
}

// Prints the error only for a non-zero code and passes the code through, so the result of a job
// becomes the exit status of the process.
int finish(int rc, const std::string& error) {
    if (rc != kExitOk) std::fprintf(stderr, "atlas: error: %s\n", error.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    const std::string cmd = args[0];
    if (cmd != "pack" && cmd != "composite" && cmd != "sheet")
        return usage("unknown command \"" + cmd + "\"");

    // All three jobs exist side by side and only the one named by cmd is run. Options shared by
    // several commands can therefore be stored in each job without asking which is active.
    PackJob pack;
    CompositeJob comp;
    SheetJob sheet;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested before the value check below, because --help is the one option here that takes no
        // value.
        if (a == "--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        // rfind with position 0 matches only at the start, making this a prefix test. Anything
        // without a leading "--" is a picture for sheet, in the order given, and an error for the
        // other commands.
        if (a.rfind("--", 0) != 0) {
            if (cmd != "sheet") return usage("unexpected argument \"" + a + "\"");
            sheet.inputs.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) return usage(a + " needs a value");
        // Takes the next argument whatever it looks like, so negative numbers work as values. The
        // increment also keeps the loop from reading the value as an option.
        const std::string& v = args[++i];
        double d = 0;
        int n = 0;
        // Each branch tests the command as well as the name, so an option of another command falls
        // through to the unknown option message.
        if (a == "--svg" && cmd != "sheet") {
            pack.svg = comp.svg = v;
        } else if (a == "--out-dir" && cmd == "pack") {
            pack.outDir = v;
        } else if (a == "--name" && cmd == "pack") {
            pack.name = v;
        } else if (a == "--out" && cmd != "pack") {
            comp.out = sheet.out = v;
        } else if (a == "--scale" && cmd != "sheet") {
            if (!toDouble(v, d)) return usage("--scale needs a number");
            pack.scale = comp.scale = d;
        } else if (a == "--padding" && cmd == "pack") {
            if (!toInt(v, n)) return usage("--padding needs a whole number");
            pack.padding = n;
        } else if (a == "--max-size" && cmd == "pack") {
            if (!toInt(v, n) || n < 1) return usage("--max-size needs a positive whole number");
            pack.maxSide = n;
        } else if (a == "--alpha" && cmd == "pack") {
            if (v != "premultiplied" && v != "straight")
                return usage("--alpha is premultiplied or straight");
            pack.straight = v == "straight";
        } else if (a == "--layers" && cmd != "sheet") {
            // A second --layers replaces the first list; it does not add to it.
            pack.layers = comp.layers = splitList(v);
        } else if (a == "--move" && cmd == "composite") {
            // The comma is searched from the equals sign on, so a comma inside the ID is not taken
            // for the separator. For "arm=3,-2", eq is 3 and comma is 5, giving dx 3 and dy -2.
            size_t eq = v.find('='), comma = v.find(',', eq == std::string::npos ? 0 : eq);
            LayerOffset off;
            if (eq == std::string::npos || comma == std::string::npos ||
                !toDouble(v.substr(eq + 1, comma - eq - 1), off.dx) ||
                !toDouble(v.substr(comma + 1), off.dy))
                return usage("--move wants ID=DX,DY");
            // Moves are keyed by ID: several layers can be moved, and a repeated ID keeps its last
            // offset.
            comp.offsets[v.substr(0, eq)] = off;
        } else if (a == "--background" && cmd != "pack") {
            comp.background = sheet.background = v;
        } else if (a == "--columns" && cmd == "sheet") {
            if (!toInt(v, n) || n < 1) return usage("--columns needs a positive whole number");
            sheet.columns = n;
        } else if (a == "--cell-width" && cmd == "sheet") {
            // Unlike --columns, 0 is allowed here, as it selects the width of the widest input.
            if (!toInt(v, n)) return usage("--cell-width needs a whole number");
            sheet.cellWidth = n;
        } else {
            return usage("unknown option " + a + " for " + cmd);
        }
    }
    std::string error;
    if (cmd == "pack") {
        // Required options are checked after the whole line is parsed, so their order does not
        // matter. An option given an empty value counts as absent.
        if (pack.svg.empty() || pack.outDir.empty() || pack.name.empty())
            return usage("pack needs --svg, --out-dir and --name");
        return finish(runPack(pack, error), error);
    }
    if (cmd == "composite") {
        if (comp.svg.empty() || comp.out.empty()) return usage("composite needs --svg and --out");
        return finish(runComposite(comp, error), error);
    }
    if (sheet.out.empty()) return usage("sheet needs --out");
    return finish(runSheet(sheet, error), error);
}
