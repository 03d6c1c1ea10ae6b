#include "VaylerFixtures.h"

#include "instruments/vayler/VaylerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kelv;
using namespace kelv::test;
using vayler::Engine;

namespace
{
std::unique_ptr<Engine> vaylerEngine (int mode = 0, float timing = 0.0f)
{
    auto e = std::make_unique<Engine> (VaylerEngineFile::get().data);
    e->params[24] = (float) mode / 5.0f;
    e->params[25] = timing;
    e->params[3] = 0.5f;
    e->reset();
    float l = 0.0f, r = 0.0f;
    e->render (&l, &r, 1); // as the instrument does: the play mode is taken before any note
    return e;
}

void vaylerEvent (Engine& e, int kind, int key, int velocity = 100)
{
    vayler::EngineEvent ev;
    ev.kind = kind;
    ev.key = key;
    ev.value = velocity;
    ev.normalized = (float) velocity / 127.0f;
    e.queue (ev);
}

/** Renders one control tick's worth of samples (the queued events take effect at its start). */
void vaylerTick (Engine& e, int ticks = 1)
{
    float l[512] {}, r[512] {};
    for (int t = 0; t < ticks; ++t)
        e.render (l, r, 221);
}

std::multiset<int> gatedKeys (const Engine& e)
{
    std::multiset<int> keys;
    for (const auto& v : e.voices)
        if (v.gate > 0.5f)
            keys.insert ((int) v.key);
    return keys;
}
} // namespace

TEST (VaylerEngine, PlayModesChooseTheirStrings)
{
    const float D = 3.0f / 10.99f + 0.001f; // three ticks a step
    // Power chords: below 60 a fifth and an octave above, from 60 on below.
    auto power = vaylerEngine (2, D);
    vaylerEvent (*power, vayler::noteOnEvent, 59);
    vaylerTick (*power);
    EXPECT_EQ (gatedKeys (*power), (std::multiset<int> { 71, 76, 83 }));
    std::vector<int> delays;
    for (const auto& v : power->voices)
        if (v.gate > 0.5f)
            delays.push_back (v.startDelay);
    std::sort (delays.begin(), delays.end());
    EXPECT_EQ (delays, (std::vector<int> { 0, 2, 5 })) << "0, D and 2D ticks, one of them already counted";
    vaylerEvent (*power, vayler::noteOnEvent, 60);
    vaylerTick (*power);
    EXPECT_EQ (gatedKeys (*power), (std::multiset<int> { 48, 55, 60 })) << "the chord before is cut";
    vaylerEvent (*power, vayler::noteOffEvent, 60);
    vaylerTick (*power);
    EXPECT_TRUE (gatedKeys (*power).empty());

    // Auto chords follow the file's rows; a row starting negative starts nothing but still cuts.
    auto chords = vaylerEngine (1);
    vaylerEvent (*chords, vayler::noteOnEvent, 65);
    vaylerTick (*chords);
    EXPECT_EQ (gatedKeys (*chords), (std::multiset<int> { 53, 57, 60, 65 }));
    vaylerEvent (*chords, vayler::noteOffEvent, 65);
    vaylerTick (*chords);
    EXPECT_TRUE (gatedKeys (*chords).empty());

    // A note-on and its note-off queued together both act at the same tick, the note first.
    auto plain = vaylerEngine (0);
    vaylerEvent (*plain, vayler::noteOnEvent, 40);
    vaylerEvent (*plain, vayler::noteOffEvent, 40);
    vaylerTick (*plain);
    EXPECT_EQ (plain->voices[0].key, 40.0f);
    EXPECT_EQ (plain->voices[0].gate, 0.0f);
    EXPECT_EQ (plain->voices[0].keyDown, 0);

    // Seven notes on six strings: the seventh takes the oldest string.
    auto many = vaylerEngine (0);
    for (int k = 0; k < 7; ++k)
    {
        vaylerEvent (*many, vayler::noteOnEvent, 50 + k);
        vaylerTick (*many);
    }
    EXPECT_EQ (gatedKeys (*many), (std::multiset<int> { 51, 52, 53, 54, 55, 56 }));
}

TEST (VaylerEngine, SoloModesGlideAndPedalHolds)
{
    auto solo = vaylerEngine (4, 0.5f);
    vaylerEvent (*solo, vayler::noteOnEvent, 50);
    vaylerTick (*solo);
    vaylerEvent (*solo, vayler::noteOnEvent, 55);
    vaylerTick (*solo);
    EXPECT_EQ (gatedKeys (*solo), (std::multiset<int> { 50 })) << "the second key glides on the string";
    EXPECT_EQ (solo->glideTargetKey, 55);
    vaylerTick (*solo, 400);
    EXPECT_FLOAT_EQ (solo->glideKey, 55.0f);
    vaylerEvent (*solo, vayler::noteOffEvent, 55);
    vaylerTick (*solo, 400);
    EXPECT_FLOAT_EQ (solo->glideKey, 50.0f) << "back to the key still held";
    vaylerEvent (*solo, vayler::noteOffEvent, 50);
    vaylerTick (*solo);
    EXPECT_TRUE (gatedKeys (*solo).empty());

    auto pedal = vaylerEngine (0);
    vayler::EngineEvent down;
    down.kind = vayler::controllerEvent;
    down.controller = 64;
    down.value = 127;
    pedal->queue (down);
    vaylerEvent (*pedal, vayler::noteOnEvent, 45);
    vaylerEvent (*pedal, vayler::noteOnEvent, 47);
    vaylerEvent (*pedal, vayler::noteOffEvent, 45);
    vaylerTick (*pedal);
    EXPECT_EQ (gatedKeys (*pedal), (std::multiset<int> { 45, 47 })) << "held by the pedal";
    pedal->cutKey (47);
    EXPECT_EQ (gatedKeys (*pedal), (std::multiset<int> { 45 })) << "a cut ignores the pedal";
    down.value = 0;
    pedal->queue (down);
    vaylerTick (*pedal, 2);
    EXPECT_TRUE (gatedKeys (*pedal).empty()) << "the pedal up releases the key that is up";
}

