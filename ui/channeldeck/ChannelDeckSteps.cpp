// Step painting, the graph lane and mini piano rolls of the channel deck.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "ui/channeldeck/RackOptions.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/hints/HintBar.h"
#include "ui/notetools/NoteProperties.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ValueTip.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{

int stepAtX (int x) { return (x - 288) / ChannelDeckComponent::stepPitch; }

juce::String laneValueText (NoteProperty property, float v)
{
    if (isBipolarNoteProperty (property))
    {
        const int n = (int) std::lround ((2.0f * v - 1.0f) * 100.0f);
        return (n > 0 ? "+" : "") + juce::String (n) + "%";
    }
    return juce::String ((int) std::lround (v * 100.0f)) + "%";
}
} // namespace

int ChannelDeckComponent::loopMappedStep (int channel, int step) const
{
    const int n = loopSteps (channel);
    return n > 0 && step >= n && step < stepCount() ? step % n : step;
}

void ChannelDeckComponent::pressStep (const juce::MouseEvent& e, int channel)
{
    const int step = loopMappedStep (channel, stepAtX (e.x));
    if (isMiniRoll (channel))
    {
        if (e.mods.isRightButtonDown())
            return;
        anchorChannel = channel;
        engine.setChannelSelection ({ channel }, channel);
        repaint();
        if (onOpenPianoRoll)
            onOpenPianoRoll();
        return;
    }
    const auto* p = currentPatternOf (engine.getSong());
    const bool lit = p != nullptr && p->hasStepNote (channel, step);
    paintMode = e.mods.isRightButtonDown() || lit ? 2 : 1;
    lastPaintChannel = -1;
    applyPaint (e);
}

void ChannelDeckComponent::applyPaint (const juce::MouseEvent& e)
{
    const auto& song = engine.getSong();
    const int count = (int) song.channels.size();
    const int channel = rowAt (e.y);
    int step = stepAtX (e.x);
    if (channel >= 0 && channel < count)
        step = loopMappedStep (channel, step);

    if (laneRect().contains (e.x, e.y))
        return;
    if (hasLoopColumn() && e.x >= visibleRight() - loopColumnWidth)
        return;
    if (channel < 0 || channel >= count || step < 0 || step >= shownStepCount() || e.x < scrollX + nameWidth)
        return;
    if (song.channels[(size_t) channel].instrument == (int) InstrumentKind::audioClip || isMiniRoll (channel))
        return;
    if (channel == lastPaintChannel && step == lastPaintStep)
        return;

    lastPaintChannel = channel;
    lastPaintStep = step;
    const bool set = paintMode == 1;
    const bool mark = rackoptions::muteRemovedSteps();
    engine.edit ([channel, step, set, mark] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr)
            return;
        if (set != p->hasStepNote (channel, step))
            p->toggleStep (channel, step, mark);
        if (set)
            p->length = Pattern::extendLengthToStep (p->length, step, Song::ticksPerStep, s.barTicks());
    }, true);
}

//==============================================================================
float ChannelDeckComponent::laneValueAt (float y) const
{
    const float b = (float) (laneRect().getY() + 66);
    return std::clamp ((b - y) / 60.0f, 0.0f, 1.0f);
}

int ChannelDeckComponent::laneStepAt (int x) const
{
    if (x < 267)
        return 0;
    return std::min (stepAtX (x), stepCount() - 1);
}

void ChannelDeckComponent::setLaneValue (int step, float value)
{
    const int lane = laneChannel();
    const auto property = (NoteProperty) graphLane;
    engine.edit ([lane, step, value, property] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr || lane < 0)
            return;
        for (const int n : p->notesOnStep (lane, step))
            setNoteProperty (p->notes[(size_t) n], property, value);
    }, true);
}

void ChannelDeckComponent::applyLane (const juce::MouseEvent& e)
{
    const int step = laneStepAt (e.x);
    const float v = laneValueAt ((float) e.y);
    if (! e.mods.isRightButtonDown())
    {
        setLaneValue (step, v);
        return;
    }
    const int lo = std::min (laneDragStep, step), hi = std::max (laneDragStep, step);
    const float vLo = lo == laneDragStep ? laneDragValue : v;
    const float vHi = lo == laneDragStep ? v : laneDragValue;
    const int lane = laneChannel();
    const auto property = (NoteProperty) graphLane;
    engine.edit ([=] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr || lane < 0)
            return;
        for (int i = lo; i <= hi; ++i)
        {
            const float t = hi == lo ? 0.0f : (float) (i - lo) / (float) (hi - lo);
            for (const int n : p->notesOnStep (lane, i))
                setNoteProperty (p->notes[(size_t) n], property, vLo + (vHi - vLo) * t);
        }
    }, true);
}

