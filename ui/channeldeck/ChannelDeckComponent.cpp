#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "model/edit/ChannelLoops.h"
#include "ui/channeldeck/RackOptions.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/mainwindow/UiTrace.h"
#include "ui/theme/ControlDrawing.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TrackIcons.h"
#include "ui/channeldeck/EuclideanPanel.h"
#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "plugins/InstrumentPluginWindows.h"

#include <algorithm>
#include <utility>

namespace kelv
{
bool validChannel (const Song& song, int channel) { return channel >= 0 && channel < (int) song.channels.size(); }

namespace
{
constexpr int audioClipKind = (int) InstrumentKind::audioClip;

bool groupNamed (const Song& song, int group, const char* name)
{
    return group >= 0 && group < (int) song.channelGroups.size() && song.channelGroups[(size_t) group] == name;
}

} // namespace

const Pattern* currentPatternOf (const Song& song)
{
    if (song.currentPattern < 0 || song.currentPattern >= (int) song.patterns.size())
        return nullptr;
    return &song.patterns[(size_t) song.currentPattern];
}

Pattern* currentPatternOf (Song& song) { return const_cast<Pattern*> (currentPatternOf (std::as_const (song))); }

bool channelMatchesFilter (const Song& song, int channel, int group)
{
    if (group == -1 || channel < 0 || channel >= (int) song.channels.size())
        return true;
    const auto& c = song.channels[(size_t) channel];
    const bool validGroup = c.group >= 0 && c.group < (int) song.channelGroups.size();
    if (group >= 0)
        return c.group == group;
    if (group == -2)
        return c.instrument == audioClipKind || groupNamed (song, c.group, "Audio clips");
    if (group == -3)
    {
        if (c.instrument == audioClipKind || groupNamed (song, c.group, "Audio clips"))
            return false;
        return ! validGroup || groupNamed (song, c.group, "Unsorted");
    }
    return true;
}

//==============================================================================
ChannelDeckComponent::ChannelDeckComponent (AudioEngine& e) : engine (e)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    engine.addChangeListener (this);
    engine.liveEditBroadcaster.addChangeListener (this);
    audition.send = [this] (int channel, int key, float velocity, bool down) {
        engine.noteFromUi (channel, key, velocity, down, false);
    };
    refreshFilter();
    startTimer (30);
}

ChannelDeckComponent::~ChannelDeckComponent()
{
    audition.stopAll();
    engine.removeChangeListener (this);
    engine.liveEditBroadcaster.removeChangeListener (this);
    sampleChooser.reset();
    // The windows opened from the rack read this engine: they go with it.
    closeEuclideanPanels();
    closeAllChannelSettings();
    closeAllInstrumentPluginWindows();
    audition.stopAll();
}

void ChannelDeckComponent::layoutChanged()
{
    if (onLayoutChanged)
        onLayoutChanged();
}

//==============================================================================
int ChannelDeckComponent::stepCount() const
{
    const auto& song = engine.getSong();
    const auto* p = currentPatternOf (song);
    if (p == nullptr)
        return 16;
    return (int) std::clamp<std::int64_t> (p->lengthTicks (song.beatsPerBar) / Song::ticksPerStep, 16, maxSteps);
}

int ChannelDeckComponent::shownStepCount() const { return std::min (stepCount() + extraSteps, maxSteps); }

bool ChannelDeckComponent::isChannelShown (int channel) const
{
    return channelMatchesFilter (engine.getSong(), channel, filterGroup);
}

int ChannelDeckComponent::visibleRowsBefore (int n) const
{
    if (filterGroup == -1)
        return n;
    const int count = std::min (n, (int) engine.getSong().channels.size());
    int rows = 0;
    for (int i = 0; i < count; ++i)
        rows += isChannelShown (i) ? 1 : 0;
    return rows;
}

int ChannelDeckComponent::visibleRowCount() const { return visibleRowsBefore ((int) engine.getSong().channels.size()); }

