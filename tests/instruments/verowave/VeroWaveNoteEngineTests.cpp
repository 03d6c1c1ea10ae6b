// How the VeroWave engine picks zones and voices for its notes.
#include "instruments/verowave/VeroWaveEngine.h"
#include "VeroWaveFixtures.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace vwtest;

struct VeroWaveNotes : testing::Test
{
    dw::EngineHandle handle;
    dw::Engine& engine = *handle.engine;
    float out[2 * 256] {};

    /** Loads the program as its stored state reads back. */
    void load (const dw::Program& program)
    {
        const auto state = dw::parseState (stateBytes ({ program }));
        ASSERT_TRUE (state);
        engine.loadProgram (state->programs[0], {}, { 0, 0, 0 });
    }
    void tick() { engine.render (out, 256); }

    /** The zones of the sounding voices, in voice order. */
    std::vector<int> soundingZones() const
    {
        std::vector<int> zones;
        for (const auto& v : engine.voices)
            if (v.sounding())
                zones.push_back (v.zoneIndex);
        return zones;
    }

    std::vector<int> zonesOfNote (std::int64_t id) const
    {
        std::vector<int> zones;
        for (const auto& v : engine.voices)
            if (v.sounding() && v.noteId == id && v.ampState != 4)
                zones.push_back (v.zoneIndex);
        return zones;
    }
};

dw::Program twoZones (int group, int mode)
{
    auto program = programOf ({ playingZone (44100), playingZone (44100) });
    for (auto& z : program.zones)
        z.groupIndex = group, z.playMode = 2, z.loopEnd = 44100;
    program.groups[(size_t) group].selectionMode = mode;
    return program;
}

TEST_F (VeroWaveNotes, SelectionModesPickZones)
{
    struct Case
    {
        int group, mode;
        std::vector<std::vector<int>> picks; // zones of successive notes
    };
    for (const auto& c : std::vector<Case> { { 0, 1, { { 0, 1 }, { 0, 1 } } },      // group 0 always layers: no stored mode reaches it
                                             { 1, 0, { { 0, 1 }, { 0, 1 } } },      // layering
                                             { 1, 1, { { 0 }, { 1 }, { 0 }, { 1 } } } }) // cycle
    {
        load (twoZones (c.group, c.mode));
        for (size_t n = 0; n < c.picks.size(); ++n)
        {
            engine.startNote ((std::int64_t) n + 1, 60, 100, 1.0f, 0.0f, 0.0f);
            EXPECT_EQ (zonesOfNote ((std::int64_t) n + 1), c.picks[n]) << c.group << " " << c.mode << " note " << n;
        }
    }
    // Random without immediate repeat never picks the same zone twice running with two zones.
    load (twoZones (2, 3));
    int last = -1, changes = 0;
    for (int n = 1; n <= 40; ++n)
    {
        engine.startNote (n, 60, 100, 1.0f, 0.0f, 0.0f);
        const auto zones = zonesOfNote (n);
        ASSERT_EQ (zones.size(), 1u);
        changes += zones[0] != last ? 1 : 0;
        last = zones[0];
        engine.releaseNote (n);
    }
    EXPECT_GE (changes, 38); // only the draw 32767 may repeat
}

