// The insert EQ section at the bottom of the effects panel (graph, sliders, knobs) and the output row.
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/channeldeck/TextCache.h"
#include "model/ValueLaws.h"
#include "ui/mixer/MixerOutput.h"
#include "ui/theme/ControlDrawing.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace kelv
{
namespace
{
const juce::Colour bandColours[] = { juce::Colour (0xffe0a33a), juce::Colour (0xff5fc27e), juce::Colour (0xff5b9be6) };
const juce::Colour graphBackground { 0xff15161a };
const juce::Colour graphGrid { 0xff262930 };
const double ln1000 = std::log (1000.0);

struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    double magnitudeAt (double w) const
    {
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
        return std::max (std::abs (b0 + b1 * z1 + b2 * z2) / std::abs (1.0 + a1 * z1 + a2 * z2), 1.0e-9);
    }
};

/** The band's biquad (low shelf, peak, high shelf) as the engine's insert EQ runs it. */
Biquad bandFilter (int band, float gain, float frequency, float width, double sr)
{
    const double A = std::pow (10.0, gain / 40.0);
    const double f0 = std::min ((double) frequency, 0.45 * sr);
    const double w0 = 2.0 * juce::MathConstants<double>::pi * f0 / sr;
    const double k = std::cos (w0);
    const float w = std::clamp (width, 0.0f, 1.0f);
    double alpha;
    if (band == 1)
        alpha = std::sin (w0) / (2.0 * expKnob01To100 (w));
    else
    {
        const double S = linKnob01To2 (w);
        alpha = std::sin (w0) / 2.0 * std::sqrt (std::max ((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0, 0.01));
    }
    const double r = 2.0 * std::sqrt (A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (band == 0)
    {
        b0 = A * ((A + 1) - (A - 1) * k + r);
        b1 = 2 * A * ((A - 1) - (A + 1) * k);
        b2 = A * ((A + 1) - (A - 1) * k - r);
        a0 = (A + 1) + (A - 1) * k + r;
        a1 = -2 * ((A - 1) + (A + 1) * k);
        a2 = (A + 1) + (A - 1) * k - r;
    }
    else if (band == 1)
    {
        b0 = 1 + alpha * A;
        b1 = -2 * k;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * k;
        a2 = 1 - alpha / A;
    }
    else
    {
        b0 = A * ((A + 1) + (A - 1) * k + r);
        b1 = -2 * A * ((A - 1) + (A + 1) * k);
        b2 = A * ((A + 1) + (A - 1) * k - r);
        a0 = (A + 1) - (A - 1) * k + r;
        a1 = 2 * ((A - 1) - (A + 1) * k);
        a2 = (A + 1) - (A - 1) * k - r;
    }
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}
} // namespace

namespace effectspanel
{
std::vector<float> eqResponse (const std::array<float, 9>& eq, double sampleRate, int gw)
{
    const double sr = std::max (sampleRate, 8000.0);
    std::vector<Biquad> bands;
    for (int b = 0; b < 3; ++b)
        if (eq[(size_t) b] != 0.0f)
            bands.push_back (bandFilter (b, eq[(size_t) b], eq[(size_t) (3 + b)], eq[(size_t) (6 + b)], sr));
    std::vector<float> out;
    for (int x = 0; x <= gw; x += 2)
    {
        const double f = 20.0 * std::pow (1000.0, gw > 0 ? (double) x / gw : 0.0);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / sr;
        double db = 0.0;
        for (const auto& filter : bands)
            db += 20.0 * std::log10 (filter.magnitudeAt (w));
        out.push_back ((float) std::clamp (db, -18.0, 18.0));
    }
    return out;
}
} // namespace effectspanel

bool EffectsPanel::eqShown() const
{
    return ! engine.getSong().cleanMixer;
}

juce::Rectangle<int> EffectsPanel::eqHeaderBounds() const
{
    return eqShown() ? juce::Rectangle<int> (8, eqTop(), getWidth() - 16, 20) : juce::Rectangle<int>();
}

juce::Point<float> EffectsPanel::eqHandlePosition (int band) const
{
    const auto& eq = isValidInsert() ? engine.getSong().mixer[(size_t) insertIndex].eq : Insert().eq;
    const int gw = std::max (getWidth() - 84, 0);
    const double f = std::clamp ((double) eq[(size_t) (3 + band)], 20.0, 20000.0);
    return { (float) (12.0 + std::log (f / 20.0) * gw / ln1000), (float) (eqTop() + 62) - 38.0f * eq[(size_t) band] / 18.0f };
}

int EffectsPanel::eqHitTest (juce::Point<int> p) const
{
    if (! isValidInsert() || eqFolded || ! eqShown())
        return 0;
    const int W = getWidth(), H = getHeight();
    for (int b = 0; b < 3; ++b)
    {
        if (p.x >= W - 62 + 18 * b && p.x < W - 46 + 18 * b && p.y >= H - 174 && p.y < H - 90)
            return eqCode (b, 0);
        if (p.x >= W - 65 + 18 * b && p.x < W - 43 + 18 * b)
        {
            if (p.y >= H - 88 && p.y < H - 66)
                return eqCode (b, 1);
            if (p.y >= H - 66 && p.y < H - 44)
                return eqCode (b, 2);
        }
    }
    if (p.x > 7 && p.x < W - 68 && p.y >= H - 174 && p.y < H - 90)
    {
        int nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (int b = 0; b < 3; ++b)
            if (const float d = eqHandlePosition (b).getDistanceFrom (p.toFloat()); d < best)
            {
                best = d;
                nearest = b;
            }
        return -200 - nearest;
    }
    return 0;
}

void EffectsPanel::setEqFromGraph (int band, juce::Point<int> p)
{
    const int gw = std::max (getWidth() - 84, 0);
    const double t = std::clamp (gw > 0 ? (p.x - 12.0) / gw : 0.0, 0.0, 1.0);
    const float frequency = (float) std::clamp (std::round (20.0 * std::pow (1000.0, t)), 10.0, 16000.0);
    const float gain = (float) std::clamp (std::round ((eqTop() + 62 - p.y) / 38.0 * 18.0 * 10.0) / 10.0, -18.0, 18.0);
    engine.edit ([insert = insertIndex, band, frequency, gain] (Song& s) {
        if (insert >= 0 && insert < (int) s.mixer.size())
        {
            s.mixer[(size_t) insert].eq[(size_t) (3 + band)] = frequency;
            s.mixer[(size_t) insert].eq[(size_t) band] = gain;
        }
    }, true);
}

juce::String EffectsPanel::outputText()
{
    if (insertIndex == 0 && engine.getDeviceManager().getCurrentAudioDevice() == nullptr)
        return tr ("(no audio device)");
    return mixerinput::outputChannelName (engine, insertIndex, false);
}

void EffectsPanel::showOutputMenu()
{
    mixeroutput::showMenu (engine, insertIndex, this, isShowing() ? localAreaToGlobal (outputRowBounds()) : juce::Rectangle<int>());
}

void EffectsPanel::paintEq (juce::Graphics& g)
{
    if (! isValidInsert())
        return;
    const int W = getWidth(), H = getHeight(), top = eqTop();
    const auto& eq = engine.getSong().mixer[(size_t) insertIndex].eq;
    g.setColour (theme::border);
    g.fillRect (8, top, W - 16, 1);
    if (eqShown())
    {
        {
            juce::Graphics::ScopedSaveState save (g);
            if (eqFolded)
                g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 15.0f, (float) top + 10.0f));
            theme::drawChevron (g, { 9.0f, (float) top + 4.0f, 12.0f, 12.0f }, theme::textDim);
        }
        g.setColour (theme::textDim);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        textcache::drawText (g, "EQ", juce::Rectangle<int> (26, top, W - 34, 20).toFloat(), juce::Justification::centredLeft, true);
        if (eqFolded && (eq[0] != 0.0f || eq[1] != 0.0f || eq[2] != 0.0f))
        {
            g.setColour (theme::accent);
            g.setFont (11.0f);
            textcache::drawText (g, tr ("active"), juce::Rectangle<int> (52, top, std::max (W - 60, 0), 20).toFloat(), juce::Justification::centredLeft, true);
        }
    }
    if (eqShown() && ! eqFolded)
    {
        const int gw = std::max (W - 84, 0);
        const float cy = (float) top + 62.0f;
        g.setColour (graphBackground);
        g.fillRoundedRectangle (eqGraphBounds().toFloat(), 3.0f);
        g.setColour (theme::border);
        g.drawRoundedRectangle (8.5f, (float) top + 20.5f, (float) (W - 77), 83.0f, 3.0f, 1.0f);
        g.setColour (graphGrid);
        for (const double f : { 100.0, 1000.0, 10000.0 })
            g.drawVerticalLine ((int) (12.0 + gw * std::log (f / 20.0) / ln1000), (float) top + 24.0f, (float) top + 100.0f);
        g.drawHorizontalLine ((int) cy, 12.0f, 12.0f + (float) gw);

        juce::Path curve;
        const auto response = effectspanel::eqResponse (eq, engine.getTransport().sampleRate.load(), gw);
        for (size_t i = 0; i < response.size(); ++i)
        {
            const juce::Point<float> point (12.0f + 2.0f * (float) i, cy - 38.0f * response[i] / 18.0f);
            if (i == 0)
                curve.startNewSubPath (point);
            else
                curve.lineTo (point);
        }
        const bool flat = eq[0] == 0.0f && eq[1] == 0.0f && eq[2] == 0.0f;
        g.setColour (flat ? theme::textDim.withAlpha (0.6f) : theme::accent);
        g.strokePath (curve, juce::PathStrokeType (1.5f));

        for (int b = 0; b < 3; ++b)
        {
            const bool hot = eqHover == -200 - b || dragTarget == -200 - b;
            const float size = hot ? 10.0f : 8.0f;
            g.setColour (bandColours[b].withAlpha (hot ? 1.0f : 0.8f));
            g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (eqHandlePosition (b)));
        }
        for (int b = 0; b < 3; ++b)
        {
            const float x = (float) (W - 62 + 18 * b), y = (float) top + 20.0f;
            g.setColour (theme::darkest);
            g.fillRoundedRectangle (x + 6.5f, y + 3.0f, 3.0f, 78.0f, 1.5f);
            g.setColour (theme::border);
            g.drawHorizontalLine ((int) (y + 42.0f), x + 2.0f, x + 14.0f);
            const float ty = y + 42.0f - 2.0f * eq[(size_t) b];
            const bool sliderHot = eqHover == eqCode (b, 0) || dragTarget == eqCode (b, 0);
            g.setColour (sliderHot ? theme::text : theme::textDim);
            g.fillRoundedRectangle (x + 1.0f, ty - 3.5f, 14.0f, 7.0f, 2.0f);
            g.setColour (bandColours[b]);
            g.fillRect (x + 3.0f, ty - 0.75f, 10.0f, 1.5f);
            for (int row = 1; row <= 2; ++row)
            {
                const int code = eqCode (b, row);
                const float value = row == 1 ? (float) effectspanel::eqPosition (1, eq[(size_t) (3 + b)]) : eq[(size_t) (6 + b)];
                theme::drawKnob (g, eqKnobBounds (b, row).reduced (2).toFloat(), std::clamp (value, 0.0f, 1.0f), false, bandColours[b],
                                 eqHover == code || dragTarget == code);
            }
        }
        g.setFont (11.0f);
        const int widest = std::max (g.getCurrentFont().getStringWidth (tr ("Freq")), g.getCurrentFont().getStringWidth (tr ("Width")));
        const int lw = widest <= 29 ? 32 : std::min (widest, 68) + 2;
        g.setColour (theme::textFaint);
        textcache::drawText (g, tr ("Freq"), juce::Rectangle<int> (W - lw - 67, top + 106, lw, 22).toFloat(), juce::Justification::centredRight, true);
        textcache::drawText (g, tr ("Width"), juce::Rectangle<int> (W - lw - 67, top + 128, lw, 22).toFloat(), juce::Justification::centredRight, true);
        g.setColour (theme::textDim);
        g.setFont (15.0f);
        textcache::drawText (g, tr ("Equalizer"), juce::Rectangle<int> (10, top + 108, W - lw - 73, 20).toFloat(), juce::Justification::centredLeft, true);
    }

    g.setColour (theme::border);
    g.fillRect (8, H - 37, W - 16, 1);
    drawIcon (g, 18, { 11.0f, (float) H - 29.0f, 16.0f, 16.0f }, theme::textDim);
    g.setColour (outputHover ? theme::controlHover : theme::controlFill);
    g.fillRoundedRectangle (outputRowBounds().toFloat(), 3.0f);
    g.setColour (outputHover ? theme::outline : theme::border);
    g.drawRoundedRectangle (34.5f, (float) H - 31.5f, (float) std::max (W - 43, 0), 21.0f, 3.0f, 1.0f);
    g.setColour (insertIndex == 0 ? theme::text : theme::textDim);
    g.setFont (13.0f);
    textcache::drawText (g, outputText(), juce::Rectangle<int> (42, H - 32, std::max (W - 68, 0), 22).toFloat(), juce::Justification::centredLeft, true);
    const int m = std::min (W - 42, 18);
    theme::drawChevron (g, juce::Rectangle<int> (W - 6 - m, H - 28, std::max (m - 8, 0), 14).toFloat(), theme::textDim);
}
} // namespace kelv