void ChannelDeckComponent::setFilter (int group)
{
    const int groups = (int) engine.getSong().channelGroups.size();
    if (group != -2 && group != -3 && (group < 0 || group >= groups))
        group = -1;
    if (group == filterGroup)
        return;
    filterGroup = group;
    refreshFilter();
    repaint();
    layoutChanged();
}

juce::String ChannelDeckComponent::filterName() const
{
    if (filterGroup == -3)
        return tr ("Unsorted");
    if (filterGroup == -2)
        return tr ("Audio clips");
    const auto& groups = engine.getSong().channelGroups;
    if (filterGroup >= 0 && filterGroup < (int) groups.size())
        return juce::String::fromUTF8 (groups[(size_t) filterGroup].c_str());
    return tr ("All");
}

int ChannelDeckComponent::laneChannel() const
{
    const int count = (int) engine.getSong().channels.size();
    if (count == 0 || ! graphEditorOpen)
        return -1;
    const int focus = std::clamp (engine.getFocusedChannel(), 0, count - 1);
    return isChannelShown (focus) ? focus : -1;
}

int ChannelDeckComponent::rowTop (int channel) const
{
    const int count = (int) engine.getSong().channels.size();
    int rows = visibleRowsBefore (channel);
    if (filterGroup != -1 && channel > count)
        rows += channel - count;
    const int lane = laneChannel();
    return topMargin + rowHeight * rows + (lane >= 0 && lane < channel ? laneHeight : 0);
}

int ChannelDeckComponent::rowAt (int y) const
{
    if (y < topMargin)
        return -1;
    const int lane = laneChannel();
    if (lane >= 0)
    {
        const int laneTop = rowTop (lane) + rowHeight;
        if (y >= laneTop && y < laneTop + laneHeight)
            return lane;
        if (y >= laneTop + laneHeight)
            y -= laneHeight;
    }
    const int r = (y - topMargin) / rowHeight;
    if (filterGroup == -1)
        return r;
    const int count = (int) engine.getSong().channels.size();
    int shown = 0;
    for (int i = 0; i < count; ++i)
    {
        if (! isChannelShown (i))
            continue;
        if (shown == r)
            return i;
        ++shown;
    }
    return count + (r - shown);
}

juce::Rectangle<int> ChannelDeckComponent::rowRect (int channel) const { return { 0, rowTop (channel), getWidth(), rowHeight }; }

juce::Rectangle<int> ChannelDeckComponent::stepRect (int channel, int step) const
{
    return { firstStepX + stepPitch * step, rowTop (channel) + 4, 19, 22 };
}

juce::Rectangle<int> ChannelDeckComponent::laneRect() const
{
    const int lane = laneChannel();
    if (lane < 0)
        return {};
    return { 0, rowTop (lane) + rowHeight, getWidth(), laneHeight };
}

bool ChannelDeckComponent::hasLoopColumn() const
{
    const auto* p = currentPatternOf (engine.getSong());
    return p != nullptr && p->loopOn && p->loopMode == 3;
}

int ChannelDeckComponent::visibleRight() const
{
    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    return std::min (getWidth(), parentWidth + scrollX);
}

ChannelDeckComponent::Area ChannelDeckComponent::hitTest (int x, int y, int& channel) const
{
    const int count = (int) engine.getSong().channels.size();
    channel = rowAt (y);
    if (channel < 0 || channel > count)
        return Area::None;
    if (x < scrollX + nameWidth)
        x -= scrollX;
    const auto lane = laneRect();
    if (! lane.isEmpty() && x >= 0 && x < getWidth() && y >= lane.getY() && y < lane.getBottom())
        return x < nameWidth ? Area::LaneChooser : Area::Lane;
    if (channel == count)
        return x < nameWidth ? Area::AddChannel : Area::None;
    if (hasLoopColumn())
    {
        const int right = visibleRight();
        if (x >= right - loopColumnWidth)
        {
            const int top = rowTop (channel);
            if (x >= right - 43 && x < right - 3 && y >= top + 2 && y < top + 28)
                return Area::LoopBox;
            return Area::None;
        }
    }
    if (x < 26) return Area::Mute;
    if (x < 54) return Area::Pan;
    if (x < 82) return Area::Volume;
    if (x < 114) return Area::Insert;
    if (x < 268) return Area::Name;
    if (x < 288) return Area::Select;
    return Area::Step;
}

