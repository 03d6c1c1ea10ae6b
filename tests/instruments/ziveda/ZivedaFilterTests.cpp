// Filter units of the FM engine: setup rules, measured gain at chosen frequencies, stability.
#include "instruments/ziveda/ZivedaCurves.h"
#include "instruments/ziveda/ZivedaFilters.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace kelv::ziveda
{
namespace
{
Section filterSection (int type, int order, bool doubleRate = false, bool track = false)
{
    Section s;
    s.filterBlock.assign (48, 0);
    std::memcpy (s.filterBlock.data() + 44, &type, 4);
    s.filterBlock[0] = doubleRate ? 1 : 0;
    s.filterBlock[1] = track ? 1 : 0;
    s.values[0] = order;
    return s;
}

/** Settings a2..a6 of a segment. */
struct Settings
{
    double cutoff = 0.0, resonance = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0;
};

double runRate (const FilterSetup& setup, double osRate) { return setup.doubleRate ? 2.0 * osRate : osRate; }

/** Gain in dB of a steady sine through the unit, fed in blocks at the rate the unit runs at. */
double gainDb (const FilterSetup& setup, const Settings& s, double frequency, double osRate, int block = 64)
{
    FilterState state;
    const double rate = runRate (setup, osRate);
    const int total = (int) rate; // one second
    std::vector<float> buffer ((size_t) block);
    double inSum = 0.0, outSum = 0.0;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = (float) std::sin (2.0 * std::numbers::pi * frequency * (start + i) / rate);
        std::vector<float> input (buffer.begin(), buffer.begin() + n);
        setFilterParameters (state, setup, s.cutoff, s.resonance, s.a4, s.a5, s.a6);
        processFilterStages (state, setup, buffer.data(), n);
        if (start >= total / 2)
            for (int i = 0; i < n; ++i)
            {
                inSum += (double) input[(size_t) i] * input[(size_t) i];
                outSum += (double) buffer[(size_t) i] * buffer[(size_t) i];
            }
    }
    return 10.0 * std::log10 (outSum / inSum);
}

/** Settings whose biquad cutoff lands on hz: solves the type's cutoff map for X. */
double cutoffFor (int type, double hz)
{
    if (type == 3)
        return std::log (1.0 + (hz / 44100.0 - 0.003) / 0.0006646666442975402) / std::log (1501.0);
    return std::log (1.0 + (hz / 44100.0 - 0.0001) / 0.00039993334212340415) / std::log (1501.0);
}

double resonanceForQ (double q) { return std::log (1.0 + (q - 0.1) / 0.024950001388788223) / std::log (2001.0); }
} // namespace

TEST (ZivedaFilterSetup, OrderStagesAndRates)
{
    struct Case
    {
        int order, stages;
        bool perStage;
    };
    for (auto c : { Case { 0, 0, false }, Case { 1, 1, false }, Case { 2, 2, false }, Case { 3, 3, false }, Case { 4, 2, true },
                    Case { 5, 3, true } })
    {
        const auto setup = makeFilterSetup (filterSection (3, c.order), 44100.0);
        EXPECT_EQ (setup.stages(), c.stages) << c.order;
        EXPECT_EQ (setup.perStageCutoff != 0, c.perStage) << c.order;
    }
    EXPECT_FALSE (makeFilterSetup (filterSection (13, 2), 44100.0).filters());
    EXPECT_FLOAT_EQ ((float) makeFilterSetup (filterSection (4, 2), 44100.0).bandwidthScale, (float) std::log (2.0));
    EXPECT_FLOAT_EQ ((float) makeFilterSetup (filterSection (5, 2), 44100.0).bandwidthScale, (float) (std::log (2.0) / 4.0));
    EXPECT_FLOAT_EQ ((float) makeFilterSetup (filterSection (3, 2), 44100.0).power, 0.5f);
    EXPECT_FLOAT_EQ ((float) makeFilterSetup (filterSection (11, 3), 44100.0).power, 1.0f / 1.5f);

    EXPECT_TRUE (makeFilterSetup (filterSection (3, 1, true), 44100.0).doubleRate);
    EXPECT_FALSE (makeFilterSetup (filterSection (3, 1, true), 192000.0).doubleRate);
    EXPECT_TRUE (makeFilterSetup (filterSection (11, 1), 44100.0).doubleRate);
    EXPECT_FALSE (makeFilterSetup (filterSection (11, 1), 96000.0).doubleRate);

    Section shortBlock;
    shortBlock.values[0] = 1;
    EXPECT_EQ (makeFilterSetup (shortBlock, 44100.0).type, 3);

    const auto svf = makeFilterSetup (filterSection (0, 1), 44100.0);
    ASSERT_FALSE (svf.svfTable.empty());
    EXPECT_EQ (svf.svfTable.back(), 1.175);
    for (size_t k = 0; k + 1 < svf.svfTable.size(); ++k)
        ASSERT_NEAR (svf.svfTable[k], 2.0 * ((k / 2048.0 + 0.01) / 2.0), 1e-6) << k;
}

