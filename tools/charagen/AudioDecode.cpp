/*
 * Turns an MP3 file into a mouth opening per animation frame, in three steps meant to be chained.
 * decodeMp3 yields mono samples, frameLevels reduces them to one decibel level per frame, and
 * mouthFromLevels maps those levels to openings from 0 to 1. Decoding problems are thrown as
 * BuildError.
 */
#include "AudioDecode.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>

#include "JsonUtil.h"

namespace charagen {

namespace {

// Closes and deletes the decoder when decodeMp3 leaves, including by a throw.
struct Handle {
    mpg123_handle* h = nullptr;
    ~Handle() {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

}  // namespace

Audio decodeMp3(const std::string& path) {
    // A function-local static, so the library is started once, on the first call.
    static const bool initialised = mpg123_init() == MPG123_OK;
    if (!initialised) throw BuildError("libmpg123 does not start");
    int err = 0;
    Handle hd;
    hd.h = mpg123_new(nullptr, &err);
    if (!hd.h) throw BuildError(std::string("libmpg123: ") + mpg123_plain_strerror(err));
    mpg123_param(hd.h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    if (mpg123_open(hd.h, path.c_str()) != MPG123_OK)
        throw BuildError("cannot read " + path + ": " + mpg123_strerror(hd.h));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(hd.h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        throw BuildError(path + ": not an MP3 stream");
    mpg123_format_none(hd.h);
    // Pins the output to 16-bit samples at the stream's own rate and channel count, which the loop
    // below assumes.
    mpg123_format(hd.h, rate, channels, MPG123_ENC_SIGNED_16);
    Audio audio;
    audio.rate = int(rate);
    std::vector<short> buf(8192);
    for (;;) {
        size_t done = 0;
        int rc = mpg123_read(hd.h, reinterpret_cast<unsigned char*>(buf.data()),
                             buf.size() * sizeof(short), &done);
        size_t n = done / sizeof(short);
        // Samples are taken before rc is examined, so data delivered along with an end or error
        // code is not skipped.
        for (size_t i = 0; i + size_t(channels) <= n; i += size_t(channels)) {
            float s = 0;
            for (int c = 0; c < channels; ++c) s += buf[i + size_t(c)];
            // Averages the channels and scales to -1..1: stereo 16384 and 0 gives 0.25.
            audio.samples.push_back(s / (32768.0f * float(channels)));
        }
        if (rc == MPG123_DONE) break;
        if (rc == MPG123_NEW_FORMAT) continue;
        if (rc != MPG123_OK) throw BuildError(path + ": " + mpg123_strerror(hd.h));
    }
    if (audio.samples.empty()) throw BuildError(path + ": no audio in the file");
    return audio;
}

std::vector<double> frameLevels(const Audio& audio, double fps) {
    std::vector<double> out;
    double perFrame = audio.rate / fps;
    // The small subtraction stops rounding noise in an exact ratio from adding an empty frame.
    size_t frames = size_t(std::ceil(double(audio.samples.size()) / perFrame - 1e-9));
    for (size_t f = 0; f < frames; ++f) {
        // Edges are computed from the frame number, so rounding does not add up: at 44100 Hz and
        // 24 fps, 1837.5 samples per frame give edges 0, 1838, 3675.
        size_t a = size_t(std::llround(f * perFrame));
        size_t b = std::min(audio.samples.size(), size_t(std::llround((f + 1) * perFrame)));
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += double(audio.samples[i]) * audio.samples[i];
        double rms = b > a ? std::sqrt(sum / double(b - a)) : 0;
        // An RMS of 1e-6 is exactly -120 dB, so the floor joins the curve and log10 never sees
        // zero.
        out.push_back(rms > 1e-6 ? 20 * std::log10(rms) : -120.0);
    }
    return out;
}

std::vector<double> mouthFromLevels(const std::vector<double>& levels) {
    std::vector<double> out(levels.size(), 0.0);
    if (levels.empty()) return out;
    // The reference is a high percentile, not the single loudest frame, so one plosive does
    // not leave the rest of the line half-shut.
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // For 10 frames the index is 8, the second loudest.
    double top = sorted[size_t(double(sorted.size() - 1) * 0.9)];
    if (top < -60) return out;  // a silent file keeps the mouth shut
    // Continuous speech rarely drops far between syllables: the opening follows the level
    // over the top 24 dB and, on top of that, how far a frame rises over the frames around
    // it, so each syllable opens and the gaps between them close.
    constexpr double RANGE_DB = 24;
    std::vector<double> level(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        level[i] = std::clamp((levels[i] - (top - RANGE_DB)) / RANGE_DB, 0.0, 1.0);
    double open = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        double around = 0;
        int count = 0;
        // Up to nine frames, fewer at the ends. The test on i avoids wrapping below zero in
        // unsigned arithmetic.
        for (size_t k = i >= 4 ? i - 4 : 0; k <= std::min(levels.size() - 1, i + 4); ++k, ++count)
            around += level[k];
        around /= count;
        double target = std::clamp(
            0.55 * level[i] + 1.2 * (level[i] - around) + 0.25 * level[i] * level[i], 0.0, 1.0);
        // Opens at once but closes by at most 40% per frame: from 1 into silence it goes 0.6,
        // 0.36, 0.22, 0.13, 0.08, then 0 through the cutoff below.
        open = target > open ? target : std::max(target, open * 0.6);
        out[i] = open < 0.05 ? 0.0 : open;
    }
    return out;
}

}  // namespace charagen
