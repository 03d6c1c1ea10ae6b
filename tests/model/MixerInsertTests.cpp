#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (MixerInserts, MakeMixerInserts)
{
    auto m = makeMixerInserts (16);
    ASSERT_EQ (m.size(), 17u);
    EXPECT_EQ (m[0].name, "Master");
    EXPECT_EQ (m[16].name, "Insert 16");
    for (auto& ins : m)
    {
        EXPECT_FLOAT_EQ (ins.volume, 0.8f);
        EXPECT_EQ (ins.eq[3], 90.0f);
        EXPECT_EQ (ins.eq[4], 1500.0f);
        EXPECT_EQ (ins.eq[5], 8000.0f);
        EXPECT_EQ (ins.outputChannel, -2);
    }
    EXPECT_EQ (makeMixerInserts (600).size(), 501u);
    EXPECT_EQ (makeMixerInserts (-1).size(), 1u);
}

TEST (MixerInserts, InUseByName)
{
    Song s;
    s.mixer = makeMixerInserts (5);
    EXPECT_TRUE (s.insertInUse (0));
    EXPECT_FALSE (s.insertInUse (3));
    s.mixer[3].name = "Drums";
    EXPECT_TRUE (s.insertInUse (3));
    s.mixer[3].name = "Insert 3";
    EXPECT_FALSE (s.insertInUse (3));
    s.mixer[3].name.clear();
    EXPECT_FALSE (s.insertInUse (3));
    s.mixer[4].name = "Insert 3";
    EXPECT_TRUE (s.insertInUse (4));
    EXPECT_FALSE (s.insertInUse (-1));
    EXPECT_FALSE (s.insertInUse (99));
    EXPECT_FALSE (Song {}.insertInUse (0));
}

TEST (MixerInserts, InUseByValuesAndReferences)
{
    struct Case
    {
        const char* what;
        void (*apply) (Song&);
    };
    const Case cases[] = {
        { "volume", [] (Song& s) { s.mixer[2].volume = 0.8000001f; } },
        { "colour", [] (Song& s) { s.mixer[2].colour = 1; } },
        { "pan", [] (Song& s) { s.mixer[2].pan = -0.0001f; } },
        { "muted", [] (Song& s) { s.mixer[2].muted = true; } },
        { "solo", [] (Song& s) { s.mixer[2].solo = true; } },
        { "stereo", [] (Song& s) { s.mixer[2].stereo = 0.5f; } },
        { "low eq gain", [] (Song& s) { s.mixer[2].eq[0] = -1.0f; } },
        { "high eq gain", [] (Song& s) { s.mixer[2].eq[2] = 0.5f; } },
        { "effects", [] (Song& s) { s.mixer[2].effects.resize (1); } },
        { "audio input", [] (Song& s) { s.mixer[2].inputChannel = 0; } },
        { "own send", [] (Song& s) { s.mixer[2].sends.push_back ({ 3, 0.8f }); } },
        { "second sidechain", [] (Song& s) { s.mixer[1].effects.resize (1); s.mixer[1].effects[0].sidechain2 = 2; } },
        { "transient send", [] (Song& s) { s.mixer[3].effects.resize (1); s.mixer[3].effects[0].sendTransient = 2; } },
        { "volume automation", [] (Song& s) { s.automations.resize (1); s.automations[0].target = { AutomationTarget::mixerVolume, 2 }; } },
        { "effect automation", [] (Song& s) { s.automations.resize (1); s.automations[0].target = { AutomationTarget::effectParam, 2 }; } },
        { "mix automation", [] (Song& s) { s.automations.resize (1); s.automations[0].target = { AutomationTarget::effectMix, 2 }; } },
        { "send automation", [] (Song& s) { s.automations.resize (1); s.automations[0].target = { AutomationTarget::mixerSend, 2 }; } },
        { "eq gain", [] (Song& s) { s.mixer[2].eq[1] = 1.0f; } },
        { "output", [] (Song& s) { s.mixer[2].outputChannel = -1; } },
        { "not to master", [] (Song& s) { s.mixer[2].toMaster = false; } },
        { "channel", [] (Song& s) { s.channels.resize (1); s.channels[0].mixer = 2; } },
        { "send target", [] (Song& s) { s.mixer[1].sends.push_back ({ 2, 0.8f }); } },
        { "track", [] (Song& s) { s.playlistTracks.resize (1); s.playlistTracks[0].insert = 2; } },
        { "sidechain", [] (Song& s) { s.mixer[1].effects.resize (1); s.mixer[1].effects[0].sidechain = 2; } },
        { "sustain send", [] (Song& s) { s.mixer[1].effects.resize (1); s.mixer[1].effects[0].sendSustain = 2; } },
        { "automation target", [] (Song& s) { s.automations.resize (1); s.automations[0].target = { AutomationTarget::mixerPan, 2 }; } },
        { "automation source", [] (Song& s) { s.automations.resize (1); s.automations[0].target = { AutomationTarget::mixerPan, 1 }; s.automations[0].source[0] = 2; } },
    };
    for (auto& c : cases)
    {
        Song s;
        s.mixer = makeMixerInserts (4);
        ASSERT_FALSE (s.insertInUse (2));
        c.apply (s);
        EXPECT_TRUE (s.insertInUse (2)) << c.what;
    }

    Song s;
    s.mixer = makeMixerInserts (4);
    s.mixer[2].masterLevel = 0.5f;
    s.mixer[2].invertPhase = true;
    s.mixer[2].eq[4] = 200.0f;
    s.mixer[2].dock = 0;
    EXPECT_FALSE (s.insertInUse (2));
}

