#include "instruments/MidiOutState.h"
#include "model/Song.h"
#include "presets/natives/NativeParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
kelv::SurfaceControl surfaceControl (std::uint8_t kind, float value, float value2 = 0.0f)
{
    kelv::SurfaceControl c;
    c.kind = kind;
    c.value = value;
    c.value2 = value2;
    return c;
}
} // namespace


using namespace kelv;

TEST (ValueLaws, FaderAndKnobs)
{
    EXPECT_EQ (faderToGain (0.8f), 1.0f);
    EXPECT_EQ (faderToGain (0.0f), 0.0f);
    EXPECT_NEAR (faderToGain (1.0f), 1.9032763f, 1e-6f);
    EXPECT_LT (gainToFader (1.9031f), 1.0f);
    EXPECT_GT (gainToFader (1.9031f), 0.9999f);
    EXPECT_EQ (gainToFader (0.0f), 0.0f);
    EXPECT_NEAR (gainToFader (1.0f), 0.8f, 1e-6f);
    EXPECT_NEAR (powerCurve11 (1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (expKnob01To100 (0.0f), 0.1, 1e-9);
    EXPECT_NEAR (expKnob01To100 (1.0f), 100.0, 1e-6);
    EXPECT_NEAR (linKnob01To2 (-1.0f), 0.1, 1e-9);
    EXPECT_NEAR (linKnob01To2 (2.0f), 2.0, 1e-6);

    EXPECT_EQ (synthParamName (4), "Cutoff");
    EXPECT_EQ (synthParamName (8), "");
    EXPECT_NEAR (synthParamValue (4, 0.5f), 1000.0f, 0.1f);
    EXPECT_NEAR (synthParamValue (0, 0.5f), 0.2f, 1e-5f);
    EXPECT_EQ (synthParamValue (0, 0.0f), 0.0f);
    EXPECT_NEAR (synthParamValue (2, 0.25f), 0.25f, 1e-6f);
    EXPECT_NEAR (synthParamNormalized (4, 1000.0f), 0.5f, 1e-5f);

    SamplerSettings s;
    s.cutoff = 1000.0f;
    EXPECT_NEAR (s.normalizedValue (4), 0.5f, 1e-4f);
    s.drVolumeEnvelope = { 1 };
    s.drChannel = { 1 };
    s.setNormalizedValue (6, 0.3f);
    EXPECT_FALSE (s.drChannel.empty());
    s.setNormalizedValue (4, 0.3f);
    EXPECT_TRUE (s.drChannel.empty());
    EXPECT_FALSE (s.drVolumeEnvelope.empty());
    s.setNormalizedValue (0, 0.3f);
    EXPECT_TRUE (s.drVolumeEnvelope.empty());
}

TEST (ValueLaws, Swing)
{
    EXPECT_EQ (swingDelay (240, 1.0f, 1.0f), 120);
    EXPECT_EQ (swingDelay (480, 1.0f, 1.0f), 0);
    EXPECT_EQ (swingDelay (300, 1.0f, 1.0f), 60);
    EXPECT_EQ (swingDelay (240, 0.0f, 1.0f), 0);
    EXPECT_EQ (swingDelay (240, 0.5f, 1.0f), 60);
}

namespace
{
Song mixerSong()
{
    Song s;
    s.mixer = makeMixerInserts (3);
    s.channels.resize (2);
    s.mixer[1].effects.resize (2);
    s.mixer[1].effects[1].kind = 4;
    s.mixer[1].sends.push_back ({ 2, 0.8f });
    return s;
}
} // namespace

TEST (AutomationTargets, ReadAndWrite)
{
    Song s = mixerSong();
    using T = AutomationTarget;

    EXPECT_NEAR (s.valueOf ({ T::tempo }), 0.234375f, 1e-7f);
    EXPECT_TRUE (s.setValue ({ T::tempo }, 0.0f));
    EXPECT_EQ (s.bpm, 10.0);
    EXPECT_TRUE (s.setValue ({ T::tempo }, 1.0f));
    EXPECT_EQ (s.bpm, 522.0);

    EXPECT_TRUE (s.setValue ({ T::channelPan, 1 }, 0.5f));
    EXPECT_EQ (s.channels[1].pan, 0.0f);
    s.channels[1].pan = -1.0f;
    EXPECT_EQ (s.valueOf ({ T::channelPan, 1 }), 0.0f);
    EXPECT_EQ (s.valueOf ({ T::channelPan, 2 }), -1.0f);
    EXPECT_FALSE (s.setValue ({ T::channelVolume, 5 }, 0.5f));

    EXPECT_TRUE (s.setValue ({ T::mixerSend, 1, 2 }, 1.0f));
    EXPECT_EQ (s.mixer[1].sends[0].level, 1.9031f);
    EXPECT_EQ (s.valueOf ({ T::mixerSend, 0, 2 }), -1.0f);
    EXPECT_FALSE (s.setValue ({ T::mixerSend, 0, 2 }, 1.0f));
    EXPECT_FALSE (s.setValue ({ T::mixerSend, 1, 3 }, 1.0f));
    s.mixer[2].toMaster = false;
    EXPECT_EQ (s.valueOf ({ T::mixerSend, 2, 0 }), -1.0f);
    EXPECT_TRUE (s.setValue ({ T::mixerSend, 1, 0 }, 0.8f));
    EXPECT_EQ (s.mixer[1].masterLevel, 1.0f);

    EXPECT_EQ (s.valueOf ({ T::effectParam, 1, 7, 0 }), 0.5f);
    EXPECT_FALSE (s.setValue ({ T::effectParam, 1, 7, 0 }, 0.2f));
    EXPECT_EQ (s.valueOf ({ T::effectParam, 1, 1, 0 }), 0.5f);
    EXPECT_FALSE (s.setValue ({ T::effectParam, 1, 1, 0 }, 0.2f));
    EXPECT_TRUE (s.setValue ({ T::effectParam, 1, 0, 191 }, 0.25f));
    EXPECT_EQ (s.valueOf ({ T::effectParam, 1, 0, 191 }), 0.25f);
    EXPECT_EQ (s.valueOf ({ T::effectParam, 9, 0, 0 }), -1.0f);
    EXPECT_TRUE (s.setValue ({ T::effectMix, 1, 0 }, 0.3f));
    EXPECT_EQ (s.valueOf ({ T::effectMix, 1, 0 }), 0.3f);

    EXPECT_EQ (s.valueOf ({ T::none }), -1.0f);
    EXPECT_FALSE (s.setValue ({ 12 }, 0.3f));
}

TEST (AutomationTargets, ChannelParameters)
{
    Song s = mixerSong();
    using T = AutomationTarget;
    s.channels[0].instrument = 5;
    s.channels[0].samplerSettings.drChannel = { 3 };
    EXPECT_TRUE (s.setValue ({ T::channelParam, 0, 0, 4 }, 0.5f));
    EXPECT_NEAR (s.channels[0].samplerSettings.cutoff, 1000.0f, 0.1f);
    EXPECT_TRUE (s.channels[0].samplerSettings.drChannel.empty());
    EXPECT_NEAR (s.valueOf ({ T::channelParam, 0, 0, 4 }), 0.5f, 1e-4f);

    s.channels[1].instrument = 44;
    s.channels[1].patcher.surface = { surfaceControl (1, 0.1f), surfaceControl (SurfaceControl::xyPad, 0.2f, 0.3f), surfaceControl (2, 0.4f) };
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 2 }), 0.3f);
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 3 }), 0.4f);
    EXPECT_TRUE (s.setValue ({ T::channelParam, 1, 0, 1 }, 0.9f));
    EXPECT_EQ (s.channels[1].patcher.surface[1].value, 0.9f);
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 9 }), 0.5f);
    EXPECT_FALSE (s.setValue ({ T::channelParam, 1, 0, 9 }, 0.9f));

    // a kind with native parameters: Rurodi Zizuzuroza keeps whole values in a 428-byte state
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::zizuzuroza;
    c.pluginState.assign (428, 0);
    c.pluginState[0] = 7;
    s.channels.push_back (c);
    EXPECT_TRUE (s.setValue ({ T::channelParam, 2, 0, 0 }, 0.25f)); // "Grain attack" 50..500
    EXPECT_EQ (natives::readParam (s.channels[2], 0), 163.0f);        // 162.5 rounded half away from zero
    EXPECT_NEAR (s.valueOf ({ T::channelParam, 2, 0, 0 }), 113.0f / 450.0f, 1e-6f);
    EXPECT_FALSE (s.setValue ({ T::channelParam, 2, 0, 40 }, 0.25f));
    EXPECT_EQ (s.valueOf ({ T::channelParam, 2, 0, 40 }), 0.5f);
}