void ChannelDeckComponent::repaintRegion (Area area, int channel)
{
    if (area == Area::LaneChooser || area == Area::Lane)
        repaint (laneRect());
    else if (area == Area::AddChannel)
        repaint (0, rowTop ((int) engine.getSong().channels.size()), getWidth(), rowHeight);
    else if (area != Area::None && channel >= 0)
        repaint (rowRect (channel));
}

void ChannelDeckComponent::refreshFilter()
{
    const int rows = visibleRowCount();
    const int loopColumn = hasLoopColumn() ? loopColumnWidth : 0;
    extraSteps = 0;
    if (auto* parent = getParentComponent())
        extraSteps = std::max (0, (parent->getWidth() - loopColumn - 296) / stepPitch - stepCount());
    const int width = loopColumn + std::min (stepCount() + extraSteps, maxSteps) * stepPitch + 296;
    const int height = rowHeight * rows + (laneChannel() >= 0 ? laneHeight : 0) + 38;
    setSize (width, height);
}

void ChannelDeckComponent::syncWithSong()
{
    refreshFilter();
    repaint();
}

int ChannelDeckComponent::loopSteps (int channel) const
{
    const auto& song = engine.getSong();
    const auto* p = currentPatternOf (song);
    if (p == nullptr || ! p->loopOn)
        return 0;
    const auto length = p->lengthTicks (song.beatsPerBar);
    const auto ticks = p->channelLoopTicks (channel, p->channelLoop (channel), length, song.beatsPerBar);
    return ticks > 0 && ticks < length ? (int) (ticks / Song::ticksPerStep) : 0;
}

bool ChannelDeckComponent::isMiniRoll (int channel) const
{
    const auto* p = currentPatternOf (engine.getSong());
    return p != nullptr && p->channelHasNonStepNotes (channel, pianoRollView);
}

void ChannelDeckComponent::setPianoRollView (bool on)
{
    if (on == pianoRollView)
        return;
    pianoRollView = on;
    repaint();
    layoutChanged();
}

void ChannelDeckComponent::toggleGraphEditor()
{
    graphEditorOpen = ! graphEditorOpen;
    refreshFilter();
    repaint();
    layoutChanged();
}

void ChannelDeckComponent::setGraphEditor (bool on)
{
    if (on != graphEditorOpen)
        toggleGraphEditor();
}

bool ChannelDeckComponent::isLooping() const
{
    const auto* p = currentPatternOf (engine.getSong());
    return p != nullptr && p->loopOn;
}

void ChannelDeckComponent::toggleLooping()
{
    if (currentPatternOf (engine.getSong()) == nullptr)
        return;
    engine.edit ([] (Song& s) {
        if (s.currentPattern >= 0 && s.currentPattern < (int) s.patterns.size())
            s.patterns[(size_t) s.currentPattern].loopOn = ! s.patterns[(size_t) s.currentPattern].loopOn;
    }, true);
    refreshFilter();
    repaint();
    layoutChanged();
}

void ChannelDeckComponent::setLooping (bool on)
{
    if (on != isLooping())
        toggleLooping();
}

bool ChannelDeckComponent::isSelected (int channel) const
{
    const auto& s = engine.getSelectedChannels();
    return std::binary_search (s.begin(), s.end(), channel);
}

//==============================================================================
void ChannelDeckComponent::moved()
{
    const int newScroll = std::max (0, -getX());
    if (newScroll != scrollX)
    {
        scrollX = newScroll;
        repaint();
    }
}

void ChannelDeckComponent::parentSizeChanged() { refreshFilter(); }

