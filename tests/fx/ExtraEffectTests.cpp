// Mute 2, the display tap of Big Clock and Tuner, their texts and saved states, and the tuner's
// pitch detector on real tones.
#include "FxTestSignals.h"

#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/extra/SmallExtras.h"
#include "fx/extra/TunerDetector.h"
#include "fx/visual/VisualEffect.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
using namespace fxtest;

namespace
{
std::vector<std::uint8_t> le32s (std::initializer_list<std::int32_t> values)
{
    std::vector<std::uint8_t> bytes;
    for (const auto v : values)
        for (int b = 0; b < 4; ++b)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * b)));
    return bytes;
}

std::string text (EffectKind kind, int index, float v)
{
    return formatNativeParam (kind, (std::uint32_t) index, v, 120.0);
}

/** Feeds a mono signal in blocks and returns the reading after the last block. */
drextra::tuner::PitchReading feed (drextra::tuner::TunerDetector& detector, const std::vector<float>& signal, int block = 480)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
        detector.analyse (signal.data() + start, (int) std::min<size_t> ((size_t) block, signal.size() - start));
    return detector.reading();
}

std::vector<float> tone (double hz, double rate, double seconds, float amplitude = 0.5f)
{
    return sine (hz, rate, (size_t) (seconds * rate), amplitude).left;
}
} // namespace

