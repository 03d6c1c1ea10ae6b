#pragma once

// Synthetic Zivero engine files and states, written in the block layout the tables loader reads.
#include "instruments/drgen/zivero/ZiveroState.h"
#include "instruments/drgen/zivero/ZiveroTables.h"
#include "instruments/vendorfile/VendorFile.h"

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
inline void ziveroPut (std::vector<std::uint8_t>& b, size_t at, const void* data, size_t size) { std::memcpy (b.data() + at, data, size); }
inline void ziveroPutU32 (std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) { ziveroPut (b, at, &v, 4); }
inline std::string ziveroFileDigest (const std::vector<std::uint8_t>& b) { return vendorFileDigest (std::vector<char> (b.begin(), b.end())); }

/** A PE image of one section mapped one to one (address = file offset) holding a sine LFO
    wave, pseudo-random noise and true exponent tables at the places both engine files use. */
inline std::vector<std::uint8_t> ziveroEngineFileBytes (bool oxu)
{
    const size_t size = 0x252ED0 + 4340 + 256;
    std::vector<std::uint8_t> b (size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    ziveroPutU32 (b, 60, 64);
    ziveroPut (b, 64, "PE\0\0", 4);
    const std::uint16_t sections = 1, optionalSize = 240, magic = 0x20b;
    ziveroPut (b, 70, &sections, 2);
    ziveroPut (b, 84, &optionalSize, 2);
    ziveroPut (b, 88, &magic, 2);
    const size_t header = 88 + 240;
    ziveroPutU32 (b, header + 8, (std::uint32_t) size);
    ziveroPutU32 (b, header + 12, 0x1000);
    ziveroPutU32 (b, header + 16, (std::uint32_t) (size - 0x1000));
    ziveroPutU32 (b, header + 20, 0x1000);
    b[0x800] = oxu ? 1 : 2; // the two files differ
    for (int i = 0; i < 2170; ++i)
    {
        const auto s = (std::int16_t) std::lround (30000.0 * std::sin (2.0 * 3.141592653589793 * i / 2170.0));
        ziveroPut (b, 0x252ED0 + 2 * (size_t) i, &s, 2);
    }
    std::uint32_t seed = 12345;
    for (int i = 0; i < ziveroNoiseLength; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const auto s = (std::int16_t) (seed >> 16);
        ziveroPut (b, 0x105CC0 + 2 * (size_t) i, &s, 2);
    }
    for (std::uint32_t base : { 0xF1A20u, 0xF19B0u })
        for (int j = 0; j < 64; ++j)
        {
            const double t = std::exp2 (j / 64.0), zero = 0.0;
            ziveroPut (b, base + 8 * (size_t) j, &t, 8);
            ziveroPut (b, base + 0x200 + 8 * (size_t) j, &t, 8);
            ziveroPut (b, base + 0x400 + 8 * (size_t) j, &zero, 8);
        }
    return b;
}

/** Both synthetic engine files, written once per test program where an installation keeps them
    and loaded with their own digests; the loaded tables stay alive, so the instrument's own lookup
    finds them by path. */
struct ZiveroEngineFiles
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zivero-engine", "");
    std::string zivero, oxu;
    ZiveroEngineDigests digests;
    std::shared_ptr<const Tables> ziveroTables, oxuTables;

    ZiveroEngineFiles()
    {
        folder.createDirectory();
        zivero = write ("Zivero", false, digests.zivero);
        oxu = write ("Dareri Zor", true, digests.oxu);
        ziveroTables = loadZiveroTables (zivero, digests);
        oxuTables = loadZiveroTables (oxu, digests);
    }
    ~ZiveroEngineFiles() { folder.deleteRecursively(); }

    std::string write (const char* name, bool isOxu, std::string& digest)
    {
        const auto bytes = ziveroEngineFileBytes (isOxu);
        digest = ziveroFileDigest (bytes);
        const auto file = folder.getChildFile ("Plugins/Rurodi/Generators").getChildFile (name).getChildFile ("engine_x64.dll");
        file.getParentDirectory().createDirectory();
        const auto path = file.getFullPathName().toStdString();
        std::ofstream (path, std::ios::binary).write ((const char*) bytes.data(), (std::streamsize) bytes.size());
        return path;
    }

    static const ZiveroEngineFiles& get()
    {
        static const ZiveroEngineFiles files;
        return files;
    }
};

/** A classic state of version 4 from 36 values, then the flag, two values and three zero bytes. */
inline std::vector<std::uint8_t> ziveroClassicState (std::map<int, float> numbers = {}, int version = 4, std::uint8_t alignFlag = 0)
{
    const int n = 36;
    std::vector<std::uint8_t> b ((size_t) (33 + 4 * n + 9 + (version >= 3 ? 3 : 0)), 0);
    ziveroPutU32 (b, 12, 9);
    ziveroPut (b, 16, "Zivero-1", 8);
    ziveroPutU32 (b, 25, (std::uint32_t) version);
    ziveroPutU32 (b, 29, (std::uint32_t) n);
    for (int i = 0; i < n; ++i)
    {
        float v = ziveroDefault (ziveroClassicSlots[(size_t) i]);
        if (numbers.count (i))
            v = numbers[i];
        ziveroPut (b, 33 + 4 * (size_t) i, &v, 4);
    }
    b[(size_t) (33 + 4 * n)] = alignFlag;
    const float velocity = 1.0f, subPhase = 0.5f;
    ziveroPut (b, (size_t) (34 + 4 * n), &velocity, 4);
    ziveroPut (b, (size_t) (38 + 4 * n), &subPhase, 4);
    return b;
}

/** A bare extended state of the given version with 155 values and an optional routing block. */
inline std::vector<std::uint8_t> ziveroOxuState (std::map<int, float> slots = {}, int version = 4,
                                                 std::vector<std::pair<int, int>> routing = {}, bool withRouting = false)
{
    const int n = 155;
    std::vector<std::uint8_t> b ((size_t) (33 + 4 * n + 4), 0);
    ziveroPutU32 (b, 12, 9);
    ziveroPut (b, 16, "Zivero-2", 8);
    ziveroPutU32 (b, 25, (std::uint32_t) version);
    ziveroPutU32 (b, 29, (std::uint32_t) n);
    for (int i = 0; i < n; ++i)
    {
        float v = ziveroOxuDefault (i);
        if (slots.count (i))
            v = slots[i];
        ziveroPut (b, 33 + 4 * (size_t) i, &v, 4);
    }
    const size_t p = 33 + 4 * (size_t) n;
    if (withRouting)
    {
        ziveroPutU32 (b, p, 1);
        b.resize (p + 8 + 8 * routing.size());
        ziveroPutU32 (b, p + 4, (std::uint32_t) routing.size());
        for (size_t k = 0; k < routing.size(); ++k)
        {
            ziveroPutU32 (b, p + 8 + 8 * k, (std::uint32_t) routing[k].first);
            ziveroPutU32 (b, p + 12 + 8 * k, (std::uint32_t) routing[k].second);
        }
    }
    if (version >= 3)
        b.resize (b.size() + (version >= 4 ? 3 : 2), 0);
    return b;
}
} // namespace kelv::test