void ChannelDeckComponent::visibilityChanged()
{
    if (! isShowing())
        audition.stopAll();
}

//==============================================================================
void ChannelDeckComponent::paint (juce::Graphics& g)
{
    uitrace::Scope trace ("ChannelDeckComponent paint");
    const auto palette = theme::paletteSnapshot();
    g.fillAll (theme::boxFill);
    const auto& song = engine.getSong();
    const auto* pattern = currentPatternOf (song);
    if (pattern == nullptr)
        return;

    const int steps = stepCount(), shown = shownStepCount();
    const int play = rackoptions::playheadColumn() && playStep >= 0 && playStep < shown ? playStep : -1;
    const auto clip = g.getClipBounds();
    const int count = (int) song.channels.size();
    g.setFont (13.0f);

    for (int i = 0; i < count; ++i)
    {
        if (! isChannelShown (i))
            continue;
        const int top = rowTop (i);
        if (top + rowHeight <= clip.getY() || top >= clip.getBottom())
            continue;
        paintRow (g, i, shown, play);
    }

    paintGraphLane (g);

    const int q = rowTop (count);
    g.setColour (theme::textFaint);
    g.setFont (12.0f);
    textcache::drawText (g, tr ("or drop an audio file here"), { 292.0f, (float) q + 9.0f, 400.0f, 21.0f },
                         juce::Justification::centredLeft, true);
    const int bar = 4 * std::max (1, song.beatsPerBar);
    for (int i = 0; i < steps; ++i)
    {
        const float x = (float) (firstStepX + stepPitch * i);
        if (x + 18.0f < (float) clip.getX() || x > (float) clip.getRight())
            continue;
        const auto group = (i & 4) == 0 ? palette[20] : palette[21];
        theme::fillRounded (g, { x, (float) q + 2.0f, 18.0f, 6.0f }, 1.5f, i == playStep ? theme::accent : group.brighter (0.12f));
        if (rackoptions::playheadColumn() && i % bar == 0 && i != playStep)
        {
            g.setColour (theme::accent.withAlpha (0.7f));
            g.fillRect (x, (float) q + 2.0f, 18.0f, 2.0f);
        }
    }

    // The left column stays at the visible left edge while the rack scrolls sideways.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (scrollX, 0, nameWidth, getHeight());
        g.setOrigin (scrollX, 0);
        g.setColour (theme::boxFill);
        g.fillRect (0, 0, nameWidth, getHeight());
        const auto columnClip = g.getClipBounds();
        g.setFont (13.0f);
        for (int i = 0; i < count; ++i)
        {
            if (! isChannelShown (i))
                continue;
            const int top = rowTop (i);
            if (top + rowHeight <= columnClip.getY() || top >= columnClip.getBottom())
                continue;
            paintLeftColumn (g, i);
        }
        paintGraphLane (g);

        const bool hovered = hoverRegion == Area::AddChannel;
        juce::Path outlinePath, dashed;
        outlinePath.addRoundedRectangle (114.5f, (float) q + 3.5f, 149.0f, 23.0f, 4.0f);
        const float dashes[] = { 3.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outlinePath, dashes, 2);
        g.setColour (hovered ? theme::textDim : theme::outline);
        g.fillPath (dashed);
        g.setFont (12.0f);
        g.setColour (hovered ? theme::text : theme::textDim);
        textcache::drawText (g, tr ("+ add channel"), { 114.0f, (float) q + 3.0f, 150.0f, 24.0f }, juce::Justification::centred,
                             false);
        if (scrollX > 0)
        {
            g.setColour (theme::border);
            g.fillRect (287, 0, 1, getHeight());
        }
    }

    if (hasLoopColumn())
    {
        const int right = visibleRight();
        g.setColour (theme::background);
        g.fillRect (right - loopColumnWidth, 0, loopColumnWidth, getHeight());
        g.setColour (theme::border);
        g.fillRect (right - 45, 0, 1, getHeight());
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        for (int i = 0; i < count; ++i)
        {
            if (! isChannelShown (i) || song.channels[(size_t) i].instrument == audioClipKind)
                continue;
            const int code = pattern->channelLoop (i);
            const bool lit = (hoverRegion == Area::LoopBox && hoverChannel == i) || loopDragChannel == i;
            const juce::Rectangle<float> box ((float) (right - 41), (float) rowTop (i) + 5.0f, 36.0f, 20.0f);
            theme::fillRounded (g, box, 3.0f, lit ? theme::controlDown : theme::controlHover);
            if (code != 0)
            {
                g.setColour (theme::accent.withAlpha (lit ? 0.9f : 0.6f));
                g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
            }
            const juce::String label = code > 0 ? juce::String (code) : tr (channelLoopLabel (code).c_str());
            g.setColour (code != 0 ? theme::text : theme::textFaint);
            textcache::drawText (g, label, box, juce::Justification::centred, true);
        }
        g.setFont (13.0f);
    }
}

