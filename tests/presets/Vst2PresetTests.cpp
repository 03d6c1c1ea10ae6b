#include "presets/files/Vst2Preset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace kelv
{
namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, 4);
    return b;
}

std::uint32_t word (const std::vector<std::uint8_t>& b, size_t at)
{
    return ((std::uint32_t) b[at] << 24) | ((std::uint32_t) b[at + 1] << 16) | ((std::uint32_t) b[at + 2] << 8) | b[at + 3];
}

Vst2Program program (std::string name, std::vector<float> params)
{
    return { std::move (name), std::move (params) };
}

TEST (Vst2PresetFiles, EveryTypeReadsBackWhatWasWritten)
{
    const float odd[] = { 0.0f, -0.0f, 1.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.5f };
    std::vector<Vst2Preset> presets (4);
    presets[0].type = Vst2Preset::programParams;
    presets[0].programs = { program ("Lead", { odd, odd + 7 }) };
    presets[1].type = Vst2Preset::programChunk;
    presets[1].name = "a name that is far longer than twenty-seven bytes";
    presets[1].chunk = { 1, 2, 3, 0, 255 };
    presets[2].type = Vst2Preset::bankParams;
    presets[2].currentProgram = 1;
    presets[2].programs = { program ("One", { 0.5f }), program ("", {}), program ("Three", { odd, odd + 3 }) };
    presets[3].type = Vst2Preset::bankChunk;
    presets[3].numPrograms = 128;
    presets[3].currentProgram = 5;
    presets[3].chunk.assign (1000, 0x5A);
    for (auto& p : presets)
    {
        p.fxId = (std::int32_t) 0x8badf00d;
        p.fxVersion = -7;
        const auto bytes = writeFxpPreset (p);
        EXPECT_EQ (word (bytes, 4), bytes.size() - 8) << p.type;
        const auto back = readFxpPreset (bytes);
        ASSERT_TRUE (back.has_value()) << p.type;
        EXPECT_EQ (back->type, p.type);
        EXPECT_EQ (back->fxId, p.fxId);
        EXPECT_EQ (back->fxVersion, p.fxVersion);
        EXPECT_EQ (back->chunk, p.chunk);
        EXPECT_EQ (back->name, p.name.substr (0, 27));
        if (p.type >= Vst2Preset::bankParams)
            EXPECT_EQ (back->currentProgram, p.currentProgram);
        ASSERT_EQ (back->programs.size(), p.programs.size());
        for (size_t i = 0; i < p.programs.size(); ++i)
        {
            EXPECT_EQ (back->programs[i].name, p.programs[i].name);
            ASSERT_EQ (back->programs[i].params.size(), p.programs[i].params.size());
            for (size_t k = 0; k < p.programs[i].params.size(); ++k)
                EXPECT_EQ (bitsOf (back->programs[i].params[k]), bitsOf (p.programs[i].params[k]));
        }
    }
}

TEST (Vst2PresetFiles, HeadersCountsAndNamesAsWritten)
{
    Vst2Preset empty;
    auto bytes = writeFxpPreset (empty);
    EXPECT_EQ (bytes.size(), 56u);
    EXPECT_EQ (word (bytes, 24), 0u);

    Vst2Preset bank;
    bank.type = Vst2Preset::bankParams;
    bytes = writeFxpPreset (bank);
    EXPECT_EQ (bytes.size(), 156u);
    EXPECT_EQ (word (bytes, 12), 2u);
    ASSERT_TRUE (readFxpPreset (bytes).has_value());
    EXPECT_TRUE (readFxpPreset (bytes)->programs.empty());

    bank.type = Vst2Preset::bankChunk;
    for (int n : { 0, 1, -4 })
    {
        bank.numPrograms = n;
        EXPECT_EQ (word (writeFxpPreset (bank), 24), 1u) << n;
    }
    Vst2Preset unknown;
    unknown.type = 4;
    EXPECT_TRUE (writeFxpPreset (unknown).empty());

    struct Case
    {
        std::string name, read;
    };
    for (const auto& c : { Case { std::string (27, 'x'), std::string (27, 'x') }, Case { std::string (28, 'y'), std::string (27, 'y') } })
    {
        Vst2Preset p;
        p.programs = { program (c.name, {}) };
        bytes = writeFxpPreset (p);
        EXPECT_EQ (bytes[28 + 27], 0);
        EXPECT_EQ (readFxpPreset (bytes)->programs[0].name, c.read);
    }
    // a name field without any zero byte reads whole
    Vst2Preset p;
    p.programs = { program ("", {}) };
    bytes = writeFxpPreset (p);
    std::fill (bytes.begin() + 28, bytes.begin() + 56, 'z');
    EXPECT_EQ (readFxpPreset (bytes)->programs[0].name, std::string (28, 'z'));
}