void ChannelDeckComponent::pressLane (const juce::MouseEvent& e, Area area)
{
    if (area == Area::LaneChooser)
    {
        const int top = laneRect().getY();
        const int x = e.x - scrollX;
        for (int i = 0; i < numNoteProperties; ++i)
        {
            const juce::Rectangle<int> button (12 + 88 * (i % 3), top + 8 + 24 * (i / 3), 84, 20);
            if (button.contains (x, e.y))
            {
                graphLane = i;
                repaint();
            }
        }
        return;
    }
    const int step = laneStepAt (e.x);
    if (e.mods.isAltDown() || e.mods.isMiddleButtonDown())
    {
        setLaneValue (step, notePropertyDefault ((NoteProperty) graphLane));
        return;
    }
    laneDragStep = step;
    laneDragValue = laneValueAt ((float) e.y);
    applyLane (e);
}

void ChannelDeckComponent::dragLane (const juce::MouseEvent& e)
{
    applyLane (e);
    hoverStep = laneStepAt (e.x);
    hoverRegion = Area::Lane;
    const auto property = (NoteProperty) graphLane;
    const float v = laneValueAt ((float) e.y);
    const auto valueText = laneValueText (property, v);
    const auto name = tr (notePropertyName (property));
    const int a = laneRect().getY() + 6;
    ui::showValueTip (*this, { 288 + stepPitch * std::max (0, hoverStep), a, stepPitch, 60 }, name + ": " + valueText);
    const int lane = laneChannel();
    ui::Hint hint;
    hint.text = (lane >= 0 ? juce::String::fromUTF8 (engine.getSong().channels[(size_t) lane].name.c_str()) : juce::String())
                + " - " + name;
    hint.value = valueText;
    ui::setTransientHint (hint, 1200);
    repaint (laneRect());
}

//==============================================================================
void ChannelDeckComponent::paintGraphLane (juce::Graphics& g)
{
    const auto lane = laneRect();
    if (lane.isEmpty() || ! g.clipRegionIntersects (lane))
        return;
    const auto palette = theme::paletteSnapshot();
    const int channel = laneChannel();
    const auto& song = engine.getSong();
    const auto& pattern = song.patterns[(size_t) song.currentPattern];
    const auto property = (NoteProperty) graphLane;
    const int t = lane.getY(), w = getWidth();
    const float a = (float) (t + 6), b = (float) (t + 66);
    const float z = isBipolarNoteProperty (property) ? (a + b) / 2.0f : b;

    g.setColour (theme::darkest);
    g.fillRect (0, t, w, laneHeight);
    g.setColour (theme::border);
    g.fillRect (0, t, w, 1);
    g.fillRect (0, t + 71, w, 1);

    g.setFont (11.0f);
    for (int i = 0; i < numNoteProperties; ++i)
    {
        const juce::Rectangle<int> button (12 + 88 * (i % 3), t + 8 + 24 * (i / 3), 84, 20);
        const bool chosen = i == graphLane;
        theme::fillRounded (g, button.toFloat(), 3.0f, chosen ? theme::accent : theme::controlHover);
        g.setFont (juce::Font (11.0f, chosen ? juce::Font::bold : juce::Font::plain));
        g.setColour (chosen ? juce::Colours::white : theme::textDim);
        textcache::drawFittedText (g, tr (notePropertyName ((NoteProperty) i)), button, juce::Justification::centred, 1, 0.8f);
    }
    g.setFont (11.0f);
    g.setColour (theme::textFaint);
    textcache::drawFittedText (g, juce::String::fromUTF8 ("Drag: set  \xc2\xb7  Right-drag: ramp  \xc2\xb7  Alt+click: reset"),
                               { 12, t + 52, 264, 16 }, juce::Justification::centredLeft, 1, 0.8f);

    const auto clip = g.getClipBounds();
    for (int i = 0; i < stepCount(); ++i)
    {
        const int x = firstStepX + stepPitch * i;
        if (x + stepPitch < clip.getX() || x - 2 > clip.getRight())
            continue;
        if (i > 0 && i % 4 == 0)
        {
            g.setColour (i % 16 == 0 ? theme::gridBar : theme::gridBeat);
            g.fillRect ((float) (287 + stepPitch * i), a, 1.0f, b - a);
        }
        if (hoverRegion == Area::Lane && hoverStep == i)
        {
            g.setColour (theme::controlFill);
            g.fillRect ((float) x, a, 19.0f, b - a);
        }
        const auto notes = pattern.notesOnStep (channel, i);
        if (notes.empty())
        {
            g.setColour ((i & 4) == 0 ? palette[20] : palette[21]);
            g.fillRect ((float) x + 8.5f, z - 1.0f, 2.0f, 2.0f);
            continue;
        }
        const float v = noteProperty (pattern.notes[(size_t) notes.front()], property);
        const float h = b - v * (b - a);
        g.setColour ((property == NoteProperty::velocity ? theme::accent : theme::blue).withAlpha (0.85f));
        g.fillRect ((float) x + 2.0f, std::min (z, h), 15.0f, std::max (2.0f, std::abs (z - h)));
        g.setColour (theme::text);
        g.fillRect ((float) x + 1.0f, h - 1.0f, 17.0f, 2.0f);
    }
    if (isBipolarNoteProperty (property))
    {
        g.setColour (theme::gridBar);
        g.fillRect (288.0f, z, (float) (w - 288), 1.0f);
    }
}