void ChannelDeckComponent::paintRow (juce::Graphics& g, int i, int shown, int play)
{
    const auto palette = theme::paletteSnapshot();
    const auto& song = engine.getSong();
    const auto& pattern = *currentPatternOf (song);
    const auto& channel = song.channels[(size_t) i];
    const int top = rowTop (i);
    const int steps = stepCount();
    const auto clip = g.getClipBounds();

    if (isSelected (i))
    {
        g.setColour (theme::controlFill);
        g.fillRect (0, top + 1, getWidth(), 28);
    }
    if (play >= 0)
    {
        g.setColour (theme::accent.withAlpha (0.2f));
        g.fillRect (287 + stepPitch * play, top, stepPitch, rowHeight);
    }
    const auto rowColour = rackoptions::stepsChannelColour() && channel.colour != 0
                               ? theme::readableStepColour (channel.colour, palette)
                               : theme::accent;
    if (channel.instrument == audioClipKind)
    {
        g.setColour (theme::textFaint);
        g.setFont (12.0f);
        textcache::drawText (g, juce::String::fromUTF8 ("audio clip \xe2\x80\x94 plays from the Playlist"),
                             { 292.0f, (float) top, 400.0f, 30.0f }, juce::Justification::centredLeft, true);
        g.setFont (13.0f);
        return;
    }
    const int loop = loopSteps (i);
    if (isMiniRoll (i))
    {
        drawMiniRoll (g, i, pattern, channel.colour);
    }
    else
    {
        noteStarts.assign ((size_t) maxSteps, 0);
        for (const auto& n : pattern.notes)
            if (n.channel == i && ! n.muted && n.position >= 0 && n.position < (std::int64_t) maxSteps * Song::ticksPerStep)
                noteStarts[(size_t) (n.position / Song::ticksPerStep)] = 1;
        const auto noteStartsIn = [this] (int step) { return step >= 0 && step < maxSteps && noteStarts[(size_t) step] != 0; };
        const auto glow = [&] (juce::Rectangle<float> r) {
            theme::fillRounded (g, r, 3.0f, juce::Colours::white.withAlpha (0.55f));
            g.setColour (theme::accent);
            g.drawRoundedRectangle (r.getX() + 0.75f, r.getY() + 0.75f, 17.5f, 20.5f, 3.0f, 1.5f);
        };
        const auto hoverOutline = [&] (juce::Rectangle<float> r) {
            g.setColour (theme::textDim.withAlpha (0.7f));
            g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, 18.0f, 21.0f, 3.0f, 1.0f);
        };
        for (int s = 0; s < std::max (1, shown); ++s)
        {
            const auto r = stepRect (i, s).toFloat();
            if (r.getRight() < (float) clip.getX() || r.getX() > (float) clip.getRight())
                continue;
            const bool plain = pattern.hasStepNote (i, s);
            const bool noteHere = plain || noteStartsIn (s);
            const bool hovered = hoverRegion == Area::Step && hoverChannel == i && hoverStep == s && paintMode == 0;
            const auto group = (s & 4) == 0 ? palette[20] : palette[21];
            if (s < steps && loop > 0 && s >= loop)
            {
                const int repeated = s % loop;
                const bool lit = pattern.hasStepNote (i, repeated) || noteStartsIn (repeated);
                const auto base = lit ? rowColour : group;
                theme::fillRounded (g, r, 3.0f, base.withMultipliedAlpha (hovered ? 0.75f : (lit ? 0.45f : 0.3f)));
                if (lit && s == play)
                    glow (r);
                if (noteHere)
                {
                    g.setColour (theme::textFaint);
                    g.drawRoundedRectangle (r.getX() + 1.5f, r.getY() + 1.5f, 16.0f, 19.0f, 3.0f, 1.0f);
                }
                if (hovered)
                    hoverOutline (r);
            }
            else if (noteHere)
            {
                const auto colour = plain ? rowColour : palette[22];
                theme::fillRounded (g, r, 3.0f, hovered ? colour.brighter (0.15f) : colour);
                if (s < steps && s == play)
                    glow (r);
                if (hovered)
                    hoverOutline (r);
            }
            else if (s < steps)
            {
                theme::fillRounded (g, r, 3.0f, hovered ? group.brighter (0.35f) : group);
                if (hovered)
                    hoverOutline (r);
            }
            else
            {
                theme::fillRounded (g, r, 3.0f, group.withMultipliedAlpha (hovered ? 0.9f : 0.35f));
                g.setColour (group.brighter (0.25f).withMultipliedAlpha (0.55f));
                g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, 18.0f, 21.0f, 3.0f, 1.0f);
                if (hovered)
                    hoverOutline (r);
            }
        }
    }
    if (loop > 0)
    {
        g.setColour (theme::accent.withAlpha (0.85f));
        g.fillRect (286 + stepPitch * loop, top + 3, 2, 24);
    }
}

