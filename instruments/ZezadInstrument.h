#pragma once

#include "instruments/Instrument.h"
#include "instruments/ZezadEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelv
{
namespace zezad
{
/** The 8192-float wave cycle of a raw little-endian float file (at least 32768 bytes, every value
    finite); empty otherwise. */
std::vector<float> loadWaveFile (const std::string& path);
std::vector<float> waveFromBytes (const std::uint8_t* data, size_t size);
} // namespace zezad

/** The Zezad instrument: builds engines from the channel's state and wave file off the audio
    thread and hands them, and single parameter changes, to the audio thread without locks. */
class ZezadInstrument : public Instrument
{
public:
    ZezadInstrument();
    ~ZezadInstrument() override;

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    bool isSilent() override;

    bool hasEngine() const noexcept { return engine != nullptr; }
    const zezad::ZezadEngine* currentEngine() const noexcept { return engine; }

private:
    struct Change
    {
        std::int32_t index = 0;
        float value = 0.0f;
    };

    void applyPending() noexcept;
    void rebuildEngine (double rate);
    bool retire (zezad::ZezadEngine* e) noexcept;

    zezad::ZezadEngine* engine = nullptr;
    std::atomic<bool> engineLive { false }; // mirrors engine for the configuring thread
    std::array<Change, 1024> changes {};
    std::atomic<int> readPos { 0 }, writePos { 0 };
    std::atomic<zezad::ZezadEngine*> pendingEngine { nullptr };
    std::atomic<zezad::ZezadEngine*> retiredEngine { nullptr };
    std::atomic<bool> dropEngine { false };
    std::mutex lock;

    double sampleRate = 44100.0;
    std::atomic<double> tempo { 120.0 };
    std::atomic<float> channelCents { 0.0f };
    float coarse, fine;
    std::vector<std::uint8_t> state;
    std::vector<float> wave;
    std::string wavePath;
    double engineRate = 0.0;
    bool monoLimit = false;
    double gain = 1.0, pan = 0.0;
    std::array<float, 128> keyPan {};
    float nextPan = 0.0f, nextCents = 0.0f;
};
} // namespace kelv
