#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** The small render request that render callbacks receive. Kinds: 0 WAV 16-bit with dither,
    1 WAV 24-bit, 2 WAV 32-bit float, 3 FLAC at level 0, 4 Ogg Vorbis. */
struct ExportSettings
{
    std::uint32_t kind = 1;
    double sampleRate = 44100.0;
    bool wholeSong = true;
    double maxTail = 12.0;
};

namespace exportopts
{
    enum Format : std::int32_t
    {
        wav = 0,
        mp3 = 1,
        ogg = 2,
        flac = 3
    };

    /** Everything one export, stem export or clip render is asked to do. A plain value; its text
        form is one "key=value" line per field (see toText). */
    struct Options
    {
        std::int32_t format = wav;
        std::int32_t wavBits = 24;
        std::int32_t flacBits = 24;
        std::int32_t flacLevel = 5;
        std::int32_t mp3Kbps = 320;
        std::int32_t oggKbps = 256;
        double sampleRate = 44100.0;
        std::int32_t dither = 2;    // 0 off, 1 triangular, 2 triangular with noise shaping
        std::int32_t tail = 1;      // 0 cut, 1 keep, 2 wrap onto the start
        double maxTail = 12.0;      // seconds
        std::int32_t range = 0;     // 0 whole song, 1 current pattern, 2 loop region
        std::int32_t loops = 1;
        std::int32_t stems = 0;     // 0 none, 1 per mixer insert, 2 per channel
        bool stemsMaster = false;
        bool normalize = false;
        bool masterEffects = true;
        bool insertEffects = true;
        bool trimPdc = true;
        bool hqAllPlugins = true;
        bool pluginWarmUp = true;
        bool showWhenDone = false;
        bool disableMaxPolyphony = true;
        std::uint32_t moreFormats = 0; // bit n: also write format n beside the main file
        std::int32_t channels = 0;  // 0 stereo, 1 mono mix, 2 left only, 3 right only
        bool saveTempo = false;
        bool loopMarkers = true;
        bool playlistMarkers = true;
        bool master = false;        // never stored
        double masterLufs = -14.0;

        bool operator== (const Options&) const = default;
    };

    /** Every field brought into its accepted range. */
    Options sanitize (Options options);
    std::string toText (const Options& options);
    /** Any text gives a valid record: missing or unusable values take their defaults. */
    Options fromText (const std::string& text);

    /** ".wav", ".mp3", ".ogg" or ".flac"; ".wav" for unknown numbers. */
    std::string extension (int format);
    int bitsFor (const Options& options);
    bool needsDither (const Options& options);
    /** The main format first, then the further formats of moreFormats in ascending order. */
    std::vector<int> outputFormats (const Options& options);
    Options withOnlyFormat (Options options, int format);
    double mp3SampleRate (double rate);
    std::int64_t estimatedBytes (const Options& options, double seconds);
    double barsIn (double seconds, double bpm, int beatsPerBar);

    const std::vector<int>& mp3KbpsChoices();
    const std::vector<int>& oggKbpsChoices();
    const std::vector<double>& sampleRateChoices();

    Options fromExportSettings (const ExportSettings& settings);
    std::string extensionFor (std::uint32_t kind);
    /** What a real-time export can honour at the device's rate. */
    Options forRealtime (Options options, double deviceRate);

    /** The format an output file name's extension names (any case), -1 for none of them. */
    int formatForExtension (const std::string& extensionWithDot);
} // namespace exportopts

/** "m:ss" below an hour, else "h:mm:ss"; rounded to whole seconds, negative counts as 0. */
std::string durationText (double seconds);

/** The options of a clip render: mode 1 for pattern renders, 0 for a playlist time range. */
exportopts::Options loadRenderSettings (int mode);
} // namespace kelv
