#pragma once

// Writes saved states of the additive morphing generator for the tests, from a patch record,
// and small RIFF wave files for its noise source.

#include "instruments/morvane/MorvaneState.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelv::morvanetest
{
using morvane::MorvanePatch;

/** Little-endian byte writer with sized chunks (size counts the tag and the body). */
struct StateWriter
{
    std::vector<std::uint8_t> bytes;

    void u32 (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) (v >> (8 * i)));
    }
    void i32 (std::int32_t v) { u32 ((std::uint32_t) v); }
    void f32 (float v)
    {
        std::uint32_t b;
        std::memcpy (&b, &v, 4);
        u32 (b);
    }
    void tag (const char* name)
    {
        for (int i = 3; i >= 0; --i)
            bytes.push_back ((std::uint8_t) name[i]);
    }
    size_t beginChunk (const char* name)
    {
        const auto at = bytes.size();
        u32 (0);
        tag (name);
        return at;
    }
    void endChunk (size_t at)
    {
        const auto size = (std::uint32_t) (bytes.size() - (at + 4));
        std::memcpy (bytes.data() + at, &size, 4);
    }
    /** A settings block of `length` bytes whose fields `fill` writes at their block offsets. */
    template <typename Fill>
    void block (std::int32_t length, Fill&& fill)
    {
        std::vector<std::uint8_t> b ((size_t) std::max (length, 4), 0);
        fill (b);
        std::memcpy (b.data(), &length, 4);
        bytes.insert (bytes.end(), b.begin(), b.begin() + std::max (length, 0));
    }
};

inline void put (std::vector<std::uint8_t>& b, size_t at, float v)
{
    if (at + 4 <= b.size())
        std::memcpy (b.data() + at, &v, 4);
}
inline void put (std::vector<std::uint8_t>& b, size_t at, std::int32_t v)
{
    if (at + 4 <= b.size())
        std::memcpy (b.data() + at, &v, 4);
}

/** Block lengths written for each kind of settings block (the minimum unless a test shortens one). */
struct BlockLengths
{
    std::int32_t sound = 28, zone = 1060, morph = 84, envelope = 44, matrix = 148, params = 1476;
    std::int32_t pointStride = 12, envelopeStride = 8;
};

inline void writeTable (StateWriter& w, const morvane::PartialTable& t)
{
    for (int g = 0; g < 16; ++g)
    {
        std::uint8_t flags = 0;
        for (int b = 0; b < 8; ++b)
            if (t[(size_t) (8 * g + b)] != 0.0f)
                flags |= (std::uint8_t) (1 << b);
        w.bytes.push_back (flags);
        for (int b = 0; b < 8; ++b)
            if ((flags >> b) & 1)
                w.f32 (t[(size_t) (8 * g + b)]);
    }
}

