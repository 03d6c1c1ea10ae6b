#include "ui/extrafx/BigClockEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/EffectSlot.h"
#include "model/Song.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::drextra
{
namespace bigclock
{
std::string formatPosition (const Song& song, double ticks, int beatsPerBar, Display display, bool songMode)
{
    const double x = std::max (ticks, 0.0);
    char out[64];
    if (display == minSecHundredths)
    {
        const double s = song.secondsAt ((std::int64_t) x);
        const long whole = (long) s;
        const int hundredths = std::clamp ((int) ((s - (double) whole) * 100.0), 0, 99);
        std::snprintf (out, sizeof (out), "%ld:%02ld:%02d", whole / 60, whole % 60, hundredths);
        return out;
    }
    long bar = 0;
    double into = 0.0;
    if (songMode)
    {
        const auto span = song.loopRangeAt ((std::int64_t) x);
        bar = span.number;
        into = x - (double) span.start;
    }
    else
    {
        const double barLength = (double) std::max (beatsPerBar, 1) * 960.0;
        bar = (long) (x / barLength) + 1;
        into = std::fmod (x, barLength);
    }
    const double unit = display == barStepTick ? 240.0 : 960.0;
    const long b = (long) (into / unit);
    const long tenths = (long) ((into - (double) b * unit) * 0.1);
    std::snprintf (out, sizeof (out), "%ld:%02ld:%02ld", bar, b + 1, tenths);
    return out;
}
} // namespace bigclock

BigClockEditor::BigClockEditor (const VisualTarget& t, bool thumbnail) : target (t), forThumbnail (thumbnail)
{
    setSize (420, 150);
    ui::setControlHint (*this, tr ("Song position") + "  " + tr ("[RMB] display: Bar:Beat:Tick, Min:Sec:Hundredths or Bar:Step:Tick"),
                        false, false);
    if (! forThumbnail)
        startTimer (30);
    refresh();
}

BigClockEditor::~BigClockEditor()
{
    stopTimer();
}

bigclock::Display BigClockEditor::currentDisplay() const
{
    const auto* slot = target.currentSlot();
    return bigclock::displayOf (slot != nullptr ? slot->params[0] : 0.0f);
}

void BigClockEditor::refresh()
{
    if (target.engine == nullptr)
        return;
    auto& engine = *target.engine;
    const auto& transport = engine.getTransport();
    const bool songMode = transport.songMode.load();
    double position = fixedPosition;
    if (! forThumbnail)
    {
        double length = songMode ? (double) engine.getSong().lengthTicks() : 3840000.0;
        if (length < 2.0)
            length = 1.0;
        position = std::fmod (std::max (transport.position.load(), 0.0), length);
    }
    const auto display = currentDisplay();
    const auto newText = juce::String (bigclock::formatPosition (engine.getSong(), position, transport.beatsPerBar.load(), display, songMode));
    if (newText == text && (int) display == shownDisplay)
        return;
    text = newText;
    shownDisplay = (int) display;
    repaint();
}

void BigClockEditor::setDisplay (bigclock::Display display)
{
    target.edit ([value = bigclock::displayValue (display)] (EffectSlot& s) { s.params[0] = value; }, true);
    refresh();
}

void BigClockEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    const auto current = currentDisplay();
    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        const char* names[] = { "Bar:Beat:Tick", "Min:Sec:Hundredths", "Bar:Step:Tick" };
        for (int i = 0; i < 3; ++i)
            menu.addItem (i + 1, tr (names[i]), true, (int) current == i);
        juce::Component::SafePointer<BigClockEditor> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int r) {
            if (safe != nullptr && r > 0)
                safe->setDisplay ((bigclock::Display) (r - 1));
        });
        return;
    }
    setDisplay ((bigclock::Display) (((int) current + 1) % 3));
}

void BigClockEditor::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.fillAll (theme::darkest);
    const juce::Rectangle<float> panel (b.getX() + 8.0f, b.getY() + 8.0f, std::max (b.getWidth() - 16.0f, 0.0f),
                                        std::max (b.getHeight() - 16.0f, 0.0f));
    g.setColour (theme::background);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (theme::border);
    g.drawRoundedRectangle ({ panel.getX() + 0.5f, panel.getY() + 0.5f, std::max (panel.getWidth() - 1.0f, 0.0f),
                              std::max (panel.getHeight() - 1.0f, 0.0f) }, 6.0f, 1.0f);

    const float labelH = std::min (panel.getHeight(), std::max (0.14f * panel.getHeight(), 14.0f));
    const juce::Rectangle<float> timeArea (panel.getX() + 10.0f, panel.getY() + 4.0f, std::max (panel.getWidth() - 20.0f, 0.0f),
                                           std::max (panel.getHeight() - labelH - 8.0f, 0.0f));
    const float height = std::min (timeArea.getWidth() / ((float) std::max (text.length(), 8) * 0.62f), timeArea.getHeight() * 0.92f);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), std::max (height, 1.0f), juce::Font::bold));
    g.setColour (theme::text);
    g.drawText (text, timeArea, juce::Justification::centred, false);

    const char* names[] = { "Bar:Beat:Tick", "Min:Sec:Hundredths", "Bar:Step:Tick" };
    g.setFont (juce::Font (std::min (0.8f * labelH, 13.0f)));
    g.setColour (theme::textFaint);
    g.drawText (tr (names[std::clamp (shownDisplay, 0, 2)]).toUpperCase(),
                juce::Rectangle<float> (panel.getX(), panel.getBottom() - labelH, panel.getWidth(), labelH), juce::Justification::centred, false);
}
} // namespace kelv::drextra
