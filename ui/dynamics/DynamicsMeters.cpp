// The live level displays: the gain-reduction history and the two kinds of bar meters.

#include "ui/dynamics/DynamicsDisplay.h"

#include "app/Translation.h"
#include "fx/EffectKind.h"
#include "fx/dynamics/DynScales.h"
#include "model/EffectSlot.h"
#include "ui/theme/SkinPaint.h"

#include <algorithm>

namespace kelv::dynui::detail
{
void paintHistory (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot, const History& history)
{
    drawGrid (g, inner, 4);
    const float left = inner.getX(), right = inner.getRight(), top = inner.getY(), bottom = inner.getBottom();
    const float width = inner.getWidth(), height = inner.getHeight();
    constexpr int n = History::length;

    juce::Path input, output, reduction;
    input.startNewSubPath (left, bottom);
    reduction.startNewSubPath (left, top);
    for (int i = 0; i < n; ++i)
    {
        const int index = (history.writeIndex + i) % n;
        const float x = left + (float) i * width / (float) (n - 1);
        input.lineTo (x, bottom - (float) meterFraction (levelDb (history.inputLevel[index])) * height);
        const float outY = bottom - (float) meterFraction (levelDb (history.outputLevel[index])) * height;
        if (i == 0)
            output.startNewSubPath (x, outY);
        else
            output.lineTo (x, outY);
        reduction.lineTo (x, top + std::clamp (history.gainReduction[index] * 30.0f / 24.0f, 0.0f, 1.0f) * height);
    }
    input.lineTo (right, bottom);
    input.closeSubPath();
    reduction.lineTo (right, top);
    reduction.closeSubPath();

    g.setColour (paletteColour (10).withAlpha (0.22f));
    g.fillPath (input);
    g.setColour (paletteColour (9).withAlpha (slot.on ? 0.85f : 0.3f));
    g.strokePath (output, juce::PathStrokeType (std::max (1.0f, 1.2f * s)));
    g.setColour (paletteColour (slot.on ? 12 : 11).withAlpha (0.55f));
    g.fillPath (reduction);

    const auto kind = (EffectKind) slot.kind;
    if (kind == EffectKind::sentryGate || kind == EffectKind::crestCompressor)
    {
        const double threshold = kind == EffectKind::sentryGate ? dyn::sentry::thresholdDb (slot.params[1]) : dyn::crest::thresholdDb (slot.params[1]);
        const float y = bottom - (float) meterFraction (threshold) * height;
        g.setColour (paletteColour (10).withAlpha (0.7f));
        const float dashes[] { 4.0f * s, 3.0f * s };
        g.drawDashedLine ({ left, y, right, y }, dashes, 2, 1.0f);
        g.setFont (font (std::max (8.0f, 9.0f * s), false));
        g.drawText (juce::String (threshold, 1) + " dB", juce::Rectangle<float> (left + 4.0f * s, y - 13.0f * s, 60.0f * s, 12.0f * s).toNearestInt(),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (paletteColour (11));
    g.setFont (font (std::max (8.0f, 9.0f * s), false));
    g.drawText (tr ("Gain reduction"), inner.reduced (2.0f * s).toNearestInt(), juce::Justification::topRight, false);
}

void paintCrestMeters (juce::Graphics& g, juce::Rectangle<float> inner, float s, const EffectSlot& slot, const Readout& readout)
{
    const float left = inner.getX(), top = inner.getY();
    const float w = std::max (inner.getWidth() - 24.0f * s, 0.0f);
    const float c = w / 3.0f, b = std::max (c - 4.0f * s, 0.0f);
    const float t = top + 12.0f * s, h = std::max (inner.getBottom() - t, 0.0f);
    static constexpr const char* captions[] { "In", "Out", "GR" };
    for (int i = 0; i < 3; ++i)
    {
        const float x = left + (float) i * c + 2.0f * s;
        g.setColour (paletteColour (2));
        g.fillRect (x, t, b, h);
        if (i < 2)
        {
            const double db = levelDb (readout (i == 0 ? 2 : 3));
            const float f = (float) meterFraction (db);
            g.setColour (meterColour (db));
            g.fillRect (x, t + h - f * h, b, f * h);
        }
        else
        {
            g.setColour (paletteColour (slot.on ? 12 : 11));
            g.fillRect (x, t, b, std::clamp (readout (0), 0.0f, 1.0f) * h);
        }
        g.setColour (paletteColour (10));
        g.setFont (font (std::max (7.0f, 9.0f * s), true));
        g.drawText (upperCaseText (tr (captions[i])), juce::Rectangle<float> (x, top, b, 12.0f * s).toNearestInt(), juce::Justification::centred, false);
    }
    g.setColour (paletteColour (11));
    g.setFont (font (std::max (7.0f, 8.0f * s), false));
    for (int n : { 0, -12, -24, -36, -48 })
        g.drawText (juce::String (n), juce::Rectangle<float> (left + w + 2.0f * s, t + h - (float) meterFraction (n) * h - 6.0f * s, 22.0f * s, 12.0f * s).toNearestInt(),
                    juce::Justification::centredLeft, false);
}

void paintLevels (juce::Graphics& g, juce::Rectangle<float> inner, float s, const Readout& readout)
{
    const float left = inner.getX(), top = inner.getY();
    const float pitch = std::max (inner.getHeight() - 2.0f * s, 0.0f) / 2.0f, r = pitch - 2.0f * s;
    const float x = left + 28.0f * s, barWidth = std::max (inner.getRight() - x, 0.0f);
    static constexpr const char* captions[] { "In", "Out" };
    for (int k = 0; k < 2; ++k)
    {
        const float y = top + s + (float) k * pitch;
        const double db = levelDb (readout (k == 0 ? 2 : 3));
        g.setColour (paletteColour (2));
        g.fillRect (x, y, barWidth, r);
        g.setColour (meterColour (db));
        g.fillRect (x, y, std::max ((float) meterFraction (db) * barWidth, 0.0f), r);
        g.setColour (paletteColour (10));
        g.setFont (font (std::max (7.0f, std::min (r, 9.0f * s)), true));
        g.drawText (upperCaseText (tr (captions[k])), juce::Rectangle<float> (left, y, std::max (26.0f * s, 0.0f), r).toNearestInt(),
                    juce::Justification::centredLeft, false);
    }
}
} // namespace kelv::dynui::detail
