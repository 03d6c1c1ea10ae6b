#pragma once

// Synthetic VurAduv engine files: a 64-bit image with one section that holds the six zones'
// entries, roots, levels and samples where the loader reads them. Each zone's cycle is one sine
// period and its attack a sine at the zone's root pitch in the phase the cycle plays (the engine
// negates the cycle), so every note is a clean tone.
#include "instruments/vendorfile/VendorFile.h"
#include "instruments/vuraduv/VurAduvData.h"
#include "model/ChannelDef.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kelv::test
{
constexpr std::uint64_t vurAduvImageBase = 0x180000000ull;
constexpr std::uint32_t vurAduvSection = 0x1000, vurAduvDataStart = 0xCC000;

/** The pitch (Hz) the engine plays at pitch units f (cents above key 36, two octaves down). */
inline double vurAduvHz (double f) { return 267955.84375 / 16384.0 * std::exp2 (f / 1200.0); }

struct VurAduvFileLayout
{
    int attackSamples = 2000, cycleSamples = 512;
    float attackDb = 0.0f, cycleDb = 0.0f;
    std::int32_t roots[6] = { 1100, 1600, 2300, 2800, 3500, 4000 };
    int brokenZone = -1; // this zone's cycle length reads 1 (no block)
    std::uint8_t marker = 0; // makes files of equal content differ
};

inline void vurAduvPut (std::vector<char>& b, size_t at, const void* v, size_t n) { std::memcpy (b.data() + at, v, n); }

inline std::vector<char> vurAduvEngineBytes (const VurAduvFileLayout& layout = {})
{
    const size_t perZone = 2 * (size_t) (layout.attackSamples + layout.cycleSamples);
    const size_t size = vurAduvDataStart + 6 * perZone + 64;
    std::vector<char> b (size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    const std::uint32_t header = 0x80, sectionSize = (std::uint32_t) (size - vurAduvSection);
    const std::uint16_t sections = 1, optionalSize = 240, magic = 0x20b;
    vurAduvPut (b, 60, &header, 4);
    vurAduvPut (b, header, "PE\0\0", 4);
    vurAduvPut (b, header + 6, &sections, 2);
    vurAduvPut (b, header + 20, &optionalSize, 2);
    vurAduvPut (b, header + 24, &magic, 2);
    vurAduvPut (b, header + 48, &vurAduvImageBase, 8);
    const size_t table = header + 24 + optionalSize;
    const std::uint32_t fields[4] = { sectionSize, vurAduvSection, sectionSize, vurAduvSection };
    vurAduvPut (b, table + 8, fields, 16);
    b[0x400] = (char) layout.marker;

    size_t data = vurAduvDataStart;
    for (int z = 0; z < 6; ++z)
    {
        const std::int32_t lengths[2] = { 2 * layout.attackSamples, z == layout.brokenZone ? 1 : 2 * layout.cycleSamples };
        for (int kind = 0; kind < 2; ++kind)
        {
            const std::uint32_t lengthAt = 0xCBA40 + 32 * (std::uint32_t) kind + 4 * (std::uint32_t) z;
            vurAduvPut (b, lengthAt, &lengths[kind], 4);
            const std::uint64_t entry[2] = { vurAduvImageBase + data, vurAduvImageBase + lengthAt };
            vurAduvPut (b, (kind == 0 ? 0xCB920u : 0xCB980u) + 16 * (size_t) z, entry, 16);
            const int n = kind == 0 ? layout.attackSamples : layout.cycleSamples;
            const double rootHz = vurAduvHz (layout.roots[z]);
            for (int i = 0; i < n; ++i)
            {
                const double phase = kind == 0 ? 2.0 * M_PI * rootHz * i / 16000.0 : 2.0 * M_PI * i / n;
                const auto s = (std::int16_t) std::lround ((kind == 0 ? -20000.0 : 20000.0) * std::sin (phase));
                vurAduvPut (b, data + 2 * (size_t) i, &s, 2);
            }
            data += 2 * (size_t) n;
        }
        vurAduvPut (b, 0xCB9E0 + 4 * (size_t) z, &layout.roots[z], 4);
        vurAduvPut (b, 0xCB9F8 + 4 * (size_t) z, &layout.attackDb, 4);
        vurAduvPut (b, 0xCBA10 + 4 * (size_t) z, &layout.cycleDb, 4);
    }
    return b;
}

/** Two synthetic engine files written once per test program, whose digests the process accepts
    in place of the (unknown) release digests; the second is 12 dB quieter. */
struct VurAduvEngineFiles
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vuraduv-engine", "");
    std::string path, quieterPath;
    /** The folder that stands for the installation: the first file lies where DO Rodive keeps it. */
    std::string installFolder() const { return folder.getFullPathName().toStdString(); }

    VurAduvEngineFiles()
    {
        folder.createDirectory();
        const auto bytes = vurAduvEngineBytes();
        VurAduvFileLayout quieter;
        quieter.attackDb = quieter.cycleDb = 12.0f;
        const auto quieterBytes = vurAduvEngineBytes (quieter);
        path = write ("Plugins/Rurodi/Generators/VurAduv/VurAduv_Eng_x64.dll", bytes); // where an installation keeps it
        quieterPath = write ("Quieter/VurAduv_Eng_x64.dll", quieterBytes);
        vurAduvEngineDigests().set ({ vendorFileDigest (bytes), vendorFileDigest (quieterBytes) });
    }
    ~VurAduvEngineFiles() { folder.deleteRecursively(); }

    std::string write (const std::string& name, const std::vector<char>& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        const auto p = file.getFullPathName().toStdString();
        std::ofstream (p, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
        return p;
    }

    static const VurAduvEngineFiles& get()
    {
        static const VurAduvEngineFiles files;
        return files;
    }
};

/** A VurAduv channel on the synthetic file with the given raw knobs. */
inline ChannelDef vurAduvChannel (float bass = 32767.0f, float mid = 32767.0f, float treble = 32767.0f)
{
    ChannelDef c;
    c.sample = VurAduvEngineFiles::get().path;
    c.modelParams = { bass, mid, treble };
    return c;
}
} // namespace kelv::test
