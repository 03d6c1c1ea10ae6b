#include "ui/extrafx/TunerEditor.h"

#include "app/Translation.h"
#include "fx/extra/SmallExtras.h"
#include "fx/visual/VisualEffect.h"
#include "model/EffectSlot.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelv::drextra
{
namespace tuner
{
const char* noteName (int note) noexcept
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[((note % 12) + 12) % 12];
}

int octaveOf (int note) noexcept
{
    return (int) std::floor (note / 12.0) - 1;
}
} // namespace tuner

TunerEditor::TunerEditor (const VisualTarget& t, bool thumbnail)
    : target (t), forThumbnail (thumbnail), referenceKnob (makeExtraKnob (t, EffectKind::tuner, 0)),
      reactivityKnob (makeExtraKnob (t, EffectKind::tuner, 1)), bassSwitch (t, 2, tr ("Off"), tr ("On"), tr ("Bass")),
      visualSwitch (t, 3, tr ("Basic"), tr ("Dial"), tr ("Visual"))
{
    addAndMakeVisible (*referenceKnob);
    addAndMakeVisible (*reactivityKnob);
    addAndMakeVisible (bassSwitch);
    addAndMakeVisible (visualSwitch);
    setSize (360, 330);
    detector.prepare (48000.0);
    if (forThumbnail)
        analyseTestTone (442.3, 1.0);
    else
        startTimer (30);
}

TunerEditor::~TunerEditor()
{
    stopTimer();
}

void TunerEditor::configureFromSlot()
{
    const auto* slot = target.currentSlot();
    if (slot != nullptr)
        detector.configure (tuner::referenceHz (slot->params[0]), slot->params[1], tuner::isOn (slot->params[2]));
    else
        detector.configure (440.0, 1.0f, false);
}

void TunerEditor::analyseTestTone (double frequency, double seconds)
{
    configureFromSlot();
    detector.prepare (48000.0);
    configureFromSlot();
    std::vector<float> block (480);
    double phase = 0.0;
    const double step = 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    for (int n = 0; n < (int) (seconds * 100.0); ++n)
    {
        for (auto& sample : block)
        {
            sample = (float) (0.4 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.08 * std::sin (3.0 * phase));
            phase += step;
        }
        detector.analyse (block.data(), (int) block.size());
    }
    shown = detector.reading();
    repaint();
}

void TunerEditor::timerCallback()
{
    if (isShowing())
        tick();
}

void TunerEditor::tick()
{
    configureFromSlot();
    if (! target.effect)
        return;
    const auto effect = target.effect();
    const auto* tap = visualfx::tapOf (effect);
    if (tap == nullptr)
        return;
    const double rate = tap->sampleRate.load (std::memory_order_relaxed);
    if (rate != tapRate)
    {
        detector.prepare (rate);
        configureFromSlot();
        tapRate = rate;
        tapSeen = tap->written.load (std::memory_order_acquire);
    }
    const auto written = tap->written.load (std::memory_order_acquire);
    const auto fresh = written - tapSeen;
    const auto count = (std::uint32_t) std::min<std::uint64_t> (fresh, 16384);
    if (fresh > 0)
    {
        mono.resize (count);
        right.resize (count);
        tapSeen = visualfx::readNewest (*tap, mono.data(), right.data(), count);
        for (std::uint32_t i = 0; i < count; ++i)
            mono[i] = (mono[i] + right[i]) * 0.5f;
        detector.analyse (mono.data(), (int) count);
    }
    const auto& now = detector.reading();
    if (now.detected != shown.detected || now.note != shown.note || std::abs (now.cents - shown.cents) > 0.2
        || std::abs (now.frequency - shown.frequency) > 0.05)
    {
        shown = now;
        repaint (displayArea.getSmallestIntegerContainer());
    }
}

