#pragma once

// The small live displays of the dynamics editors (transfer curves, meters, gain-reduction
// history, detector EQ and multiband views), drawn by id from a slot's parameters, a readout
// function for live meter values and a history the editor keeps. Message thread; nothing cached.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace kelv
{
struct EffectSlot;
}

namespace kelv::dynui
{
/** The last 180 refresh ticks of a slot's meters. The writer stores at writeIndex, then advances it. */
struct History
{
    static constexpr int length = 180;
    float gainReduction[length] {}; // fraction of 30 dB
    float inputLevel[length] {};    // linear peak
    float outputLevel[length] {};   // linear peak
    std::int32_t writeIndex = 0;    // the next entry, also the oldest
};

/** Stores one tick (readouts 0, 2 and 3) and advances the write index. */
inline void pushHistory (History& h, float reduction, float input, float output) noexcept
{
    h.gainReduction[h.writeIndex] = reduction;
    h.inputLevel[h.writeIndex] = input;
    h.outputLevel[h.writeIndex] = output;
    h.writeIndex = (h.writeIndex + 1) % History::length;
}

using Readout = std::function<float (int)>;

/** Draws a display by id and returns true; false, drawing nothing, for an unknown id (or
    "emberbands" on a slot that is not the saturator). */
bool paint (juce::Graphics& g, const juce::String& displayId, juce::Rectangle<float> bounds, float scale, const EffectSlot& slot,
            const Readout& readout, const History& history);
/** Whether a display shows live meter values and so needs repainting on each refresh tick. */
bool isLiveDisplay (const char* id) noexcept;

void drawGrid (juce::Graphics& g, juce::Rectangle<float> area, int rows);
void drawTransferCurve (juce::Graphics& g, juce::Rectangle<float> area, float s, bool on, double floorDb, const std::function<double (double)>& gainDb,
                        float level);
void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> area, float s);

/** Fraction of the width at which a frequency lies on the 20 Hz..20 kHz axis. */
double frequencyFraction (double hz) noexcept;

/** The crossovers of a band display: parameter indexes and frequencies (five entries each); the count. */
int crossoverList (const EffectSlot& slot, int* paramIndex, double* freqHz);
/** The crossover parameter whose line is nearest to x within tolerance, else -1. */
int crossoverAt (const EffectSlot& slot, juce::Rectangle<float> area, float x, float tolerance);
/** The band under x: the number of crossover lines left of it (0 = the lowest band). */
int bandAt (const EffectSlot& slot, juce::Rectangle<float> area, float x);
/** The normalised crossover value for a mouse position. */
float crossoverParamAt (const EffectSlot& slot, juce::Rectangle<float> area, float x);

namespace detail
{
    juce::Colour paletteColour (int index);
    /** Background and inner area of every display. */
    juce::Rectangle<float> drawFrame (juce::Graphics& g, juce::Rectangle<float> bounds, float s);
    double levelDb (float linear) noexcept;
    double meterFraction (double db) noexcept;
    juce::Colour meterColour (double db) noexcept;
    juce::Font font (float height, bool bold);

    void paintHistory (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot, const History& history);
    void paintCrestMeters (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot, const Readout& readout);
    void paintLevels (juce::Graphics& g, juce::Rectangle<float> inner, float s, const Readout& readout);
    void paintDetectorEq (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot);
    void paintPrismBands (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot, const Readout& readout);
    void paintEmberBands (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot);
} // namespace detail
} // namespace kelv::dynui
