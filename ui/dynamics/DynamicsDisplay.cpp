#include "ui/dynamics/DynamicsDisplay.h"

#include "app/Translation.h"
#include "fx/EffectKind.h"
#include "fx/dynamics/DynScales.h"
#include "model/EffectSlot.h"
#include "ui/theme/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::dynui
{
namespace detail
{
    juce::Colour paletteColour (int index) { return theme::paletteSnapshot()[(size_t) index]; }

    juce::Rectangle<float> drawFrame (juce::Graphics& g, juce::Rectangle<float> bounds, float s)
    {
        g.setColour (paletteColour (0));
        g.fillRoundedRectangle (bounds, 4.0f * s);
        return { bounds.getX() + 6.0f * s, bounds.getY() + 6.0f * s, std::max (bounds.getWidth() - 12.0f * s, 0.0f),
                 std::max (bounds.getHeight() - 12.0f * s, 0.0f) };
    }

    double levelDb (float linear) noexcept { return linear > 0.000001f ? 20.0 * std::log10 ((double) linear) : -120.0; }
    double meterFraction (double db) noexcept { return std::clamp ((db + 60.0) / 60.0, 0.0, 1.0); }
    juce::Colour meterColour (double db) noexcept
    {
        if (db > -0.5)
            return juce::Colour (0xffff3b3f);
        return db > -12.0 ? juce::Colour (0xfff5c542) : juce::Colour (0xff3ddc84);
    }
    juce::Font font (float height, bool bold) { return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain); }
} // namespace detail

using namespace detail;

void drawGrid (juce::Graphics& g, juce::Rectangle<float> area, int rows)
{
    g.setColour (paletteColour (24));
    for (int k = 1; k <= 5; ++k)
        g.drawVerticalLine ((int) (area.getX() + area.getWidth() * (float) k / 6.0f), area.getY(), area.getBottom());
    for (int i = 1; i < rows; ++i)
        g.drawHorizontalLine ((int) (area.getY() + (float) i * area.getHeight() / (float) rows), area.getX(), area.getRight());
}

void drawTransferCurve (juce::Graphics& g, juce::Rectangle<float> area, float s, bool on, double floorDb, const std::function<double (double)>& gainDb,
                        float level)
{
    drawGrid (g, area, 6);
    const float left = area.getX(), right = area.getRight(), top = area.getY(), bottom = area.getBottom();
    const float width = area.getWidth(), height = area.getHeight();
    g.setColour (paletteColour (23));
    g.drawLine (left, bottom, right, top, 1.0f);

    const int n = std::max (32, (int) width);
    juce::Path curve;
    for (int i = 0; i <= n; ++i)
    {
        const double in = floorDb + (0.0 - floorDb) * i / n;
        const double v = std::clamp ((in + gainDb (in) - floorDb) / -floorDb, 0.0, 1.0);
        const juce::Point<float> p (left + width * (float) i / (float) n, bottom - (float) v * height);
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    const auto colour = paletteColour (on ? 12 : 11);
    auto area2 = curve;
    area2.lineTo (right, bottom);
    area2.lineTo (left, bottom);
    area2.closeSubPath();
    g.setColour (colour.withAlpha (0.12f));
    g.fillPath (area2);
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (std::max (1.5f, 2.0f * s)));

    const double db = levelDb (level);
    if (on && db > floorDb)
    {
        const float x = left + (float) ((db - floorDb) / -floorDb) * width;
        const float y = bottom - (float) std::clamp ((db + gainDb (db) - floorDb) / -floorDb, 0.0, 1.0) * height;
        g.setColour (paletteColour (9));
        g.fillEllipse (juce::Rectangle<float> (7.0f * s, 7.0f * s).withCentre ({ x, y }));
    }

    g.setColour (paletteColour (11));
    g.setFont (font (std::max (8.0f, 9.0f * s), false));
    g.drawText (tr ("Out"), juce::Rectangle<float> (left, top, width, 12.0f * s).toNearestInt(), juce::Justification::topLeft, false);
    g.drawText (tr ("In"), juce::Rectangle<float> (left, bottom - 12.0f * s, width, 12.0f * s).toNearestInt(), juce::Justification::bottomRight, false);
}

bool isLiveDisplay (const char* id) noexcept
{
    if (id == nullptr)
        return false;
    for (const char* live : { "grhistory", "levels", "prismbands", "crestcurve", "sentrycurve", "crestmeters" })
        if (std::strcmp (id, live) == 0)
            return true;
    return false;
}

bool paint (juce::Graphics& g, const juce::String& displayId, juce::Rectangle<float> bounds, float scale, const EffectSlot& slot,
            const Readout& readout, const History& history)
{
    const float s = scale;
    const float* p = slot.params.data();
    if (displayId == "crestcurve")
        drawTransferCurve (g, drawFrame (g, bounds, s), s, slot.on, -60.0, [p] (double in) { return dyn::crest::curveGainDb (p, in); }, readout (2));
    else if (displayId == "sentrycurve")
        drawTransferCurve (g, drawFrame (g, bounds, s), s, slot.on, -80.0,
                           [p] (double in) { return std::max (dyn::sentry::displayGainDb (p, in), -80.0); }, readout (2));
    else if (displayId == "grhistory")
        paintHistory (g, drawFrame (g, bounds, s), s, slot, history);
    else if (displayId == "crestmeters")
        paintCrestMeters (g, drawFrame (g, bounds, s), s, slot, readout);
    else if (displayId == "levels")
        paintLevels (g, drawFrame (g, bounds, s), s, readout);
    else if (displayId == "crestsceq")
        paintDetectorEq (g, drawFrame (g, bounds, s), s, slot);
    else if (displayId == "prismbands")
        paintPrismBands (g, drawFrame (g, bounds, s), s, slot, readout);
    else if (displayId == "emberbands" && slot.kind == (std::uint8_t) EffectKind::ember)
        paintEmberBands (g, drawFrame (g, bounds, s), s, slot);
    else
        return false;
    return true;
}
} // namespace kelv::dynui