TEST (VaylerEngine, WheelFretsAndTheEventRing)
{
    const struct
    {
        int position;
        float ratio;
    } frets[] = { { 0, 0.5f }, { 2, 0.5f }, { 6, 0.5297f }, { 64, 1.0f }, { 65, 1.0f }, { 67, 1.0f }, { 68, 1.0595f }, { 123, 1.8877f }, { 124, 2.0f }, { 128, 2.0f } };
    for (const auto& f : frets)
        EXPECT_FLOAT_EQ (vayler::fretRatio (f.position), f.ratio) << f.position;

    auto e = vaylerEngine();
    e->queueController (133, 8192, 0.5f);
    vaylerTick (*e);
    EXPECT_FLOAT_EQ (e->pitchRatio, 1.0f);
    e->queueController (133, 16383, 1.0f);
    vaylerTick (*e);
    EXPECT_FLOAT_EQ (e->pitchRatio, 2.0f);

    // A full ring overwrites its oldest event and stays at 1024.
    for (int i = 0; i < 1030; ++i)
        e->queueController (7, i, (float) i / 2000.0f);
    EXPECT_EQ (e->count, 1024);
    vaylerTick (*e);
    EXPECT_FLOAT_EQ (e->volume, 1029.0f / 2000.0f);
}

TEST (VaylerBlocks, ShelvesBiquadsAndLadder)
{
    vayler::ShelfBlock shelf;
    shelf.designShelf (1, 30000.0f, 6.0f, 1.0f);
    vayler::ShelfBlock atLimit;
    atLimit.designShelf (1, 21609.0f, 6.0f, 1.0f);
    EXPECT_FLOAT_EQ (shelf.shelves[1].b0, atLimit.shelves[1].b0) << "a shelf above Nyquist moves to 0.49 of the rate";
    vayler::ShelfBlock flat, flatter;
    flat.designShelf (0, 200.0f, 6.0f, 0.0f);
    flatter.designShelf (0, 200.0f, 6.0f, 0.01f);
    EXPECT_FLOAT_EQ (flat.shelves[0].b1, flatter.shelves[0].b1) << "slope 0 is 0.01";

    vayler::BiquadBank bank;
    for (int type : { vayler::peakingShape, vayler::lowShelfShape, vayler::highShelfShape })
    {
        vayler::designBiquad (bank, type, 0.0f, 1000.0f, 48000.0f, 1.5f, 3);
        EXPECT_NEAR (bank.b0[3], 1.0f, 1e-6) << type;
        EXPECT_NEAR (bank.b1[3], bank.a1[3], 1e-6) << type;
        EXPECT_NEAR (bank.b2[3], bank.a2[3], 1e-6) << type;
    }
    // Measured: the default output shelves lift 130 Hz by about 10 dB... relative to the middle.
    vayler::ShelfBlock out;
    out.designShelves();
    const auto gainAt = [&] (double hz)
    {
        auto f = out.shelves[1];
        double sum = 0.0;
        for (int i = 0; i < 44100; ++i)
        {
            const float y = f.process ((float) std::sin (2.0 * 3.141592653589793 * hz * i / 44100.0));
            if (i >= 22050)
                sum += (double) y * y;
        }
        return 10.0 * std::log10 (sum / 22050.0 / 0.5);
    };
    EXPECT_NEAR (gainAt (100.0), 0.0, 0.5);
    EXPECT_NEAR (gainAt (20000.0), 21.0, 1.5);

    // The limit caps the stages' cutoff only: feedback and output scaling keep the cutoff.
    vayler::LadderState limited, open, capped;
    for (int i = 0; i < 50; ++i)
    {
        const float x = i % 7 == 0 ? 1.0f : 0.0f;
        const float a = vayler::ladderStep (limited, x, 1.2f, 0.5f, 0.9f);
        const float b = vayler::ladderStep (open, x, 1.2f, 0.5f, 0.0f);
        const float c = vayler::ladderStep (capped, x, 0.9f, 0.5f, 0.0f);
        if (i > 3)
        {
            EXPECT_NE (a, b) << i;
            EXPECT_NE (a, c) << i;
        }
    }
    EXPECT_NEAR (vayler::sineTable()[16384], 1.0f, 1e-6);
}
