#include "fx/pitch/PitchAnalysis.h"

#include "engine/samples/SampleData.h"
#include "fx/pitch/PitchDetector.h"
#include "model/Song.h"

#include <algorithm>
#include <cmath>

namespace kelv::tonovofx
{
namespace
{
/** The element at count / 2 of the sorted voiced values; 0 when there are none. */
double upperMedian (std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<float> monoOf (const SampleData& sample)
{
    const auto frames = (size_t) sample.frames();
    std::vector<float> mono (frames);
    const float* left = sample.channelData (0);
    const float* right = sample.isStereo() ? sample.channelData (1) : nullptr;
    for (size_t i = 0; i < frames; ++i)
        mono[i] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
    return mono;
}
} // namespace

EditModel analyse (const SampleData& sample)
{
    EditModel model;
    model.length = sample.frames();
    if (model.length <= 0)
        return model;
    const auto mono = monoOf (sample);
    const double rate = sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0;
    const int hop = std::max ((int) std::lround (256.0 * rate / 44100.0), 64);
    const auto frames = pitch::detectPitchTrack (mono.data(), (int) mono.size(), rate, hop, 60.0, 1000.0, 0.15f);
    float maxRms = 0.0f;
    for (const auto& f : frames)
        maxRms = std::max (maxRms, f.rms);
    const int n = (int) frames.size();
    std::vector<double> p ((size_t) n, -1.0);
    for (int k = 0; k < n; ++k)
        if (frames[(size_t) k].frequency > 0.0 && frames[(size_t) k].rms >= 0.02f * maxRms)
            p[(size_t) k] = pitch::frequencyToNote (frames[(size_t) k].frequency, 440.0);
    const int minFrames = std::max ((int) std::lround (0.06 * rate / hop), 2);
    const double transition = 0.015 * rate;

    std::vector<double> window;
    const auto addNote = [&] (int a, int b) {
        if (b <= a || b - a < minFrames)
            return;
        const int half = hop / 2;
        std::int64_t start = std::clamp ((std::int64_t) a * hop - half, (std::int64_t) 0, model.length);
        std::int64_t end = std::max (std::min ((std::int64_t) b * hop - half, model.length), start);
        if (! model.notes.empty())
            start = std::max (start, model.notes.back().origEnd);
        if (end <= start)
            return;
        window.clear();
        for (int k = a; k < b; ++k)
            if (p[(size_t) k] >= 0.0)
                window.push_back (p[(size_t) k]);
        Note note;
        note.origStart = note.start = start;
        note.origEnd = note.end = end;
        note.pitch = upperMedian (window);
        note.transitionIn = note.transitionOut = note.baseTransitionIn = note.baseTransitionOut = transition;
        model.notes.push_back (note);
    };

    bool inNote = false;
    int a = 0, k = 0;
    double r = 0.0;
    for (int v = 0; v <= n; ++v)
    {
        if (v == n)
        {
            if (inNote)
                addNote (a, n);
            break;
        }
        const double pv = p[(size_t) v];
        if (! inNote)
        {
            if (pv >= 0.0)
            {
                inNote = true;
                a = v;
                r = pv;
                k = 0;
            }
            continue;
        }
        if (pv < 0.0)
        {
            addNote (a, v);
            inNote = false;
            r = 0.0;
            a = v;
            k = 0;
            continue;
        }
        window.clear();
        for (int j = std::max (v - 2, 0); j <= std::min (v + 2, n - 1); ++j)
            if (p[(size_t) j] >= 0.0)
                window.push_back (p[(size_t) j]);
        const double g = upperMedian (window);
        if (std::abs (g - r) <= 0.7)
        {
            r += (g - r) * 0.1;
            k = 0;
        }
        else if (k < 2)
            ++k;
        else
        {
            // The third changed frame in a row: the new note begins at the first of them.
            const int b = v - k;
            addNote (a, b);
            a = b;
            r = g;
            k = 0;
        }
    }
    model.noteCount = (std::int32_t) model.notes.size();
    return model;
}

std::vector<DetectedNote> detectNotes (const SampleData& sample, double* tuningOut)
{
    const auto model = analyse (sample);
    double weighted = 0.0, total = 0.0;
    for (const auto& n : model.notes)
    {
        const double span = (double) (n.origEnd - n.origStart);
        weighted += (n.pitch - std::round (n.pitch)) * span;
        total += span;
    }
    const double tuning = total > 0.0 ? weighted / total : 0.0;
    if (tuningOut != nullptr)
        *tuningOut = tuning;

    const float* left = sample.channelData (0);
    const float* right = sample.isStereo() ? sample.channelData (1) : left;
    std::vector<double> levels;
    double maxLevel = 0.0;
    for (const auto& n : model.notes)
    {
        double sum = 0.0;
        for (auto i = n.origStart; i < n.origEnd; ++i)
        {
            const double m = ((double) left[i] + right[i]) * 0.5;
            sum += m * m;
        }
        const double level = n.origEnd > n.origStart ? std::sqrt (sum / (double) std::max<std::int64_t> (n.origEnd - n.origStart, 1)) : 0.0;
        levels.push_back (level);
        maxLevel = std::max (maxLevel, level);
    }
    std::vector<DetectedNote> out;
    for (size_t i = 0; i < model.notes.size(); ++i)
    {
        const auto& n = model.notes[i];
        const auto key = (std::int32_t) std::lround (n.pitch - tuning);
        if (key < 0 || key > 127)
            continue;
        const float velocity = maxLevel > 0.0 ? (float) (0.5 + 0.5 * (levels[i] / maxLevel)) : 1.0f;
        out.push_back ({ n.origStart, n.origEnd, key, velocity });
    }
    return out;
}

std::int32_t addDetectedNotes (Song& song, int channel, const std::vector<DetectedNote>& notes, double sampleRate)
{
    if (channel < 0 || sampleRate <= 0.0)
        return 0;
    if (song.patterns.empty())
        song.patterns.emplace_back();
    song.currentPattern = std::clamp (song.currentPattern, 0, (std::int32_t) song.patterns.size() - 1);
    auto& pattern = song.patterns[(size_t) song.currentPattern];
    pattern.notes.erase (std::remove_if (pattern.notes.begin(), pattern.notes.end(), [channel] (const kelv::Note& n) { return n.channel == channel; }),
                         pattern.notes.end());
    const double ticksPerSample = song.bpm / 60.0 * 960.0 / sampleRate;
    std::int32_t added = 0;
    for (const auto& d : notes)
    {
        const auto position = std::max<std::int64_t> (std::llround ((double) d.start * ticksPerSample), 0);
        const auto endTick = (std::int64_t) std::llround ((double) d.end * ticksPerSample);
        const auto length = endTick - position;
        if (length <= 30)
            continue;
        kelv::Note note;
        note.position = position;
        note.length = length;
        note.channel = channel;
        note.key = d.key;
        note.velocity = std::clamp (d.velocity, 0.0f, 1.0f);
        note.pan = 0.0f;
        note.finePitch = 0.0f;
        note.muted = note.slide = note.porta = false;
        note.releaseVelocity = note.modX = note.modY = 0.5f;
        note.colourGroup = 0;
        note.noteTag = 0;
        pattern.notes.push_back (note);
        ++added;
    }
    pattern.sortNotes();
    return added;
}
} // namespace kelv::tonovofx
