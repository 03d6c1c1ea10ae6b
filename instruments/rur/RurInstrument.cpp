// The instrument of RUR channels: the stored state becomes a parameter and wave set that the
// configuring thread hands to the render thread through atomic pointer slots.
#include "instruments/GeneratorCreators.h"
#include "instruments/Instrument.h"
#include "instruments/RenderState.h"
#include "instruments/rur/RurEngine.h"
#include "instruments/rur/RurWaveTables.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace kelv
{
namespace rur
{
/** The parameters and tables one configuration gives the engine. */
struct WaveSet
{
    std::array<float, paramCount> params {};
    std::array<WaveTables, 3> waves { silentWave(), silentWave(), silentWave() };
};
} // namespace rur

namespace
{
class RurInstrument : public Instrument
{
public:
    RurInstrument() : current (std::make_unique<rur::WaveSet>())
    {
        engine.reset (44100.0, true);
        apply (*current);
    }

    ~RurInstrument() override
    {
        delete pending.exchange (nullptr);
        delete retired.exchange (nullptr);
    }

    void prepare (double rate) override
    {
        takePending();
        sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
        engine.reset (sampleRate, true);
        apply (*current);
        lastTicks = -1.0;
    }

    void noteOn (int key, float velocity) override
    {
        takePending();
        const float v = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
        const double velocityArg = noteVelocityLevel (v);
        const int k = std::clamp (key, 0, 127);
        keyPan[(size_t) k] = nextNotePan;
        const float channelPitch = channelPitchCents.load();
        engine.startNote (k, velocityArg, volume, std::clamp ((double) nextNotePan + pan, -1.0, 1.0), (double) nextNotePitch + channelPitch);
        auto& record = engine.keys[(size_t) k];
        record.pitchBase = channelPitch + finePitch;
        record.appliedOffset = 0.0f;

        auto& context = threadRenderContext();
        if (context.glideSamples > 0.0f)
        {
            const float duration = std::max (context.glideSamples, 1.0f);
            record.glideOffset = 0.0f;
            record.glideTarget = -context.glideCents;
            record.glideRemaining = duration;
            record.glideStep = -context.glideCents / duration;
            context.glideTaken = 1;
        }
        nextNotePan = nextNotePitch = 0.0f;
    }

    void noteOff (int key) override
    {
        takePending();
        if (key >= 0 && key <= 127)
            engine.releaseKey (key);
    }

    void allNotesOff() override
    {
        for (int k = 0; k < 128; ++k)
            if (engine.keys[(size_t) k].active)
                engine.releaseKey (k);
    }

    void setPitch (float coarse, float fine) override
    {
        coarsePitch = coarse;
        finePitch = fine;
        const float s = coarse + fine;
        if (! std::isfinite (s))
            return;
        for (auto& k : engine.keys)
        {
            if (! k.active || std::isnan (k.pitchBase))
                continue;
            const float d = s - k.pitchBase;
            if (d != k.appliedOffset)
            {
                k.pendingChange += d - k.appliedOffset;
                k.appliedOffset = d;
            }
        }
    }

    void render (float* left, float* right, int count, float gainLeft, float gainRight) override
    {
        takePending();
        engine.setTempo (tempo.load());
        const auto level = voiceLevelOfGains (gainLeft, gainRight);
        if (level.volume != volume || level.pan != pan)
        {
            volume = level.volume;
            pan = level.pan;
            for (int k = 0; k < 128; ++k)
            {
                auto& record = engine.keys[(size_t) k];
                if (! record.active)
                    continue;
                record.volume = volume;
                record.pan = std::clamp ((double) keyPan[(size_t) k] + pan, -1.0, 1.0);
            }
        }
        if (count <= 0)
            return;
        engine.render (left, right, count, positionValid ? positionBeats : -1.0);
    }

    void setParameter (int index, float value) override
    {
        takePending();
        if (index < 0 || index >= rur::paramCount || ! std::isfinite (value))
            return;
        const float v = std::clamp (value, 0.0f, 1.0f);
        current->params[(size_t) index] = v;
        engine.setParameter (index, v);
    }

    float getParameter (int index) override
    {
        return index >= 0 && index < rur::paramCount ? engine.raw (index) : -1.0f;
    }

    void slideTo (int key, float pitchCents, float samples) override
    {
        takePending();
        const float destination = pitchCents + channelPitchCents.load() + 100.0f * (float) std::clamp (key, 0, 127) - 6000.0f;
        const float duration = std::max (samples, 1.0f);
        for (int j = 0; j < 128; ++j)
        {
            auto& k = engine.keys[(size_t) j];
            if (! k.active || ! k.held)
                continue;
            const float absolute = 100.0f * (float) j - 6000.0f + (float) k.pitchCents;
            const float target = k.glideOffset + destination - absolute - k.pendingChange;
            k.glideTarget = target;
            k.glideRemaining = duration;
            k.glideStep = (target - k.glideOffset) / duration;
        }
    }

    bool supportsPortamento() override { return true; }

    void setNextNote (float notePan, float pitchCents, bool) override
    {
        nextNotePan = notePan;
        nextNotePitch = pitchCents;
    }

    void configure (const ChannelDef& channel, double tempoBpm) override
    {
        delete retired.exchange (nullptr);
        const float pitch = channel.samplerSettings.pitch;
        channelPitchCents.store (std::isfinite (pitch) ? pitch * 100.0f : 0.0f);
        tempo.store (tempoBpm > 0.0 && std::isfinite (tempoBpm) ? (float) tempoBpm : 140.0f);
        if (configuredOnce && channel.pluginState == lastState && channel.sample == lastFolder)
            return;
        configuredOnce = true;
        lastState = channel.pluginState;
        lastFolder = channel.sample;
        auto set = std::make_unique<rur::WaveSet>();
        if (const auto parsed = rur::readState (lastState))
        {
            // Stored values outside their ranges (damaged or foreign bytes) would drive the gains
            // and pitches to infinity: the fractions are held to 0..1, the velocity routing
            // selector to its table, anything not a number counts as 0.
            for (int i = 0; i < rur::paramCount; ++i)
            {
                const float v = parsed->state.params[(size_t) i];
                set->params[(size_t) i] = std::isfinite (v) ? std::clamp (v, 0.0f, i == 199 ? 21.0f : 1.0f) : 0.0f;
            }
            for (size_t i = 0; i < 3; ++i)
                set->waves[i] = rur::loadWave (lastFolder, parsed->state.waves[i]);
        }
        delete pending.exchange (set.release());
    }

    void setTransportPosition (double ticks) override
    {
        positionValid = lastTicks >= 0.0 && ticks != lastTicks;
        lastTicks = ticks;
        positionBeats = ticks / 960.0;
    }

    bool isSilent() override { return ! engine.effectsStillSound() && ! engine.anyVoiceActive() && ! engine.anyKeyActive(); }

private:
    void apply (const rur::WaveSet& set) noexcept
    {
        engine.setPatch (set.params, set.waves[0]->data(), set.waves[1]->data(), set.waves[2]->data());
    }

    void takePending() noexcept
    {
        if (retired.load() != nullptr)
            return;
        rur::WaveSet* fresh = pending.exchange (nullptr);
        if (fresh == nullptr)
            return;
        retired.exchange (current.release());
        current.reset (fresh);
        apply (*current);
    }

    rur::Engine engine;
    std::unique_ptr<rur::WaveSet> current;
    std::atomic<rur::WaveSet*> pending { nullptr };
    std::atomic<rur::WaveSet*> retired { nullptr };
    std::atomic<float> channelPitchCents { 0.0f };
    std::atomic<float> tempo { 140.0f };
    float coarsePitch = std::numeric_limits<float>::quiet_NaN(), finePitch = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::uint8_t> lastState;
    std::string lastFolder;
    bool configuredOnce = false;
    double sampleRate = 44100.0, volume = 1.0, pan = 0.0, lastTicks = -1.0, positionBeats = 0.0;
    bool positionValid = false;
    std::array<float, 128> keyPan {};
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
};
} // namespace

std::unique_ptr<Instrument> createRurInstrument() { return std::make_unique<RurInstrument>(); }
} // namespace kelv
