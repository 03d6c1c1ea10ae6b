#include "io/export/WavChunks.h"

#include "io/export/ExportSong.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace kelv
{
namespace
{
    struct Bytes
    {
        std::vector<std::uint8_t> data;

        void u8 (std::uint32_t v) { data.push_back ((std::uint8_t) v); }
        void u16 (std::uint32_t v)
        {
            u8 (v & 0xff);
            u8 ((v >> 8) & 0xff);
        }
        void u32 (std::uint32_t v)
        {
            u16 (v & 0xffff);
            u16 (v >> 16);
        }
        void f32 (float f)
        {
            std::uint32_t v = 0;
            std::memcpy (&v, &f, 4);
            u32 (v);
        }
        void id (const char* fourCc) { data.insert (data.end(), fourCc, fourCc + 4); }
        void append (const std::vector<std::uint8_t>& more) { data.insert (data.end(), more.begin(), more.end()); }
    };

    void chunk (Bytes& out, const char* id, const std::vector<std::uint8_t>& payload)
    {
        out.id (id);
        out.u32 ((std::uint32_t) payload.size());
        out.append (payload);
        if (payload.size() % 2 != 0)
            out.u8 (0);
    }

    std::uint32_t u32At (const std::uint8_t* p) { return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24); }
} // namespace

WavChunkInfo buildWavChunkInfo (const Song& song, const exportopts::Options& options, double sampleRate)
{
    WavChunkInfo info;
    std::int64_t rangeEnd = 0, pass = 0;
    const auto prepared = prepareExportSong (song, options, 0, rangeEnd, pass);
    info.lengthSamples = std::llround (prepared.secondsAt (rangeEnd) * sampleRate);
    info.loop = options.loopMarkers;
    info.tempo = options.saveTempo;
    info.bpm = (float) song.bpm;
    info.beatsPerBar = std::max (song.beatsPerBar, 1);
    info.beatUnit = 4;

    if (! options.playlistMarkers)
        return info;
    std::int64_t from = 0, to = pass;
    if (options.range == 2 && song.hasLoopRegion())
    {
        from = song.loopStart;
        to = song.loopEnd;
    }
    const double fromSeconds = song.secondsAt (from);
    for (const auto& marker : song.markers())
        if (marker.action == 0 && marker.numerator <= 0 && marker.tick >= from && marker.tick < to)
            info.markers.push_back ({ std::llround ((song.secondsAt (marker.tick) - fromSeconds) * sampleRate), marker.name });
    std::stable_sort (info.markers.begin(), info.markers.end(),
                      [] (const WavMarker& a, const WavMarker& b) { return a.position < b.position; });
    return info;
}