TEST (MixerInserts, FirstFreeWithParticipants)
{
    Song s;
    s.mixer = makeMixerInserts (20);
    s.session.me = 7;
    s.session.participants = { Participant { 7, "me", 0, 10, 5 }, Participant { 8, "other", 0, 1, 9 } };
    EXPECT_EQ (s.firstFreeInsert(), 10);
    for (int i = 10; i <= 14; ++i)
        s.mixer[(size_t) i].muted = true;
    EXPECT_EQ (s.firstFreeInsert(), 15);

    s.session.participants[0].insertCount = 0;
    for (int i = 10; i <= 14; ++i)
        s.mixer[(size_t) i].muted = false;
    EXPECT_EQ (s.firstFreeInsert(), 10);
}

TEST (MixerInserts, ClaimFreeInsert)
{
    Song s;
    s.mixer = makeMixerInserts (4);
    s.session.participants = { Participant { 1, "me", 0, 8, 4 } };
    EXPECT_EQ (s.claimFreeInsert(), 8);
    ASSERT_EQ (s.mixer.size(), 9u);
    EXPECT_EQ (s.mixer[5].name, "Insert 5");
    EXPECT_EQ (s.mixer[8].name, "Insert 8");

    Song full;
    full.mixer = makeMixerInserts (500);
    for (auto& ins : full.mixer)
        ins.muted = true;
    EXPECT_EQ (full.claimFreeInsert(), 0);
    EXPECT_EQ (full.mixer.size(), 501u);

    Song empty;
    EXPECT_EQ (empty.claimFreeInsert(), 0);
    EXPECT_TRUE (empty.mixer.empty());

    Song grow;
    grow.mixer = makeMixerInserts (2);
    grow.mixer[1].muted = grow.mixer[2].muted = true;
    EXPECT_EQ (grow.claimFreeInsert(), 3);
    EXPECT_EQ (grow.mixer.size(), 4u);

    Song skip; // appended inserts inside another participant's range are kept, unused
    skip.mixer = makeMixerInserts (2);
    skip.mixer[1].muted = skip.mixer[2].muted = true;
    skip.session.participants = { Participant { 2, "other", 0, 3, 2 } };
    EXPECT_EQ (skip.claimFreeInsert(), 5);
    EXPECT_EQ (skip.mixer.size(), 6u);
}
