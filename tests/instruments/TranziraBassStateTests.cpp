#include "instruments/tranzirabass/TranziraBassState.h"
#include "tests/instruments/TranziraBassFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using namespace tranzirabass;
using namespace tranzirabasstest;

TEST (TranziraBassState, ValidityOfBlobs)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<std::uint8_t>()> blob;
        bool valid;
    };
    const auto with = [] (auto change) {
        return [change] {
            BlobSpec s;
            change (s);
            return makeBlob (s);
        };
    };
    const std::vector<Case> cases = {
        { "plain", with ([] (BlobSpec&) {}), true },
        { "format 2", with ([] (BlobSpec& s) { s.format = 2; }), true },
        { "format 3", with ([] (BlobSpec& s) { s.format = 3; }), false },
        { "version 0", with ([] (BlobSpec& s) { s.version = 0; }), false },
        { "version 6", with ([] (BlobSpec& s) { s.version = 6; }), false },
        { "version 1", with ([] (BlobSpec& s) { s.version = 1; }), true },
        { "trailing byte in the chunk", with ([] (BlobSpec& s) { s.trailing = { 0 }; }), false },
        { "pattern index 128", with ([] (BlobSpec& s) { s.programPattern[7] = 128; }), false },
        { "sound index -1", with ([] (BlobSpec& s) { s.programSound[7] = -1; }), false },
        { "negative note offset", with ([] (BlobSpec& s) { s.programOffset[7] = -30; }), true },
        { "playing program 128", with ([] (BlobSpec& s) { s.playing = 128; }), false },
        { "short", [] { return std::vector<std::uint8_t> { 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }; }, false },
        { "no chunk 2", [] { return std::vector<std::uint8_t> { 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9 }; }, false },
        { "chunk larger than the blob",
          [] {
              auto b = makeBlob ({});
              b.resize (b.size() - 1);
              return b;
          },
          false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isValidDrState (c.blob()), c.valid) << c.name;

    BlobSpec old;
    old.version = 1;
    const auto st = parseDrState (makeBlob (old));
    EXPECT_EQ (st.transpose, 0.0f);
    EXPECT_EQ (st.engineModel, 0);
    EXPECT_EQ (st.versionThreeWord, 4);
}

TEST (TranziraBassState, ParsesProgramsSoundsAndPatterns)
{
    BlobSpec s;
    s.playing = 5;
    s.edited = 9;
    s.programSound[9] = 3;
    s.programOffset[9] = -12;
    s.sounds[3][2] = 0.125f;
    s.patterns[9].steps[4] = { 1, true, true, true, 43, 0.9f };
    s.patterns[9].steps[5].version = 2;
    s.patterns[9].length = 12;
    s.patterns[9].tempo = 90.0;
    s.patterns[9].tempoFlag = true;
    s.patterns[9].version = 0; // no gate length: the default stays
    s.sequencerOn = true;
    s.transpose = -3;
    s.model = 2;
    const auto st = parseDrState (makeBlob (s));
    ASSERT_TRUE (st.valid);
    EXPECT_EQ (st.playingProgram, 5);
    EXPECT_EQ (st.editedProgram, 9);
    EXPECT_EQ (st.sequencerOn, 4);
    EXPECT_EQ (st.transpose, -3.0f);
    EXPECT_EQ (st.engineModel, 2);
    EXPECT_EQ (st.versionThreeWord, 7);
    EXPECT_EQ (st.sound (3)[2], 0.125f);
    const auto& p = st.patterns[9];
    EXPECT_EQ (p.length, 12);
    EXPECT_EQ (p.tempo, 90.0);
    EXPECT_TRUE (p.tempoFlag);
    EXPECT_DOUBLE_EQ (p.gateLength, 0.66);
    EXPECT_TRUE (p.steps[4].slide && p.steps[4].gate && p.steps[4].accent);
    EXPECT_EQ (p.steps[4].note, 43);
    EXPECT_EQ (p.positions[5].accent, 0u); // a version-2 step has no accent byte
    EXPECT_EQ (*st.sequencerParam (100), 12.0f);
    EXPECT_EQ (*st.sequencerParam (110 + 5 * 4), 43.0f);
    EXPECT_EQ (*st.sequencerParam (110 + 5 * 4 + 1), 3.0f);
    EXPECT_FALSE (st.sequencerParam (99).has_value());
}