void ChannelDeckComponent::drawMiniRoll (juce::Graphics& g, int channel, const Pattern& pattern, juce::uint32 channelColour)
{
    const auto palette = theme::paletteSnapshot();
    const int steps = stepCount();
    const int t = rowTop (channel);
    const bool hovered = hoverRegion == Area::Step && hoverChannel == channel;
    theme::fillRounded (g, { 289.0f, (float) t + 4.0f, (float) (stepPitch * steps - 3), 22.0f }, 3.0f,
                        hovered ? theme::controlHover : theme::background);
    for (int s = 4; s < steps; s += 4)
    {
        g.setColour (s % 16 == 0 ? palette[20].brighter (0.2f) : palette[20]);
        g.fillRect ((float) (289 + stepPitch * s) - 1.5f, (float) t + 6.0f, 1.0f, 18.0f);
    }

    const auto [low, high] = pattern.channelKeyRange (channel);
    const int span = std::max (6, high - low);
    const int offset = (span - (high - low)) / 2 - low;
    juce::Colour noteColour = palette[22];
    if (channelColour != 0)
    {
        const auto c = juce::Colour (channelColour | 0xff000000u);
        noteColour = c.withMultipliedSaturation (0.8f).withBrightness (std::min (0.72f, c.getBrightness())).brighter (0.6f);
    }
    const auto& song = engine.getSong();
    const int loop = loopSteps (channel);
    const std::int64_t loopTicks = (std::int64_t) loop * Song::ticksPerStep;
    (void) song;

    const float h = std::clamp (16.0f / (float) (span + 1), 3.0f, 5.0f);
    const float width = (float) std::max (0, stepPitch * steps - 5);
    const double shownTicks = (double) steps * Song::ticksPerStep;
    const float right = 290.0f + width;
    const auto drawAt = [&] (const Note& n, std::int64_t position, juce::Colour colour) {
        const float x = 290.0f + (float) ((double) position * width / shownTicks);
        if (x > right)
            return false;
        const float w = std::min (std::max (2.0f, (float) ((double) n.length * width / shownTicks) - 1.0f), right - x);
        const float y = ((float) t + 23.0f - h) - (float) (n.key + offset) * (16.0f - h) / (float) span;
        g.setColour (colour);
        g.fillRect (x, y, w, h);
        return true;
    };
    for (const auto& n : pattern.notes)
    {
        if (n.channel != channel)
            continue;
        const bool beyond = loopTicks > 0 && n.position >= loopTicks;
        const std::int64_t repeats = loopTicks == 0 || beyond ? 1
                                                             : ((std::int64_t) shownTicks + loopTicks - 1 - n.position) / loopTicks;
        if (repeats <= 0)
            continue;
        const auto colour = beyond ? theme::textFaint.withAlpha (0.5f) : (n.muted ? theme::textFaint : noteColour);
        if (! drawAt (n, n.position, colour))
            continue;
        for (std::int64_t k = 1; k < repeats; ++k)
            if (! drawAt (n, n.position + k * loopTicks, n.muted ? theme::textFaint : noteColour.withAlpha (0.4f)))
                break;
    }
}
} // namespace kelv