/** The state of a patch; `paramBlockAt` receives the payload offset of the parameter block. */
inline std::vector<std::uint8_t> writeState (const MorvanePatch& p, const BlockLengths& lengths = {}, size_t* paramBlockAt = nullptr)
{
    StateWriter w;
    w.tag ("Mor0");
    w.tag ("MPR0");
    for (const auto& sound : p.sounds)
    {
        const auto mvc = w.beginChunk ("MVC0");
        const auto mzh = w.beginChunk ("MZH0");
        w.i32 ((std::int32_t) sound.zones.size());
        for (const auto& zone : sound.zones)
        {
            w.i32 (zone.keySpan);
            w.f32 ((float) zone.level);
            const auto msp = w.beginChunk ("MSP0");
            w.i32 ((std::int32_t) zone.frames.size());
            for (const auto& frame : zone.frames)
            {
                w.i32 (frame.length);
                w.f32 ((float) frame.level);
                const auto mbp = w.beginChunk ("MBP0");
                writeTable (w, frame.partialLevels);
                writeTable (w, frame.partialPans);
                writeTable (w, frame.partialDetune);
                w.endChunk (mbp);
            }
            w.block (lengths.zone, [&] (std::vector<std::uint8_t>& b) {
                put (b, 4, (std::int32_t) zone.loopStart);
                put (b, 8, (std::int32_t) zone.loopEnd);
                put (b, 12, (std::int32_t) zone.holdLoop);
                put (b, 16, (std::int32_t) zone.loopMode);
                put (b, 20, (float) zone.speed);
                put (b, 24, (float) zone.keyToSpeed);
                put (b, 28, (float) zone.velocityToSpeed);
                put (b, 32, (std::int32_t) zone.tempoSync);
                for (size_t j = 0; j < 128; ++j)
                {
                    put (b, 36 + 4 * j, zone.partialVelocitySens[j]);
                    put (b, 548 + 4 * j, zone.partialGain[j]);
                }
            });
            w.endChunk (msp);
        }
        w.endChunk (mzh);
        w.block (lengths.sound, [&] (std::vector<std::uint8_t>& b) {
            put (b, 4, (float) sound.tremoloRate);
            put (b, 8, (std::int32_t) (sound.tremoloMode * 2.0));
            put (b, 12, (float) sound.phaseSpread);
            put (b, 16, (std::int32_t) sound.freePhase);
            put (b, 20, (float) sound.detuneDepth);
            put (b, 24, (float) sound.panDepth);
        });
        w.endChunk (mvc);
    }
    const auto mml = w.beginChunk ("MML0");
    w.i32 ((std::int32_t) p.morphPath.size());
    w.i32 (lengths.pointStride);
    for (const auto& point : p.morphPath)
    {
        const auto at = w.bytes.size();
        w.f32 ((float) point.x);
        w.f32 ((float) point.y);
        w.i32 ((std::int32_t) point.length);
        w.bytes.resize (at + (size_t) std::max (lengths.pointStride, 12), 0xAB);
    }
    w.block (lengths.morph, [&] (std::vector<std::uint8_t>& b) {
        const auto& m = p.morph;
        put (b, 4, (std::int32_t) m.loopStart);
        put (b, 8, (std::int32_t) m.loopEnd);
        put (b, 12, (std::int32_t) m.loopMode);
        put (b, 16, (std::int32_t) m.tempoSync);
        for (size_t s = 0; s < 4; ++s)
        {
            put (b, 20 + 4 * s, (float) m.soundLevel[s]);
            put (b, 36 + 4 * s, (float) m.soundPan[s]);
            put (b, 52 + 4 * s, (std::int32_t) m.soundMute[s]);
        }
        put (b, 68, (float) m.speed);
        put (b, 72, (float) m.keyToSpeed);
        put (b, 76, (float) m.velocityToSpeed);
        put (b, 80, (std::int32_t) m.morphMode);
    });
    w.endChunk (mml);

    const auto mmd = w.beginChunk ("MMD0");
    w.i32 ((std::int32_t) p.envelopes.size());
    for (const auto& env : p.envelopes)
    {
        const auto meg = w.beginChunk ("MEG0");
        w.i32 ((std::int32_t) env.points.size());
        w.i32 (lengths.envelopeStride);
        for (const auto& point : env.points)
        {
            w.f32 ((float) point.level);
            w.i32 ((std::int32_t) point.length);
        }
        w.block (lengths.envelope, [&] (std::vector<std::uint8_t>& b) {
            put (b, 4, (std::int32_t) env.loopStart);
            put (b, 8, (std::int32_t) env.loopEnd);
            put (b, 12, (std::int32_t) env.holdLoop);
            put (b, 16, (float) env.velocityToAmount);
            put (b, 20, (std::int32_t) env.loopMode);
            put (b, 24, (float) env.speed);
            put (b, 28, (std::int32_t) env.tempoSync);
            put (b, 32, (float) env.velocityToSpeed);
            put (b, 36, (float) env.keyToSpeed);
            put (b, 40, (std::int32_t) env.bipolar);
        });
        w.endChunk (meg);
    }
    w.block (lengths.matrix, [&] (std::vector<std::uint8_t>& b) {
        for (size_t i = 0; i < p.matrix.size() && i < 12; ++i)
        {
            put (b, 4 + 4 * i, (std::int32_t) p.matrix[i].source);
            put (b, 52 + 4 * i, p.matrix[i].destination);
            put (b, 100 + 4 * i, (float) p.matrix[i].amount);
        }
    });
    w.endChunk (mmd);

    if (paramBlockAt != nullptr)
        *paramBlockAt = w.bytes.size();
    w.block (lengths.params, [&] (std::vector<std::uint8_t>& b) {
        for (size_t i = 0; i < 40; ++i)
            put (b, 4 + 4 * i, (float) p.params[i]);
        put (b, 164, (float) p.noiseSpeed);
        put (b, 168, (float) p.noiseLoopMode);
        if (b.size() >= 172 + 1024)
            std::memcpy (b.data() + 172, p.noiseSampleName.data(), std::min<size_t> (1024, p.noiseSampleName.size()));
        put (b, 1456, (float) p.noiseFilterType);
        put (b, 1460, (float) p.noiseFilterCutoff);
        put (b, 1464, (float) p.noiseFilterResonance);
        put (b, 1468, (float) p.noiseFilterKeyTracking);
        put (b, 1472, (float) p.noiseMono);
    });

    std::vector<std::uint8_t> blob { 'S', 'S', 'R', 'D' };
    const auto n = (std::uint32_t) w.bytes.size();
    for (int i = 0; i < 4; ++i)
        blob.push_back ((std::uint8_t) (n >> (8 * i)));
    blob.insert (blob.end(), w.bytes.begin(), w.bytes.end());
    return blob;
}