TEST (ZivedaFilterUnits, BiquadGainsAtChosenFrequencies)
{
    struct Case
    {
        const char* name;
        int type, order;
        Settings settings;
        double frequency, expectedDb, tolerance;
    };
    const double q = resonanceForQ (std::sqrt (0.5));
    const double q4 = resonanceForQ (4.0);
    const Case cases[] = {
        { "low pass passes lows", 3, 1, { cutoffFor (3, 1000.0), q }, 100.0, 0.0, 0.15 },
        { "low pass at cutoff", 3, 1, { cutoffFor (3, 1000.0), q }, 1000.0, -3.01, 0.2 },
        { "low pass stops highs", 3, 1, { cutoffFor (3, 1000.0), q }, 10000.0, -45.0, 5.0 },
        { "two stages share the resonance", 3, 2, { cutoffFor (3, 1000.0), q4 }, 1000.0, 12.04, 0.3 },
        { "high pass at cutoff", 6, 1, { cutoffFor (6, 2000.0), q }, 2000.0, -3.01, 0.2 },
        { "high pass stops lows", 6, 1, { cutoffFor (6, 2000.0), q }, 200.0, -40.0, 5.0 },
        { "band pass centre", 4, 1, { cutoffFor (4, 1500.0), 0.3 }, 1500.0, 0.0, 0.2 },
        { "band pass skirt", 4, 1, { cutoffFor (4, 1500.0), 0.1 }, 150.0, -45.0, 10.0 }, // a tenth of an octave wide
        { "notch centre", 5, 1, { cutoffFor (5, 1500.0), 0.3 }, 1500.0, -100.0, 60.0 },
        { "notch passes far away", 5, 1, { cutoffFor (5, 1500.0), 0.3 }, 100.0, 0.0, 0.5 },
        { "all pass keeps level", 7, 2, { cutoffFor (7, 1500.0), q }, 700.0, 0.0, 0.1 },
        { "peak lifts its centre", 9, 1, { cutoffFor (9, 1000.0), 0.5, 1.0 }, 1000.0, 36.12, 0.3 },
        { "low shelf lifts lows", 8, 1, { cutoffFor (8, 2000.0), 0.0, 1.0 }, 40.0, 36.12, 0.5 },
        { "low shelf leaves highs", 8, 1, { cutoffFor (8, 2000.0), 0.0, 1.0 }, 18000.0, 0.0, 1.0 },
        { "high shelf lifts highs", 10, 1, { cutoffFor (10, 1000.0), 0.0, 1.0 }, 18000.0, 36.12, 1.0 },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            auto section = filterSection (c.type, c.order);
            section.values[4] = 128; // drive of the peak and shelves: gain 8, +36 dB
            const auto setup = makeFilterSetup (section, rate);
            if (c.frequency >= rate / 2.2)
                continue;
            const double db = gainDb (setup, c.settings, c.frequency, rate);
            EXPECT_NEAR (db, c.expectedDb, c.tolerance) << c.name << " at " << rate;
        }
}

