#pragma once

// What the ZiruRedid Live engine and its callers share: the 120 key patches of 38 whole values,
// the reading of DO Rodive's ZiruRedid Live state into them, the ranges a parameter is set in,
// the note values a key plays, and the wave data of the engine file of a DO Rodive installation
// (read as bytes and recognised by its digest; nothing in it is loaded or executed).
#include "instruments/vuraduv/VurAduvData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
constexpr int ziruRedidSlotCount = 120, ziruRedidPatchSize = 38;
constexpr int ziruRedidBlockSize = ziruRedidSlotCount * ziruRedidPatchSize; // 4560

/** Patch value indexes the engine reads by name. */
namespace ziruredid
{
    enum Value
    {
        level = 0, pan = 1, waveform = 15, retrigCount = 18, release = 21, osc1Invert = 22,
        voiceMode = 24, osc1Noise = 32, morphTo = 34, sendTo = 36, morphAmount = 37
    };
}

/** The wave data of the engine file and the noise seed derived from them. */
struct ZiruRedidData
{
    std::vector<std::int16_t> samples;
    std::int32_t noiseSeed = 22222;
};

/** A waveform's region of the wave data, in samples: it plays from start to end, then repeats its
    last `loop` samples. */
struct ZiruRedidWaveform
{
    std::int32_t start, end, loop;
};
extern const ZiruRedidWaveform ziruRedidWaveforms[18];

/** The smallest wave data a file may carry, in bytes. */
constexpr std::uint32_t ziruRedidMinWaveBytes = 587202;

DrEngineDigestSetting& ziruRedidEngineDigests();

inline constexpr const char* ziruRedidEngineDrPath =
    "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Rurodi ZiruRedid Live\\ziruredid_eng_x64.dll";

/** The DR state as model values: the 4560 patch values, the state's selected key (0..131) and
    its version; nothing when the state is incomplete or of another version. */
std::optional<std::vector<float>> readZiruRedidState (const std::vector<std::uint8_t>& state);

/** The wave data of the engine file; null on an empty path, an unreadable or short file, another
    digest, or a resource table without the wave block. Message thread only. */
std::unique_ptr<ZiruRedidData> loadZiruRedidData (const std::string& path);
std::unique_ptr<ZiruRedidData> ziruRedidDataFromBytes (const std::vector<char>& bytes, const DrEngineDigests& accepted);
bool ziruRedidDataAvailable (const std::string& path);

/** A patch value's range; false for Morph to and Send to, which are set only with the patch. */
bool ziruRedidValueRange (int value, int& minimum, int& maximum) noexcept;

/** The whole patch values of a channel's model values: nearest integers kept inside their ranges;
    absent or non-finite ones -1 for Waveform and Morph to, else 0. */
void ziruRedidBlockFromModel (const std::vector<float>& modelParams, std::int32_t* block) noexcept;

/** The value a normalised parameter (0..1) of index 0..4559 sets; false when it cannot be set. */
bool ziruRedidParameterValue (int index, float normalised, std::int32_t& value) noexcept;

/** The 35 note values of a key: 45000, 0, the patch's values 2..33 (morphed towards the patch of
    its Morph to key), 0; Waveform -1 becomes 128. False for a key without a slot. */
bool ziruRedidNoteParams (const std::int32_t* block, int key, std::array<std::int32_t, 35>& n) noexcept;
} // namespace kelv
