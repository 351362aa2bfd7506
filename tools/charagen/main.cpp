// charagen — builds a character's runtime files from its rig and atlases.
//
//   charagen model --rig RIG --costume NN --manifest ATLAS.json --out-dir DIR
//                  [--voices voice.csv] [--motion-dir motions/]
//       DIR/<name>_NN.moc and DIR/<name>_NN.model.json; prints the model's figures
//   charagen extras --rig RIG --out-dir DIR
//       physics, pose and expression files and the idle motions (DIR/motions/idle_NN.mtn)
//   charagen voice-motion --rig RIG --id N --type T --audio VOICE.mp3 --out FILE.mtn [--out ...]
//       the motion of one voice line, as long as the voice, its mouth following the voice
//   charagen lipsync --audio VOICE.mp3
//       the voice's length and mouth opening per frame, as JSON
// Exit status: 0 done, 1 bad input or a file that cannot be written, 2 bad command line.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AudioDecode.h"
#include "CharacterFiles.h"
#include "ModelBuilder.h"
#include "Motions.h"
#include "Rig.h"
#include "puppet/core/Puppet.h"

namespace {

using namespace charagen;

// The idle loops: lengths in seconds, one file each.
constexpr double IDLE_SECONDS[] = {6.0, 8.0, 10.0};

// Path relative to the output directory, zero-padded: 0 gives "motions/idle_00.mtn". runModel
// lists these names in the settings and runExtras writes the files under them, so both must go
// through this function or the model would point at motions that don't exist.
std::string idleFile(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "motions/idle_%02d.mtn", i);
    return name;
}

// Options by name without the dashes, each with its values in command-line order. Nothing checks
// the names here: an option no command asks for is simply never read.
struct Args {
    std::map<std::string, std::vector<std::string>> values;
    // A repeated option counts with its last value. Without a fallback the option is required, and
    // its absence throws invalid_argument, which main turns into exit status 2. An empty string is
    // a valid fallback, since only a null one means required.
    std::string get(const char* key, const char* fallback = nullptr) const {
        auto it = values.find(key);
        if (it != values.end()) return it->second.back();
        if (fallback) return fallback;
        throw std::invalid_argument(std::string("missing --") + key);
    }
    // For options that may be repeated. Absence gives an empty list instead of an exception, so a
    // caller that needs at least one value has to check for itself.
    std::vector<std::string> all(const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? std::vector<std::string>{} : it->second;
    }
};

// Starts at 2, past the program name and the command. "--out a --out b" becomes values["out"] =
// {"a", "b"}.
Args parseArgs(int argc, char** argv) {
    Args a;
    // Options come in pairs: --name value.
    for (int i = 2; i < argc; i += 2) {
        // The second test catches a name left without its value: in "charagen extras --rig r
        // --out-dir" argc is 5, and at i = 4 there is no argv[5] to read, so "--out-dir" is
        // reported as unexpected.
        if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc)
            throw std::invalid_argument(std::string("unexpected argument ") + argv[i]);
        a.values[argv[i] + 2].push_back(argv[i + 1]);
    }
    return a;
}

// Accepts 0 to 99999 in decimal. The upper limit also keeps the final cast to int lossless, and
// text too large for a long is refused by it as well, because strtol then returns the largest
// long.
int toInt(const std::string& s, const char* what) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The empty string needs its own test: strtol gives 0 for it and leaves end on the terminator,
    // just as for a good number. *end catches trailing text such as "12x".
    if (s.empty() || *end || v < 0 || v > 99999)
        throw std::invalid_argument(std::string(what) + " takes a whole number");
    return int(v);
}

// "build/atlas.json" gives "build", and a bare "atlas.json" gives ".", so the result can be used
// as a folder in both cases.
std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Does all loading and building before the first write, so a bad rig, manifest, atlas page or
// voice list leaves the output directory as it was. The idle motions are only named in the
// settings here; runExtras creates them.
int runModel(const Args& a) {
    Rig rig = loadRig(a.get("rig"));
    std::string costume = a.get("costume");
    std::string manifestPath = a.get("manifest");
    std::string out = a.get("out-dir");
    Manifest manifest = loadManifest(manifestPath);
    std::vector<AlphaPage> pages = loadAlphaPages(manifest, dirOf(manifestPath));
    BuiltModel model = buildModel(rig, costume, manifest, pages);
    std::vector<unsigned char> bytes = writeModelFile(model.text);

    SettingsInput in;
    in.costume = costume;
    in.modelFile = rig.name + "_" + costume + ".moc";
    for (const std::string& t : model.textures) in.textures.push_back("textures/" + t);
    for (int i = 0; i < int(std::size(IDLE_SECONDS)); ++i) in.idleMotions.push_back(idleFile(i));
    in.voiceMotionDir = a.get("motion-dir", "motions/");
    // The voice list is optional: the empty fallback leaves in.voices as it was
    // default-constructed.
    std::string voices = a.get("voices", "");
    if (!voices.empty()) in.voices = loadVoiceList(voices);
    writeFile(out + "/" + in.modelFile, bytes);
    writeFile(out + "/" + rig.name + "_" + costume + ".model.json", settingsJson(rig, in));
    const ModelStats& s = model.stats;
    std::printf(
        "{\"model\": \"%s\", \"bytes\": %zu, \"meshes\": %d, \"deformers\": %d, \"points\": %d, "
        "\"triangles\": %d, \"dropped_triangles\": %d, \"texture_bytes\": %lld}\n",
        (out + "/" + in.modelFile).c_str(), bytes.size(), s.meshes, s.deformers, s.points,
        s.triangles, s.droppedTriangles, s.textureBytes);
    return 0;
}

