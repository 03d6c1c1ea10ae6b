#include "io/JsonReader.h"
#include "io/MixerTrackState.h"

#include "fx/EffectSlotRules.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (MixerTrackState, RoutingIsLeftOutAndSoundKept)
{
    Insert in;
    in.name = "Vox";
    in.muted = true;
    in.solo = true;
    in.sends = { { 3, 0.5f }, { 7, 0.5f } };
    in.outputChannel = 2;
    in.outputMode = 1;
    in.inputChannel = 1;
    in.inputStereo = false;
    in.toMaster = false;
    in.masterLevel = 0.5f;
    in.monitor = 0;
    in.standIns.push_back ({ 0, false, "/r.wav", "h", 1, "", "" });
    in.volume = 0.6f;
    in.colour = 0xff102030u;
    in.eq[0] = 4.0f;
    in.recordTo = "/takes/vox.wav";
    auto send = initEffectSlot (EffectKind::rurodiSend);
    send.params[3] = 0.01f;
    in.effects = { initEffectSlot (EffectKind::compressor), send };

    const auto text = writeMixerTrackState (in);
    juce::var root;
    ASSERT_TRUE (json::parse (text, root).wasOk());
    EXPECT_EQ (root["format"].toString(), "kelv-mixer-track");
    EXPECT_EQ ((int) root["version"], 1);
    const auto track = root["track"];
    for (auto* key : { "sends", "output", "outputMode", "input", "inputMono", "toMaster", "masterLevel", "monitor", "standIns" })
        EXPECT_FALSE (track.hasProperty (key)) << key;
    EXPECT_FALSE ((bool) track["muted"]);
    EXPECT_EQ ((int) track["effects"][1]["sendSpan"], 500);

    juce::String error;
    auto back = readMixerTrackState (text, error);
    ASSERT_TRUE (back) << error;
    EXPECT_EQ (back->name, "Vox");
    EXPECT_EQ (back->volume, 0.6f);
    EXPECT_EQ (back->eq, in.eq);
    EXPECT_EQ (back->recordTo, "/takes/vox.wav");
    EXPECT_TRUE (back->inputStereo);
    ASSERT_EQ (back->effects.size(), 2u);
    EXPECT_TRUE (back->effects[1] == send);
}

TEST (MixerTrackState, RefusesOtherFiles)
{
    for (const char* text : { "not json", "{\"format\":\"kelv-project\",\"track\":{}}", "{\"format\":\"kelv-mixer-track\",\"track\":[]}",
                              "{\"format\":\"kelv-mixer-track\"}", "[]" })
    {
        juce::String error;
        EXPECT_FALSE (readMixerTrackState (text, error)) << text;
        EXPECT_EQ (error, "not a Tavlen mixer track state");
    }
    juce::String error;
    EXPECT_TRUE (readMixerTrackState ("{\"format\":\"kelv-mixer-track\",\"version\":99,\"track\":{\"name\":\"x\"}}", error));
}

TEST (MixerTrackState, ApplyingKeepsRoutingAndReplacesTheChain)
{
    Insert target;
    target.name = "Target";
    target.colour = 0xffff0000u;
    target.sends = { { 2, 1.0f } };
    target.outputChannel = 4;
    target.muted = true;
    target.effects = { initEffectSlot (EffectKind::delay), initEffectSlot (EffectKind::reverb) };

    Insert loaded;
    loaded.volume = 0.3f;
    loaded.effects = { initEffectSlot (EffectKind::limiter) };

    Insert a = target;
    applyMixerTrackState (a, loaded, false);
    EXPECT_EQ (a.colour, 0xffff0000u);
    EXPECT_EQ (a.name, "Target");
    EXPECT_EQ (a.sends, target.sends);
    EXPECT_EQ (a.outputChannel, 4);
    EXPECT_TRUE (a.muted);
    EXPECT_EQ (a.volume, 0.3f);
    ASSERT_EQ (a.effects.size(), 1u);
    EXPECT_EQ (a.effects[0].kind, (std::uint8_t) EffectKind::limiter);

    Insert b = target;
    applyMixerTrackState (b, loaded, true);
    EXPECT_EQ (b.colour, 0u);
    EXPECT_EQ (b.name, "Target"); // an empty loaded name is not taken
}