/** A plain patch: sound A holds one zone over every key with one frame of the given partial
    levels (partial 1 only by default) at full gain; only sound A plays; effects off, master
    level 0 dB, no transposition, 32 voices, velocity curve 1, the envelope given. */
inline MorvanePatch plainPatch (double attack = 0.0, double decay = 0.0, double sustain = 1.0, double release = 0.3)
{
    MorvanePatch p;
    for (auto& sound : p.sounds)
        sound.zones.clear();
    morvane::MorvaneZone zone;
    zone.keySpan = 128;
    zone.level = 1.0;
    zone.partialGain.fill (1.0f);
    morvane::MorvaneFrame frame;
    frame.length = 100;
    frame.level = 1.0;
    frame.partialLevels[0] = 1.0f;
    zone.frames.push_back (frame);
    p.sounds[0].zones.push_back (zone);
    p.morph.morphMode = 1;
    p.morph.soundLevel.fill (1.0);
    p.morph.soundPan.fill (0.5);
    p.matrix.resize (12);
    p.params.fill (0.0);
    p.params[0] = 0.5;
    p.params[3] = 31.0;
    p.params[4] = 0.2;
    p.params[5] = 0.5;
    p.params[6] = 0.5;
    p.params[9] = attack;
    p.params[10] = decay;
    p.params[11] = sustain;
    p.params[12] = release;
    return p;
}

/** Bytes of a RIFF wave file: a "fmt " chunk, optional "smpl" loop and the data. */
inline std::vector<std::uint8_t> waveBytes (int formatTag, int channels, int bits, int rate, const std::vector<std::uint8_t>& data,
                                            int loopCount = 0, int loopStart = 0, int loopEnd = 0)
{
    StateWriter w;
    const auto raw = [&w] (const char* id) { w.bytes.insert (w.bytes.end(), id, id + 4); };
    raw ("RIFF");
    w.u32 (0);
    raw ("WAVE");
    raw ("fmt ");
    w.u32 (16);
    w.bytes.push_back ((std::uint8_t) formatTag);
    w.bytes.push_back (0);
    w.bytes.push_back ((std::uint8_t) channels);
    w.bytes.push_back (0);
    w.u32 ((std::uint32_t) rate);
    w.u32 ((std::uint32_t) (rate * channels * bits / 8));
    w.bytes.push_back ((std::uint8_t) (channels * bits / 8));
    w.bytes.push_back (0);
    w.bytes.push_back ((std::uint8_t) bits);
    w.bytes.push_back (0);
    if (loopCount >= 0)
    {
        raw ("smpl");
        w.u32 (60);
        for (int i = 0; i < 7; ++i)
            w.u32 (0);
        w.u32 ((std::uint32_t) loopCount);
        w.u32 (0);
        w.u32 (0);
        w.u32 (0);
        w.u32 ((std::uint32_t) loopStart);
        w.u32 ((std::uint32_t) loopEnd);
        w.u32 (0);
        w.u32 (0);
    }
    raw ("data");
    w.u32 ((std::uint32_t) data.size());
    w.bytes.insert (w.bytes.end(), data.begin(), data.end());
    if (data.size() & 1)
        w.bytes.push_back (0);
    const auto riff = (std::uint32_t) (w.bytes.size() - 8);
    std::memcpy (w.bytes.data() + 4, &riff, 4);
    return w.bytes;
}

/** 16-bit samples as bytes. */
inline std::vector<std::uint8_t> pcm16 (const std::vector<float>& samples)
{
    std::vector<std::uint8_t> b;
    for (float s : samples)
    {
        const auto v = (std::int16_t) std::lround (std::clamp (s, -1.0f, 0.99997f) * 32768.0f);
        b.push_back ((std::uint8_t) (v & 0xff));
        b.push_back ((std::uint8_t) ((std::uint16_t) v >> 8));
    }
    return b;
}

/** A file removed again at the end of the test. */
struct ScratchFile
{
    juce::File file;
    ScratchFile (const std::vector<std::uint8_t>& bytes, const char* suffix = ".wav")
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("morvane-noise", suffix))
    {
        file.replaceWithData (bytes.data(), bytes.size());
    }
    ~ScratchFile() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }
};
} // namespace kelv::morvanetest
