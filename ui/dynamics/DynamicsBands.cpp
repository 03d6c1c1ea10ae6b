// The displays over a logarithmic frequency axis (detector EQ, multiband and saturator bands)
// and the hit tests that turn mouse positions on a band display into crossover drags.

#include "ui/dynamics/DynamicsDisplay.h"

#include "app/Translation.h"
#include "fx/EffectKind.h"
#include "fx/dynamics/DynScales.h"
#include "fx/dynamics/PrismLayout.h"
#include "fx/suites/mixsuite/EmberParams.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/weave/FacetEditor.h"
#include "model/EffectSlot.h"
#include "ui/peqview/PeqBandColours.h"
#include "ui/theme/SkinPaint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelv::dynui
{
namespace
{
    double sweepFrequency (int i, int intervals) noexcept { return 20.0 * std::pow (1000.0, (double) i / intervals); }

    /** Edges of n bands: the inner left, the crossover lines, the inner right. */
    std::array<float, 7> bandEdges (juce::Rectangle<float> inner, int n, const double* crossovers)
    {
        std::array<float, 7> edges {};
        edges[0] = inner.getX();
        for (int k = 1; k < n; ++k)
            edges[(size_t) k] = inner.getX() + (float) frequencyFraction (crossovers[k - 1]) * inner.getWidth();
        edges[(size_t) n] = inner.getRight();
        return edges;
    }

    float hitLineX (juce::Rectangle<float> area, double hz) noexcept
    {
        return area.getX() + 6.0f + (float) frequencyFraction (hz) * std::max (area.getWidth() - 12.0f, 0.0f);
    }
} // namespace

double frequencyFraction (double hz) noexcept { return std::log (std::clamp (hz, 20.0, 20000.0) / 20.0) / std::log (1000.0); }

void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> area, float s)
{
    g.setFont (detail::font (std::max (8.0f, 9.0f * s), false));
    for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = area.getX() + (float) frequencyFraction (f) * area.getWidth();
        g.setColour (detail::paletteColour (24));
        g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
        g.setColour (detail::paletteColour (11));
        const auto label = f < 1000 ? juce::String (f) : juce::String (f / 1000) + "k";
        g.drawText (label, juce::Rectangle<float> (x - 15.0f * s, area.getBottom() - 12.0f * s, 30.0f * s, 12.0f * s).toNearestInt(),
                    juce::Justification::centred, false);
    }
}

int crossoverList (const EffectSlot& slot, int* paramIndex, double* freqHz)
{
    const float* p = slot.params.data();
    if (slot.kind == (std::uint8_t) EffectKind::ember)
    {
        const int count = mixsuite::ember::bandCountFromParam (p[9]) - 1;
        for (int i = 0; i < count; ++i)
        {
            paramIndex[i] = 10 + i;
            freqHz[i] = mixsuite::ember::crossoverFromParam (p[10 + i]);
        }
        return count;
    }
    if (slot.kind == (std::uint8_t) EffectKind::prismMultiband)
    {
        static constexpr int indexes[] { 40, 41, 42, 72, 73 };
        const int count = dyn::prism::bandCount (p) - 1;
        for (int i = 0; i < count; ++i)
        {
            paramIndex[i] = indexes[i];
            freqHz[i] = dyn::prism::crossoverHz (p[indexes[i]]);
        }
        return count;
    }
    return 0;
}

int crossoverAt (const EffectSlot& slot, juce::Rectangle<float> area, float x, float tolerance)
{
    int indexes[5] {};
    double freqs[5] {};
    const int count = crossoverList (slot, indexes, freqs);
    int hit = -1;
    float best = tolerance;
    for (int i = 0; i < count; ++i)
    {
        const float d = std::abs (hitLineX (area, freqs[i]) - x);
        if (d <= best)
        {
            best = d;
            hit = indexes[i];
        }
    }
    return hit;
}

