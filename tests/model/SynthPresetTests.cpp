#include "model/SynthPresets.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (SynthPresets, Table)
{
    auto a = defaultSynthPatch();
    auto b = defaultSynthPatch();
    ASSERT_EQ (a.size(), 9u);
    EXPECT_EQ (a[0].settings, SynthSettings {});
    EXPECT_EQ (a[0].settings, ChannelDef {}.synthSettings);
    a[1].settings.cutoff = 1.0f;
    EXPECT_EQ (b[1].settings.cutoff, 4000.0f);
    EXPECT_EQ (b[2].name, "Reese Bass");
    EXPECT_EQ (b[2].settings.osc[2].wave, 3);
    EXPECT_EQ (b[2].settings.osc[2].octave, -2);
    EXPECT_EQ (b[7].settings.osc[2].cents, 3.0f);
    EXPECT_EQ (b[8].settings.osc[0].wave, 4);
    EXPECT_EQ (b[5].settings.resonance, 0.15f);
    EXPECT_EQ (b[5].settings.sweepTime, 0.1f);
}

TEST (SynthPresets, MakeChannel)
{
    auto c = makeSynthChannel ("Bass", "Reese Bass", 3, 0.6f);
    EXPECT_EQ (c.instrument, 4);
    EXPECT_EQ (c.mixer, 3);
    EXPECT_EQ (c.volume, 0.6f);
    EXPECT_EQ (c.synthSettings.cutoff, 900.0f);
    for (const char* missing : { "reese bass", "Reese" })
    {
        auto d = makeSynthChannel ("X", missing, 2, 0.5f);
        EXPECT_EQ (d.synthSettings, SynthSettings {});
        EXPECT_EQ (d.name, "X");
        EXPECT_EQ (d.mixer, 2);
    }
}

TEST (SynthPresets, FromChannelNames)
{
    const auto presets = defaultSynthPatch();
    auto settingsOf = [&] (const char* n)
    {
        for (auto& p : presets)
            if (p.name == n)
                return p.settings;
        return SynthSettings {};
    };
    EXPECT_EQ (channelNameFromSample ("Subtle Pad"), settingsOf ("808 Bass"));
    EXPECT_EQ (channelNameFromSample ("Grand Piano"), settingsOf ("Bell"));
    EXPECT_EQ (channelNameFromSample ("Kick 01"), SynthSettings {});
    EXPECT_EQ (channelNameFromSample (""), SynthSettings {});
    EXPECT_EQ (channelNameFromSample ("FX Sweep"), settingsOf ("Noise (risers)"));
    EXPECT_EQ (channelNameFromSample ("Downlifter"), settingsOf ("Noise (risers)"));
    EXPECT_EQ (channelNameFromSample ("Saw Bass"), settingsOf ("Reese Bass"));
}