void ChannelDeckComponent::paintLeftColumn (juce::Graphics& g, int i)
{
    const auto& song = engine.getSong();
    const auto& channel = song.channels[(size_t) i];
    const int t = rowTop (i);
    const float tf = (float) t;
    const bool selected = isSelected (i);
    const bool focused = i == engine.getFocusedChannel();
    const bool hoverRow = hoverChannel == i;

    if (selected)
    {
        g.setColour (theme::controlFill);
        g.fillRect (0, t + 1, nameWidth, 28);
    }

    g.setColour (channel.muted ? theme::gridBar : theme::lightGreen);
    g.fillEllipse (9.0f, tf + 10.5f, 9.0f, 9.0f);
    if (hoverRegion == Area::Mute && hoverRow)
    {
        g.setColour (theme::textDim.withAlpha (0.8f));
        g.drawEllipse (6.5f, tf + 8.0f, 14.0f, 14.0f, 1.0f);
    }

    float pan = channel.pan, volume = channel.volume;
    liveValue (i, AutomationTarget::channelPan, pan);
    liveValue (i, AutomationTarget::channelVolume, volume);
    const bool panDragged = knobDragRegion == Area::Pan && knobDragChannel == i;
    const bool volumeDragged = knobDragRegion == Area::Volume && knobDragChannel == i;
    theme::drawKnob (g, { 27.0f, tf + 2.0f, 26.0f, 26.0f }, (pan + 1.0f) / 2.0f, true,
                     panDragged ? theme::accent : theme::blue, panDragged || (hoverRegion == Area::Pan && hoverRow));
    theme::drawKnob (g, { 55.0f, tf + 2.0f, 26.0f, 26.0f }, volume, false,
                     volumeDragged ? theme::accent : theme::valueLight,
                     volumeDragged || (hoverRegion == Area::Volume && hoverRow));

    const bool insertLit = (knobDragRegion == Area::Insert && knobDragChannel == i) || (hoverRegion == Area::Insert && hoverRow);
    const juce::Rectangle<float> insertBox (83.0f, tf + 7.0f, 27.0f, 16.0f);
    const auto insertText = theme::drawDropBox (g, insertBox, insertLit, channel.mixer < 1, false);
    g.setColour (insertText);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    textcache::drawText (g, channel.mixer < 1 ? juce::String ("-") : juce::String (channel.mixer), insertBox,
                         juce::Justification::centred, false);
    g.setFont (13.0f);

    auto base = focused ? theme::controlOn : (hoverRegion == Area::Name && hoverRow ? theme::controlDown : theme::controlHover);
    juce::Colour tint;
    if (channel.colour != 0)
    {
        const auto c = juce::Colour (channel.colour | 0xff000000u);
        tint = c.withMultipliedSaturation (0.8f).withBrightness (std::min (0.72f, c.getBrightness()));
        base = base.interpolatedWith (tint, focused ? 0.42f : 0.32f);
    }
    theme::fillRounded (g, { 114.0f, tf + 3.0f, 150.0f, 24.0f }, 4.0f, base);
    if (focused)
    {
        g.setColour (theme::accent);
        g.drawRoundedRectangle (114.5f, tf + 3.5f, 149.0f, 23.0f, 4.0f, 1.0f);
    }
    theme::fillRounded (g, { 117.0f, tf + 6.0f, 4.0f, 18.0f }, 1.5f,
                        channel.colour != 0 ? tint : theme::controlOn.brighter (0.2f));

    const bool locked = ! channel.receiveFrom.empty();
    const auto& standIns = engine.getStandInChannels();
    const bool standIn = std::find (standIns.begin(), standIns.end(), i) != standIns.end();
    if (locked)
    {
        g.setColour (theme::amber);
        juce::Path arc;
        arc.addCentredArc (253.5f, tf + 13.0f, 2.8f, 3.2f, 0.0f, juce::degreesToRadians (-90.0f), juce::degreesToRadians (90.0f), true);
        g.strokePath (arc, juce::PathStrokeType (1.4f));
        g.fillRoundedRectangle (249.0f, tf + 13.5f, 9.0f, 6.5f, 1.5f);
    }
    if (standIn)
    {
        const juce::Rectangle<float> badge (locked ? 230.0f : 246.0f, tf + 8.5f, 14.0f, 13.0f);
        theme::fillRounded (g, badge, 3.0f, theme::amber.withAlpha (0.85f));
        g.setColour (theme::background);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("R", badge, juce::Justification::centred, false);
        g.setFont (13.0f);
    }

    float x = 128.0f;
    if (const auto glyph = ui::trackIconGlyph (channel.icon); glyph != 0)
    {
        ui::drawTrackIcon (g, glyph, { 126.0f, tf + 8.0f, 14.0f, 14.0f },
                           channel.muted ? theme::textFaint : theme::textDim.brighter (0.3f));
        x = 144.0f;
    }
    const float w = std::max (0.0f, std::max (0.0f, 264.0f - x) - (standIn ? 16.0f : 0.0f) - (locked ? 18.0f : 6.0f));
    g.setColour (channel.muted ? theme::textFaint : theme::text);
    textcache::drawText (g, juce::String::fromUTF8 (channel.name.c_str()), { x, tf + 3.0f, w, 24.0f },
                         juce::Justification::centredLeft, true);

    const bool selectHovered = hoverRegion == Area::Select && hoverRow;
    theme::fillRounded (g, { 271.0f, tf + 7.0f, 6.0f, 16.0f }, 3.0f,
                        selected ? (selectHovered ? theme::accentBright : theme::accent)
                                 : (selectHovered ? theme::textFaint : theme::gridBar));

    if (! channel.muted && playStep >= 0 && playStep < stepCount())
    {
        const auto* pattern = currentPatternOf (song);
        const int loop = loopSteps (i);
        const auto from = (std::int64_t) (loop > 0 ? playStep % loop : playStep) * Song::ticksPerStep;
        const bool sounding = pattern != nullptr && std::any_of (pattern->notes.begin(), pattern->notes.end(), [&] (const Note& n) {
                                  return n.channel == i && ! n.muted && n.position >= from && n.position < from + Song::ticksPerStep;
                              });
        if (sounding)
            theme::fillRounded (g, { 270.0f, tf + 7.0f, 8.0f, 16.0f }, 3.0f, juce::Colours::white.withAlpha (selected ? 0.75f : 0.9f));
    }
}