TEST (ZivedaFilterUnits, OtherFamiliesPassAndStopWhereExpected)
{
    struct Case
    {
        const char* name;
        int type, order;
        Settings settings;
        std::array<int, 3> mixValues; // values[4..6]
        double frequency;
        double atLeastDb, atMostDb;
    };
    const Case cases[] = {
        { "state variable low output passes lows", 0, 1, { 0.5, 0.0, 1.0, 0.0, 0.0 }, { 128, 0, 0 }, 50.0, -0.5, 0.5 },
        { "state variable low output stops highs", 0, 1, { 0.5, 0.0, 1.0, 0.0, 0.0 }, { 128, 0, 0 }, 12000.0, -200.0, -20.0 },
        { "state variable high output stops lows", 0, 2, { 0.5, 0.0, 0.0, 0.0, 1.0 }, { 0, 0, 128 }, 50.0, -200.0, -40.0 },
        { "two-pole low pass keeps DC side", 1, 1, { 0.3, 0.0 }, { 0, 0, 0 }, 30.0, -0.5, 0.5 },
        { "two-pole low pass stops highs", 1, 2, { 0.3, 0.0 }, { 0, 0, 0 }, 15000.0, -200.0, -30.0 },
        { "two-pole high pass stops lows", 2, 1, { 0.3, 0.0 }, { 0, 0, 0 }, 30.0, -200.0, -20.0 },
        { "ladder passes lows", 11, 1, { 0.4, 0.0 }, { 0, 0, 0 }, 40.0, -0.5, 0.5 },
        { "ladder stops highs", 11, 1, { 0.4, 0.0 }, { 0, 0, 0 }, 15000.0, -200.0, -40.0 },
        { "allpass chain keeps level low", 12, 3, { 0.5, 0.0 }, { 0, 0, 0 }, 200.0, -0.1, 0.1 },
        { "allpass chain keeps level high", 12, 3, { 0.5, 0.0 }, { 0, 0, 0 }, 5000.0, -0.1, 0.1 },
    };
    for (double rate : { 44100.0, 96000.0 })
        for (const auto& c : cases)
        {
            auto section = filterSection (c.type, c.order);
            section.values[4] = c.mixValues[0];
            section.values[5] = c.mixValues[1];
            section.values[6] = c.mixValues[2];
            const auto setup = makeFilterSetup (section, rate);
            const double db = gainDb (setup, c.settings, c.frequency, rate, 37);
            EXPECT_GE (db, c.atLeastDb) << c.name << " at " << rate;
            EXPECT_LE (db, c.atMostDb) << c.name << " at " << rate;
        }
}

TEST (ZivedaFilterUnits, OrderZeroAndUnknownTypesPassUnchanged)
{
    for (auto [type, order] : { std::pair { 3, 0 }, std::pair { 13, 2 }, std::pair { 40, 1 } })
    {
        const auto setup = makeFilterSetup (filterSection (type, order), 44100.0);
        FilterState state;
        std::vector<float> samples { 0.5f, -0.25f, 1.0f, 0.0f, 0.75f };
        const auto before = samples;
        setFilterParameters (state, setup, 0.5, 0.5, 0.5, 0.5, 0.5);
        processFilterStages (state, setup, samples.data(), (int) samples.size());
        EXPECT_EQ (samples, before) << type << "/" << order;
    }
}

