#pragma once
// Drives a headless director from a script, one command a line, and
// answers each with one JSON line: {"ok":true,...} or {"ok":false,"error":...}.
// Blank lines and lines starting with '#' are skipped without an answer.
//
//   clock UNIXTIME          pin the fake clock (default: the real time at start)
//   size W H                window size in pixels
//   wait SECONDS            run frames at 60 fps; the clock advances 1/60 s each
//   tap X Y                 press and release at window pixel (X, Y), Y downward
//   down|move|up ID X Y     one finger
//   text STRING             type into the focused edit box
//   key RETURN|BACKSPACE
//   shot FILE.png           draw a frame and capture the window to FILE
//   dump                    the running scene as a JSON tree
//   sounds                  audio requests since the last call
//   get KEY int|bool|string a saved setting
//   set KEY int|bool|string VALUE
//                           write a saved setting (a string VALUE is the rest of the line)
//   compose TEXT            the input method's composition on the focused edit box ("" ends it)
//   renderer-recreated      rebuild the GL resources as after a context loss, post the event
//   listeners               how many event listeners are registered
//   quit
//
// The embedding program adds commands of its own with addCommand (the app: screen, chara).
//
// Touches are delivered at once, between frames; no time passes for them.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"

namespace stage::driver {

class ScenarioDriver {
  public:
    // settings and audio may be null (get / sounds then answer an error).
    ScenarioDriver(gl::HeadlessContext& surface, Director& director, Clock& clock,
                   SettingsStore* settings, AudioRecorder* audio);

    // One command line to its answer (without the newline). Empty for a
    // skipped line.
    std::string execute(const std::string& line);
    // Reads commands until quit or end of input; returns 0.
    int run(std::istream& in, std::ostream& out);
    bool finished() const { return finished_; }

    // `sounds` answers with this JSON array (the sound output's events since the last call)
    // instead of the recorder's log; the app sets it when it plays through the mixer.
    void setSoundsSource(std::function<std::string()> takeEventsJson) {
        soundsSource_ = std::move(takeEventsJson);
    }

    // A command of the embedding program's. `args` are the words after the command, `rest`
    // the line after the command and one blank. The handler returns the whole answer line
    // (use okAnswer / errorAnswer, or build it with JsonOut). A built-in name cannot be taken.
    using Command =
        std::function<std::string(const std::vector<std::string>& args, const std::string& rest)>;
    void addCommand(const std::string& name, Command handler);
    static std::string okAnswer();
    static std::string errorAnswer(const std::string& message);

    // The dump of a subtree (also used by tests).
    static std::string dumpNode(const Node& node);

  private:
    void frame();
    std::string runFrames(double seconds);

    gl::HeadlessContext& surface_;
    Director& director_;
    Clock& clock_;
    SettingsStore* settings_;
    AudioRecorder* audio_;
    std::function<std::string()> soundsSource_;
    std::vector<std::pair<std::string, Command>> commands_;
    int64_t baseTime_ = 0;
    int64_t framesSinceClock_ = 0;
    size_t soundsSeen_ = 0;
    int voiceStopsSeen_ = 0, effectStopsSeen_ = 0;
    bool finished_ = false;
};

}  // namespace stage::driver
