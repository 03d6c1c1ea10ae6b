#pragma once

// Darazadevo Zide states and engine files written in their formats for the tests.
#include "instruments/tranzirabass/TranziraBassState.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelv::tranzirabasstest
{
struct StepSpec
{
    std::int16_t version = 1;
    bool slide = false, gate = false, accent = false;
    std::int32_t note = 60;
    float velocity = 0.5f;
};

struct PatternSpec
{
    std::int16_t version = 1;
    std::int32_t length = 16;
    std::vector<StepSpec> steps = std::vector<StepSpec> (32);
    double tempo = 125.0, swing = 0.0, gateLength = 0.66;
    bool tempoFlag = false;
};

/** A whole state: every program uses sound and pattern of its own number unless changed. */
struct BlobSpec
{
    std::uint32_t format = 1;
    std::int16_t version = 5;
    std::int32_t playing = 0, edited = 0;
    bool editFollowsPlay = true;
    std::vector<std::int32_t> programPattern, programSound, programOffset;
    std::vector<std::vector<float>> sounds; // 128 records of 100 values
    std::vector<PatternSpec> patterns = std::vector<PatternSpec> (128);
    bool sequencerOn = false;
    std::int32_t transpose = 0, model = 0;
    std::vector<std::uint8_t> trailing; // bytes after the record inside its chunk

    BlobSpec()
    {
        for (int i = 0; i < 128; ++i)
        {
            programPattern.push_back (i);
            programSound.push_back (i);
            programOffset.push_back (0);
        }
        sounds.assign (128, plainSound());
    }

    /** An open saw with a long decay and no effects; Tuning 0.5 plays two octaves down. */
    static std::vector<float> plainSound()
    {
        std::vector<float> s (100, 0.0f);
        s[0] = 0.5f;  // tuning
        s[1] = 1.0f;  // saw
        s[2] = 0.6f;  // cutoff
        s[3] = 0.5f;  // key follow neutral
        s[6] = 1.0f;  // decay
        s[7] = 1.0f;  // accent
        s[8] = 1.0f;  // volume
        s[24] = 0.86f; // reverb dry at 0 dB
        s[35] = 0.5f;
        s[39] = 1.0f;
        return s;
    }
};

struct BlobWriter
{
    std::vector<std::uint8_t> b;
    template <typename T>
    void put (T v)
    {
        std::uint8_t raw[sizeof (T)];
        std::memcpy (raw, &v, sizeof (T));
        b.insert (b.end(), raw, raw + sizeof (T));
    }
    void text (const std::string& s)
    {
        put<std::uint32_t> ((std::uint32_t) s.size());
        b.insert (b.end(), s.begin(), s.end());
    }
};

inline std::vector<std::uint8_t> makeBlob (const BlobSpec& spec)
{
    BlobWriter r;
    r.put<std::int16_t> (spec.version);
    r.put<std::int32_t> (spec.playing);
    r.put<std::int32_t> (spec.edited);
    r.put<std::uint8_t> (spec.editFollowsPlay ? 1 : 0);
    for (int i = 0; i < 128; ++i)
    {
        r.put<std::uint16_t> (0);
        r.text ("P" + std::to_string (i));
        r.put<std::int32_t> (spec.programPattern[(size_t) i]);
        r.put<std::int32_t> (spec.programSound[(size_t) i]);
        r.put<std::int32_t> (spec.programOffset[(size_t) i]);
    }
    for (int i = 0; i < 128; ++i)
    {
        r.text ("sound");
        for (int k = 0; k < 100; ++k)
            r.put<float> (0.25f);
        r.text ("values");
        for (float v : spec.sounds[(size_t) i])
            r.put<float> (v);
    }
    for (const auto& p : spec.patterns)
    {
        r.put<std::int16_t> (p.version);
        r.text ("pattern");
        r.put<std::uint16_t> (0);
        r.put<std::int32_t> (p.length);
        for (const auto& s : p.steps)
        {
            r.put<std::int16_t> (s.version);
            r.put<std::uint8_t> (s.slide ? 1 : 0);
            r.put<std::int32_t> (s.note);
            r.put<std::uint8_t> (s.gate ? 1 : 0);
            r.put<double> (0.5);
            r.put<float> (s.velocity);
            if (s.version == 1)
                r.put<std::uint8_t> (s.accent ? 1 : 0);
        }
        r.put<double> (p.tempo);
        r.put<std::uint8_t> (p.tempoFlag ? 1 : 0);
        r.put<double> (p.swing);
        if (p.version > 0)
            r.put<double> (p.gateLength);
    }
    r.put<std::uint32_t> (spec.sequencerOn ? 1 : 0);
    if (spec.version >= 2)
    {
        r.put<std::int32_t> (spec.transpose);
        for (int i = 0; i < 3; ++i)
            r.put<std::uint32_t> (0);
    }
    if (spec.version >= 3)
        r.put<std::int32_t> (7);
    if (spec.version >= 5)
        r.put<std::int32_t> (spec.model);
    r.b.insert (r.b.end(), spec.trailing.begin(), spec.trailing.end());

    BlobWriter chunk;
    chunk.put<std::uint32_t> (0);
    chunk.put<std::uint64_t> ((std::uint64_t) r.b.size());
    chunk.b.insert (chunk.b.end(), r.b.begin(), r.b.end());

    BlobWriter out;
    out.put<std::uint32_t> (spec.format);
    out.put<std::int32_t> (1); // another chunk first
    out.put<std::uint64_t> (4);
    out.put<std::uint32_t> (0xdeadbeef);
    out.put<std::int32_t> (2);
    out.put<std::uint64_t> ((std::uint64_t) chunk.b.size());
    out.b.insert (out.b.end(), chunk.b.begin(), chunk.b.end());
    return out.b;
}

/** A 16-bit mono RIFF wave holding the given samples. */
inline std::vector<std::uint8_t> riffWave (const std::vector<std::int16_t>& samples)
{
    BlobWriter w;
    const auto dataBytes = (std::uint32_t) (2 * samples.size());
    w.b.insert (w.b.end(), { 'R', 'I', 'F', 'F' });
    w.put<std::uint32_t> (36 + dataBytes);
    w.b.insert (w.b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    w.put<std::uint32_t> (16);
    w.put<std::uint16_t> (1);
    w.put<std::uint16_t> (1);
    w.put<std::uint32_t> (44100);
    w.put<std::uint32_t> (88200);
    w.put<std::uint16_t> (2);
    w.put<std::uint16_t> (16);
    w.b.insert (w.b.end(), { 'd', 'a', 't', 'a' });
    w.put<std::uint32_t> (dataBytes);
    for (auto s : samples)
        w.put<std::int16_t> (s);
    return w.b;
}

/** Wave n of a table: one cycle of a square, longer for lower n (4096 halving every 6 waves). */
inline std::vector<std::int16_t> tableWave (int n)
{
    const int length = std::max (8, (int) (4096.0 / std::pow (2.0, n / 6.0)));
    std::vector<std::int16_t> w ((size_t) length);
    for (int i = 0; i < length; ++i)
        w[(size_t) i] = (std::int16_t) (i < length / 2 ? 20000 : 0);
    return w;
}

/** The bytes of an engine file: a DOS header, padding and the two wave tables. */
inline std::vector<std::uint8_t> engineFileBytes()
{
    BlobWriter f;
    f.b.assign (4096, 0);
    f.b[0] = 'M';
    f.b[1] = 'Z';
    for (std::uint32_t count : { 57u, 55u })
    {
        while (f.b.size() % 4 != 0)
            f.b.push_back (0);
        f.put<std::uint32_t> (count);
        for (std::uint32_t n = 0; n < count; ++n)
        {
            const auto wave = riffWave (tableWave ((int) n));
            f.put<std::uint32_t> ((std::uint32_t) wave.size());
            f.b.insert (f.b.end(), wave.begin(), wave.end());
        }
    }
    return f.b;
}

/** An engine file on disk for as long as the test program runs. */
struct EngineFile
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("darazadevo-engine", ".bin");
    explicit EngineFile (const std::vector<std::uint8_t>& bytes = engineFileBytes()) { file.replaceWithData (bytes.data(), bytes.size()); }
    ~EngineFile() { file.deleteFile(); }
    std::string path() const { return file.getFullPathName().toStdString(); }
};

inline const EngineFile& sharedEngineFile()
{
    static const EngineFile f;
    return f;
}
} // namespace kelv::tranzirabasstest
