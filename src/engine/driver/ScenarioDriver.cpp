/*
 * Runs a scripted session: reads one command per line, applies it to the director and answers with
 * one line of JSON. run feeds lines to execute, which splits them into words and tries the
 * built-in commands before those added with addCommand. The clock is held fixed and moves only by
 * the clock command or by frame, so a script sees the same times on each run. Among the built-in
 * commands only wait and shot call frame, so a script must use one of them to let timers run after
 * a touch.
 */
#include "engine/driver/ScenarioDriver.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "engine/driver/Json.h"

namespace stage::driver {

namespace {

std::string error(const std::string& message) {
    JsonOut j;
    j.beginObject().field("ok", false).field("error", message).endObject();
    return j.str();
}

std::string ok() {
    return R"({"ok":true})";
}

// Splits at blanks and drops them, so commands that take free text go back to the raw line.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: "1.5x" is refused because parsing stops before its end.
// from_chars also accepts "inf" and "nan", hence the last test.
bool toDouble(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Takes whole decimal integers only; "+5", "5.0" and values beyond 64 bits fail.
bool toInt(const std::string& s, int64_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Writes a node as one object and recurses for its children, in the order the node keeps them. The
// name, text, image and enabled fields appear only when the node has them.
void dumpInto(JsonOut& j, const Node& node) {
    j.beginObject();
    j.field("type", node.typeName());
    j.field("tag", node.getTag());
    if (!node.getName().empty()) j.field("name", node.getName());
    j.field("visible", node.isVisible());
    j.beginArray("position")
        .value(static_cast<double>(node.getPositionX()))
        .value(static_cast<double>(node.getPositionY()))
        .endArray();
    const Rect box = node.getWorldBoundingBox();
    // Four numbers: smallest x, smallest y, width and height.
    j.beginArray("bbox")
        .value(static_cast<double>(box.minX()))
        .value(static_cast<double>(box.minY()))
        .value(static_cast<double>(box.size.width))
        .value(static_cast<double>(box.size.height))
        .endArray();
    j.field("z", node.getLocalZOrder());
    j.field("opacity", static_cast<int>(node.getOpacity()));
    // Each node type fills in only what applies to it, and unset entries are left out of the
    // answer.
    NodeInfo info;
    node.describe(info);
    if (info.text) j.field("text", *info.text);
    if (info.image) j.field("image", *info.image);
    if (info.enabled) j.field("enabled", *info.enabled);
    j.beginArray("children");
    for (const auto& child : node.getChildren()) dumpInto(j, *child);
    j.endArray();
    j.endObject();
}

}  // namespace

// Freezes the clock at its current reading, from which frame then counts. settings and audio may
// be null; get, set and sounds check for that before using them.
ScenarioDriver::ScenarioDriver(gl::HeadlessContext& surface, Director& director, Clock& clock,
                               SettingsStore* settings, AudioRecorder* audio)
    : surface_(surface), director_(director), clock_(clock), settings_(settings), audio_(audio) {
    baseTime_ = clock_.now();
    clock_.fix(baseTime_);
}

std::string ScenarioDriver::okAnswer() {
    return ok();
}
std::string ScenarioDriver::errorAnswer(const std::string& message) {
    return error(message);
}

namespace {
// The names execute handles itself. It tests them before the added commands, so a handler under
// one of these names would never run; a new built-in command needs its name here as well.
constexpr const char* kBuiltins[] = {
    "clock",     "size", "wait", "tap",    "down", "move", "up",      "text",
    "key",       "shot", "dump", "sounds", "get",  "set",  "compose", "renderer-recreated",
    "listeners", "quit"};
}  // namespace

// A built-in name is ignored without notice, and a name added before gets the new handler.
void ScenarioDriver::addCommand(const std::string& name, Command handler) {
    for (const char* b : kBuiltins) {
        if (name == b) return;
    }
    for (auto& [n, h] : commands_) {
        if (n == name) {
            h = std::move(handler);
            return;
        }
    }
    commands_.emplace_back(name, std::move(handler));
}

std::string ScenarioDriver::dumpNode(const Node& node) {
    JsonOut j;
    dumpInto(j, node);
    return j.str();
}

// One step of scripted time. The clock is set before drawing, so code that runs within the frame
// already sees the new time.
void ScenarioDriver::frame() {
    // Whole frames since the clock was set: 60 of them make one second exactly.
    ++framesSinceClock_;
    // Worked out from the frame count each time rather than by adding a sixtieth of a second, so
    // rounding cannot build up: after 120 frames the clock reads baseTime_ + 2.
    clock_.fix(baseTime_ + framesSinceClock_ / 60);
    director_.drawFrame(Director::kFrameInterval);
}

std::string ScenarioDriver::runFrames(double seconds) {
    // Rounds to the nearest whole frame: 0.5 s gives 30 frames, 0.01 s gives 1 and 0.005 s gives
    // none.
    const auto n = static_cast<int64_t>(std::llround(seconds * 60.0));
    // Checked before each frame, so a quit requested during a long wait ends it early.
    for (int64_t i = 0; i < n && !director_.quitRequested(); ++i) frame();
    JsonOut j;
    j.beginObject().field("ok", true).field("frames", n).field("clock", clock_.now()).endObject();
    return j.str();
}

std::string ScenarioDriver::execute(const std::string& rawLine) {
    // Works on a copy without its line ending; a leftover carriage return would otherwise become
    // part of the text that text, compose and set take from the line.
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const auto w = words(line);
    // Blank lines and lines starting with # give an empty answer, which run does not print.
    if (w.empty() || w[0][0] == '#') return {};
    const std::string& cmd = w[0];
    // True when exactly n arguments follow the command word.
    auto argc = [&](size_t n) { return w.size() == n + 1; };

    if (cmd == "clock") {
        int64_t t = 0;
        if (!argc(1) || !toInt(w[1], t) || t < 0) return error("usage: clock UNIXTIME");
        baseTime_ = t;
        // Restarts the count, so the next second is complete 60 frames after this command.
        framesSinceClock_ = 0;
        clock_.fix(t);
        JsonOut j;
        j.beginObject().field("ok", true).field("clock", t).endObject();
        return j.str();
    }
    if (cmd == "size") {
        int64_t width = 0, height = 0;
        // The limits also make sure that the casts to int below lose nothing.
        if (!argc(2) || !toInt(w[1], width) || !toInt(w[2], height) || width < 1 || height < 1 ||
            width > 8192 || height > 8192) {
            return error("usage: size W H (1..8192)");
        }
        if (!surface_.resize(static_cast<int>(width), static_cast<int>(height)))
            return error("cannot resize");
        // Told only after the surface has its new size; a failed resize returns before this.
        director_.onFrameSizeChanged();
        JsonOut j;
        j.beginObject().field("ok", true).field("width", width).field("height", height).endObject();
        return j.str();
    }
    if (cmd == "wait") {
        double s = 0;
        if (!argc(1) || !toDouble(w[1], s) || s < 0) return error("usage: wait SECONDS");
        return runFrames(s);
    }
    if (cmd == "tap") {
        double x = 0, y = 0;
        if (!argc(2) || !toDouble(w[1], x) || !toDouble(w[2], y)) return error("usage: tap X Y");
        // A tap is finger 0 going down and up at the same point, with no frame drawn in between.
        const TouchPoint p{0, static_cast<float>(x), static_cast<float>(y)};
        director_.touchesBegan({p});
        director_.touchesEnded({p});
        return ok();
    }
    if (cmd == "down" || cmd == "move" || cmd == "up") {
        int64_t id = 0;
        double x = 0, y = 0;
        if (!argc(3) || !toInt(w[1], id) || id < 0 || id > 1000 || !toDouble(w[2], x) ||
            !toDouble(w[3], y)) {
            return error("usage: " + cmd + " ID X Y");
        }
        // One finger per command; different IDs let a script hold several down at once.
        const TouchPoint p{static_cast<int>(id), static_cast<float>(x), static_cast<float>(y)};
        if (cmd == "down") director_.touchesBegan({p});
        if (cmd == "move") director_.touchesMoved({p});
        if (cmd == "up") director_.touchesEnded({p});
        return ok();
    }
    if (cmd == "text") {
        TextInputTarget* target = director_.getTextInputTarget();
        if (!target) return error("no focused edit box");
        // Cuts the raw line after the command and one separator, so blanks in the text survive:
        // "text a  b" inserts "a  b" with both blanks. A bare "text" inserts an empty string.
        const size_t start = line.find("text") + 4;
        std::string text = start < line.size() ? line.substr(start + 1) : std::string();
        target->insertText(text);
        return ok();
    }
    if (cmd == "key") {
        // Tested before the focus, so a misspelt key is reported as such even when no edit box has
        // it.
        if (!argc(1) || (w[1] != "RETURN" && w[1] != "BACKSPACE"))
            return error("usage: key RETURN|BACKSPACE");
        TextInputTarget* target = director_.getTextInputTarget();
        if (!target) return error("no focused edit box");
        if (w[1] == "RETURN") target->insertReturn();
        if (w[1] == "BACKSPACE") target->deleteBackward();
        return ok();
    }
    if (cmd == "shot") {
        if (!argc(1)) return error("usage: shot FILE.png");
        // Made absolute so that the answer names the file in full, whatever the working directory
        // is.
        const std::string path = std::filesystem::absolute(w[1]).string();
        bool done = false, succeeded = false;
        // The callback only records the outcome. done and succeeded are separate so that a frame
        // that was not drawn can be told from a file that could not be written.
        director_.captureScreen(
            [&](bool okay, const std::string&) {
                done = true;
                succeeded = okay;
            },
            path);
        // Counts as an ordinary frame, so each shot moves the scripted time on by a sixtieth of a
        // second.
        frame();
        if (!done) return error("no frame was drawn (paused?)");
        if (!succeeded) return error("cannot write " + path);
        JsonOut j;
        j.beginObject()
            .field("ok", true)
            .field("file", path)
            .field("width", surface_.pixelWidth())
            .field("height", surface_.pixelHeight())
            .endObject();
        return j.str();
    }
    if (cmd == "dump") {
        const Scene* scene = director_.getRunningScene();
        if (!scene) return error("no running scene");
        JsonOut j;
        // The key is left waiting for its value, which dumpInto supplies as the scene's object.
        j.beginObject().field("ok", true).key("scene");
        dumpInto(j, *scene);
        j.endObject();
        return j.str();
    }
    if (cmd == "sounds") {
        // The source replaces the recorder when set. Its text goes in unquoted, so it must be
        // valid JSON by itself.
        if (soundsSource_) return R"({"ok":true,"sounds":)" + soundsSource_() + "}";
        if (!audio_) return error("no audio recorder");
        JsonOut j;
        j.beginObject().field("ok", true).beginArray("sounds");
        const auto& played = audio_->played();
        // soundsSeen_ is the number of plays already reported, so an answer holds only new ones:
        // with 3 seen and 5 played, it lists indexes 3 and 4.
        for (size_t i = soundsSeen_; i < played.size(); ++i) {
            const auto& p = played[i];
            j.beginObject()
                .field("channel", p.channel == AudioRecorder::Channel::Voice ? "voice" : "effect")
                .field("action", "play")
                .field("file", p.path)
                .field("volume", static_cast<double>(p.volume))
                .field("loop", p.loop)
                .endObject();
        }
        // Moved on after the loop, so the next sounds command starts behind the last play listed
        // here.
        soundsSeen_ = played.size();
        // The recorder counts stops without ordering them among the plays.
        for (; voiceStopsSeen_ < audio_->voiceStops(); ++voiceStopsSeen_) {
            j.beginObject().field("channel", "voice").field("action", "stop").endObject();
        }
        for (; effectStopsSeen_ < audio_->effectStops(); ++effectStopsSeen_) {
            j.beginObject().field("channel", "effect").field("action", "stop").endObject();
        }
        j.endArray().endObject();
        return j.str();
    }
    if (cmd == "get") {
        // The script must name the type, because it decides which getter reads the key.
        if (!argc(2) || (w[2] != "int" && w[2] != "bool" && w[2] != "string")) {
            return error("usage: get KEY int|bool|string");
        }
        if (!settings_) return error("no saved settings");
        JsonOut j;
        j.beginObject().field("ok", true).field("key", w[1]).key("value");
        if (w[2] == "int") j.value(static_cast<int64_t>(settings_->getInt(w[1])));
        if (w[2] == "bool") j.value(settings_->getBool(w[1]));
        if (w[2] == "string") j.value(settings_->getString(w[1]));
        j.endObject();
        return j.str();
    }
    if (cmd == "set") {
        // Only a minimum is tested here, since a string value may span several words; int and bool
        // check the exact count below.
        if (w.size() < 4 || (w[2] != "int" && w[2] != "bool" && w[2] != "string")) {
            return error("usage: set KEY int|bool|string VALUE");
        }
        if (!settings_) return error("no saved settings");
        // Errors further down return their own answer and drop this half-built one.
        JsonOut j;
        j.beginObject().field("ok", true).field("key", w[1]).key("value");
        if (w[2] == "int") {
            int64_t v = 0;
            // toInt reads 64 bits, so larger values are refused here instead of being cut short by
            // the cast.
            if (!argc(3) || !toInt(w[3], v) || v < INT32_MIN || v > INT32_MAX)
                return error("set: VALUE must be a 32-bit integer");
            settings_->setInt(w[1], static_cast<int32_t>(v));
            j.value(v);
        } else if (w[2] == "bool") {
            if (!argc(3) || (w[3] != "true" && w[3] != "false"))
                return error("set: VALUE must be true or false");
            settings_->setBool(w[1], w[3] == "true");
            j.value(w[3] == "true");
        } else {
            // The rest of the line after "set KEY string ", blanks included.
            const size_t at = line.find(w[2], line.find(w[1], 3) + w[1].size()) + w[2].size() + 1;
            // For "set name string a b" the search passes "name", then "string", so at is 16 and
            // the value is "a b".
            const std::string v = at < line.size() ? line.substr(at) : std::string();
            settings_->setString(w[1], v);
            j.value(v);
        }
        j.endObject();
        return j.str();
    }
    if (cmd == "compose") {
        TextInputTarget* target = director_.getTextInputTarget();
        if (!target) return error("no focused edit box");
        const size_t start = line.find("compose") + 7;
        // Cut from the line in the same way as for text; a bare "compose" passes an empty string.
        target->setComposition(start < line.size() ? line.substr(start + 1) : std::string());
        return ok();
    }
    if (cmd == "renderer-recreated") {
        if (!director_.recreateRenderer()) return error("cannot recreate the renderer");
        return ok();
    }
    if (cmd == "listeners") {
        JsonOut j;
        j.beginObject()
            .field("ok", true)
            .field("count", static_cast<int64_t>(director_.getEventDispatcher().listenerCount()))
            .endObject();
        return j.str();
    }
    if (cmd == "quit") {
        // Only sets the flag: run still prints this answer and then leaves its loop.
        finished_ = true;
        return ok();
    }
    // Added commands get their arguments twice, as words and as raw text: after the command word,
    // "a  b" arrives as the two words and as "a  b" with both blanks.
    for (const auto& [name, handler] : commands_) {
        if (name != cmd) continue;
        const size_t start = line.find(cmd) + cmd.size();
        const std::vector<std::string> args(w.begin() + 1, w.end());
        return handler(args, start < line.size() ? line.substr(start + 1) : std::string());
    }
    return error("unknown command: " + cmd);
}

// Ends at the end of the input, after a quit command, or after an answered command once the
// director wants to quit. Each answer is flushed at once, so a program at the other end can wait
// for it before sending the next line.
int ScenarioDriver::run(std::istream& in, std::ostream& out) {
    for (std::string line; !finished_ && std::getline(in, line);) {
        const std::string answer = execute(line);
        if (answer.empty()) continue;
        out << answer << '\n';
        out.flush();
        if (director_.quitRequested()) finished_ = true;
    }
    return 0;
}

}  // namespace stage::driver