TEST (AutomationTargets, InitialValues)
{
    Song s = mixerSong();
    using T = AutomationTarget;
    s.setInitialValue ({ T::none }, 0.5f);
    EXPECT_TRUE (s.initialValues.empty());
    s.setInitialValue ({ T::mixerVolume, 1 }, 0.3f);
    s.setInitialValue ({ T::mixerVolume, 1 }, 1.7f);
    ASSERT_EQ (s.initialValues.size(), 1u);
    EXPECT_EQ (s.initialValues[0].value, 1.0f);
    s.setInitialValue ({ T::channelParam, 0, 0, 500 }, 0.2f);
    EXPECT_EQ (s.initialValueIndex ({ T::channelParam, 0, 0, 500 }), 1);

    int handedOver = 0;
    s.applyInitialValues ([&] (const AutomationTarget& t, float v) { ++handedOver; EXPECT_EQ (t.c, 500); EXPECT_EQ (v, 0.2f); });
    EXPECT_EQ (handedOver, 1);
    EXPECT_EQ (s.mixer[1].volume, 1.0f);
    s.removeInitialValue ({ T::mixerVolume, 1 });
    EXPECT_EQ (s.initialValues.size(), 1u);
    EXPECT_EQ (s.initialValueIndex ({ T::mixerVolume, 1 }), -1);
}