TEST_F (VeroWaveNotes, ChanceSpreadAndUncoveredKeys)
{
    auto program = twoZones (1, 0);
    program.groups[1].chance = 0.0f;
    load (program);
    engine.startNote (1, 60, 100, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE (soundingZones().empty());

    program = programOf ({ playingZone (100) });
    program.zones[0].lowVelocity = 100;
    program.zones[0].groupIndex = 3;
    program.zones[0].lowKey = 50;
    program.zones[0].highKey = 70;
    load (program);
    engine.startNote (1, 60, 88, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE (soundingZones().empty());
    program.groups[3].velocitySpread = 0.1f; // 100 - 12.7 <= 88
    load (program);
    engine.startNote (2, 60, 88, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (soundingZones(), (std::vector<int> { 0 }));

    // A key no zone covers starts nothing but enters the key table.
    engine.startNote (3, 80, 50, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (soundingZones().size(), 1u);
    EXPECT_EQ (engine.heldVelocity[80], 50);
    EXPECT_EQ (engine.noteIdOfKey[80], 3);
    EXPECT_EQ (engine.lastKey, 80);
}

TEST_F (VeroWaveNotes, VoicesAreNeverStolen)
{
    auto program = programOf ({ playingZone (44100) });
    program.zones[0].playMode = 2;
    program.zones[0].loopEnd = 44100;
    load (program);
    for (int n = 0; n < 256; ++n)
        engine.startNote (n + 1, n % 128, 100, 1.0f, 0.0f, 0.0f);
    tick();
    engine.startNote (1000, 60, 100, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE (zonesOfNote (1000).empty());
    EXPECT_EQ (soundingZones().size(), 256u);
}

TEST_F (VeroWaveNotes, ChokeGroupsMonoAndLegato)
{
    // Choke group 1 releases the earlier voice; group 0 never chokes.
    for (int choke : { 0, 1 })
    {
        auto program = programOf ({ playingZone (44100) });
        program.zones[0].chokeGroup = choke;
        load (program);
        engine.startNote (1, 60, 100, 1.0f, 0.0f, 0.0f);
        tick();
        engine.startNote (2, 62, 100, 1.0f, 0.0f, 0.0f);
        EXPECT_EQ (engine.voices[0].ampState == 4, choke == 1) << choke;
        EXPECT_EQ (engine.voices[1].starting, 1);
    }

    // Mono: 64 takes over from 60; releasing 64 brings 60 back with its velocity.
    auto mono = programOf ({ playingZone (44100) });
    mono.settings.voiceMode = 1;
    load (mono);
    engine.startNote (1, 60, 90, 1.0f, 0.0f, 0.0f);
    tick();
    engine.startNote (2, 64, 100, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (engine.voices[0].ampState, 4);
    EXPECT_EQ (engine.voices[0].ended, 1);
    tick();
    engine.releaseNote (2);
    EXPECT_TRUE (zonesOfNote (2).empty());
    EXPECT_EQ (zonesOfNote (1).size(), 1u);
    EXPECT_EQ (engine.heldVelocity[60], 90);

    // Mono with two zones for one note: only the last one sounds.
    auto monoTwo = programOf ({ playingZone (44100), playingZone (44100) });
    monoTwo.settings.voiceMode = 1;
    load (monoTwo);
    engine.startNote (1, 60, 100, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (soundingZones(), (std::vector<int> { 1 }));

    // Legato: the sounding voice is re-targeted.
    auto legato = programOf ({ playingZone (44100) });
    legato.settings.voiceMode = 2;
    load (legato);
    engine.startNote (1, 60, 100, 1.0f, 0.0f, 0.0f);
    tick();
    engine.startNote (2, 62, 100, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ (soundingZones().size(), 1u);
    EXPECT_EQ (engine.voices[0].previousKey, 60);
    EXPECT_EQ (engine.voices[0].key, 62);
    EXPECT_EQ (engine.voices[0].noteId, 2);
}

TEST_F (VeroWaveNotes, OneShotZonesIgnoreTheRelease)
{
    auto program = programOf ({ playingZone (44100) });
    program.zones[0].playMode = 1;
    load (program);
    engine.startNote (1, 60, 100, 1.0f, 0.0f, 0.0f);
    tick();
    engine.releaseNote (1);
    EXPECT_EQ (engine.voices[0].ampState, 3);
    // Released before its first render it is freed at once.
    engine.startNote (2, 61, 100, 1.0f, 0.0f, 0.0f);
    engine.releaseNote (2);
    EXPECT_FALSE (engine.voices[1].sounding());
}

TEST_F (VeroWaveNotes, UpdateReachesTheNotesVoicesOnly)
{
    load (twoZones (0, 0));
    engine.startNote (1, 60, 100, 1.0f, 0.0f, 0.0f);
    engine.startNote (2, 64, 100, 1.0f, 0.0f, 0.0f);
    engine.updateNote (1, 0.5f, -0.5f, 30.0f);
    for (const auto& v : engine.voices)
        if (v.sounding())
        {
            EXPECT_EQ (v.gain, v.noteId == 1 ? 0.5f : 1.0f);
            EXPECT_EQ (v.pan, v.noteId == 1 ? -0.5f : 0.0f);
            EXPECT_EQ (v.pitchCents, v.noteId == 1 ? 30.0f : 0.0f);
        }
}
} // namespace
} // namespace kelv
