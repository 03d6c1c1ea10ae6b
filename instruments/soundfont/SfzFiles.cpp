// The SFZ reader's contact with files: text, includes, sample paths and decoded samples.
#include "instruments/soundfont/SfzFiles.h"

#include "io/drp/PathCase.h"
#include "ui/audioedit/WavDecode.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace kelv::sfz
{
namespace
{
struct LoaderHook
{
    std::mutex mutex;
    AudioLoader loader;
};

LoaderHook& hook()
{
    static LoaderHook instance;
    return instance;
}

std::string joined (const std::string& folder, std::string relative)
{
    for (auto& c : relative)
        if (c == '\\')
            c = '/';
    return (std::filesystem::path (folder) / std::filesystem::path (relative)).string();
}

bool decoded (const Audio& a) { return ! a.channels.empty() && ! a.channels[0].empty(); }
} // namespace

std::optional<std::string> readTextFile (const std::string& path)
{
    std::ifstream in (std::filesystem::path (path), std::ios::binary);
    if (! in)
        return std::nullopt;
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

bool isSfzPath (const std::string& path)
{
    if (path.size() < 5)
        return false;
    std::string tail = path.substr (path.size() - 4);
    for (auto& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return tail == ".sfz";
}

void setAudioLoader (AudioLoader loader)
{
    std::lock_guard<std::mutex> lock (hook().mutex);
    hook().loader = std::move (loader);
}

AudioLoader audioLoaderCopy()
{
    std::lock_guard<std::mutex> lock (hook().mutex);
    return hook().loader;
}

bool readWavFile (const std::string& path, Audio& out)
{
    const auto bytes = readTextFile (path);
    if (! bytes)
        return false;
    audioedit::WavAudio wav;
    if (! audioedit::decodeWav (bytes->data(), bytes->size(), wav) || wav.channels.empty() || wav.channels[0].empty())
        return false;
    out.channels = std::move (wav.channels);
    out.sampleRate = wav.sampleRate;
    const bool loop = wav.loopStart >= 0 && wav.loopStart < wav.loopEnd;
    out.loopStart = loop ? wav.loopStart : -1;
    out.loopEnd = loop ? wav.loopEnd : -1;
    return true;
}

AudioLoader basicFormatLoader()
{
    return [] (const std::string& path, Audio& out)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (juce::String::fromUTF8 (path.c_str()))));
        if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > 268435456 || reader->numChannels < 1)
            return false;
        const int channels = reader->numChannels >= 2 ? 2 : 1;
        const auto frames = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> buffer (channels, frames);
        if (! reader->read (&buffer, 0, frames, 0, true, channels == 2))
            return false;
        out.channels.assign ((size_t) channels, {});
        for (int c = 0; c < channels; ++c)
            out.channels[(size_t) c].assign (buffer.getReadPointer (c), buffer.getReadPointer (c) + frames);
        out.sampleRate = reader->sampleRate;
        out.loopStart = out.loopEnd = -1;
        return true;
    };
}

IncludeReader includeReader (const std::string& folder, bool resolveCase)
{
    return [folder, resolveCase] (const std::string& target) -> std::optional<std::string>
    {
        const auto path = joined (folder, target);
        auto text = readTextFile (path);
        if (! text && resolveCase)
            text = readTextFile (resolvePathCase (path));
        return text;
    };
}

std::string folderOf (const std::string& path) { return std::filesystem::path (path).parent_path().string(); }
std::string stemOf (const std::string& path) { return std::filesystem::path (path).stem().string(); }

const SampleEntry& sampleFor (const std::string& folder, const std::string& defaultPath, const std::string& sample, SampleTable& table,
                              const AudioLoader& loader, sf::Font& font, Report& report)
{
    auto path = joined (folder, defaultPath + sample);
    std::error_code ec;
    const auto status = std::filesystem::status (std::filesystem::path (path), ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        path = resolvePathCase (path);
    if (const auto it = table.find (path); it != table.end())
        return it->second;

    SampleEntry entry;
    Audio audio;
    bool ok = readWavFile (path, audio);
    if (! ok && loader)
        ok = loader (path, audio);
    if (ok && decoded (audio))
    {
        entry.frames = (std::int64_t) audio.channels[0].size();
        entry.sampleRate = audio.sampleRate > 0.0 ? audio.sampleRate : 44100.0;
        entry.loopStart = audio.loopStart;
        entry.loopEnd = audio.loopEnd;
        const size_t stored = audio.channels.size() < 2 ? 1 : 2;
        for (size_t c = 0; c < stored; ++c)
        {
            entry.channelStarts.push_back ((std::int32_t) font.samples.size());
            for (float v : audio.channels[c])
                font.samples.push_back (v < -1.0f ? (std::int16_t) -32767 : (std::int16_t) std::lroundf (std::min (v, 1.0f) * 32767.0f));
            font.samples.insert (font.samples.end(), 8, 0);
        }
        entry.loaded = true;
        ++report.samplesLoaded;
    }
    else
    {
        ++report.samplesMissing;
        report.missingSamples.push_back (path);
    }
    return table.emplace (path, std::move (entry)).first->second;
}

sf::FontInfo scanFile (const std::string& path)
{
    sf::FontInfo info;
    const auto text = readTextFile (path);
    if (! text)
        return info;
    const auto parsed = parse (*text, includeReader (folderOf (path), false));
    for (const auto& region : parsed.regions)
        if (const auto it = region.find ("sample"); it != region.end() && ! it->second.empty())
            info.valid = true;
    if (info.valid)
    {
        info.name = stemOf (path);
        info.presets.push_back ({ info.name, 0, 0 });
    }
    return info;
}
} // namespace kelv::sfz
