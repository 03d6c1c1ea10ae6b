#include "instruments/nfx/NoteEffectState.h"
#include "instruments/nfx/SequencerSettings.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv::nfx
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

void putLe (Bytes& out, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

Bytes sub (const char* tag, const Bytes& data)
{
    Bytes out (tag, tag + 4);
    putLe (out, data.size(), 4);
    out.insert (out.end(), data.begin(), data.end());
    return out;
}

Bytes cat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

/** A payload with one bank chunk of the given content; `lengthDelta` misstates L. */
Bytes payloadOf (const Bytes& content, int lengthDelta = 0)
{
    Bytes out;
    putLe (out, 2, 4);
    putLe (out, 1, 4);
    putLe (out, 12 + content.size(), 8);
    putLe (out, 1, 4);
    out.insert (out.end(), { 'b', 'b', 'n', 'k' });
    putLe (out, (std::uint64_t) ((std::int64_t) content.size() + lengthDelta), 4);
    out.insert (out.end(), content.begin(), content.end());
    return out;
}

TEST (SequencerSettings, FactoryBankRoundTrips)
{
    const SequencerSettings factory;
    ASSERT_EQ (factory.programs.size(), 128u);
    EXPECT_EQ (factory.chains.size(), 16u);
    EXPECT_EQ (factory.currentProgram(), 2);
    EXPECT_EQ (factory.programName (2), "Up 4 keys");
    EXPECT_EQ (factory.programName (127), "Initial");
    EXPECT_EQ (factory.value (41), 50);               // gate of program 2
    EXPECT_EQ (factory.value (128 + 3 * 64 + 1), 8);  // note select N2 at step 1
    EXPECT_EQ (factory.value (40, 14), 12);
    EXPECT_EQ (factory.value (42, 14), 5);
    EXPECT_EQ (factory.value (55, 15), 30);
    EXPECT_EQ (factory.value (128 + 2 * 64 + 5, 13), 3); // a tie at s mod 4 = 1
    EXPECT_EQ (factory.value (128 + 2 * 64 + 7, 13), 2); // a rest at s mod 8 = 7
    EXPECT_EQ (factory.value (128 + 0 * 64 + 15, 10), -1);

    const auto bytes = encodeSequencer (factory);
    const auto back = decodeSequencer (bytes);
    ASSERT_TRUE (back);
    EXPECT_EQ (encodeSequencer (*back), bytes);
    EXPECT_EQ (defaultPayload (sequencer), bytes);
}

TEST (SequencerSettings, DecodingRefusesWhatIsDamaged)
{
    const Bytes fixed20 (20, 0), fixed19 (19, 0);
    const auto program = sub ("prog", cat ({ sub ("prgp", { 16 }), sub ("pgnm", { 'A' }) }));
    struct Case
    {
        const char* name;
        Bytes payload;
        bool decodes;
    };
    auto versionOne = payloadOf (cat ({ sub ("fixp", fixed20), program }));
    versionOne[0] = 1;
    const Case cases[] = {
        { "complete", payloadOf (cat ({ sub ("fixp", fixed20), program })), true },
        { "fixed values too short", payloadOf (cat ({ sub ("fixp", fixed19), program })), false },
        { "no program", payloadOf (sub ("fixp", fixed20)), false },
        { "version 1", versionOne, false },
        { "15 bytes", Bytes (15, 0), false },
        { "last sub-chunk ends early", payloadOf (cat ({ sub ("fixp", fixed20), program, Bytes (2, 0) })), false },
        { "L of 5", payloadOf (Bytes (5, 0)), false },
        { "L past the chunk", payloadOf (cat ({ sub ("fixp", fixed20), program }), 4), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decodeSequencer (c.payload).has_value(), c.decodes) << c.name;

    std::mt19937 rng (9);
    const auto good = encodeSequencer ({});
    for (int i = 0; i < 300; ++i)
    {
        Bytes b (good.begin(), good.begin() + (std::ptrdiff_t) (rng() % good.size()));
        for (int k = 0; k < 4 && ! b.empty(); ++k)
            b[rng() % b.size()] = (std::uint8_t) rng();
        if (const auto s = decodeSequencer (b))
            EXPECT_FALSE (s->programs.empty());
    }
}

TEST (SequencerSettings, UnknownChunksSurviveAndLaneTagsNeedTheirLength)
{
    const auto ownTag = sub ("zzzz", { 1, 2, 3 });
    const auto shortLane = sub ("stp3", Bytes (63, 7));
    const auto payload = payloadOf (cat ({ sub ("fixp", Bytes (20, 0)), sub ("chns", Bytes (8, 1)),
                                           sub ("prog", cat ({ sub ("prgp", { 16 }), shortLane })), ownTag }));
    const auto s = decodeSequencer (payload);
    ASSERT_TRUE (s);
    EXPECT_TRUE (s->chains.empty()); // a sequence before any chain is ignored
    ASSERT_EQ (s->programs[0].extras.size(), 1u);
    EXPECT_EQ (s->programs[0].extras[0], shortLane);
    EXPECT_EQ (s->programs[0].lanes[3][0], 0);
    ASSERT_EQ (s->bankExtras.size(), 1u);
    EXPECT_EQ (s->bankExtras[0], ownTag);
    EXPECT_TRUE (s->extra2.empty());
    const auto again = decodeSequencer (encodeSequencer (*s));
    ASSERT_TRUE (again);
    EXPECT_EQ (again->bankExtras, s->bankExtras);
    EXPECT_EQ (encodeSequencer (*again), encodeSequencer (*s)); // no chunk 2 appears
}

TEST (SequencerSettings, ValuesLanesNamesAndRotation)
{
    SequencerSettings s;
    s.sharedValues.resize (3);
    s.setValue (43, 5);
    ASSERT_EQ (s.sharedValues.size(), 5u);
    EXPECT_EQ (s.sharedValues[3], 0);
    EXPECT_EQ (s.sharedValues[4], 1);

    EXPECT_EQ (s.value (200), s.program().lanes[1][8]);
    s.setValue (150, -20);
    EXPECT_EQ (s.program().lanes[0][22], -12);
    EXPECT_EQ (s.value (30), 0);
    EXPECT_EQ (SequencerSettings::maximum (100), 0);
    EXPECT_TRUE (SequencerSettings::isPerProgram (40));
    EXPECT_FALSE (SequencerSettings::isPerProgram (43));
    EXPECT_FALSE (SequencerSettings::isPerProgram (5));

    s.setProgramName (2, std::string (60, 'x'));
    EXPECT_EQ (s.programName (2).size(), 47u);

    s.setValue (40, 4);
    for (int step = 0; step < 6; ++step)
        s.setValue (128 + 4 * 64 + step, 10 + step); // velocity lane: 10 11 12 13 14 15
    s.rotate (1);
    const auto& lane = s.program().lanes[4];
    EXPECT_EQ (std::vector<int> (lane.begin(), lane.begin() + 6), (std::vector<int> { 13, 10, 11, 12, 14, 15 }));
    s.rotate (-1);
    EXPECT_EQ (lane[0], 10);
}
} // namespace
} // namespace kelv::nfx