TEST (AutomationCurves, ValueAtAndCurve)
{
    Automation a;
    EXPECT_EQ (a.valueAt (10.0), 0.5f);
    EXPECT_EQ (a.lastTick(), 1);
    a.points = { { 0, 0.0f, 0.0f }, { 960, 1.0f, 0.0f } };
    EXPECT_FLOAT_EQ (a.valueAt (480.0), 0.5f);
    EXPECT_EQ (a.valueAt (-5.0), 0.0f);
    EXPECT_EQ (a.valueAt (2000.0), 1.0f);
    a.points[0].tension = 1.0f;
    EXPECT_FLOAT_EQ (a.valueAt (480.0), 0.00390625f);
    EXPECT_EQ (a.lastTick(), 960);

    EXPECT_EQ (a.mapThroughCurve (0.3f), 0.3f);
    a.curve = { 1.0f, 0.0f };
    EXPECT_FLOAT_EQ (a.mapThroughCurve (0.25f), 0.75f);
    EXPECT_EQ (a.mapThroughCurve (2.0f), 0.0f);

    PatternEvents lane;
    EXPECT_EQ (lane.valueAt (0.0), 0.5f);
    lane.points = { { 0, 0.2f }, { 960, 0.8f } };
    EXPECT_EQ (lane.valueAt (959.0), 0.2f);
    EXPECT_EQ (lane.valueAt (960.0), 0.8f);
    EXPECT_EQ (lane.valueAt (-1.0), 0.2f);
}

TEST (AutomationCurves, ClipsTempoAndSeconds)
{
    Song s;
    s.mode = 1;
    s.bpm = 120.0;
    Automation tempo;
    tempo.target.type = AutomationTarget::tempo;
    tempo.points = { { 0, 0.0f }, { 1920, 1.0f } };
    s.automations = { tempo };
    EXPECT_TRUE (std::isnan (s.automationValueAt (0, 0.0)));
    EXPECT_EQ (s.tempoAt (0.0), 120.0);

    Clip c;
    c.kind = Clip::automationClip;
    c.automation = 0;
    c.start = 960;
    c.length = 960;
    c.offset = 960;
    s.playlist = { c };
    EXPECT_FLOAT_EQ (s.automationValueAt (0, 0.0), 0.5f);     // before: the clip's offset
    EXPECT_FLOAT_EQ (s.automationValueAt (0, 1440.0), 0.75f); // inside
    EXPECT_FLOAT_EQ (s.automationValueAt (0, 5000.0), 1.0f);  // after: the clip's end
    EXPECT_NEAR (s.tempoAt (1440.0), 10.0 + 512.0 * 0.75, 1e-4);

    s.mode = 0;
    EXPECT_EQ (s.tempoAt (1440.0), 120.0);
    EXPECT_DOUBLE_EQ (s.secondsAt (1920), 1.0);

    s.mode = 1;
    s.playlistTracks.resize (1);
    s.playlistTracks[0].muted = true;
    EXPECT_TRUE (std::isnan (s.automationValueAt (0, 1440.0)));
    EXPECT_EQ (s.tempoAt (1440.0), 120.0);
    s.playlistTracks[0].muted = false;
    s.playlist[0].muted = true;
    EXPECT_TRUE (std::isnan (s.automationValueAt (0, 1440.0)));

    // constant automated tempo of 266 BPM: seconds follow it step by step
    s.playlist[0].muted = false;
    s.automations[0].points = { { 0, 0.5f } };
    EXPECT_NEAR (s.secondsAt (960), 60.0 / 266.0, 1e-9);
    EXPECT_EQ (s.secondsAt (0), 0.0);
}