// These files depend on the rig alone, not on a costume, so one run serves every costume's model.
// Physics and pose are written only if the rig has that section.
int runExtras(const Args& a) {
    Rig rig = loadRig(a.get("rig"));
    std::string out = a.get("out-dir");
    if (optionalMember(rig.doc, "physics"))
        writeFile(out + "/" + physicsFile(rig), physicsJson(rig));
    if (optionalMember(rig.doc, "pose")) writeFile(out + "/" + poseFile(rig), poseJson(rig));
    for (const auto& [file, text] : expressionFiles(rig)) writeFile(out + "/" + file, text);
    // Computed once, as the targets depend only on the rig; the loop varies just the index and the
    // length.
    MotionTargets targets = motionTargets(rig);
    for (int i = 0; i < int(std::size(IDLE_SECONDS)); ++i)
        writeFile(out + "/" + idleFile(i), idleMotion(targets, i, IDLE_SECONDS[i]));
    return 0;
}

// Reads and checks its options before decoding, except for the audio path itself, so a wrong id or
// a missing output is reported without the cost of the MP3.
int runVoiceMotion(const Args& a) {
    Rig rig = loadRig(a.get("rig"));
    int id = toInt(a.get("id"), "--id");
    int type = toInt(a.get("type"), "--type");
    std::vector<std::string> outs = a.all("out");
    if (outs.empty()) throw std::invalid_argument("missing --out");
    Audio audio = decodeMp3(a.get("audio"));
    std::vector<double> mouth = mouthFromLevels(frameLevels(audio, MOTION_FPS));
    std::string text = voiceMotion(motionTargets(rig), rig.name, id, type, mouth);
    // Each --out gets the same text, so one decoding can serve several places.
    for (const std::string& o : outs) writeFile(o, text);
    return 0;
}

// Takes the same decoding, frame rate and mouth steps as runVoiceMotion, so the printed values are
// the ones a voice motion is built from.
int runLipsync(const Args& a) {
    Audio audio = decodeMp3(a.get("audio"));
    std::vector<double> mouth = mouthFromLevels(frameLevels(audio, MOTION_FPS));
    std::printf("{\"seconds\": %.6f, \"rate\": %d, \"frames\": %zu, \"mouth\": [", audio.seconds(),
                audio.rate, mouth.size());
    // The separator goes before each value but the first, which gives "[0.000, 0.125]" for two
    // frames and a valid "[]" for none.
    for (size_t i = 0; i < mouth.size(); ++i) std::printf("%s%.3f", i ? ", " : "", mouth[i]);
    std::printf("]}\n");
    return 0;
}

void usage(std::FILE* f) {
    std::fprintf(
        f,
        "usage: charagen model --rig RIG --costume NN --manifest ATLAS.json --out-dir DIR\n"
        "                      [--voices voice.csv] [--motion-dir motions/]\n"
        "       charagen extras --rig RIG --out-dir DIR\n"
        "       charagen voice-motion --rig RIG --id N --type T --audio VOICE.mp3 --out "
        "FILE.mtn...\n"
        "       charagen lipsync --audio VOICE.mp3\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    // The commands share one signature, so main can set up, run and clean up in one place. A new
    // command needs a line here and one in usage.
    int (*run)(const Args&) = command == "model"          ? runModel
                              : command == "extras"       ? runExtras
                              : command == "voice-motion" ? runVoiceMotion
                              : command == "lipsync"      ? runLipsync
                                                          : nullptr;
    if (!run) {
        std::fprintf(stderr, "charagen: unknown command %s\n", argv[1]);
        usage(stderr);
        return 2;
    }
    Args args;
    // Parsed before the puppet library is started, so a malformed command line can return directly
    // with nothing to dispose of.
    try {
        args = parseArgs(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "charagen %s: %s\n", argv[1], e.what());
        return 2;
    }
    puppet::Puppet::init(nullptr);
    int rc = 1;
    try {
        rc = run(args);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "charagen %s: %s\n", argv[1], e.what());
        rc = 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "charagen %s: %s\n", argv[1], e.what());
        rc = 1;
    }
    // Reached after success and after both handlers, which is why they set rc and don't return.
    puppet::Puppet::dispose();
    return rc;
}
