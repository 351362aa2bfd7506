#pragma once
// The voice gallery: every voice line of the current character in a scrolling list with its
// text and how far it is unlocked, a speaker that replays the lines already heard, and the
// friendship level with the EXP the next level still needs. Reached from the home screen and
// left for it.
//
// The list is built once, when the screen is created: only heard lines play, and playing one
// changes no row, so nothing in it needs rebuilding while the screen is up.

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class Label;
class ScrollView;
}  // namespace stage

class VoiceScene : public stage::Layer {
  public:
    static constexpr int kListTag = 101;  // everything in the list, and the background
    static constexpr int kTopBoardTag = 102;

    static std::unique_ptr<stage::Scene> createScene();

    // A row's text: a line longer than 35 bytes is cut to its first 36 bytes (never inside a
    // character) and "…" appended; a locked line shows "ぼいす " and its id instead.
    static std::string rowText(int id, int status, const std::string& line);

    bool init();

    stage::ScrollView* list() const { return list_; }

  private:
    void buildRows(stage::Node& container, float contentHeight);
    void playVoiceCallBack(int id);
    void pushBack();
    void createModalHelpCallback();
    void mainLoop();

    kiraru::scenes::ScreenLayout layout_;
    stage::ScrollView* list_ = nullptr;
    int lastPlayedId_ = 0;
    kiraru::scenes::PanelSlide slide_;
};