int bandAt (const EffectSlot& slot, juce::Rectangle<float> area, float x)
{
    int indexes[5] {};
    double freqs[5] {};
    const int count = crossoverList (slot, indexes, freqs);
    int band = 0;
    for (int i = 0; i < count; ++i)
        if (hitLineX (area, freqs[i]) < x)
            band = i + 1;
    return band;
}

float crossoverParamAt (const EffectSlot& slot, juce::Rectangle<float> area, float x)
{
    const float span = std::max (area.getWidth() - 12.0f, 0.0f);
    const float offset = x - area.getX() - 6.0f;
    // Without room for a line the position only tells the lowest from the highest frequency.
    const double t = span > 0.0f ? std::clamp ((double) offset / span, 0.0, 1.0) : (offset > 0.0f ? 1.0 : 0.0);
    const double f = 20.0 * std::pow (1000.0, t);
    if (slot.kind == (std::uint8_t) EffectKind::ember)
        return (float) mixsuite::ember::paramFromCrossover (f);
    return dyn::prism::paramFromCrossoverHz (f);
}

namespace detail
{
    void paintDetectorEq (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot)
    {
        const float left = inner.getX(), right = inner.getRight(), width = inner.getWidth(), height = inner.getHeight();
        const float midY = inner.getY() + height / 2.0f;
        drawFrequencyGrid (g, inner, s);

        // The compressor's three detector bands take the places of the equaliser's first three.
        std::array<float, EffectSlot::numParams> record {};
        std::copy (slot.params.begin() + 18, slot.params.begin() + 33, record.begin());
        record[40] = record[41] = 0.5f;

        constexpr int intervals = 200;
        juce::Path curve;
        for (int i = 0; i <= intervals; ++i)
        {
            const double f = sweepFrequency (i, intervals);
            const double r = facet::totalResponseDb (record.data(), 48000.0, f);
            const juce::Point<float> point (left + (float) frequencyFraction (f) * width, midY - (float) std::clamp (r / 24.0, -1.0, 1.0) * height / 2.0f);
            if (i == 0)
                curve.startNewSubPath (point);
            else
                curve.lineTo (point);
        }
        g.setColour (paletteColour (23));
        g.drawHorizontalLine ((int) midY, left, right);
        g.setColour (slot.on ? juce::Colour (0xff6ea8fe) : paletteColour (11));
        g.strokePath (curve, juce::PathStrokeType (std::max (1.5f, 1.8f * s)));
        g.setColour (paletteColour (11));
        g.setFont (font (std::max (8.0f, 9.0f * s), false));
        g.drawText (tr ("Detector EQ"), inner.reduced (2.0f * s).toNearestInt(), juce::Justification::topLeft, false);
    }

