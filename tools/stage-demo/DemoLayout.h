#pragma once
// Where the demo puts things, in design points (640 x 1136, y up). The screenshot test reads
// pixels at these places, so the demo and its test share them.

namespace stage_demo {

constexpr float kWidth = 640, kHeight = 1136;

// Background colour.
constexpr unsigned char kBackground[3] = {30, 40, 60};

// Title: white text with a brown outline.
constexpr float kTitleX = 320, kTitleY = 1060;
constexpr unsigned char kTitleOutline[3] = {89, 42, 30};

// A label with a blue shadow below right.
constexpr float kShadowLabelX = 320, kShadowLabelY = 980;
constexpr unsigned char kShadowColor[3] = {60, 124, 255};

// Wrapped Japanese text and letter-spaced text.
constexpr float kWrappedX = 320, kWrappedY = 880;
constexpr float kSpacedX = 320, kSpacedY = 800;

// Buttons (menu items), centre points; 150 x 60 each.
constexpr float kButtonW = 150, kButtonH = 60;
constexpr float kButtonRowY = 700;
constexpr float kEffectButtonX = 95, kVoiceButtonX = 250, kStopButtonX = 405,
                kDisabledButtonX = 560;
enum Tag {
    kTagEffect = 11,
    kTagVoice = 12,
    kTagStop = 13,
    kTagDisabled = 14,
    kTagStatus = 20,
    kTagScroll = 30,
    kTagEditBox = 40,
    kTagParticles = 50,
    kTagAnimated = 60,
    kTagLayer = 70,
};
constexpr float kStatusX = 320, kStatusY = 630;

// The scroll view: its corner and size; the list inside is 3x taller, bright rows edge to
// edge, shown from its top, so rows exist below the view and must be clipped away.
constexpr float kScrollX = 40, kScrollY = 290, kScrollW = 380, kScrollH = 300;
constexpr float kRowH = 60;
constexpr int kRows = 15;

// Edit box centre and size.
constexpr float kEditX = 320, kEditY = 200, kEditW = 520, kEditH = 70;

// Colour layer, animated sprite, particles.
constexpr float kLayerX = 450, kLayerY = 440, kLayerSide = 80;
constexpr float kAnimatedX = 560, kAnimatedY = 520;
constexpr float kParticlesX = 540, kParticlesY = 360;

// Sounds the buttons play (written by the demo into its asset folder).
constexpr const char* kEffectSound = "se/demo-pop.wav";
constexpr const char* kVoiceSound = "voice/demo-voice.wav";

}  // namespace stage_demo