TEST (ZivedaFilterUnits, ExtremeSettingsStayFiniteAndBounded)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> buffer (64);
    for (double rate : { 44100.0, 192000.0 })
        for (int type = 0; type <= 12; ++type)
            for (int order : { 1, 3, 5 })
                for (double cutoff : { -1.0, 0.0, 1.0, 2.0 })
                    for (double resonance : { -1.0, 1.0, 3.0 })
                        for (double drive : { 0.0, 1.0 })
                        {
                            auto section = filterSection (type, order, type % 2 == 0, type % 3 == 0);
                            section.values[4] = section.values[5] = section.values[6] = 128;
                            const auto setup = makeFilterSetup (section, rate);
                            FilterState state;
                            float peak = 0.0f;
                            for (int b = 0; b < 64; ++b)
                            {
                                for (auto& s : buffer)
                                    s = noise (rng);
                                // settings jump every block to exercise the ramps
                                const double c = b % 2 == 0 ? cutoff : 0.5;
                                setFilterParameters (state, setup, c, resonance, drive, drive, drive);
                                processFilterStages (state, setup, buffer.data(), (int) buffer.size());
                                for (float s : buffer)
                                    peak = std::isfinite (s) ? std::max (peak, std::abs (s)) : INFINITY;
                            }
                            ASSERT_LT (peak, 1.0e4f) << "type " << type << " order " << order << " cutoff " << cutoff
                                                      << " resonance " << resonance << " drive " << drive << " rate " << rate;
                        }
}

TEST (ZivedaFilterUnits, ShaperMapsThroughItsTable)
{
    Patch patch;
    auto& section = patch.state.sections[6];
    section.filterBlock.assign (48, 0);
    section.filterBlock[40] = 1;
    section.shaperMode = 1;
    section.shaperCurve.enabled = 1;
    section.shaperCurve.points = { { 0.0, 1.0, 0.0f, 0, 0, 0, 0 }, { 1.0, 0.0, 0.0f, 0, 0, 0, 0 } }; // inverting line
    section.values[7] = 128;
    section.values[8] = 128;
    // build the table the way parsing does
    buildShaperTables (patch);
    const auto setup = makeFilterSetup (section, 44100.0);
    FilterState state;
    std::vector<float> samples { 0.5f, -0.5f, 0.0f, 1.0f };
    applyFilterShaper (state, setup, patch, 0, 1.0, true, samples.data(), (int) samples.size());
    EXPECT_NEAR (samples[0], -0.5f, 1e-3);
    EXPECT_NEAR (samples[1], 0.5f, 1e-3);
    EXPECT_NEAR (samples[2], 0.0f, 1e-3);
    EXPECT_NEAR (samples[3], -1.0f, 1e-3);

    // drive 0 leaves the signal dry
    FilterState dry;
    std::vector<float> untouched { 0.3f, -0.7f };
    applyFilterShaper (dry, setup, patch, 0, 0.0, false, untouched.data(), 2);
    EXPECT_FLOAT_EQ (untouched[0], 0.3f);
    EXPECT_FLOAT_EQ (untouched[1], -0.7f);
}

TEST (ZivedaFilterUnits, ProcessingAllocatesNothing)
{
    std::vector<float> buffer (256, 0.25f);
    std::vector<std::pair<FilterSetup, FilterState>> units;
    for (int type = 0; type <= 12; ++type)
    {
        auto section = filterSection (type, 5, true, true);
        section.values[4] = 100;
        units.push_back ({ makeFilterSetup (section, 48000.0), FilterState {} });
    }
    kelv::test::countAllocationsOnThisThread (true);
    kelv::test::countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
        for (auto& [setup, state] : units)
        {
            setFilterParameters (state, setup, 0.2 * round, 0.3, 0.5, 0.5, 0.5);
            processFilterStages (state, setup, buffer.data(), (int) buffer.size());
        }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}
} // namespace kelv::ziveda

