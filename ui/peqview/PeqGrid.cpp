#include "ui/peqview/PeqGrid.h"

#include "fx/NativeParams.h"
#include "fx/weave/FacetEditor.h"
#include "fx/weave/FacetParams.h"
#include "ui/peqview/PeqBandColours.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelv::peqview
{
namespace
{
/** The response samples of a display: n = max(32, w / 2) segments across the width. */
int segmentsFor (juce::Rectangle<float> area) { return std::max (32, (int) area.getWidth() / 2); }

/** The curve across the area through the y that yOf gives for each sample frequency. */
juce::Path responseCurve (juce::Rectangle<float> area, const std::function<float (double hz)>& yOf)
{
    const int n = segmentsFor (area);
    juce::Path curve;
    for (int i = 0; i <= n; ++i)
    {
        const juce::Point<float> point (area.getX() + (float) i * area.getWidth() / (float) n,
                                        yOf (20.0 * std::pow (1000.0, std::clamp ((double) i / n, 0.0, 1.0))));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    return curve;
}

constexpr float labelFractions[] = { 0.23299f, 0.5663233f, 0.8996566f };
} // namespace

float freqToX (juce::Rectangle<float> area, double hz)
{
    return area.getX() + area.getWidth() * (float) (std::log (hz / 20.0) / std::log (1000.0));
}

float dbToY (juce::Rectangle<float> area, double db, double range)
{
    const double v = std::isfinite (db) ? std::clamp (db, -range, range) : 0.0;
    const float half = area.getHeight() / 2.0f;
    return area.getY() + half - half * (float) (v / range);
}

void drawGrid (juce::Graphics& g, juce::Rectangle<float> area, const float* params, double sampleRate, bool active, int selectedBand,
               double range, bool labels)
{
    skin::screen (g, area, 4.0f, juce::Colours::transparentBlack);
    const float top = area.getY(), bottom = area.getBottom(), left = area.getX(), right = area.getRight();
    g.setColour (theme::gridBeat);
    for (const double hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
        g.drawVerticalLine ((int) freqToX (area, hz), top, bottom);
    for (const double db : { -18.0, -12.0, -6.0, 6.0, 12.0, 18.0 })
        if (range > std::abs (db))
            g.drawHorizontalLine ((int) dbToY (area, db, range), left, right);
    const float middle = top + area.getHeight() / 2.0f;
    g.setColour (theme::gridBar);
    g.drawHorizontalLine ((int) middle, left, right);

    if (labels && area.getWidth() > 300.0f)
    {
        g.setColour (theme::textFaint);
        g.setFont (10.0f);
        const char* const texts[] = { "100", "1k", "10k" };
        for (int k = 0; k < 3; ++k)
            g.drawText (texts[k], juce::Rectangle<float> ((float) (int) (left + area.getWidth() * labelFractions[k]) + 3.0f, (float) (int) bottom - 14.0f, 30.0f, 12.0f),
                        juce::Justification::centredLeft, true);
    }

    const auto curve = responseCurve (area, [&] (double hz) { return dbToY (area, natives::peqBandResponse (params, sampleRate, hz), range); });
    const auto colour = ! active ? theme::textFaint : (selectedBand < 0 ? theme::accent : bandColour (selectedBand));
    auto fill = curve;
    fill.lineTo (right, middle);
    fill.lineTo (left, middle);
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.22f), left, top, colour.withAlpha (0.04f), left, middle, false));
    g.fillPath (fill);
    if (active)
    {
        // a soft wider stroke under the line stands for the glow of an active display
        g.setColour (colour.withAlpha (0.8f * 0.25f));
        g.strokePath (curve, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace kelv::peqview

namespace kelv
{
juce::Colour facetBandColour (int band)
{
    static const juce::Colour colours[] = { juce::Colour (0xffef5b5f), juce::Colour (0xfff2a46b), juce::Colour (0xffe8cf6a), juce::Colour (0xff86d993),
                                            juce::Colour (0xff62cfd0), juce::Colour (0xff7aa9f5), juce::Colour (0xffb59af2), juce::Colour (0xffef7fc0) };
    return colours[band & 7];
}

void drawFacetEqPreview (juce::Graphics& g, juce::Rectangle<float> area, const float* params, double sampleRate, bool active)
{
    g.setColour (theme::boxFill);
    g.fillRoundedRectangle (area, 4.0f);
    const float w = area.getWidth(), h = area.getHeight();
    g.setColour (theme::gridBeat);
    for (const float fraction : { 0.23299f, 0.5663233f, 0.8996566f })
        g.drawVerticalLine ((int) (area.getX() + w * fraction), area.getY(), area.getBottom());
    g.setColour (theme::gridBar);
    g.drawHorizontalLine ((int) (area.getY() + h * 0.5f), area.getX(), area.getRight());

    auto yOf = [&area, h] (double db) {
        const double v = db < -24.0 ? -1.0 : std::min (db, 24.0) / 24.0;
        return area.getY() + h / 2.0f - 0.45f * h * (float) v;
    };
    const auto curve = peqview::responseCurve (area, [&] (double hz) { return yOf (facet::totalResponseDb (params, sampleRate, hz)); });
    g.setColour (active ? theme::accent : theme::textFaint);
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    const double scale = facet::gainScaleFromParam (params[41]);
    for (int b = 0; b < 8; ++b)
    {
        const int shape = facet::bandTypeFromParam (params[facet::shapeIndex (b)]);
        if (shape == 0)
            continue;
        const double hz = std::clamp (facet::freqFromParam (params[facet::freqIndex (b)]), 20.0, 20000.0);
        const double gain = facet::typeHasGain (shape) ? facet::gainFromParam (params[facet::gainIndex (b)]) * scale : 0.0;
        g.setColour (facetBandColour (b));
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ peqview::freqToX (area, hz), yOf (gain) }));
    }
}
} // namespace kelv