bool ChannelDeckComponent::liveValue (int channel, int kind, float& value)
{
    if (! engine.isPlaying())
        return false;
    const auto& snapshot = engine.playbackSnapshot();
    for (const auto& v : snapshot.values)
    {
        if (v.target.type == kind && v.target.a == channel && v.target.b == 0 && v.target.c == 0)
        {
            value = v.value;
            return true;
        }
    }
    return false;
}

//==============================================================================
bool ChannelDeckComponent::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void ChannelDeckComponent::filesDropped (const juce::StringArray&, int, int) {}
bool ChannelDeckComponent::isInterestedInDragSource (const SourceDetails&) { return false; }
void ChannelDeckComponent::itemDropped (const SourceDetails&) {}

//==============================================================================
void ChannelDeckComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto& channels = engine.getSong().channels;
    if (source == &engine.liveEditBroadcaster && knobCache.size() == channels.size())
    {
        // A knob drag applied live: repaint only the knobs that changed.
        for (size_t i = 0; i < channels.size(); ++i)
        {
            auto& cached = knobCache[i];
            if (cached.volume != channels[i].volume || cached.pan != channels[i].pan)
            {
                cached = { channels[i].volume, channels[i].pan };
                repaint (24 + scrollX, rowTop ((int) i) - 2, 60, 34);
            }
        }
        return;
    }
    knobCache.resize (channels.size());
    for (size_t i = 0; i < channels.size(); ++i)
        knobCache[i] = { channels[i].volume, channels[i].pan };
    refreshFilter();
    repaint();
}