    void paintPrismBands (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot, const Readout& readout)
    {
        const float* p = slot.params.data();
        const float left = inner.getX(), right = inner.getRight(), top = inner.getY(), bottom = inner.getBottom();
        const float width = inner.getWidth(), height = inner.getHeight(), midY = top + height / 2.0f;
        const int n = dyn::prism::bandCount (p);
        const auto crossovers = dyn::prism::crossoverFrequencies (p);
        const auto edges = bandEdges (inner, n, crossovers.data());
        double bandGains[6] {};

        for (int k = 0; k < n; ++k)
        {
            const int base = dyn::prism::bandBase (k);
            const int readoutIndex = k < 4 ? k : k + 2;
            const bool enabled = p[base + 8] >= 0.5f;
            double v = 0.0;
            if (enabled)
            {
                v = 30.0 * readout (readoutIndex);
                bandGains[k] = v + dyn::prism::levelDb (p[base + 7]);
            }
            const float x0 = edges[(size_t) k], bandWidth = std::max (edges[(size_t) k + 1] - x0, 1.0f);
            const auto colour = peqview::bandColour (k);
            g.setColour (colour.withAlpha (enabled && slot.on ? 0.1f : 0.03f));
            g.fillRect (x0, top, bandWidth, height);

            if (enabled)
            {
                const float h = (float) std::clamp (30.0 * readout (readoutIndex) / 18.0, -1.0, 1.0) * height / 2.0f;
                const float barX = x0 + bandWidth / 2.0f - 10.0f * s;
                g.setColour (colour.withAlpha (slot.on ? 0.75f : 0.25f));
                if (h >= 0.0f)
                    g.fillRect (barX, midY - h, 20.0f * s, h);
                else
                    g.fillRect (barX, midY, 20.0f * s, -h);
            }
            g.setColour (paletteColour (enabled ? 10 : 11));
            g.setFont (font (std::max (8.0f, 10.0f * s), true));
            g.drawText (tr ("Band") + " " + juce::String (k + 1) + "  " + juce::String (v, 1) + " dB",
                        juce::Rectangle<float> (x0 + 3.0f * s, top + 3.0f * s, std::max (bandWidth - 6.0f * s, 0.0f), 14.0f * s).toNearestInt(),
                        juce::Justification::centred, false);
        }

        drawFrequencyGrid (g, inner, s);
        g.setColour (paletteColour (10));
        for (int k = 1; k < n; ++k)
            g.drawVerticalLine ((int) edges[(size_t) k], top, bottom);
        g.setColour (paletteColour (23));
        g.drawHorizontalLine ((int) midY, left, right);

        constexpr int intervals = 240;
        const double outputDb = dyn::prism::ioGainDb (p[47]);
        juce::Path curve;
        for (int i = 0; i <= intervals; ++i)
        {
            const double f = sweepFrequency (i, intervals);
            const double r = dyn::prism::responseMagnitude (p, bandGains, 48000.0, f) - outputDb;
            const juce::Point<float> point (left + (float) frequencyFraction (f) * width, midY - (float) std::clamp (r / 18.0, -1.0, 1.0) * height / 2.0f);
            if (i == 0)
                curve.startNewSubPath (point);
            else
                curve.lineTo (point);
        }
        g.setColour (paletteColour (slot.on ? 12 : 11));
        g.strokePath (curve, juce::PathStrokeType (std::max (1.5f, 2.0f * s)));
    }

    void paintEmberBands (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot)
    {
        namespace ember = mixsuite::ember;
        const float* p = slot.params.data();
        const float top = inner.getY(), height = inner.getHeight();
        const int n = ember::bandCountFromParam (p[9]);
        const double crossovers[3] { ember::crossoverFromParam (p[10]), ember::crossoverFromParam (p[11]), ember::crossoverFromParam (p[12]) };
        const auto edges = bandEdges (inner, n, crossovers);
        static constexpr const char* models[] { "Tube", "Tape", "Transistor", "Fuzz" };
        for (int k = 0; k < n; ++k)
        {
            const int model = mixsuite::choiceFromParam4 (p[ember::paramIndex (k, 0)]);
            const double drive = mixsuite::dbFromParam36 (p[ember::paramIndex (k, 1)]);
            const float x0 = edges[(size_t) k], bandWidth = std::max (edges[(size_t) k + 1] - x0, 1.0f);
            g.setColour (peqview::bandColour (k).withAlpha (slot.on ? (float) (drive * 0.25 / 36.0 + 0.08) : 0.03f));
            g.fillRect (x0, top, bandWidth, height);
            g.setColour (paletteColour (10));
            g.setFont (font (std::max (7.0f, 9.0f * s), true));
            const auto text = upperCaseText (tr (models[std::clamp (model, 0, 3)])) + "\n" + juce::String (drive, 1) + " dB";
            g.drawFittedText (text,
                              juce::Rectangle<float> (x0 + 2.0f * s, top + 2.0f * s, std::max (bandWidth - 4.0f * s, 0.0f), std::max (height - 4.0f * s, 0.0f))
                                  .toNearestInt(),
                              juce::Justification::centred, 2, 0.6f);
        }
        g.setColour (paletteColour (10));
        for (int k = 1; k < n; ++k)
            g.drawVerticalLine ((int) edges[(size_t) k], top, inner.getBottom());
    }
} // namespace detail
} // namespace kelv::dynui
