/*
 * Defines the table of subcommands that ties each name to its help texts and its run function. The
 * row of null pointers must stay last, since readers find the end by the null name. The name,
 * arguments and summary are all plain strings, so swapping them in a row compiles and shows only
 * in the help. Command.h has to be included: its extern declaration gives the const array external
 * linkage, without which it would be private to this source.
 */
#include "Command.h"

namespace puppet::tool {

// The run functions are declared here by hand, and no header ties them to their definitions. A
// definition with other parameters would be a separate overload and surface as an unresolved
// symbol at link time. A new subcommand needs a declaration here and a row in the table, placed
// where --help should show it.
int runJson(int argc, char** argv, std::FILE* out);
int runInfo(int argc, char** argv, std::FILE* out);
int runDump(int argc, char** argv, std::FILE* out);
int runBuild(int argc, char** argv, std::FILE* out);
int runPoints(int argc, char** argv, std::FILE* out);
int runMotion(int argc, char** argv, std::FILE* out);
int runRender(int argc, char** argv, std::FILE* out);
int runPlay(int argc, char** argv, std::FILE* out);

// One line per subcommand.
const Command COMMANDS[] = {
    {"json", "FILE",
     "parse FILE with the runtime's reader; print {\"value\": TREE}, or {\"error\": MESSAGE, "
     "\"line\": N} (exit 1) for a parse error, or {\"error\": \"no value\"} (exit 1)",
     runJson},
    {"info", "MODEL.moc",
     "load MODEL.moc; print its version, canvas, parameters, parts, deformers and meshes, or "
     "{\"error\": CODE, \"messages\": [...]} (exit 1) when it does not load",
     runInfo},
    {"dump", "MODEL.moc", "print the text form (JSON) of MODEL.moc", runDump},
    {"build", "MODEL.json -o OUT.moc [--version N]",
     "write the model file of a text form, in format version N (default 11)", runBuild},
    {"points", "MODEL.moc [--param ID=VALUE]... [--part-opacity ID=VALUE]...",
     "set parameters and part opacities, run one update; print every mesh's and deformer's "
     "state and the painting order",
     runPoints},
    {"motion", "FILE.mtn [--at MS] [--range ID=MIN:MAX]...",
     "print the settings and lines read from FILE.mtn; with --at, also the parameters after "
     "playing it MS milliseconds through a motion queue",
     runMotion},
    {"render",
     "MODEL.moc --texture N=FILE.png [--texture ...] --out OUT.png [--size W×H] "
     "[--param ID=VALUE]... [--matrix m0,...,m15] [--texture-alpha auto|premultiplied|straight]"
     " | SETTINGS.model.json --out OUT.png [--size W×H] [--param ID=VALUE]...",
     "update once and draw the model headless on a transparent background (default 512×512, "
     "the canvas fitted to the picture unless --matrix gives the column-major model-to-clip "
     "matrix); write OUT.png; print {\"out\", \"size\", \"textures\"}",
     runRender},
    {"play",
     "SETTINGS.model.json [--group NAME] [--motion FILE.mtn] [--seconds S] [--fps F] "
     "[--size W×H] [--drag X,Y] [--print ID,...] [--out DIR] [--texture-alpha MODE]",
     "play the character of a settings file on a user clock of 1/F s a frame (default 2 s at "
     "30 fps, 512×512, group idle); print one JSON line per frame with the --print "
     "parameters; with --out write DIR/frame_0001.png ...",
     runPlay},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace puppet::tool
