#include "ui/pianoroll/BackgroundWave.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/Theme.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace kelv
{
std::shared_ptr<BackgroundWave> summariseBackgroundWave (const juce::File& file)
{
    auto wave = std::make_shared<BackgroundWave>();
    wave->file = file;
    juce::AudioFormatManager formats;
    registerDecodingFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return wave;

    wave->sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    const auto limit = (juce::int64) (wave->sampleRate * 60.0 * 30.0);
    const int channels = juce::jlimit (1, 8, (int) reader->numChannels);
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);
    juce::int64 done = 0;
    // A reader may lower its length while reading when the data ends early: check it each time.
    while (done < std::min (limit, reader->lengthInSamples))
    {
        const int count = (int) std::min<juce::int64> (chunk, std::min (limit, reader->lengthInSamples) - done);
        buffer.clear();
        if (! reader->read (&buffer, 0, count, done, true, channels > 1))
            break;
        for (int start = 0; start < count; start += BackgroundWave::blockSize)
        {
            const int run = std::min (BackgroundWave::blockSize, count - start);
            float lo = 0.0f, hi = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c, start), run);
                lo = std::min (lo, range.getStart());
                hi = std::max (hi, range.getEnd());
            }
            wave->mins.push_back (lo);
            wave->maxs.push_back (hi);
        }
        done += count;
    }
    wave->length = done;
    return wave;
}

BackgroundWaveState& backgroundWaveState()
{
    static BackgroundWaveState state;
    return state;
}

void PianoRollComponent::loadBackgroundWave (const juce::File& file)
{
    juce::Thread::launch ([safe = juce::Component::SafePointer<PianoRollComponent> (this), file] {
        auto wave = summariseBackgroundWave (file);
        juce::MessageManager::callAsync ([safe, wave = std::move (wave)] { installBackgroundWave (wave, safe.getComponent()); });
    });
}

void PianoRollComponent::installBackgroundWave (std::shared_ptr<const BackgroundWave> wave, PianoRollComponent* roll)
{
    if (wave == nullptr || wave->mins.empty())
    {
        ui::setTransientHint ({ tr ("This audio file could not be read") }, 2000);
        return;
    }
    auto& state = backgroundWaveState();
    state.wave = std::move (wave);
    state.visible = true;
    if (roll != nullptr)
        roll->repaint();
}

void PianoRollComponent::setBackgroundWaveShown (bool on)
{
    auto& state = backgroundWaveState();
    state.visible = on;
    if (on && state.wave == nullptr)
        ui::setTransientHint ({ tr ("Drop an audio file on the Piano roll to see it as the background waveform") }, 2500);
    repaint();
}

bool PianoRollComponent::backgroundWaveShown() const
{
    const auto& state = backgroundWaveState();
    return state.visible && state.wave != nullptr;
}

void PianoRollComponent::removeBackgroundWave()
{
    auto& state = backgroundWaveState();
    state.wave.reset();
    state.visible = false;
    repaint();
}

void PianoRollComponent::paintBackgroundWave (juce::Graphics& g, juce::Rectangle<int> grid) const
{
    const auto& state = backgroundWaveState();
    const auto wave = state.wave; // our own reference while drawing
    if (! state.visible || wave == nullptr || wave->mins.empty() || pixelsPerTick <= 0.0)
        return;
    const auto blocks = (juce::int64) wave->mins.size();
    const double ticksPerBlock = BackgroundWave::blockSize / wave->sampleRate * (std::max (engine.getSong().bpm, 1.0) / 60.0 * 960.0);
    const int left = std::max (grid.getX(), (int) std::floor (tickToX (0.0)));
    const int right = (int) std::min<double> (std::ceil (tickToX ((double) blocks * ticksPerBlock)), grid.getRight());
    if (left >= right)
        return;
    const int centre = grid.getY() + grid.getHeight() / 2;
    const float amplitude = (float) grid.getHeight() * 0.5f * 0.9f;
    const auto blockAt = [&] (int x) { return (juce::int64) std::floor (((x - keyboardWidth) / pixelsPerTick + viewStartTick) / ticksPerBlock); };

    // Whole-pixel columns: filling them is several times cheaper than edge-blended ones.
    juce::RectangleList<int> columns;
    columns.ensureStorageAllocated (right - left);
    for (int x = left; x < right; ++x)
    {
        auto first = blockAt (x), end = blockAt (x + 1);
        end = std::min (std::max (end, first + 1), blocks);
        first = std::max<juce::int64> (first, 0);
        float lo = 0.0f, hi = 0.0f;
        for (auto i = first; i < end; ++i)
        {
            lo = std::min (lo, wave->mins[(size_t) i]);
            hi = std::max (hi, wave->maxs[(size_t) i]);
        }
        lo = juce::jlimit (-1.0f, 1.0f, lo);
        hi = juce::jlimit (-1.0f, 1.0f, hi);
        const int top = juce::roundToInt ((float) centre - hi * amplitude), bottom = juce::roundToInt ((float) centre - lo * amplitude);
        columns.addWithoutMerging ({ x, top, 1, std::max (bottom - top, 1) });
    }
    g.setColour (theme::text.withAlpha (0.16f));
    g.fillRectList (columns);
}
} // namespace kelv
