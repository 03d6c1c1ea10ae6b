#pragma once

#include "fx/blocks/RackUnits.h"
#include "fx/blocks/ZavovarEngine.h"

#include <array>
#include <memory>
#include <optional>

// The effect section of the Zadodezo instrument: chorus, echo delay, plate reverb and compressor
// in that order, with the tail and silence bookkeeping of the instrument. configure allocates;
// process and skip do not.
namespace kelv::hlfx
{
struct ZadodezoRackParams
{
    int chorusPreset = 0, chorusMix = 0;
    int delayPreset = 0, delayInput = 1000, delayFeedback = 0, delayTime = 48;
    int reverbPreset = 0, reverbLevel = 1000;
    int compressorAmount = 1000;
};

class ZadodezoRack
{
public:
    static constexpr int maxFrames = 512;

    void configure (double sampleRate, double tempo, const ZadodezoRackParams& params, std::shared_ptr<ZavovarPreset> preset, bool compressorOn);
    /** n <= 512 frames in place. */
    void process (float* left, float* right, int n, bool notesActive) noexcept;
    void skip (int n) noexcept;

    bool isActive() const noexcept { return active; }
    bool isFinished() const noexcept { return ! active || silentFrames >= silenceLength; }
    int tailLength() const noexcept { return tail; }
    int silenceFrames() const noexcept { return silenceLength; }

private:
    std::optional<Chorus> chorus;
    std::optional<EchoDelay> echo;
    std::unique_ptr<PlateReverb> reverb;
    float reverbLevel = 0.0f;
    std::unique_ptr<ZavovarEngine> compressor;
    bool active = false;
    int tailCounter = 0, tail = 0, silentFrames = 0, silenceLength = 0;
    std::array<float, maxFrames> wetL {}, wetR {}, mono {};
};

/** The compressor's idle rule for frames that are skipped. */
void skipZavovar (std::unique_ptr<ZavovarEngine>& engine, int n) noexcept;
} // namespace kelv::hlfx
