#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::sf
{
/** Envelope times in seconds; `hold` and `decay` stay in timecents while their key factor is
    not 0, since the time then depends on the key played. */
struct Envelope
{
    float delay = 0.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f; // volume: linear gain 0..1; modulation: level 0..1
    float release = 0.0f;
    float keyToHold = 0.0f;
    float keyToDecay = 0.0f;
};

/** One key and velocity region of a preset, every value merged and converted to playing units. */
struct Zone
{
    std::uint8_t loKey = 0, hiKey = 127, loVel = 0, hiVel = 127;
    std::uint8_t loopMode = 0; // 0 none, 1 whole note, 2 until release
    std::int32_t exclusiveClass = 0;
    std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0; // frames of the pool
    std::int32_t sampleRate = 44100;
    std::int32_t rootKey = 60;
    std::int32_t keyTrack = 100;
    std::int32_t transpose = 0;
    std::int32_t tune = 0;
    float attenuation = 0.0f; // centibels on the 0.04 dB scale
    float pan = 0.0f;         // -0.5..0.5
    Envelope volEnv, modEnv;
    std::int32_t filterCutoff = 13500;
    std::int32_t filterQ = 0;
    std::int32_t modEnvToPitch = 0;
    std::int32_t modEnvToCutoff = 0;
    std::int32_t modLfoToCutoff = 0;
    std::int32_t modLfoToVolume = 0;
    float modLfoDelay = 0.0f;
    float vibLfoDelay = 0.0f;
    std::int32_t modLfoFreq = 0;
    std::int32_t vibLfoFreq = 0;
    std::int32_t modLfoToPitch = 0;
    std::int32_t vibLfoToPitch = 0;
    float chorusSend = 0.0f;
    float reverbSend = 0.0f;
    // Region rules of text instruments; the values below are those of SoundFont zones.
    bool fromSfz = false;
    bool oneShot = false;
    bool releaseTrigger = false;
    bool offFast = true;
    std::int32_t group = 0;
    std::int32_t offBy = 0;
    std::int32_t seqLength = 1;
    std::int32_t seqPosition = 1;
    float loRand = 0.0f;
    float hiRand = 1.0f;
    std::int32_t swLast = -1;
    float ampVelTrack = 1.0f;
};

struct Preset
{
    std::string name;
    std::int32_t bank = 0;
    std::int32_t program = 0;
    std::vector<Zone> zones;
};

/** A loaded sample font; immutable once its reader returns it. The pool ends with 8 zero frames
    so interpolators may read a little past a zone's end. */
struct Font
{
    std::string path;
    std::string name;
    std::int32_t keySwitchLo = -1;
    std::int32_t keySwitchHi = -1;
    std::int32_t keySwitchDefault = -1;
    std::vector<Preset> presets;
    std::vector<std::int16_t> samples;
};

struct PresetInfo
{
    std::string name;
    std::int32_t bank = 0;
    std::int32_t program = 0;
};

/** A font file's preset list, read without its samples. */
struct FontInfo
{
    std::string name;
    std::vector<PresetInfo> presets;
    bool valid = false;
};

/** Where the chunks of one SoundFont image lie; the offsets point into the caller's bytes. */
struct ChunkIndex
{
    struct Span
    {
        const std::uint8_t* data = nullptr; // null: the chunk is absent
        std::size_t size = 0;
    };
    Span name;
    std::int32_t majorVersion = 2;
    Span smpl, sm24;
    Span phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    bool valid = false;
    std::string error;
};

/** Reads a SoundFont 2/3 file, or an SFZ instrument for a path ending in ".sfz". Empty on
    failure, with the reason in errorText when one is given. */
std::shared_ptr<Font> loadFile (const std::string& path, std::string* errorText);

/** Builds a font from a whole SoundFont image (no SFZ, no path). */
std::shared_ptr<Font> loadFromMemory (const std::vector<std::uint8_t>& bytes, std::string* errorText);

/** The preset list of a font file, reading no sample data. */
FontInfo readPresetList (const std::string& path);

ChunkIndex indexChunks (const std::uint8_t* bytes, std::size_t length, bool clampSampleChunk);
FontInfo listPresets (const ChunkIndex& index);

/** Display name of a 20-byte name field. */
std::string presetName (const char* field, std::size_t maxBytes = 20);
} // namespace kelv::sf
