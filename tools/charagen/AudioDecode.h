#pragma once
// Voice audio for lip sync: an MP3 decoded (libmpg123, gapless) to mono samples, and its
// loudness per motion frame.

#include <string>
#include <vector>

namespace charagen {

struct Audio {
    int rate = 0;
    std::vector<float> samples;  // mono, -1..1
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }
};

// Throws BuildError when the file is missing or not audio libmpg123 can read.
Audio decodeMp3(const std::string& path);

// RMS level of each 1/fps-second frame in decibels below full scale (−120 for silence);
// the last partial frame counts as a frame.
std::vector<double> frameLevels(const Audio& audio, double fps);

// Mouth opening 0..1 per frame from the levels: loud syllables open the mouth, 24 dB below
// the voice's loud level it stays shut; the opening follows a rise at once and falls off
// over a few frames, so syllables read as open-shut and not as flicker.
std::vector<double> mouthFromLevels(const std::vector<double>& levels);

}  // namespace charagen