namespace kelv::ziveda
{
namespace
{
void putParam (StateFields& fields, int index, int32_t v)
{
    if (fields.params.empty())
        fields.params.assign (StateFields::paramBlockSize, 0);
    std::memcpy (fields.params.data() + 4 * index, &v, 4);
}
} // namespace

TEST (ZivedaFilterUnits, VoiceStartReadsInputsFromTheMatrix)
{
    StateFields fields;
    putParam (fields, 3 + 9 * 6 + 0, 256);  // operator 1 into unit 1 at full amount
    putParam (fields, 3 + 9 * 6 + 2, -128); // operator 3, negative
    putParam (fields, 3 + 9 * 6 + 8, 256);  // unit 1 output level
    putParam (fields, 3 + 9 * 6 + 6, 128);  // unit 1 pan offset
    putParam (fields, 3 + 9 * 7 + 8, 256);  // unit 2 has an output level but no inputs
    putParam (fields, 3 + 9 * 8 + 4, 64);   // unit 3 reads operator 5 ...
    fields.params[(size_t) (StateFields::fmOffOffset + 9 * 8 + 4)] = 1; // ... but the cell is off
    fields.sections[7].values[9] = 256;     // unit 3 would take unit 2 as an input

    FilterState unit1, unit2, unit3;
    EXPECT_EQ (initFilterState (unit1, fields, 0, false, 0.5f), 0b101u);
    EXPECT_EQ (unit1.enabled, 1);
    ASSERT_EQ (unit1.inputCount, 2);
    EXPECT_FLOAT_EQ (unit1.inputAmounts[0], 1.0f);
    EXPECT_FLOAT_EQ (unit1.inputAmounts[1], -(float) ((std::sqrt (11.0) - 1.0) / 10.0));
    EXPECT_FLOAT_EQ (unit1.outLevel, 1.0f);
    EXPECT_FLOAT_EQ (unit1.panOffset, 0.25f);
    EXPECT_FLOAT_EQ (unit1.inputGain, 0.5f);

    EXPECT_EQ (initFilterState (unit2, fields, 1, unit1.enabled != 0, 1.0f), 0u);
    EXPECT_EQ (unit2.enabled, 0); // section 6 does not chain unit 1 into unit 2

    EXPECT_EQ (initFilterState (unit3, fields, 2, unit2.enabled != 0, 1.0f), 0u);
    EXPECT_EQ (unit3.enabled, 0);
    fields.sections[6].values[9] = 256;
    EXPECT_EQ (initFilterState (unit2, fields, 1, true, 1.0f), 0u);
    EXPECT_EQ (unit2.enabled, 1);
    EXPECT_EQ (unit2.inputSources[0], 6); // unit 1's output
}

TEST (ZivedaFilterUnits, DoubleRateKeepsCutoffAndPassThroughIsExact)
{
    Patch patch;
    for (double rate : { 44100.0, 48000.0 })
        for (int order : { 0, 1 })
        {
            auto section = filterSection (3, order, true);
            const auto setup = makeFilterSetup (section, rate);
            ASSERT_TRUE (setup.doubleRate);
            FilterState state;
            state.inputCount = 1;
            state.inputSources[0] = 2;
            state.inputAmounts[0] = 1.0f;
            state.inputGain = 1.0f;
            const FilterArticulators a { 0.0, 1.0, cutoffFor (3, 1000.0), resonanceForQ (std::sqrt (0.5)), 0.0, 0.0, 0.0, 0.0 };
            const int len = 100;
            std::vector<float> source ((size_t) len), out ((size_t) len), work (2 * (size_t) len);
            std::array<const float*, 8> sources {};
            sources[2] = source.data();
            double inSum = 0.0, outSum = 0.0;
            for (int start = 0; start < (int) rate; start += len)
            {
                for (int i = 0; i < len; ++i)
                    source[(size_t) i] = (float) std::sin (2.0 * std::numbers::pi * 1000.0 * (start + i) / rate);
                renderFilterUnit (state, setup, patch, 0, sources.data(), a, false, work.data(), out.data(), len);
                if (order == 0)
                    ASSERT_EQ (out, source);
                if (start >= (int) rate / 2)
                    for (int i = 0; i < len; ++i)
                    {
                        inSum += (double) source[(size_t) i] * source[(size_t) i];
                        outSum += (double) out[(size_t) i] * out[(size_t) i];
                    }
            }
            if (order == 1) // cutoff at 1 kHz, measured at the voice rate after averaging back
                EXPECT_NEAR (10.0 * std::log10 (outSum / inSum), -3.1, 0.3) << rate;
        }
}
} // namespace kelv::ziveda
