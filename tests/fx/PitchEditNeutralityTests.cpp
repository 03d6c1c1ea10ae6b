// The pitch-edit model's tests of whether a note or a list of models changes the sound.

#include "fx/pitch/EditModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kelv::tonovofx;

TEST (PitchEditNeutrality, EachFieldAndTolerance)
{
    EXPECT_FALSE (noteIsEdited (Note {}, 1.0)) << "all defaults are neutral";

    Note halfFormant;
    halfFormant.formant = 0.5;
    EXPECT_FALSE (noteIsEdited (halfFormant, 2.0));
    EXPECT_TRUE (noteIsEdited (halfFormant, 1.0));

    const std::pair<const char*, std::function<void (Note&)>> departures[] = {
        { "pitch offset", [] (Note& n) { n.pitchOffset = 2e-6; } }, { "variation", [] (Note& n) { n.variation = 0.99; } },
        { "stretch", [] (Note& n) { n.stretch = 1.5; } },          { "start", [] (Note& n) { n.start = n.origStart + 1; } },
        { "volume", [] (Note& n) { n.volume = 0.5; } },            { "disabled", [] (Note& n) { n.on = false; } },
        { "vibrato", [] (Note& n) { n.vibratoPeriod = 0.2; } },    { "tremolo", [] (Note& n) { n.tremolo = 0.1; } },
        { "fade in", [] (Note& n) { n.fadeInGain = 0.0; } },       { "fade out", [] (Note& n) { n.fadeOutGain = 0.5; } },
        { "ramp in", [] (Note& n) { n.rampIn = -1.0; } },          { "ramp out", [] (Note& n) { n.rampOut = 1.0; } },
    };
    for (const auto& [name, change] : departures)
    {
        Note n;
        change (n);
        EXPECT_TRUE (noteIsEdited (n, 1.0)) << name;
    }

    Note tiny;
    tiny.pitchOffset = 1e-7;
    tiny.fadeInLength = 500.0; // lengths and transitions do not count
    tiny.transitionIn = 300.0;
    tiny.vibratoPeriod = -1.0;
    EXPECT_FALSE (noteIsEdited (tiny, 1.0));
}

TEST (PitchEditNeutrality, AnyModelEdited)
{
    EXPECT_FALSE (anyModelEdited ({}));
    std::vector<EditModel> models (3);
    EXPECT_FALSE (anyModelEdited (models));
    models[2].edited = true;
    EXPECT_TRUE (anyModelEdited (models));
}