juce::String TunerEditor::readoutText() const
{
    if (! shown.detected)
        return "0 Hz   +0 " + tr ("cent");
    const auto c = std::lround (shown.cents);
    return juce::String (shown.frequency, 1) + " Hz   " + (c >= 0 ? "+" : "") + juce::String ((int) c) + " " + tr ("cent");
}

juce::Colour TunerEditor::levelColour (double cents)
{
    const double a = std::abs (cents);
    return a <= 3.0 ? theme::lightGreen : (a <= 15.0 ? theme::meterMid : theme::accent);
}

void TunerEditor::resized()
{
    const auto b = getLocalBounds();
    const int w = std::max (b.getWidth() - 16, 0), h = std::max (b.getHeight() - 16, 0);
    const int controlsH = std::min (h, 78);
    juce::Rectangle<int> row (b.getX() + 8, b.getY() + 8 + h - controlsH, w, controlsH);
    const int q = w / 4;
    auto c1 = row.removeFromLeft (q);
    auto c2 = row.removeFromLeft (std::min (q, row.getWidth()));
    auto c3 = row.removeFromLeft (std::min (q, row.getWidth()));
    auto c4 = row;
    const auto knobBox = [controlsH] (juce::Rectangle<int> column) {
        return juce::Rectangle<int> (column.getX() + 4, column.getY(), std::max (column.getWidth() - 8, 0), controlsH);
    };
    const auto switchBox = [controlsH] (juce::Rectangle<int> column) {
        return juce::Rectangle<int> (column.getX() + 4, column.getY(), std::max (column.getWidth() - 8, 0), std::max (controlsH, 40) - 20);
    };
    referenceKnob->setBounds (knobBox (c1));
    reactivityKnob->setBounds (knobBox (c2));
    bassSwitch.setBounds (switchBox (c3));
    visualSwitch.setBounds (switchBox (c4));
    displayArea = { (float) b.getX() + 8.0f, (float) b.getY() + 8.0f, (float) w, (float) std::max (h - controlsH - 6, 0) };
}

void TunerEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (displayArea, 6.0f);
    const auto* slot = target.currentSlot();
    if (slot != nullptr && tuner::isOn (slot->params[3]))
        paintDial (g);
    else
        paintBasic (g);
}

void TunerEditor::drawNote (juce::Graphics& g, juce::Rectangle<float> box, float size) const
{
    const juce::String name = shown.detected ? tuner::noteName (shown.note) : "-";
    const juce::String octave = shown.detected ? juce::String (tuner::octaveOf (shown.note)) : juce::String();
    const juce::Font nameFont (size, juce::Font::bold), octaveFont (0.45f * size, juce::Font::bold);
    const float wn = nameFont.getStringWidthFloat (name);
    const float wo = octave.isEmpty() ? 0.0f : octaveFont.getStringWidthFloat (octave);
    const float left = box.getCentreX() - (wn + wo) / 2.0f;
    g.setFont (nameFont);
    g.setColour (shown.detected ? theme::text : theme::textFaint);
    g.drawText (name, juce::Rectangle<float> (left, box.getY(), wn + 2.0f, box.getHeight()), juce::Justification::centredLeft, false);
    if (octave.isNotEmpty())
    {
        g.setFont (octaveFont);
        g.setColour (theme::textDim);
        g.drawText (octave, juce::Rectangle<float> (left + wn, box.getY() + box.getHeight() / 2.0f, wo + 4.0f, 0.45f * size),
                    juce::Justification::centredLeft, false);
    }
}

