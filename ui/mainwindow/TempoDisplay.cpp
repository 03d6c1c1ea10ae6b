#include "ui/mainwindow/TempoDisplay.h"

#include "ui/workspace/TempoTapper.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"
#include "ui/automation/AutomationItems.h"
#include "ui/widgets/ValueInteraction.h"

#include <cmath>

namespace kelv::mainwindow
{
namespace
{
double roundTo (double value, double scale)
{
    return std::round (value * scale) / scale; // halves away from zero
}

AutomationTarget tempoTarget()
{
    AutomationTarget target;
    target.type = AutomationTarget::tempo;
    return target;
}
} // namespace

TempoDisplay::TempoDisplay (AudioEngine& e) : engine (&e)
{
    setName ("tempoDisplay");
}

TempoDisplay::~TempoDisplay() = default;

double TempoDisplay::bpm() const
{
    return engine->getSong().bpm;
}

void TempoDisplay::setBpm (double value)
{
    const double next = juce::jlimit (minBpm, maxBpm, value);
    if (std::abs (next - bpm()) > 1e-9)
        engine->edit ([next] (Song& song) { song.bpm = next; }, true);
    repaint();
}

juce::String TempoDisplay::valueText (double value)
{
    return juce::String (value, 3) + " BPM";
}

std::pair<juce::String, juce::String> TempoDisplay::displayParts (double value)
{
    const double t = roundTo (value, 1000.0);
    const double whole = std::floor (t);
    const int thousandths = juce::jlimit (0, 999, (int) std::lround ((t - whole) * 1000.0));
    return { juce::String ((long long) whole), juce::String (thousandths).paddedLeft ('0', 3) };
}

double TempoDisplay::dragValue (double start, int d, bool decimals, bool fine)
{
    double value;
    if (decimals)
        value = roundTo (start + d * (fine ? 0.001 : 0.01), 1000.0);
    else if (fine)
        value = roundTo (start + d * 0.025, 1000.0);
    else
        value = roundTo (start + std::trunc (d * 0.25), 100.0);
    return juce::jlimit (minBpm, maxBpm, value);
}

ui::ValueSpec TempoDisplay::spec() const
{
    ui::ValueSpec s;
    s.name = tr ("Tempo");
    s.min = minBpm;
    s.max = maxBpm;
    s.defaultValue = defaultBpm;
    s.interval = 0.0;
    s.toText = [] (double v) { return valueText (v); };
    s.target = tempoTarget();
    return s;
}

ui::Hint TempoDisplay::getHint (juce::Point<int> position)
{
    return ui::valueHint (spec(), bpm(), hintUsage (position));
}

juce::String TempoDisplay::hintUsage (juce::Point<int> position) const
{
    return isOverDecimals (position.x)
               ? tr ("[LMB] drag the decimals for fine changes  [Wheel] 0.01  [2xLMB] type  [RMB] tap tempo, half, double")
               : tr ("[LMB] drag the whole number  [Ctrl] fine  [Wheel] 1 BPM  [2xLMB] type  [RMB] tap tempo, half, double");
}

void TempoDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (theme::background);
    g.fillRoundedRectangle (bounds, 4.0f);
    if (pressed)
    {
        g.setColour (theme::accent.withAlpha (0.6f));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
    }

    const auto [whole, decimals] = displayParts (bpm());
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    const juce::Font wholeFont (mono, 18.0f, juce::Font::plain), smallFont (mono, 11.0f, juce::Font::plain),
        labelFont (10.0f, juce::Font::plain);
    const auto decimalText = "." + decimals;
    const float w1 = wholeFont.getStringWidthFloat (whole), w2 = smallFont.getStringWidthFloat (decimalText),
                w3 = labelFont.getStringWidthFloat ("BPM");
    const float x0 = bounds.getWidth() * 0.5f - (w1 + w2 + 6.0f + w3) * 0.5f;
    const int baseline = juce::roundToInt (bounds.getHeight() * 0.5f + 5.0f);

    g.setFont (wholeFont);
    g.setColour (theme::text);
    g.drawSingleLineText (whole, juce::roundToInt (x0), baseline);
    decimalsX = juce::roundToInt (x0 + w1);
    g.setFont (smallFont);
    g.setColour (pressed && dragDecimals ? theme::text : theme::textDim);
    g.drawSingleLineText (decimalText, decimalsX, baseline);
    g.setFont (labelFont);
    g.setColour (theme::labelText);
    g.drawSingleLineText ("BPM", juce::roundToInt (x0 + w1 + w2 + 6.0f), baseline);
}

void TempoDisplay::touched()
{
    engine->noteControlTouched (tempoTarget(), 0);
}

void TempoDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }
    if (ui::isResetClick (e))
    {
        setBpm (defaultBpm);
        return;
    }
    startBpm = bpm();
    dragDecimals = isOverDecimals (e.x);
    pressed = true;
    repaint();
}

void TempoDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed)
        return;
    touched();
    const int d = -e.getDistanceFromDragStartY();
    const double next = dragValue (startBpm, d, dragDecimals, e.mods.isCtrlDown());
    if (std::abs (next - bpm()) > 1e-9)
        engine->edit ([next] (Song& song) { song.bpm = next; }, true);
    repaint();
}

void TempoDisplay::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void TempoDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        typeValue();
}

void TempoDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    if (delta == 0.0f)
        return;
    touched();
    double step = isOverDecimals (e.x) ? 0.01 : 1.0;
    if (e.mods.isCtrlDown())
        step *= 0.1;
    setBpm (bpm() + (delta > 0.0f ? step : -step));
}

void TempoDisplay::typeValue()
{
    juce::Component::SafePointer<TempoDisplay> safe (this);
    ui::typeValue (*this, spec(), bpm(), [safe] (double value) {
        if (safe != nullptr)
            safe->setBpm (value);
    });
}

void TempoDisplay::showMenu()
{
    const double b = bpm();
    const double half = juce::jlimit (minBpm, maxBpm, b * 0.5), twice = juce::jlimit (minBpm, maxBpm, b * 2.0);
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Tempo") + ": " + valueText (b));
    juce::Component::SafePointer<TempoDisplay> safe (this);
    menu.addItem (tr ("Type value..."), [safe] { if (safe != nullptr) safe->typeValue(); });
    menu.addItem (tr ("Tempo tapper..."), [safe] { if (safe != nullptr) openTempoTapper (*safe->engine); });

    menu.addItem (trArgs ("Half ({0} BPM)", { juce::String (half, 2) }), [safe, half] { if (safe != nullptr) safe->setBpm (half); });
    menu.addItem (trArgs ("Double ({0} BPM)", { juce::String (twice, 2) }), [safe, twice] { if (safe != nullptr) safe->setBpm (twice); });
    menu.addItem (trArgs ("Reset ({0})", { "130 BPM" }), [safe] { if (safe != nullptr) safe->setBpm (defaultBpm); });
    menu.addSeparator();
    addAutomationItem (menu, *engine, tempoTarget(), false);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}
} // namespace kelv::mainwindow