TEST (TranziraBassState, ParameterListNamesAndRanges)
{
    const auto& specs = paramSpecs();
    ASSERT_EQ (specs.size(), 124u);
    EXPECT_TRUE (std::is_sorted (specs.begin(), specs.end(), [] (const auto& a, const auto& b) { return a.number < b.number; }));
    EXPECT_EQ (findParam (41)->name, "303 pulse");
    EXPECT_EQ (findParam (100)->name, "Sequence length");
    EXPECT_EQ (findParam (110)->name, "Step 1 note");
    EXPECT_EQ (findParam (189)->name, "Step 16 accent");
    EXPECT_EQ (findParam (111)->maximum, 10.0f);
    EXPECT_EQ (findParam (50), nullptr);
}

TEST (TranziraBassState, WritesParametersIntoTheBlob)
{
    BlobSpec s;
    s.edited = 2;
    s.patterns[2].steps[2].note = 61;
    s.patterns[2].steps[3].note = 140;
    s.patterns[2].steps[4].note = 125;
    auto blob = makeBlob (s);
    struct Case
    {
        int number;
        float value, expected;
    };
    const Case cases[] = {
        { 110 + 5 * 2 + 1, 4.0f, 49.0f },   // octave 4 of note 61
        { 110 + 5 * 3 + 1, 4.0f, 59.0f }, // a note above 131 keeps 11
        { 100, 0.0f, 1.0f },  { 100, 20.0f, 16.0f }, { 101, 1.0f, 1.0f }, { 110, 200.0f, 131.0f },
        { 112, 1.0f, 1.0f },  { 113, 0.4f, 0.0f },   { 2, 0.75f, 0.75f },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeParam (blob, c.number, c.value)) << c.number;
        const bool octave = c.number >= 110 && (c.number - 110) % 5 == 1;
        EXPECT_EQ (*readParam (blob, octave ? c.number - 1 : c.number), c.expected) << c.number; // an octave shows in the note
    }
    ASSERT_TRUE (shiftPatternOctaves (blob, 1));
    EXPECT_EQ (*readParam (blob, 110 + 5 * 4), 125.0f); // 137 folds down by an octave
    EXPECT_FALSE (writeParam (blob, 2, std::nanf ("")));
    EXPECT_FALSE (writeParam (blob, 99, 1.0f));
    ASSERT_TRUE (selectProgram (blob, 7));
    EXPECT_EQ (readPatternView (blob).editedProgram, 7);
    EXPECT_FALSE (selectProgram (blob, 128));
    ASSERT_TRUE (clearPattern (blob));
    const auto view = readPatternView (blob);
    EXPECT_EQ (view.steps[0].note, 60);
    EXPECT_EQ (view.steps[0].gate, 0);
}

TEST (TranziraBassState, AccentOnAStepWithoutItGrowsTheBlob)
{
    BlobSpec s;
    s.patterns[0].steps[6].version = 0;
    auto blob = makeBlob (s);
    const auto size = blob.size();
    ASSERT_TRUE (writeParam (blob, 110 + 5 * 6 + 4, 1.0f));
    EXPECT_EQ (blob.size(), size + 1);
    const auto st = parseDrState (blob);
    ASSERT_TRUE (st.valid);
    EXPECT_TRUE (st.patterns[0].steps[6].accent);
    EXPECT_NE (st.patterns[0].positions[6].accent, 0u);
    EXPECT_EQ (st.patterns[0].steps[7].note, 60); // the steps after it still parse
}

