#pragma once

// Synthetic ZiruRedid Live engine files and states: a 64-bit image with one section whose
// resource tree holds the wave block ("WAVES", id 4003), and states written in DR's layout.
#include "instruments/vendorfile/VendorFile.h"
#include "instruments/ziruredid/ZiruRedidPatches.h"
#include "model/ChannelDef.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kelv::test
{
inline void ziruRedidPut (std::vector<char>& b, size_t at, const void* v, size_t n) { std::memcpy (b.data() + at, v, n); }
inline void ziruRedidPut32 (std::vector<char>& b, size_t at, std::uint32_t v) { ziruRedidPut (b, at, &v, 4); }
inline void ziruRedidPut16 (std::vector<char>& b, size_t at, std::uint16_t v) { ziruRedidPut (b, at, &v, 2); }

constexpr std::uint32_t ziruRedidResources = 0x2000, ziruRedidWaves = 0x3000;
constexpr double ziruRedidSineHz = 441.0; // the sine of waveform 5 at the data's own rate, 44100 Hz

struct ZiruRedidFileLayout
{
    std::uint32_t waveBytes = ziruRedidMinWaveBytes + 400;
    const char* typeName = "waves"; // names match without regard to case
    std::uint32_t id = 4003;
    std::uint8_t marker = 0;
};

/** Wave data that is silent except for waveform 5, a 441 Hz sine. */
inline std::vector<char> ziruRedidEngineBytes (const ZiruRedidFileLayout& layout = {})
{
    std::vector<char> b (ziruRedidWaves + layout.waveBytes + 64, 0);
    b[0] = 'M';
    b[1] = 'Z';
    const std::uint32_t e = 0x80, size = (std::uint32_t) b.size() - 0x1000;
    ziruRedidPut32 (b, 60, e);
    ziruRedidPut (b, e, "PE\0\0", 4);
    ziruRedidPut16 (b, e + 6, 1);
    ziruRedidPut16 (b, e + 20, 240);
    ziruRedidPut16 (b, e + 24, 0x20b);
    ziruRedidPut32 (b, e + 152, ziruRedidResources);
    const size_t section = e + 24 + 240;
    ziruRedidPut32 (b, section + 8, size);
    ziruRedidPut32 (b, section + 12, 0x1000);
    ziruRedidPut32 (b, section + 16, size);
    ziruRedidPut32 (b, section + 20, 0x1000);
    b[0x600] = (char) layout.marker;

    const size_t r = ziruRedidResources;
    ziruRedidPut16 (b, r + 12, 1); // root: one named entry
    ziruRedidPut32 (b, r + 16, 0x80000000u | 0x100);
    ziruRedidPut32 (b, r + 20, 0x80000000u | 0x40);
    ziruRedidPut16 (b, r + 0x100, (std::uint16_t) std::strlen (layout.typeName));
    for (size_t c = 0; c < std::strlen (layout.typeName); ++c)
        ziruRedidPut16 (b, r + 0x102 + 2 * c, (std::uint16_t) layout.typeName[c]);
    ziruRedidPut16 (b, r + 0x40 + 14, 1); // type: one id entry
    ziruRedidPut32 (b, r + 0x40 + 16, layout.id);
    ziruRedidPut32 (b, r + 0x40 + 20, 0x80000000u | 0x80);
    ziruRedidPut16 (b, r + 0x80 + 14, 1); // language: one data entry
    ziruRedidPut32 (b, r + 0x80 + 16, 1033);
    ziruRedidPut32 (b, r + 0x80 + 20, 0xC0);
    ziruRedidPut32 (b, r + 0xC0, ziruRedidWaves);
    ziruRedidPut32 (b, r + 0xC4, layout.waveBytes);

    const auto& sine = ziruRedidWaveforms[5];
    for (std::int32_t i = sine.start; i <= sine.end + 1; ++i)
    {
        const auto s = (std::int16_t) std::lround (16000.0 * std::sin (2.0 * M_PI * ziruRedidSineHz * (i - sine.start) / 44100.0));
        ziruRedidPut16 (b, ziruRedidWaves + 2 * (size_t) i, (std::uint16_t) s);
    }
    return b;
}

/** The synthetic engine file, written once per test program; the process accepts its digest. */
struct ZiruRedidEngineFile
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ziruredid-engine", "");
    std::string path;
    std::string installFolder() const { return folder.getFullPathName().toStdString(); }

    ZiruRedidEngineFile()
    {
        folder.createDirectory();
        const auto bytes = ziruRedidEngineBytes();
        const auto file = folder.getChildFile ("Plugins/Rurodi/Generators/Rurodi ZiruRedid Live/ziruredid_eng_x64.dll"); // where an installation keeps it
        file.getParentDirectory().createDirectory();
        path = file.getFullPathName().toStdString();
        std::ofstream (path, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
        ziruRedidEngineDigests().set ({ vendorFileDigest (bytes), "" });
    }
    ~ZiruRedidEngineFile() { folder.deleteRecursively(); }

    static const ZiruRedidEngineFile& get()
    {
        static const ZiruRedidEngineFile file;
        return file;
    }
};

/** A patch that rings osc2 alone, clean: a 253 Hz resonance set going by its start state, no
    osc1, almost no noise (the silent waveform 0 at full mix), neutral tone, Poly. */
inline std::vector<std::int32_t> ziruRedidRingPatch()
{
    std::vector<std::int32_t> p (ziruRedidPatchSize, 0);
    p[0] = 128;   // Level
    p[10] = 400;  // Osc2 freq: floor(16 e^(6.90777 * 0.4)) = 253 Hz
    p[13] = 50;   // Osc2 decay
    p[14] = 70;   // Osc2 level
    p[15] = 0;    // Waveform
    p[17] = 127;  // Wave mix
    p[24] = 1;    // Poly
    p[34] = -1;   // no morph
    return p;
}

/** Model values of a channel: every slot the given patch, with changes per slot. */
inline std::vector<float> ziruRedidModel (const std::vector<std::int32_t>& patch, const std::map<int, std::map<int, std::int32_t>>& perSlot = {})
{
    std::vector<float> m ((size_t) ziruRedidBlockSize);
    for (int s = 0; s < ziruRedidSlotCount; ++s)
        for (int i = 0; i < ziruRedidPatchSize; ++i)
            m[(size_t) (ziruRedidPatchSize * s + i)] = (float) patch[(size_t) i];
    for (const auto& [slot, values] : perSlot)
        for (auto [i, v] : values)
            m[(size_t) (ziruRedidPatchSize * slot + i)] = (float) v;
    return m;
}

inline ChannelDef ziruRedidChannel (const std::vector<float>& model = ziruRedidModel (ziruRedidRingPatch()))
{
    ChannelDef c;
    c.sample = ZiruRedidEngineFile::get().path;
    c.modelParams = model;
    return c;
}

/** A DR state: version, selected key, 120 names, the 4560 values. */
inline std::vector<std::uint8_t> ziruRedidState (int version, const std::vector<std::int32_t>& values, int selected = 60)
{
    std::vector<std::uint8_t> b (8);
    const std::int32_t head[2] = { version, selected };
    std::memcpy (b.data(), head, 8);
    for (int s = 0; s < ziruRedidSlotCount; ++s)
    {
        const std::string name = "Kit " + std::to_string (s);
        b.push_back ((std::uint8_t) name.size());
        b.insert (b.end(), name.begin(), name.end());
    }
    const size_t at = b.size();
    b.resize (at + 4 * values.size());
    std::memcpy (b.data() + at, values.data(), 4 * values.size());
    return b;
}
} // namespace kelv::test
