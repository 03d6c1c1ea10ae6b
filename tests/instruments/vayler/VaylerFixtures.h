#pragma once

// Synthetic DO Vidori engine files and states, written in the layout the Vayler loader reads.
#include "instruments/vayler/VaylerDllData.h"
#include "instruments/vayler/VaylerState.h"
#include "instruments/vendorfile/VendorFile.h"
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
inline void vaylerPut32 (std::vector<char>& b, size_t at, std::uint32_t v) { std::memcpy (b.data() + at, &v, 4); }
inline void vaylerPut16 (std::vector<char>& b, size_t at, std::uint16_t v) { std::memcpy (b.data() + at, &v, 2); }

constexpr std::uint32_t vaylerImageBase = 0x10000000, vaylerSectionAddress = 0x15000, vaylerSectionFile = 0x1000, vaylerSectionSize = 0xF000;

/** The file offset of an image address in the synthetic file. */
inline size_t vaylerOffsetOf (std::uint32_t va) { return va - vaylerImageBase - vaylerSectionAddress + vaylerSectionFile; }

/** A PE32 image with one section holding 800-sample decaying pick bursts, triad chord rows and
    two glide tables at the places the loader reads them. */
inline std::vector<char> vaylerEngineFileBytes (int pickLength = 800)
{
    std::vector<char> b (vaylerSectionFile + vaylerSectionSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    vaylerPut32 (b, 0x3C, 0x80);
    std::memcpy (b.data() + 0x80, "PE\0\0", 4);
    vaylerPut16 (b, 0x80 + 6, 1);     // one section
    vaylerPut16 (b, 0x80 + 20, 224);  // PE32 optional header
    vaylerPut16 (b, 0x80 + 24, 0x10b);
    vaylerPut32 (b, 0x80 + 52, vaylerImageBase);
    const size_t section = 0x80 + 24 + 224;
    vaylerPut32 (b, section + 8, vaylerSectionSize);
    vaylerPut32 (b, section + 12, vaylerSectionAddress);
    vaylerPut32 (b, section + 16, vaylerSectionSize);
    vaylerPut32 (b, section + 20, vaylerSectionFile);
    std::uint32_t seed = 99;
    for (int i = 0; i < 15; ++i)
    {
        const auto at = vaylerOffsetOf (vayler::pickAddresses[i]);
        vaylerPut16 (b, at, (std::uint16_t) pickLength);
        for (int n = 0; n < pickLength; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double) (std::int32_t) seed / 2147483648.0;
            const auto s = (std::int16_t) std::lround (20000.0 * noise * std::exp (-n / 150.0));
            vaylerPut16 (b, at + 2 + 2 * (size_t) n, (std::uint16_t) s);
        }
    }
    for (int row = 0; row < 12; ++row)
    {
        const std::int8_t shape[6] = { (std::int8_t) row, (std::int8_t) (row + 4), (std::int8_t) (row + 7), (std::int8_t) (row + 12), -1, -1 };
        std::memcpy (b.data() + vaylerOffsetOf (vayler::chordShapesAddress) + 6 * (size_t) row, shape, 6);
    }
    for (int k = 0; k < 7; ++k)
    {
        const float fixed = 0.1f * (float) (k + 1), dynamic = 2.0f * (float) (k + 1);
        std::memcpy (b.data() + vaylerOffsetOf (vayler::glideFixedAddress) + 4 * (size_t) k, &fixed, 4);
        std::memcpy (b.data() + vaylerOffsetOf (vayler::glideDynamicAddress) + 4 * (size_t) k, &dynamic, 4);
    }
    return b;
}

/** Writes bytes to a file under a fresh temporary folder. */
struct VaylerScratch
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vayler-engine", "");
    VaylerScratch() { folder.createDirectory(); }
    ~VaylerScratch() { folder.deleteRecursively(); }

    std::string write (const std::string& name, const std::vector<char>& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        const auto path = file.getFullPathName().toStdString();
        std::ofstream (path, std::ios::binary).write (bytes.data(), (std::streamsize) bytes.size());
        return path;
    }
};

/** The synthetic engine file, loaded once with its own digest and kept alive so that the
    instrument's lookup finds it by path. */
struct VaylerEngineFile
{
    VaylerScratch scratch;
    std::string path;
    std::shared_ptr<const vayler::DllData> data;

    VaylerEngineFile()
    {
        const auto bytes = vaylerEngineFileBytes();
        path = scratch.write ("Plugins/Rurodi/Generators/DO Vidori/Vayler_Engine.dll", bytes); // where an installation keeps it
        data = vayler::loadDllData (path, { "", vendorFileDigest (bytes) });
    }

    static const VaylerEngineFile& get()
    {
        static const VaylerEngineFile file;
        return file;
    }
};

/** A version-1 state: the given raw values over a plain default sound (noise excitation,
    clean amplifier, dry, no play mode). */
inline std::vector<std::uint8_t> vaylerState (std::map<int, std::int32_t> values = {}, int version = 1)
{
    std::int32_t raw[29] = { 0, 1, 20000, 32768, 0, 0, 32768, 20000, 30000, 20000, 0, 0, 0, 32768, 32768, 0,
                             32768, 32768, 32768, 1, 0, 32768, 32768, 0, 0, 20000, 0, 0, 0 };
    for (auto [i, v] : values)
        raw[i] = v;
    const int count = version == 0 ? 28 : 29;
    std::vector<std::uint8_t> b (4 + 4 * (size_t) count);
    const auto v32 = (std::uint32_t) version;
    std::memcpy (b.data(), &v32, 4);
    std::memcpy (b.data() + 4, raw, 4 * (size_t) count);
    return b;
}

inline ChannelDef vaylerChannel (std::map<int, std::int32_t> values = {})
{
    ChannelDef c;
    c.pluginState = vaylerState (values);
    c.sample = VaylerEngineFile::get().path;
    return c;
}
} // namespace kelv::test
