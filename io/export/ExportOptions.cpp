#include "io/export/ExportOptions.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "ui/prefs/KeyValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kelv
{
namespace exportopts
{
    namespace
    {
        template <typename T>
        T nearestChoice (T value, const std::vector<T>& choices)
        {
            // Ties go to the earlier (lower) entry; a value that is not a number keeps the first.
            T best = choices.front();
            double bestDistance = std::abs ((double) value - (double) best);
            for (const auto c : choices)
            {
                const double d = std::abs ((double) value - (double) c);
                if (d < bestDistance)
                {
                    best = c;
                    bestDistance = d;
                }
            }
            return best;
        }

        bool readInteger (const std::map<std::string, std::string>& values, const char* key, long long& out)
        {
            const auto it = values.find (key);
            if (it == values.end() || it->second.empty())
                return false;
            char* end = nullptr;
            const auto value = std::strtoll (it->second.c_str(), &end, 10);
            if (end == it->second.c_str())
                return false;
            out = value;
            return true;
        }

        bool readDouble (const std::map<std::string, std::string>& values, const char* key, double& out)
        {
            const auto it = values.find (key);
            if (it == values.end() || it->second.empty())
                return false;
            char* end = nullptr;
            const auto value = std::strtod (it->second.c_str(), &end);
            if (end == it->second.c_str())
                return false;
            out = value;
            return true;
        }

        std::int32_t toInt32 (long long value)
        {
            return (std::int32_t) std::clamp<long long> (value, INT32_MIN, INT32_MAX);
        }
    } // namespace

    const std::vector<int>& mp3KbpsChoices()
    {
        static const std::vector<int> choices { 96, 128, 160, 192, 224, 256, 320 };
        return choices;
    }

    const std::vector<int>& oggKbpsChoices()
    {
        static const std::vector<int> choices { 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 500 };
        return choices;
    }

    const std::vector<double>& sampleRateChoices()
    {
        static const std::vector<double> choices { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
        return choices;
    }

    Options sanitize (Options o)
    {
        if ((std::uint32_t) o.format >= 4)
            o.format = wav;
        if (o.wavBits != 16 && o.wavBits != 24 && o.wavBits != 32)
            o.wavBits = 24;
        if (o.flacBits != 16 && o.flacBits != 24)
            o.flacBits = 24;
        o.flacLevel = std::clamp (o.flacLevel, 0, 8);
        o.mp3Kbps = nearestChoice (o.mp3Kbps, mp3KbpsChoices());
        o.oggKbps = nearestChoice (o.oggKbps, oggKbpsChoices());
        o.sampleRate = nearestChoice (o.sampleRate, sampleRateChoices());
        if ((std::uint32_t) o.dither >= 3)
            o.dither = 2;
        if ((std::uint32_t) o.tail >= 3)
            o.tail = 1;
        if ((std::uint32_t) o.range >= 3)
            o.range = 0;
        if ((std::uint32_t) o.stems >= 3)
            o.stems = 0;
        if ((std::uint32_t) o.channels >= 4)
            o.channels = 0;
        if (! (o.maxTail >= 0.0))
            o.maxTail = 12.0;
        o.maxTail = std::min (o.maxTail, 60.0);
        o.loops = std::clamp (o.loops, 1, 16);
        o.moreFormats &= 0xfu;
        o.moreFormats &= ~(1u << (std::uint32_t) o.format);
        if (! (o.masterLufs >= -30.0 && o.masterLufs <= -5.0))
            o.masterLufs = -14.0;
        return o;
    }

    std::string toText (const Options& o)
    {
        std::ostringstream out;
        auto line = [&out] (const char* key, auto value) { out << key << '=' << value << '\n'; };
        line ("format", o.format);
        line ("wavBits", o.wavBits);
        line ("flacBits", o.flacBits);
        line ("flacLevel", o.flacLevel);
        line ("mp3Kbps", o.mp3Kbps);
        line ("oggKbps", o.oggKbps);
        line ("sampleRate", (long long) o.sampleRate);
        line ("dither", o.dither);
        line ("tail", o.tail);
        line ("maxTail", o.maxTail);
        line ("range", o.range);
        line ("loops", o.loops);
        line ("stems", o.stems);
        line ("stemsMaster", (int) o.stemsMaster);
        line ("normalize", (int) o.normalize);
        line ("masterEffects", (int) o.masterEffects);
        line ("insertEffects", (int) o.insertEffects);
        line ("trimPdc", (int) o.trimPdc);
        line ("hqAllPlugins", (int) o.hqAllPlugins);
        line ("pluginWarmUp", (int) o.pluginWarmUp);
        line ("showWhenDone", (int) o.showWhenDone);
        line ("disableMaxPolyphony", (int) o.disableMaxPolyphony);
        line ("moreFormats", o.moreFormats);
        line ("channels", o.channels);
        line ("saveTempo", (int) o.saveTempo);
        line ("loopMarkers", (int) o.loopMarkers);
        line ("playlistMarkers", (int) o.playlistMarkers);
        line ("masterLufs", o.masterLufs);
        return out.str();
    }

    Options fromText (const std::string& text)
    {
        const auto values = prefs::parseKeyValues (text);
        Options o;
        auto integer = [&values] (const char* key, std::int32_t& field)
        {
            long long v = 0;
            if (readInteger (values, key, v))
                field = toInt32 (v);
        };
        auto boolean = [&values] (const char* key, bool& field)
        {
            long long v = 0;
            if (readInteger (values, key, v))
                field = v != 0;
        };
        auto floating = [&values] (const char* key, double& field)
        {
            double v = 0.0;
            if (readDouble (values, key, v))
                field = v;
        };
        integer ("format", o.format);
        integer ("wavBits", o.wavBits);
        integer ("flacBits", o.flacBits);
        integer ("flacLevel", o.flacLevel);
        integer ("mp3Kbps", o.mp3Kbps);
        integer ("oggKbps", o.oggKbps);
        floating ("sampleRate", o.sampleRate);
        integer ("dither", o.dither);
        integer ("tail", o.tail);
        floating ("maxTail", o.maxTail);
        integer ("range", o.range);
        integer ("loops", o.loops);
        integer ("stems", o.stems);
        boolean ("stemsMaster", o.stemsMaster);
        boolean ("normalize", o.normalize);
        boolean ("masterEffects", o.masterEffects);
        boolean ("insertEffects", o.insertEffects);
        boolean ("trimPdc", o.trimPdc);
        boolean ("hqAllPlugins", o.hqAllPlugins);
        boolean ("pluginWarmUp", o.pluginWarmUp);
        boolean ("showWhenDone", o.showWhenDone);
        boolean ("disableMaxPolyphony", o.disableMaxPolyphony);
        long long more = 0;
        if (readInteger (values, "moreFormats", more))
            o.moreFormats = (std::uint32_t) std::clamp<long long> (more, 0, 15);
        integer ("channels", o.channels);
        boolean ("saveTempo", o.saveTempo);
        boolean ("loopMarkers", o.loopMarkers);
        boolean ("playlistMarkers", o.playlistMarkers);
        floating ("masterLufs", o.masterLufs);
        o.master = false;
        return sanitize (o);
    }

    std::string extension (int format)
    {
        switch (format)
        {
            case mp3: return ".mp3";
            case ogg: return ".ogg";
            case flac: return ".flac";
            default: return ".wav";
        }
    }

    int formatForExtension (const std::string& extensionWithDot)
    {
        std::string lower = extensionWithDot;
        std::transform (lower.begin(), lower.end(), lower.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        for (int f = 0; f < 4; ++f)
            if (lower == extension (f))
                return f;
        return -1;
    }

    int bitsFor (const Options& o)
    {
        switch (o.format)
        {
            case flac: return o.flacBits;
            case mp3:
            case ogg: return 16;
            default: return o.wavBits;
        }
    }

    bool needsDither (const Options& o)
    {
        if (o.dither == 0)
            return false;
        return o.format == flac || (o.format == wav && (o.wavBits == 16 || o.wavBits == 24));
    }

    std::vector<int> outputFormats (const Options& o)
    {
        std::vector<int> formats { o.format };
        for (int f = 0; f < 4; ++f)
            if (f != o.format && (o.moreFormats & (1u << f)) != 0)
                formats.push_back (f);
        return formats;
    }

    Options withOnlyFormat (Options o, int format)
    {
        o.format = format;
        o.moreFormats = 0;
        return o;
    }

    double mp3SampleRate (double rate)
    {
        if (rate == 48000.0 || rate == 32000.0 || rate == 44100.0)
            return rate;
        if (rate > 0.0 && std::fmod (rate, 11025.0) == 0.0)
            return 44100.0;
        return 48000.0;
    }

    std::int64_t estimatedBytes (const Options& o, double seconds)
    {
        if (! (seconds > 0.0))
            return 0;
        const double n = seconds * o.sampleRate * (o.channels == 0 ? 2.0 : 1.0);
        std::int64_t total = 0;
        for (int f = 0; f < 4; ++f)
        {
            if (f != o.format && (o.moreFormats & (1u << f)) == 0)
                continue;
            switch (f)
            {
                case mp3: total += (std::int64_t) (o.mp3Kbps * seconds * 1000.0 / 8.0); break;
                case ogg: total += (std::int64_t) (o.oggKbps * seconds * 1000.0 / 8.0); break;
                case flac: total += (std::int64_t) (n * o.flacBits / 8.0 * 0.6); break;
                default: total += (std::int64_t) ((o.wavBits / 8) * n + 44.0); break;
            }
        }
        return total;
    }

    double barsIn (double seconds, double bpm, int beatsPerBar)
    {
        if (! (seconds > 0.0) || ! (bpm > 0.0))
            return 0.0;
        return seconds * bpm / 60.0 / std::max (beatsPerBar, 1);
    }

    Options fromExportSettings (const ExportSettings& settings)
    {
        Options o;
        switch (settings.kind)
        {
            case 0: o.wavBits = 16; break;
            case 1: o.wavBits = 24; break;
            case 2: o.wavBits = 32; break;
            case 3:
                o.format = flac;
                o.flacLevel = 0;
                break;
            case 4: o.format = ogg; break;
            default: break;
        }
        o.dither = settings.kind == 0 ? 2 : 0;
        o.sampleRate = settings.sampleRate;
        o.range = settings.wholeSong ? 0 : 1;
        o.tail = 1;
        o.maxTail = settings.maxTail;
        return o;
    }

    std::string extensionFor (std::uint32_t kind)
    {
        return kind == 3 ? ".flac" : kind == 4 ? ".ogg" : ".wav";
    }

    Options forRealtime (Options o, double deviceRate)
    {
        if (deviceRate > 0.0)
            o.sampleRate = deviceRate;
        if (o.range == 1)
            o.range = 0;
        o.loops = 1;
        o.stems = 0;
        o.masterEffects = true;
        o.insertEffects = true;
        o.hqAllPlugins = false;
        o.pluginWarmUp = false;
        o.disableMaxPolyphony = false;
        return o;
    }
} // namespace exportopts

std::string durationText (double seconds)
{
    const long long total = seconds > 0.0 ? std::llround (seconds) : 0;
    char text[64];
    if (total < 3600)
        std::snprintf (text, sizeof (text), "%lld:%02lld", total / 60, total % 60);
    else
        std::snprintf (text, sizeof (text), "%lld:%02lld:%02lld", total / 3600, (total / 60) % 60, total % 60);
    return text;
}

exportopts::Options loadRenderSettings (int mode)
{
    auto file = platform::settingsFile ("clip-render-settings.txt");
    if (! file.existsAsFile())
        file = platform::settingsFile ("export-settings.txt");
    auto o = exportopts::withOnlyFormat (exportopts::fromText (platform::readTextFile (file).toStdString()), exportopts::wav);
    o.stemsMaster = false;
    o.loops = 1;
    o.stems = 0;
    o.range = 2 - mode;
    o.insertEffects = true;
    o.trimPdc = true;
    o.saveTempo = false;
    o.showWhenDone = false;
    return o;
}
} // namespace kelv