TEST (TranziraBassState, RandomAndDamagedBlobsNeverReadPastTheEnd)
{
    std::mt19937 rng (28);
    const auto good = makeBlob ({});
    for (int round = 0; round < 300; ++round)
    {
        std::vector<std::uint8_t> blob;
        switch (round % 3)
        {
            case 0:
                blob.resize ((size_t) (rng() % 4000));
                for (auto& b : blob)
                    b = (std::uint8_t) rng();
                if (blob.size() >= 4)
                    blob[0] = 1, blob[1] = blob[2] = blob[3] = 0;
                break;
            case 1: blob.assign (good.begin(), good.begin() + (long) (rng() % good.size())); break;
            default:
                blob = good;
                for (int k = 0; k < 8; ++k)
                    blob[rng() % blob.size()] = (std::uint8_t) rng();
                break;
        }
        const auto st = parseDrState (blob);
        if (round % 3 == 1)
            EXPECT_FALSE (st.valid);
        (void) readParam (blob, (int) (rng() % 190));
        (void) writeParam (blob, (int) (rng() % 190), 0.7f);
        (void) writeParam (blob, 110 + 5 * (int) (rng() % 16) + 4, 1.0f);
        (void) readPatternView (blob);
        (void) shiftPatternOctaves (blob, -1);
        (void) selectProgram (blob, 3);
    }
}

TEST (TranziraBassState, EngineFileWavesAreFoundAndConverted)
{
    const auto bytes = engineFileBytes();
    const auto data = dllDataFromBytes (bytes);
    ASSERT_NE (data, nullptr);
    ASSERT_EQ (data->first.size(), 57u);
    ASSERT_EQ (data->second.size(), 55u);
    const auto& w = data->first[0];
    ASSERT_EQ (w.length, 4096);
    ASSERT_EQ (w.samples.size(), 4097u);
    // A square of 20000 and 0 becomes two levels 20000/32768 x 120/19 apart around a zero mean.
    const float high = (float) ((double) (20000.0f / 32768.0f) - 0.63) * (120.0f / 19.0f);
    const float low = (float) (0.0 - 0.63) * (120.0f / 19.0f);
    EXPECT_NEAR (w.samples[0], (high - low) / 2.0f, 1e-4f);
    EXPECT_NEAR (w.samples[3000], (low - high) / 2.0f, 1e-4f);
    EXPECT_EQ (w.samples[4096], w.samples[0]);

    auto noMz = bytes;
    noMz[0] = 'X';
    auto short4095 = bytes;
    short4095.resize (4095);
    auto noSecond = bytes;
    noSecond.resize (bytes.size() - 10);
    for (const auto* damaged : { &noMz, &short4095, &noSecond })
        EXPECT_EQ (dllDataFromBytes (*damaged), nullptr);

    std::mt19937 rng (55);
    for (int round = 0; round < 60; ++round)
    {
        auto b = bytes;
        if (round % 2 == 0)
            b.resize (4096 + rng() % (bytes.size() - 4096));
        for (int k = 0; k < 30; ++k)
            b[4096 + rng() % (b.size() - 4096)] = (std::uint8_t) rng();
        const auto d = dllDataFromBytes (b);
        if (d != nullptr)
            for (const auto& wave : d->first)
                EXPECT_EQ (wave.samples.size(), (size_t) wave.length + 1);
    }
}

TEST (TranziraBassState, EngineFileLoadsAreSharedWhileHeld)
{
    EXPECT_FALSE (tranziraBassDataAvailable ("/nonexistent/darazadevo/engine_x64.dll"));
    EXPECT_FALSE (tranziraBassDataAvailable (""));
    EngineFile file;
    auto a = loadDllData (file.path());
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (loadDllData (file.path()), a);
    const auto* first = a.get();
    a.reset();
    const auto b = loadDllData (file.path());
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->first.size(), 57u);
    (void) first;
}
} // namespace
} // namespace kelv
