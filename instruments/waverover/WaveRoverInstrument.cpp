// The instrument of Vora Zerezediv channels: states parsed on configure travel to the audio
// thread through two atomic slots, and the replaced state travels back to be freed there.
#include "instruments/GeneratorCreators.h"
#include "instruments/Instrument.h"
#include "instruments/RenderState.h"
#include "instruments/waverover/WaveRoverEngine.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kelv
{
namespace
{
class WaveRoverInstrument : public Instrument
{
public:
    struct StateUpdate
    {
        std::shared_ptr<const waverov::State> state;
        float tempo = 140.0f;
    };

    explicit WaveRoverInstrument (const std::shared_ptr<const SampleData>& source)
        : state (std::make_shared<const waverov::State> (waverov::defaultState()))
    {
        if (source != nullptr)
            engine.setSample (waverov::makeSample (*source));
        engine.setState (state);
        engine.setTempo (tempo);
    }

    ~WaveRoverInstrument() override
    {
        delete pendingUpdate.exchange (nullptr);
        delete spentUpdate.exchange (nullptr);
    }

    void prepare (double rate) override
    {
        takePending();
        engine.killAll();
        engine.setSampleRate (std::max (1, (int) std::lround (std::isfinite (rate) ? rate : 44100.0)));
        engine.setSincHalfWidth (highQualityRendering() ? 256 : 0);
    }

    void noteOn (int key, float velocity) override
    {
        takePending();
        const float g = (float) noteVelocityLevel (velocity);
        const int k = std::clamp (key, 0, 127);
        waverov::NoteStart start;
        start.key = k;
        start.notePan = nextPan;
        start.pan = (float) std::clamp ((double) nextPan + pan, -1.0, 1.0);
        start.gain = (float) (g * level);
        start.cents = (float) (k - 60) * 100.0f + channelPitchCents.load() + nextCents;
        const int v = engine.startVoice (start);
        if (v >= 0)
        {
            voiceVelocityGain[(size_t) v] = g;
            voiceNotePan[(size_t) v] = nextPan;
            voiceKey[(size_t) v] = k;
            voiceFresh[(size_t) v] = 1;
        }
        nextPan = nextCents = 0.0f;
    }

    void noteOff (int key) override
    {
        for (int v = 0; v < waverov::voiceCount; ++v)
            if (engine.isVoiceHeld (v) && voiceKey[(size_t) v] == key)
                engine.releaseVoice (v);
    }

    void allNotesOff() override
    {
        for (int v = 0; v < waverov::voiceCount; ++v)
            if (engine.isVoiceHeld (v))
                engine.releaseVoice (v);
    }

    void render (float* left, float* right, int frames, float gainLeft, float gainRight) override
    {
        takePending();
        const auto channel = voiceLevelOfGains (gainLeft, gainRight);
        if (channel.volume != level || channel.pan != pan)
        {
            level = channel.volume;
            pan = channel.pan;
            // Notes started in this block take the channel's level at once: a note-on comes before
            // the render that brings the channel gains, and a glide from the centre would leak
            // into the other side of a panned channel.
            for (int v = 0; v < waverov::voiceCount; ++v)
                if (engine.isVoiceSounding (v))
                {
                    const float gain = (float) (voiceVelocityGain[(size_t) v] * level);
                    const float voicePan = (float) std::clamp ((double) voiceNotePan[(size_t) v] + pan, -1.0, 1.0);
                    if (voiceFresh[(size_t) v])
                        engine.setVoiceLevelNow (v, gain, voicePan);
                    else
                        engine.setVoiceLevel (v, gain, voicePan);
                }
        }
        voiceFresh.fill (0);
        if (engine.isIdle() || frames <= 0)
            return;
        for (int done = 0; done < frames;)
        {
            const int n = std::min (512, frames - done);
            std::fill_n (scratch.begin(), 2 * n, 0.0f);
            engine.render (scratch.data(), n);
            for (int i = 0; i < n; ++i)
            {
                left[done + i] += scratch[(size_t) (2 * i)];
                right[done + i] += scratch[(size_t) (2 * i + 1)];
            }
            done += n;
        }
    }

    void setNextNote (float notePan, float cents, bool) override
    {
        nextPan = notePan;
        nextCents = cents;
    }

    void panic() override { engine.killAll(); }

    void configure (const ChannelDef& channel, double tempoBpm) override
    {
        delete spentUpdate.exchange (nullptr);
        const float pitch = channel.samplerSettings.pitch;
        channelPitchCents.store (std::isfinite (pitch) ? pitch * 100.0f : 0.0f);
        const float t = tempoBpm > 0.0 && std::isfinite (tempoBpm) ? (float) tempoBpm : 140.0f;
        if (channel.pluginState == stateBytes && t == configuredTempo)
            return;
        auto parsed = std::make_shared<waverov::State>();
        if (! waverov::readState (channel.pluginState, *parsed))
            *parsed = waverov::defaultState();
        stateBytes = channel.pluginState;
        configuredTempo = t;
        delete pendingUpdate.exchange (new StateUpdate { std::move (parsed), t });
    }

    bool isSilent() override { return engine.isIdle(); }

private:
    void takePending() noexcept
    {
        if (spentUpdate.load() != nullptr)
            return;
        StateUpdate* update = pendingUpdate.exchange (nullptr);
        if (update == nullptr)
            return;
        std::swap (update->state, state);
        std::swap (update->tempo, tempo);
        engine.setState (state);
        engine.setTempo (tempo);
        spentUpdate.store (update);
    }

    waverov::Engine engine;
    std::shared_ptr<const waverov::State> state;
    float tempo = 140.0f;
    std::atomic<StateUpdate*> pendingUpdate { nullptr }, spentUpdate { nullptr };
    std::atomic<float> channelPitchCents { 0.0f };
    std::vector<std::uint8_t> stateBytes;
    float configuredTempo = -1.0f;
    std::array<float, 1024> scratch {};
    std::array<float, waverov::voiceCount> voiceVelocityGain {}, voiceNotePan {};
    std::array<int, waverov::voiceCount> voiceKey {};
    std::array<std::uint8_t, waverov::voiceCount> voiceFresh {};
    double level = 1.0, pan = 0.0;
    float nextPan = 0.0f, nextCents = 0.0f;
};
} // namespace

std::unique_ptr<Instrument> createWaveRoverInstrument (std::shared_ptr<const SampleData> sample)
{
    return std::make_unique<WaveRoverInstrument> (sample);
}
} // namespace kelv