TEST (Vst2PresetFiles, DamagedRecordsGiveNoProgram)
{
    Vst2Preset p;
    p.programs = { program ("P", std::vector<float> (4, 0.5f)) };
    const auto good = writeFxpPreset (p);
    struct Case
    {
        const char* what;
        size_t at;
        std::uint32_t value;
        bool reads;
    };
    for (const auto& c : { Case { "65536 values that the file lacks", 24, 65536, false }, Case { "65537 values", 24, 65537, false },
                           Case { "more values than bytes", 24, 5, false }, Case { "fewer values than bytes", 24, 3, true },
                           Case { "wrong chunk magic", 0, 0x43636e4c, false }, Case { "wrong record magic", 8, 0x46784378, false } })
    {
        auto bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[c.at + (size_t) i] = (std::uint8_t) (c.value >> (24 - 8 * i));
        EXPECT_EQ (readFxpPreset (bytes).has_value(), c.reads) << c.what;
    }
    // 65536 values present are read
    Vst2Preset big;
    big.programs = { program ("", std::vector<float> (65536, 0.125f)) };
    const auto read = readFxpPreset (writeFxpPreset (big));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->programs[0].params.size(), 65536u);

    // chunk programs: too large, top bit set, empty
    Vst2Preset chunk;
    chunk.type = Vst2Preset::programChunk;
    chunk.chunk = { 9, 9, 9 };
    auto bytes = writeFxpPreset (chunk);
    {
        auto longer = bytes;
        longer[59] = 4;
        FxpReader r (longer);
        Vst2Preset target;
        target.chunk = { 1 };
        EXPECT_FALSE (readFxpProgram (r, target).has_value());
        EXPECT_FALSE (r.ok);
        EXPECT_TRUE (target.chunk.empty());
    }
    {
        auto huge = bytes;
        huge[56] = 0x80;
        FxpReader r (huge);
        Vst2Preset target;
        target.chunk = { 1 };
        EXPECT_FALSE (readFxpProgram (r, target).has_value());
        EXPECT_EQ (target.chunk, std::vector<std::uint8_t> { 1 });
    }
    chunk.chunk.clear();
    const auto none = readFxpPreset (writeFxpPreset (chunk));
    ASSERT_TRUE (none.has_value());
    EXPECT_EQ (none->type, Vst2Preset::programChunk);
    EXPECT_TRUE (none->chunk.empty());

    // a version-1 bank has no current program
    Vst2Preset bank;
    bank.type = Vst2Preset::bankParams;
    bank.currentProgram = 3;
    bank.programs = { program ("a", { 1.0f }) };
    bytes = writeFxpPreset (bank);
    bytes[15] = 1;
    const auto old = readFxpPreset (bytes);
    ASSERT_TRUE (old.has_value());
    EXPECT_EQ (old->currentProgram, 0);
    EXPECT_EQ (old->programs.size(), 1u);
    bytes[27] = 0x41; // 16385 programs
    bytes[26] = 0x40;
    EXPECT_FALSE (readFxpPreset (bytes).has_value());

    FxpReader r (good);
    r.pos = good.size() - 2;
    EXPECT_TRUE (readFxpBytes (r, 0).empty());
    EXPECT_TRUE (r.ok);
    EXPECT_TRUE (readFxpBytes (r, 3).empty());
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.pos, good.size() - 2);
}

TEST (Vst2PresetFiles, RandomTruncatedAndOversizedBytesNeverReadPastTheEnd)
{
    std::mt19937 random (31);
    Vst2Preset bank;
    bank.type = Vst2Preset::bankParams;
    bank.programs = { program ("a", { 0.1f, 0.2f }), program ("b", { 0.3f }) };
    Vst2Preset chunkBank;
    chunkBank.type = Vst2Preset::bankChunk;
    chunkBank.chunk.assign (64, 7);
    Vst2Preset single;
    single.programs = { program ("p", { 0.5f, 0.25f }) };
    for (const auto& seed : { writeFxpPreset (bank), writeFxpPreset (chunkBank), writeFxpPreset (single) })
    {
        for (size_t n = 0; n < seed.size(); ++n)
            EXPECT_FALSE (readFxpPreset (std::vector<std::uint8_t> (seed.begin(), seed.begin() + (long) n)).has_value()) << n;
        for (int i = 0; i < 3000; ++i)
        {
            auto bytes = seed;
            const int flips = 1 + (int) (random() % 6);
            for (int f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] = (std::uint8_t) random();
            if (random() % 3 == 0)
                bytes.resize (random() % (bytes.size() + 1));
            if (const auto read = readFxpPreset (bytes))
            {
                size_t values = 0;
                for (const auto& p : read->programs)
                    values += p.params.size();
                EXPECT_LE (values * 4 + read->chunk.size(), bytes.size());
            }
        }
    }
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<std::uint8_t> bytes (random() % 400);
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (bytes.size() >= 12 && random() % 2 == 0)
            std::memcpy (bytes.data() + 8, random() % 2 == 0 ? "FxBk" : "FPCh", 4);
        readFxpPreset (bytes);
    }
}
} // namespace
} // namespace kelv