void TunerEditor::paintBasic (juce::Graphics& g) const
{
    const auto d = displayArea;
    const float iw = std::max (d.getWidth() - 20.0f, 0.0f), ih = std::max (d.getHeight() - 20.0f, 0.0f);
    const float noteH = 0.62f * ih;
    drawNote (g, { d.getX() + 10.0f, d.getY() + 10.0f, iw, noteH }, std::min (96.0f, 0.8f * noteH));

    const float rh = std::min (ih - noteH, 20.0f);
    g.setFont (juce::Font (13.0f));
    g.setColour (theme::textDim);
    g.drawText (readoutText(), juce::Rectangle<float> (d.getX() + 10.0f, d.getY() + 10.0f + noteH, iw, rh), juce::Justification::centred, false);

    const float rest = ih - noteH - rh;
    const float bw = iw - 28.0f;
    const juce::Rectangle<float> bar (d.getX() + 24.0f + (std::max (bw, 0.0f) - bw) / 2.0f,
                                      d.getY() + 10.0f + noteH + rh + 8.0f + (std::max (rest - 16.0f, 0.0f) - 18.0f) / 2.0f, bw, 18.0f);
    g.setColour (theme::controlFill);
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (theme::outline);
    for (int k = 0; k <= 100; k += 10)
    {
        const float x = std::floor (bar.getX() + (float) k * bw / 100.0f);
        if (k == 50)
            g.drawVerticalLine ((int) x, bar.getY(), bar.getY() + 18.0f);
        else
            g.drawVerticalLine ((int) x, bar.getY() + 5.0f, bar.getY() + 13.0f);
    }
    if (shown.detected)
    {
        g.setColour (levelColour (shown.cents));
        g.fillRoundedRectangle ({ bar.getX() + (float) (50.0 + shown.cents) * bw / 100.0f - 2.0f, bar.getY() - 4.0f, 4.0f, 26.0f }, 2.0f);
    }
}

void TunerEditor::paintDial (juce::Graphics& g) const
{
    const auto inner = displayArea.reduced (std::min (10.0f, displayArea.getWidth() / 2.0f), std::min (10.0f, displayArea.getHeight() / 2.0f));
    const float diameter = std::min (inner.getWidth(), inner.getHeight());
    const float r = diameter / 2.0f;
    const float cx = inner.getCentreX(), cy = inner.getCentreY();
    const juce::Rectangle<float> square (cx - r, cy - r, diameter, diameter);
    g.setColour (theme::background);
    g.fillEllipse (square);
    g.setColour (theme::outline);
    g.drawEllipse ({ square.getX() + 1.0f, square.getY() + 1.0f, std::max (diameter - 2.0f, 0.0f), std::max (diameter - 2.0f, 0.0f) }, 1.5f);

    const auto at = [cx, cy] (double angle, float radius) {
        return juce::Point<float> (cx + (float) std::sin (angle) * radius, cy - (float) std::cos (angle) * radius);
    };
    constexpr double twoPi = 6.283185307179586;
    for (int m = -50; m < 50; m += 2)
    {
        const double a = m * twoPi / 100.0;
        const bool major = m % 10 == 0;
        g.setColour (major ? (m == 0 ? theme::lightGreen : theme::textDim) : theme::textFaint);
        g.drawLine ({ at (a, (major ? 0.80f : 0.86f) * r), at (a, 0.93f * r) }, major ? 2.0f : 1.0f);
    }
    if (shown.detected)
    {
        const double a = shown.cents * twoPi / 100.0;
        const auto colour = levelColour (shown.cents);
        g.setColour (colour);
        const float dot = 0.13f * r;
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (at (a, 0.87f * r)));
        g.setColour (colour.withAlpha (0.35f));
        const float ring = std::max (diameter - 0.48f * r, 0.0f);
        g.drawEllipse ({ square.getX() + 0.24f * r, square.getY() + 0.24f * r, ring, ring }, 3.0f);
    }
    drawNote (g, juce::Rectangle<float> (1.2f * r, 0.7f * r).withCentre ({ cx, cy - 0.08f * r }), 0.55f * r);
    g.setFont (juce::Font (std::min (0.12f * r, 13.0f)));
    g.setColour (theme::textDim);
    g.drawText (readoutText(), juce::Rectangle<float> (1.4f * r, 0.16f * r).withCentre ({ cx, cy + 0.42f * r }), juce::Justification::centred, false);
}
} // namespace kelv::drextra