TEST (ExtraEffects, ParameterTextsAndDefaults)
{
    const struct { EffectKind kind; int index; float value; const char* expected; } cases[] = {
        { EffectKind::rurodiMute2, 0, 0.5f, "On" },
        { EffectKind::rurodiMute2, 0, 0.49f, "Off" },
        { EffectKind::rurodiMute2, 1, 0.5f, "R" }, // 1.5 rounds to even
        { EffectKind::rurodiMute2, 1, 0.49f, "L + R" },
        { EffectKind::rurodiMute2, 1, 0.1666f, "L" },
        { EffectKind::bigClock, 0, 0.0f, "Bar:Beat:Tick" },
        { EffectKind::bigClock, 0, 0.25f, "Min:Sec:Hundredths" },
        { EffectKind::bigClock, 0, 0.75f, "Bar:Step:Tick" },
        { EffectKind::tuner, 0, 0.5f, "440.0 Hz" },
        { EffectKind::tuner, 0, 0.0f, "400.0 Hz" },
        { EffectKind::tuner, 0, 1.0f, "480.0 Hz" },
        { EffectKind::tuner, 1, 0.49f, "Average" },
        { EffectKind::tuner, 1, 0.51f, "Average" },
        { EffectKind::tuner, 1, 0.48f, "Slow 4%" },
        { EffectKind::tuner, 1, 0.0f, "Slow 100%" },
        { EffectKind::tuner, 1, 0.75f, "Fast 50%" },
        { EffectKind::tuner, 2, 0.5f, "On" },
        { EffectKind::tuner, 3, 0.4f, "Basic" },
        { EffectKind::tuner, 3, 0.5f, "Dial" },
        { EffectKind::tuner, 7, 0.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (c.kind, c.index, c.value), c.expected) << (int) c.kind << " " << c.index << " " << c.value;

    const auto mute = initEffectSlot (EffectKind::rurodiMute2);
    EXPECT_EQ (mute.params[0], 1.0f);
    EXPECT_EQ (mute.params[1], 0.33333334f);
    const auto tunerSlot = initEffectSlot (EffectKind::tuner);
    EXPECT_EQ (drextra::tuner::referenceHz (tunerSlot.params[0]), 440.0);
    EXPECT_EQ (drextra::bigclock::displayValue (drextra::bigclock::barStepTick), 1.0f);
}

TEST (ExtraEffects, MuteTwoSilencesTheChosenChannelsWhileOff)
{
    const struct { float mute, channel; bool leftSilent, rightSilent; } cases[] = {
        { 1.0f, 0.0f, false, false }, { 0.5f, 0.33333334f, false, false }, // "On" passes the sound
        { 0.0f, 0.0f, true, false },  { 0.0f, 0.33333334f, true, true },
        { 0.0f, 0.5f, false, true },  { 0.49f, 0.49f, true, true },
        { 0.0f, 1.0f, false, true },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            auto fx = createNativeEffect (EffectKind::rurodiMute2);
            fx->prepare (rate);
            auto slot = initEffectSlot (EffectKind::rurodiMute2);
            slot.params[0] = c.mute;
            slot.params[1] = c.channel;
            auto s = sine (1000.0, rate, 3000);
            const auto before = s;
            render (*fx, s, slot.params.data(), 120.0, 1000);
            EXPECT_EQ (rms (s.left) == 0.0, c.leftSilent) << c.mute << " " << c.channel;
            EXPECT_EQ (rms (s.right) == 0.0, c.rightSilent) << c.mute << " " << c.channel;
            if (! c.leftSilent)
                EXPECT_EQ (s.left, before.left);
            if (! c.rightSilent)
                EXPECT_EQ (s.right, before.right);
        }
}

TEST (ExtraEffects, SavedStatesBecomeSlots)
{
    auto slot = nativeSlotFromDrState ("Rurodi Mute 2", le32s ({ 1, 0, 7 }), 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::rurodiMute2);
    EXPECT_EQ (slot->params[0], 0.0f);
    EXPECT_FLOAT_EQ (slot->params[1], 2.0f / 3.0f);
    EXPECT_EQ (text (EffectKind::rurodiMute2, 1, slot->params[1]), "R");

    slot = nativeSlotFromDrState ("Tuner", le32s ({ -1, 3000, -1, 5, 2 }), 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_FLOAT_EQ (slot->params[0], 0.5f);
    EXPECT_EQ (slot->params[1], 0.0f);
    EXPECT_EQ (slot->params[2], 1.0f);
    EXPECT_EQ (slot->params[3], 1.0f);

    // Too short, or a version of 2 or more: the defaults stay.
    const auto defaults = initEffectSlot (EffectKind::tuner).params;
    for (const auto& state : { le32s ({ 1, 6000, 1, 1 }), le32s ({ 2, 6000, 1, 1, 0 }) })
        EXPECT_EQ (nativeSlotFromDrState ("Tuner", state, 120.0)->params, defaults);
    EXPECT_EQ (nativeSlotFromDrState ("Rurodi Big Clock", le32s ({ 0, 1 }), 120.0)->params,
               initEffectSlot (EffectKind::bigClock).params);

    // Random and cut states never read past their end and always give values in range.
    std::mt19937 random (7);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<std::uint8_t> bytes ((size_t) (random() % 40));
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (! bytes.empty() && round % 2 == 0)
            bytes[0] = 1; // a version that is accepted, so the fields are read
        for (const char* name : { "Rurodi Mute 2", "Tuner" })
        {
            const auto read = nativeSlotFromDrState (name, bytes, 120.0);
            ASSERT_TRUE (read.has_value());
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE (read->params[(size_t) i] >= 0.0f && read->params[(size_t) i] <= 1.0f) << name;
        }
    }
}

TEST (ExtraEffects, DisplayKindsPassTheirInputAndKeepTheNewest)
{
    for (const auto kind : { EffectKind::bigClock, EffectKind::tuner, EffectKind::htmlNotebook })
    {
        std::shared_ptr<Effect> fx = createNativeEffect (kind);
        fx->prepare (96000.0);
        const auto* tap = visualfx::tapOf (fx);
        ASSERT_NE (tap, nullptr) << (int) kind;
        EXPECT_EQ (tap->sampleRate.load(), 96000.0);
        EXPECT_TRUE (fx->tryUpdate ({ 1, 2, 3 }));

        float left[8], right[8];
        EXPECT_EQ (visualfx::readNewest (*tap, left, right, 8), 0u);
        EXPECT_EQ (left[0], 0.0f);

        auto s = noise (40000);
        const auto before = s;
        const auto params = initEffectSlot (kind).params;
        render (*fx, s, params.data(), 120.0, 1000);
        EXPECT_EQ (s.left, before.left);
        EXPECT_EQ (s.right, before.right);
        std::vector<float> newestL (40000), newestR (40000);
        EXPECT_EQ (visualfx::readNewest (*tap, newestL.data(), newestR.data(), 40000), 40000u);
        // At most the ring's length comes back, oldest first, ending with the last sample.
        for (size_t i = 0; i < 32768; ++i)
        {
            ASSERT_EQ (newestL[i], before.left[40000 - 32768 + i]);
            ASSERT_EQ (newestR[i], before.right[40000 - 32768 + i]);
        }
    }
    EXPECT_EQ (visualfx::tapOf (std::shared_ptr<Effect> (createNativeEffect (EffectKind::rurodiMute2))), nullptr);
}

TEST (TunerDetector, DerivedSizesFollowTheSettings)
{
    drextra::tuner::TunerDetector detector;
    detector.prepare (48000.0);
    EXPECT_EQ (detector.hop(), 1022);
    EXPECT_EQ (detector.maxLag(), 1102);
    detector.configure (440.0, 0.0f, false);
    EXPECT_EQ (detector.hop(), 1982);
    detector.configure (440.0, 1.0f, true);
    EXPECT_EQ (detector.hop(), 4800);
    EXPECT_EQ (detector.maxLag(), 2201);
    detector.prepare (0.0); // taken as 48000
    EXPECT_EQ (detector.hop(), 4800);
}

TEST (TunerDetector, FirstReadingComesWhenEnoughSamplesWait)
{
    drextra::tuner::TunerDetector detector;
    detector.prepare (48000.0);
    const auto signal = tone (440.0, 48000.0, 0.2);
    for (int block = 0; block < 6; ++block)
    {
        EXPECT_FALSE (detector.reading().detected) << block;
        detector.analyse (signal.data() + block * 480, 480);
    }
    const auto& r = detector.reading();
    ASSERT_TRUE (r.detected);
    EXPECT_EQ (r.note, 69);
    EXPECT_NEAR (r.cents, 0.0, 1.0);
    EXPECT_NEAR (r.frequency, 440.0, 0.3);
}

TEST (TunerDetector, ReadsTestTonesWithinACent)
{
    const struct { double hz, reference; int note; double cents; } cases[] = {
        { 442.3, 440.0, 69, 1200.0 * std::log2 (442.3 / 440.0) },
        { 261.6256, 440.0, 60, 0.0 },
        { 110.0, 440.0, 45, 0.0 },
        { 1000.0, 440.0, 83, 1200.0 * std::log2 (1000.0 / 440.0) - 1400.0 },
        { 432.0, 432.0, 69, 0.0 },
        { 3520.0, 440.0, 105, 0.0 },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            drextra::tuner::TunerDetector detector;
            detector.prepare (rate);
            detector.configure (c.reference, 1.0f, false);
            const auto r = feed (detector, tone (c.hz, rate, 1.0));
            ASSERT_TRUE (r.detected) << c.hz << " at " << rate;
            EXPECT_EQ (r.note, c.note) << c.hz << " at " << rate;
            EXPECT_NEAR (r.cents, c.cents, 1.0) << c.hz << " at " << rate;
            EXPECT_NEAR (r.level, 0.5 / std::sqrt (2.0), 0.01);
        }
}

TEST (TunerDetector, BassReachesTheLowestOctave)
{
    for (const bool bass : { false, true })
    {
        drextra::tuner::TunerDetector detector;
        detector.prepare (48000.0);
        detector.configure (440.0, 1.0f, bass);
        const auto r = feed (detector, tone (41.2034, 48000.0, 2.0));
        EXPECT_EQ (r.detected, bass);
        if (bass)
        {
            EXPECT_EQ (r.note, 28); // E1
            EXPECT_NEAR (r.cents, 0.0, 1.0);
        }
    }
}

TEST (TunerDetector, SilenceDropsTheToneAfterTheHold)
{
    drextra::tuner::TunerDetector detector;
    detector.prepare (48000.0);
    feed (detector, tone (440.0, 48000.0, 0.5));
    ASSERT_TRUE (detector.reading().detected);
    // While the analysis window still holds some of the tone the reading may move; the hold
    // counts from the last accepted analysis.
    const std::vector<float> silence (480, 0.0f);
    auto last = detector.reading();
    int fed = 0, lastAccepted = 0;
    while (detector.reading().detected && fed < 200 * 480)
    {
        detector.analyse (silence.data(), 480);
        fed += 480;
        if (detector.reading().detected && detector.reading().frequency != last.frequency)
        {
            last = detector.reading();
            lastAccepted = fed;
        }
    }
    ASSERT_FALSE (detector.reading().detected);
    // Dropped at the first miss past 0.35 s counted in hops; an analysis runs once per hop, at the
    // end of the block that completes it (three blocks of 480 for a hop of 1022).
    const int missesToDrop = (int) (0.35 * 48000.0 / detector.hop()) + 1;
    const int samplesPerAnalysis = ((detector.hop() + 479) / 480) * 480;
    EXPECT_NEAR (fed - lastAccepted, missesToDrop * samplesPerAnalysis, samplesPerAnalysis);
    EXPECT_EQ (detector.reading().note, last.note);
    EXPECT_EQ (detector.reading().frequency, last.frequency);
    EXPECT_EQ (detector.reading().cents, last.cents);
    EXPECT_EQ (detector.reading().level, 0.0f);
}

TEST (TunerDetector, JumpsAreTakenAtOnceAndSmallStepsSmoothed)
{
    drextra::tuner::TunerDetector detector;
    detector.prepare (48000.0);
    detector.configure (440.0, 0.5f, false); // no median, 165 ms smoothing
    feed (detector, tone (440.0, 48000.0, 1.0));
    ASSERT_EQ (detector.reading().note, 69);

    // A fifth up: shown whole once an analysis window holds only the new tone.
    const int windowSamples = detector.maxLag() + detector.window() + 2;
    auto r = feed (detector, tone (659.255, 48000.0, (windowSamples + detector.hop() + 480) / 48000.0));
    EXPECT_EQ (r.note, 76);
    EXPECT_NEAR (r.cents, 0.0, 1.0);

    // A quarter tone up from A4: approached gradually.
    feed (detector, tone (440.0, 48000.0, 1.5));
    const auto start = detector.reading().cents;
    const double quarterUp = 440.0 * std::pow (2.0, 0.5 / 12.0);
    r = feed (detector, tone (quarterUp, 48000.0, (windowSamples + detector.hop() + 480) / 48000.0));
    EXPECT_GT (r.cents, start + 3.0);
    EXPECT_LT (r.cents, 35.0);
    r = feed (detector, tone (quarterUp, 48000.0, 2.0));
    EXPECT_NEAR (r.cents + (r.note - 69) * 100.0, 50.0, 1.0);
}

TEST (TunerDetector, SlowSettingsTakeTheMedianOfTheLastNotes)
{
    // One stray analysis among steady ones: the median hides it at 0.4, not at 0.5.
    for (const float reactivity : { 0.4f, 0.5f })
    {
        drextra::tuner::TunerDetector detector;
        detector.prepare (48000.0);
        detector.configure (440.0, reactivity, true); // bass: long hops, so one burst fills one window
        feed (detector, tone (440.0, 48000.0, 1.0));
        const auto steady = detector.reading().note;
        feed (detector, tone (523.25, 48000.0, 0.1)); // one hop of C5
        const auto afterStray = detector.reading().note;
        EXPECT_EQ (steady, 69);
        EXPECT_EQ (afterStray == 69, reactivity < 0.5f) << reactivity;
    }
}

TEST (TunerDetector, NoiseIsNotATone)
{
    drextra::tuner::TunerDetector detector;
    detector.prepare (48000.0);
    const auto r = feed (detector, noise (48000, 3).left);
    EXPECT_FALSE (r.detected);
    EXPECT_GT (r.level, 0.1f);
}
} // namespace kelv