TEST (AutomationCurves, RemoveAutomationAndSplit)
{
    Song s;
    s.automations.resize (3);
    s.arrangements.emplace_back();
    Clip c;
    c.kind = Clip::automationClip;
    for (int i = 0; i < 3; ++i)
    {
        c.automation = i;
        s.playlist.push_back (c);
        s.arrangements[1].clips.push_back (c);
    }
    s.removeAutomation (1);
    ASSERT_EQ (s.automations.size(), 2u);
    ASSERT_EQ (s.playlist.size(), 2u);
    EXPECT_EQ (s.playlist[0].automation, 0);
    EXPECT_EQ (s.playlist[1].automation, 1);
    ASSERT_EQ (s.arrangements[1].clips.size(), 2u);
    EXPECT_EQ (s.arrangements[1].clips[1].automation, 1);
    s.removeAutomation (7);
    EXPECT_EQ (s.automations.size(), 2u);

    Clip whole;
    whole.start = 0;
    whole.length = 960;
    Clip left = whole;
    Clip right = splitClip (left, 0);
    EXPECT_EQ (left.length, 1);
    EXPECT_EQ (right.start, 1);
    EXPECT_EQ (right.offset, 1);
    EXPECT_EQ (right.length, 959);
    left = whole;
    right = splitClip (left, 2000);
    EXPECT_EQ (left.length, 959);
    EXPECT_EQ (right.length, 1);
}

namespace
{
void putU32 (std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

void putF32 (std::vector<std::uint8_t>& b, float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, 4);
    putU32 (b, bits);
}

/** A minimal version-2 envelope controller state: eight articulators without points. */
std::vector<std::uint8_t> envelopeControllerState (float modX, float modY)
{
    std::vector<std::uint8_t> b { 'K', 'E', 'E', 'C' };
    putU32 (b, 2);
    putF32 (b, modX);
    putF32 (b, modY);
    putU32 (b, 0);
    for (int a = 0; a < 8; ++a)
    {
        putU32 (b, 2);
        for (int i = 0; i < 5; ++i)
            putU32 (b, 0);
        putU32 (b, 0); // no points
        for (int i = 0; i < 11; ++i)
            putU32 (b, 0);
        for (int curve = 0; curve < 6; ++curve)
        {
            putU32 (b, 0);
            putU32 (b, (std::uint32_t) -1);
        }
    }
    return b;
}
} // namespace

TEST (AutomationTargets, ControllerVoltageAndMidiOutChannels)
{
    using T = AutomationTarget;
    Song s;
    s.channels.resize (3);

    s.channels[0].instrument = 8;
    s.channels[0].controllerState = envelopeControllerState (0.25f, 0.75f);
    EXPECT_EQ (s.valueOf ({ T::channelParam, 0, 0, 88 }), 0.25f);
    EXPECT_EQ (s.valueOf ({ T::channelParam, 0, 0, 89 }), 0.75f);
    EXPECT_TRUE (s.setValue ({ T::channelParam, 0, 0, 89 }, 0.4f));
    EXPECT_EQ (s.valueOf ({ T::channelParam, 0, 0, 89 }), 0.4f);
    s.channels[0].controllerState.resize (10); // unreadable: left alone
    EXPECT_EQ (s.valueOf ({ T::channelParam, 0, 0, 88 }), 0.5f);
    EXPECT_FALSE (s.setValue ({ T::channelParam, 0, 0, 88 }, 0.4f));
    EXPECT_EQ (s.channels[0].controllerState.size(), 10u);

    s.channels[1].instrument = 45;
    std::vector<std::uint8_t> voltage;
    putU32 (voltage, 3);
    for (int i = 0; i < 8; ++i)
        putU32 (voltage, 32768);
    for (int i = 0; i < 8; ++i)
        putU32 (voltage, 65536);
    voltage.resize (123, 0);
    s.channels[1].pluginState = voltage;
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 3 }), 0.5f);
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 12 }), 1.0f);
    EXPECT_TRUE (s.setValue ({ T::channelParam, 1, 0, 12 }, 0.25f));
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 12 }), 0.25f);
    s.channels[1].pluginState.resize (50);
    EXPECT_EQ (s.valueOf ({ T::channelParam, 1, 0, 3 }), 0.5f);
    EXPECT_FALSE (s.setValue ({ T::channelParam, 1, 0, 3 }, 0.1f));

    s.channels[2].instrument = 40;
    EXPECT_TRUE (s.setValue ({ T::channelParam, 2, 0, 0 }, 0.5f)); // the program
    EXPECT_EQ (midiout::decodeState (s.channels[2].pluginState).patch, 64);
    EXPECT_FLOAT_EQ (s.valueOf ({ T::channelParam, 2, 0, 0 }), 0.5f);
    EXPECT_FALSE (s.setValue ({ T::channelParam, 2, 0, 80 }, 0.5f));
}
