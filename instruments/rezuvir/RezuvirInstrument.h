#pragma once

#include "instruments/NoteGlide.h"

#include "instruments/Instrument.h"
#include "instruments/rezuvir/RezuvirEngine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv
{
/** The instrument of Rezuvir channels: keys trigger drum pads; parsed states travel to the audio
    thread through a pending slot and come back through the applied one to be freed. */
class RezuvirInstrument : public Instrument
{
public:
    RezuvirInstrument();
    ~RezuvirInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override {}
    void setPitch (float coarse, float fine) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override { return ! engine->anyActive(); }

    /** The velocity step (0..127) a note velocity gives the pads. */
    static int velocityLevel (float velocity) noexcept;

    const rezuvir::Engine& engineState() const noexcept { return *engine; }

private:
    struct Glide : NoteGlide
    {
        float reference = std::nanf (""), bend = 0.0f;
    };

    void adopt() noexcept;
    void settleOutputGains() noexcept;
    void updateKeyGains (int key) noexcept;

    std::unique_ptr<rezuvir::Engine> engine;
    std::atomic<RezuvirState*> pending { nullptr }, applied { nullptr };
    std::atomic<float> channelCents { 0.0f };
    std::array<double, 128> notePitch {};
    std::array<bool, 128> held {}, struck {};
    std::array<Glide, 128> glides {};
    std::array<float, 128> notePan {};
    float lastCoarse = std::nanf (""), lastFine = std::nanf ("");
    std::vector<std::uint8_t> keptState;
    std::array<float, rezuvir::maxBlock> bufferLeft {}, bufferRight {};
    double sampleRate = 44100.0;
    double volume = 1.0, pan = 0.0;
    float nextCents = 0.0f, nextPan = 0.0f;
};
} // namespace kelv