void ChannelDeckComponent::timerCallback()
{
    const auto& snapshot = engine.playbackSnapshot();
    if (snapshot.changeCount != automationGeneration)
    {
        automationGeneration = snapshot.changeCount;
        std::vector<int> rows;
        for (const auto& target : snapshot.automatedTargets)
            if (target.type == AutomationTarget::channelVolume || target.type == AutomationTarget::channelPan)
                rows.push_back (target.a);
        if (isShowing())
        {
            const int count = (int) engine.getSong().channels.size();
            for (const auto* list : { &rows, &automatedRows })
                for (const int row : *list)
                    if (row >= 0 && row < count)
                        repaint (rowRect (row));
        }
        automatedRows = std::move (rows);
    }

    const auto& song = engine.getSong();
    int step = -1;
    if (engine.isPlaying() && isShowing() && song.mode == 0)
    {
        if (const auto* p = currentPatternOf (song))
        {
            const auto length = std::max<std::int64_t> (p->lengthTicks (song.beatsPerBar), 1);
            const auto tick = (std::int64_t) std::max (0.0, engine.currentTick()) % length;
            step = (int) (tick / Song::ticksPerStep);
        }
    }
    if (step == playStep)
        return;
    if (playStep >= 0)
        repaint (playStep * stepPitch + 287, 0, 23, getHeight());
    playStep = step;
    if (playStep >= 0)
        repaint (playStep * stepPitch + 287, 0, 23, getHeight());
    repaint (scrollX + 268, 0, 12, getHeight());

    if (playStep >= 0 && EditorGlobals::instance().followFor (EditorGlobals::channelDeckEditor))
    {
        if (auto* view = findParentComponentOfClass<juce::Viewport>())
        {
            const int e = playStep * stepPitch;
            const int x = view->getViewPositionX(), w = view->getViewWidth();
            if (e < x || x + w < e + 310)
                view->setViewPosition (std::min (e, std::max (0, getWidth() - w)), view->getViewPositionY());
        }
    }
}
} // namespace kelv