std::vector<std::uint8_t> buildWavChunks (const WavChunkInfo& info, double sampleRate, std::int64_t frames)
{
    const double rate = std::max (sampleRate, 1.0);
    Bytes out;
    if (info.loop)
    {
        Bytes p;
        for (const std::uint32_t v : { 0u, 0u, (std::uint32_t) std::llround (1e9 / rate), 60u, 0u, 0u, 0u, 1u, 0u, 0x20000u, 0x400u, 0u,
                                       (std::uint32_t) (info.lengthSamples < 2 ? 0 : info.lengthSamples - 1), 0u, 0u })
            p.u32 (v);
        chunk (out, "smpl", p.data);
    }
    if (info.tempo)
    {
        Bytes p;
        p.u32 (4);
        p.u16 (60);
        p.u16 (128);
        p.u32 (0);
        p.u32 ((std::uint32_t) std::llround (info.bpm * (double) frames / (rate * 60.0)));
        p.u16 ((std::uint32_t) info.beatsPerBar);
        p.u16 ((std::uint32_t) info.beatUnit);
        p.f32 (info.bpm);
        chunk (out, "acid", p.data);
    }
    if (! info.markers.empty())
    {
        const auto count = (std::uint32_t) info.markers.size();
        Bytes cue;
        cue.u32 (count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto position = (std::uint32_t) std::max<std::int64_t> (0, info.markers[i].position);
            cue.u32 (65536 + i);
            cue.u32 (position);
            cue.id ("data");
            cue.u32 (0);
            cue.u32 (0);
            cue.u32 (position);
        }
        chunk (out, "cue ", cue.data);

        Bytes list;
        list.id ("adtl");
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto& name = info.markers[i].name;
            const auto label = name.empty() ? "Marker " + std::to_string (i) : name;
            Bytes labl;
            labl.u32 (65536 + i);
            labl.data.insert (labl.data.end(), label.begin(), label.end());
            labl.u8 (0);
            chunk (list, "labl", labl.data);
        }
        chunk (out, "LIST", list.data);

        if (count <= 125)
        {
            Bytes tlst;
            tlst.u32 (count);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                tlst.id ("cue ");
                tlst.u32 (65535 + i);
                tlst.u32 (1);
                tlst.u8 (255);
                tlst.u8 (std::min<std::uint32_t> (i + 60, 131));
                tlst.u8 (144);
                tlst.u8 (0);
                tlst.u32 (0);
                tlst.u32 (0);
            }
            chunk (out, "tlst", tlst.data);
        }
    }
    return out.data;
}

std::int64_t wavFrameCount (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;
    std::uint8_t header[12];
    if (in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return -1;
    std::uint32_t blockAlign = 0;
    for (;;)
    {
        std::uint8_t h[8];
        if (in.read (h, 8) != 8)
            return -1;
        const auto size = u32At (h + 4);
        const auto skip = (std::int64_t) size + (size & 1);
        if (std::memcmp (h, "data", 4) == 0)
            return blockAlign == 0 ? -1 : (std::int64_t) (size / blockAlign);
        if (std::memcmp (h, "fmt ", 4) == 0 && size >= 16)
        {
            std::uint8_t fmt[16];
            if (in.read (fmt, 16) != 16)
                return -1;
            blockAlign = (std::uint32_t) fmt[12] | ((std::uint32_t) fmt[13] << 8);
            if (! in.setPosition (in.getPosition() + skip - 16))
                return -1;
            continue;
        }
        if (in.getPosition() + skip > in.getTotalLength() || ! in.setPosition (in.getPosition() + skip))
            return -1;
    }
}

bool appendWavChunks (const juce::File& file, const std::vector<std::uint8_t>& chunks)
{
    if (chunks.empty())
        return true;
    std::fstream stream (file.getFullPathName().toStdString(), std::ios::in | std::ios::out | std::ios::binary);
    if (! stream)
        return false;
    char header[12];
    if (! stream.read (header, 12) || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;
    stream.seekg (0, std::ios::end);
    const auto oldSize = (std::uint64_t) stream.tellg();
    const std::uint64_t pad = oldSize % 2;
    const auto riffSize = oldSize + pad + chunks.size() - 8;
    if (riffSize >= (1ull << 32))
        return false;
    stream.seekp (0, std::ios::end);
    if (pad != 0)
        stream.put (0);
    stream.write ((const char*) chunks.data(), (std::streamsize) chunks.size());
    const std::uint8_t size[4] { (std::uint8_t) riffSize, (std::uint8_t) (riffSize >> 8), (std::uint8_t) (riffSize >> 16), (std::uint8_t) (riffSize >> 24) };
    stream.seekp (4);
    stream.write ((const char*) size, 4);
    stream.flush();
    return (bool) stream;
}

bool addWavChunks (const juce::File& file, const WavChunkInfo& info, double sampleRate)
{
    if (! info.loop && ! info.tempo && info.markers.empty())
        return true;
    const auto frames = wavFrameCount (file);
    if (frames < 0)
        return false;
    return appendWavChunks (file, buildWavChunks (info, sampleRate, frames));
}
} // namespace kelv
