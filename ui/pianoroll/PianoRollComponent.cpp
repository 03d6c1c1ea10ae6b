#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/notetools/NoteGroups.h"
#include "ui/notetools/Scales.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <map>

namespace kelv
{
namespace
{
const char* const chordNames[12] = { "Note", "Major", "Minor", "Dim", "Aug", "Sus2", "Sus4", "7", "Maj7", "m7", "m9", "Octave" };
const std::vector<int> chordTable[12] = { { 0 },          { 0, 4, 7 },     { 0, 3, 7 },     { 0, 3, 6 },
                                          { 0, 4, 8 },    { 0, 2, 7 },     { 0, 5, 7 },     { 0, 4, 7, 10 },
                                          { 0, 4, 7, 11 }, { 0, 3, 7, 10 }, { 0, 3, 7, 10, 14 }, { 0, 12 } };

void setLooks (IconButton& b, bool toggles, juce::Colour onIcon)
{
    b.setFlat (true);
    b.setClickingTogglesState (toggles);
    b.setOnColour (theme::controlOn);
    b.setOnIconColour (onIcon);
}


} // namespace

double patternPlayPosition (const Song& song, int patternIndex, double position, bool songMode)
{
    if (patternIndex < 0 || patternIndex >= (int) song.patterns.size())
        return -1.0;
    if (! songMode)
    {
        const auto length = (double) song.patterns[(size_t) patternIndex].lengthTicks (song.beatsPerBar);
        return length > 0.0 ? std::fmod (juce::jmax (0.0, position), length) : -1.0;
    }
    for (const auto& clip : song.playlist)
        if (clip.kind == Clip::patternClip && clip.pattern == patternIndex && ! clip.muted && position >= (double) clip.start
            && position < (double) (clip.start + clip.length))
            return position - (double) clip.start + (double) clip.offset;
    return -1.0;
}

PianoRollComponent::PianoRollComponent (AudioEngine& e)
    : engine (e)
{
    keyRows = KeyRows::build (0, 0, false);
    const auto send = [this] (int channel, int key, float velocity, bool down) { engine.noteFromUi (channel, key, velocity, down, false); };
    noteAudition.setSend (send);
    keyAudition.setSend (send);

    for (auto* bar : { &hScroll, &vScroll })
    {
        bar->addListener (this);
        bar->setAutoHide (false);
        addAndMakeVisible (*bar);
    }
    hScroll.setVisible (false);

    overview.paintContent = [this] (juce::Graphics& g, juce::Rectangle<float> b, double total) { paintOverview (g, b, total); };
    overview.onViewChanged = [this] (double start, double length) {
        const int w = getWidth() < 85 ? 0 : juce::jmax (0, getWidth() - 84);
        pixelsPerTick = juce::jlimit (1.0 / 120.0, 0.5, w / juce::jmax (length, 1.0));
        viewStartTick = juce::jmax (start, 0.0);
        updateScrollbars();
        repaint();
    };
    overview.onShowEverything = [this] {
        const auto length = pattern().lengthTicks (engine.getSong().beatsPerBar);
        if (length < 1)
            return;
        pixelsPerTick = juce::jlimit (1.0 / 120.0, 0.5, juce::jmax (0, getWidth() - 84) / (double) length);
        viewStartTick = 0.0;
        updateScrollbars();
        repaint();
    };
    addAndMakeVisible (overview);

    snapBox.setTooltip (tr ("Piano Roll snap (magnet): \"Main\" follows the snap in the toolbar, or pick this window's own; hold Alt while dragging to ignore it"));
    ui::setControlHint (snapBox, tr ("Piano Roll snap"), false, false);
    snapBox.onChange = [this] { repaint(); };
    addAndMakeVisible (snapBox);

    toolStrip.onToolChanged = [this] (EditTool) {
        keyAudition.stopAll();
        pressedKeys.clear();
        updateMouseCursor (juce::ModifierKeys::getCurrentModifiers());
    };
    addAndMakeVisible (toolStrip);

    channelBox.setTooltip (tr ("Channel being edited (marked: has notes in this pattern); \"All\" at the top edits every channel's notes at once. Wheel: channels with notes; Ctrl+wheel: all"));
    channelBox.onChange = [this] {
        const int id = channelBox.getSelectedId();
        if (id == 100000)
            setAllChannels (true);
        else if (id > 0)
        {
            setAllChannels (false);
            if (id - 1 != engine.getFocusedChannel() && id <= (int) engine.getSong().channels.size())
                engine.selectChannel (id - 1);
        }
    };
    channelBox.onWheel = [this] (int direction, bool ctrl) {
        setAllChannels (false);
        stepChannel (direction, ! ctrl);
    };
    addAndMakeVisible (channelBox);

    setLooks (playButton, false, theme::accent);
    setLooks (ghostsButton, true, theme::text);
    setLooks (followButton, false, theme::accent);
    setLooks (slideButton, true, theme::accent);
    setLooks (scaleSnapButton, false, theme::accent);
    setLooks (moreButton, false, theme::accent);
    ghostsButton.setToggleState (ghostsOn, juce::dontSendNotification);
    followButton.setToggleState (EditorGlobals::instance().followFor (EditorGlobals::pianoRollEditor), juce::dontSendNotification);

    ghostsButton.setTooltip (tr ("Ghost notes: show the other channels' notes (Alt+V) and, outlined, this channel's notes in the clips playing at the same time; double right-click one to edit its channel; Ctrl+Alt+V makes them editable"));
    moreButton.setTooltip (tr ("Note operations, left-edge resizing and MIDI import/export"));
    scaleSnapButton.setTooltip (tr ("Snap notes to the scale: new and moved notes, and incoming MIDI, land on the chosen scale"));
    followButton.setTooltip (tr ("Follow: the Piano Roll scrolls along with the playhead while this pattern plays; off, you can look around freely"));
    playButton.setTooltip (tr ("Play / pause the pattern  [RMB] stop and go back to where playback started (again: to the pattern start)"));
    slideButton.setTooltip (tr ("New notes are \"slide\" notes: the currently sounding note glides to them (808 glide)"));
    colourSwatch.setTooltip (tr ("Note colour: new notes get this colour. Click: choose it, colour the selection (Alt+C), select by colour (Shift+C)"));
    ui::setControlHint (ghostsButton, tr ("Ghost notes"), false, false);
    ui::setControlHint (moreButton, tr ("Note tools"), false, false);
    ui::setControlHint (scaleSnapButton, tr ("Snap to scale"), false, false);
    ui::setControlHint (followButton, tr ("Follow the playhead"), false, false);
    ui::setControlHint (slideButton, tr ("Slide notes"), false, false);
    ui::setControlHint (colourSwatch, tr ("Note colour"), false, false);

    moreButton.onClick = [this] { showMoreMenu(); };
    colourSwatch.onClick = [this] { showColourMenu(); };
    ghostsButton.onRightClick = [this] {
        shadowChannelsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&ghostsButton));
    };
    ghostsButton.onClick = [this] {
        ghostsOn = ghostsButton.getToggleState();
        repaint();
    };
    scaleSnapButton.onClick = [this] { setSnapToScale (! snapToScaleOn); };
    followButton.onClick = [this] { runAction ("pianoRoll.follow"); };
    playButton.onClick = [this] {
        if (onPlayPause)
            onPlayPause();
        else if (onPlayFrom)
            onPlayFrom (0.0);
    };
    playButton.onRightClick = [this] {
        if (onStopAndReturn)
            onStopAndReturn();
        else if (onStopAndRewind)
            onStopAndRewind();
    };

    for (int i = 0; i < 12; ++i)
        chordBox.addItem (tr (chordNames[i]), i + 1);
    chordBox.setSelectedId (1, juce::dontSendNotification);
    chordBox.setTooltip (tr ("Clicking creates this chord (the clicked note is the root)"));
    scaleBox.addItem (tr (scaleName (0)), 1);
    for (int s = 1; s < scaleCount(); ++s)
        for (int r = 0; r < 12; ++r)
            scaleBox.addItem (trArgs ("{0} {1}", { juce::String (noteName (r, pianorolloptions::noteNames(), pianorolloptions::noteFlats())),
                                                    tr (scaleName (s)) }),
                              100 * s + r + 1);
    scaleBox.setSelectedId (1, juce::dontSendNotification);
    scaleSnapButton.setEnabled (false);
    scaleBox.setTooltip (tr ("Highlights the notes of a scale"));
    ui::setControlHint (chordBox, tr ("Chord stamp"), false, false);
    ui::setControlHint (scaleBox, tr ("Scale"), false, false);
    chordBox.isHighlighted = [this] { return chordBox.getSelectedId() > 1; };
    scaleBox.isHighlighted = [this] { return scaleBox.getSelectedId() >= 100; };
    const auto scaleChanged = [this] {
        pushScaleToEngine();
        scaleSnapButton.setEnabled (scaleBox.getSelectedId() >= 100);
        if (keyRows.rowCount < 128 || foldToScale)
            rebuildKeyRows();
        repaint();
    };
    chordBox.onChange = scaleChanged;
    scaleBox.onChange = scaleChanged;

    chordLabel.setJustificationType (juce::Justification::centred);
    chordLabel.setFont (juce::Font (11.0f, juce::Font::bold));
    chordLabel.setColour (juce::Label::textColourId, theme::text);
    chordLabel.setInterceptsMouseClicks (true, false);
    chordLabel.setTooltip (tr ("Chord: the chord of the keys held on the MIDI keyboard or the typing piano, else of the selected notes"));
    overlayLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    overlayLabel.setJustificationType (juce::Justification::centred);
    overlayLabel.setColour (juce::Label::textColourId, theme::text);
    overlayLabel.setColour (juce::Label::backgroundColourId, theme::darkest.withAlpha (0.8f));
    overlayLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (overlayLabel);

    laneBox.addItem (tr ("Velocity"), 1);
    laneBox.addItem (tr ("Pan"), 2);
    laneBox.addItem (tr ("Fine pitch"), 3);
    laneBox.setSelectedId (1, juce::dontSendNotification);
    laneBox.setTooltip (tr ("What the bottom lane edits"));
    laneBox.onChange = [this] { repaint(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &playButton, &ghostsButton, &followButton, &slideButton,
                                                                        &colourSwatch, &chordBox, &scaleBox, &scaleSnapButton,
                                                                        &moreButton, &chordLabel, &laneBox })
        addAndMakeVisible (c);

    setOpaque (true);
    engine.addChangeListener (this);
    EditorGlobals::instance().addChangeListener (this);
    refreshChannelBox();
    startTimerHz (30);
}

PianoRollComponent::~PianoRollComponent()
{
    EditorGlobals::instance().removeChangeListener (this);
    engine.removeChangeListener (this);
    noteAudition.stopAll();
    keyAudition.stopAll();
}

const Pattern& PianoRollComponent::pattern() const
{
    const auto& song = engine.getSong();
    static const Pattern empty;
    return song.currentPattern >= 0 && song.currentPattern < (int) song.patterns.size() ? song.patterns[(size_t) song.currentPattern]
                                                                                         : empty;
}

int PianoRollComponent::editedChannel() const { return engine.getFocusedChannel(); }

//==============================================================================
void PianoRollComponent::setTitleBarSpace (int left, int right)
{
    if (left == titleBarLeft && right == titleBarRight)
        return;
    titleBarLeft = left;
    titleBarRight = right;
    resized();
}

void PianoRollComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    int x = titleBarLeft + 4;
    int r = juce::jmax (0, w - titleBarLeft - titleBarRight - 8);
    const auto take = [&] (juce::Component& c, int width) {
        const int used = juce::jmin (r, width);
        c.setBounds (x, 3, used, 26);
        x += used;
        r -= used;
        const int gap = juce::jmin (r, 6);
        x += gap;
        r -= gap;
    };
    const auto optional = [&] (juce::Component& c, int width) {
        const bool fits = r >= width;
        c.setVisible (fits);
        if (fits)
        {
            c.setBounds (x, 3, width, 26);
            x += width;
            r -= width;
        }
        else
            c.setBounds ({});
        const int gap = juce::jmin (r, 6);
        x += gap;
        r -= gap;
    };
    take (playButton, 26);
    take (channelBox, 150);
    take (toolStrip, toolStrip.preferredWidth (26));
    take (snapBox, 128);
    take (ghostsButton, 26);
    take (followButton, 26);
    optional (slideButton, 26);
    optional (colourSwatch, 26);
    optional (chordBox, 100);
    optional (scaleBox, 164);
    scaleSnapButton.setVisible (scaleBox.isVisible());
    if (scaleBox.isVisible())
        take (scaleSnapButton, 26);
    else
        scaleSnapButton.setBounds ({});
    take (moreButton, 26);
    chordLabel.setVisible (r >= 84);
    chordLabel.setBounds (r >= 84 ? juce::Rectangle<int> (x, 3, 84, 26) : juce::Rectangle<int>());

    const int laneTop = juce::jmax (h - 70, 72);
    laneBox.setBounds (2, laneTop + 2, 68, 20);
    overview.setBounds (keyboardWidth, 32, juce::jmax (0, w - 84), 16);
    vScroll.setBounds (w - 12, gridTop, 12, juce::jmax (0, h - 142));
    updateScrollbars();
}

juce::Rectangle<int> PianoRollComponent::gridArea() const
{
    return { keyboardWidth, gridTop, juce::jmax (getWidth() - 72, 12) - 12, juce::jmax (getHeight() - 70, 72) - 72 };
}

juce::Rectangle<int> PianoRollComponent::laneArea() const
{
    return { keyboardWidth, juce::jmax (getHeight() - 70, 72) - 2, juce::jmax (getWidth() - 72, 12) - 12, laneHeight };
}

std::int64_t PianoRollComponent::scrollExtentTicks() const
{
    const auto& song = engine.getSong();
    return pattern().lengthTicks (song.beatsPerBar) + (std::int64_t) song.beatsPerBar * 3840;
}

void PianoRollComponent::updateScrollbars()
{
    const int gw = juce::jmax (0, getWidth() - 84), gh = juce::jmax (0, getHeight() - 142);
    const auto total = scrollExtentTicks();
    hScroll.setRangeLimits (0.0, (double) juce::jmax<std::int64_t> (1, total), juce::dontSendNotification);
    hScroll.setCurrentRange (viewStartTick, gw / pixelsPerTick, juce::dontSendNotification);
    vScroll.setRangeLimits (0.0, (double) juce::jmax (1, keyHeight * keyRows.rowCount), juce::dontSendNotification);
    vScroll.setCurrentRange ((double) scrollY, (double) gh, juce::dontSendNotification);
    viewStartTick = juce::jmax (0.0, hScroll.getCurrentRangeStart());
    scrollY = (int) vScroll.getCurrentRangeStart();
    overview.smallestVisible = 2.0 * gw;
    overview.setView (total, viewStartTick, gw / pixelsPerTick);
}

void PianoRollComponent::scrollBarMoved (juce::ScrollBar* bar, double start)
{
    if (bar == &hScroll)
        viewStartTick = juce::jmax (0.0, start);
    else
        scrollY = (int) start;
    repaint();
}

void PianoRollComponent::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    double k = std::isnormal (scale) ? juce::jlimit (0.5, 2.0, (double) scale) : 1.0;
    if (e.mods.isAltDown())
    {
        const int key = yToKey (e.y);
        const int row = rowForKey (key);
        const int old = keyHeight;
        int h = juce::jlimit (6, 116, juce::roundToInt (keyHeight * k));
        if (h == old && k != 1.0)
            h = juce::jlimit (6, 116, old + (k > 1.0 ? 1 : -1));
        keyHeight = h;
        scrollY = juce::jmax (0, scrollY + row * (h - old));
    }
    else
    {
        const double ex = juce::jmax (0, e.x - keyboardWidth);
        const double z = juce::jlimit (1.0 / 120.0, 0.5, k * pixelsPerTick);
        viewStartTick = juce::jmax (0.0, viewStartTick + ex / pixelsPerTick - ex / z);
        pixelsPerTick = z;
    }
    updateScrollbars();
    repaint();
}

//==============================================================================
int PianoRollComponent::scaleRoot() const
{
    const int id = scaleBox.getSelectedId();
    return id < 2 ? 0 : id % 100 - 1;
}

int PianoRollComponent::scaleIndex() const
{
    const int id = scaleBox.getSelectedId();
    return id < 2 ? 0 : id / 100;
}

int PianoRollComponent::rowForKey (int key) const
{
    key = juce::jlimit (0, 127, key);
    const int row = keyRows.rowOfKey[key];
    return row >= 0 ? row : keyRows.rowOfKey[KeyRows::offsetKey (keyRows, key, 0)];
}

int PianoRollComponent::yToKey (int y) const
{
    const int row = juce::jlimit (0, juce::jmax (keyRows.rowCount - 1, 0), juce::roundToInt (std::floor ((y + scrollY - gridTop) / (double) keyHeight)));
    return keyRows.keyAtRow[row];
}

void PianoRollComponent::rebuildKeyRows()
{
    const int top = keyRows.keyAtRow[juce::jlimit (0, juce::jmax (keyRows.rowCount - 1, 0), scrollY / keyHeight)];
    keyRows = KeyRows::build (scaleRoot(), scaleIndex(), foldToScale);
    const int maxScroll = juce::jmax (0, keyRows.rowCount * keyHeight - juce::jmax (getHeight() - 142, 0));
    scrollY = juce::jlimit (0, maxScroll, rowForKey (top) * keyHeight);
    updateScrollbars();
    repaint();
}

void PianoRollComponent::setFoldToScale (bool on)
{
    foldToScale = on;
    rebuildKeyRows();
}

bool PianoRollComponent::isKeyInChosenScale (int key) const
{
    return scaleBox.getSelectedId() >= 100 && isInScale (key, scaleRoot(), scaleIndex());
}

int PianoRollComponent::snapKeyToScale (int key) const
{
    return snapToScaleOn ? kelv::snapToScale (key, scaleRoot(), scaleIndex()) : key;
}

void PianoRollComponent::pushScaleToEngine()
{
    engine.setKeyboardScale (snapToScaleOn ? scaleIndex() : 0, scaleRoot());
}

void PianoRollComponent::setSnapToScale (bool on)
{
    snapToScaleOn = on;
    scaleSnapButton.setToggleState (on, juce::dontSendNotification);
    pushScaleToEngine();
    repaint();
}

void PianoRollComponent::scrollToNotes (bool fitZoom)
{
    const auto& p = pattern();
    int lo = 128, hi = -1;
    for (const auto& n : p.notes)
        if (showsChannel (n.channel))
            lo = juce::jmin (lo, n.key), hi = juce::jmax (hi, n.key);
    refreshChannelBox();
    const int key = hi < 0 ? 66 : juce::jlimit (0, 127, (lo + hi) / 2);
    const int gh = juce::jmax (getHeight() - 142, 0);
    scrollY = rowForKey (key) * keyHeight - gh / 2;
    viewStartTick = 0.0;
    if (fitZoom && getWidth() >= 85)
    {
        const auto& song = engine.getSong();
        const auto length = p.lengthTicks (song.beatsPerBar);
        pixelsPerTick = juce::jlimit (1.0 / 60.0, 4.0 / 15.0, (getWidth() - 84) / (double) juce::jmax (length, song.barTicks()));
    }
    updateScrollbars();
    repaint();
}

//==============================================================================
void PianoRollComponent::editNotes (const std::function<void (Pattern&)>& fn, bool undo)
{
    engine.edit (
        [&fn] (Song& song) {
            if (song.currentPattern >= 0 && song.currentPattern < (int) song.patterns.size())
                fn (song.patterns[(size_t) song.currentPattern]);
        },
        undo);
    ownEditNoteCount = (std::int64_t) pattern().notes.size();
}

void PianoRollComponent::sortNotes()
{
    auto list = selectedNotes;
    list.push_back (clickedNote);
    engine.edit (
        [&list] (Song& song) {
            if (song.currentPattern >= 0 && song.currentPattern < (int) song.patterns.size())
                song.patterns[(size_t) song.currentPattern].sortNotesRemap (list);
        },
        false);
    clickedNote = list.back();
    list.pop_back();
    setSelection (std::move (list));
}

void PianoRollComponent::setSelection (std::vector<int> indexes)
{
    std::sort (indexes.begin(), indexes.end());
    indexes.erase (std::unique (indexes.begin(), indexes.end()), indexes.end());
    selectedNotes = std::move (indexes);
    repaint();
}

bool PianoRollComponent::isSelected (int note) const
{
    return std::binary_search (selectedNotes.begin(), selectedNotes.end(), note);
}

std::vector<int> PianoRollComponent::visibleNoteIndexes() const
{
    std::vector<int> result;
    const auto& notes = pattern().notes;
    for (int i = 0; i < (int) notes.size(); ++i)
    {
        const auto& n = notes[(size_t) i];
        if (showsChannel (n.channel) && n.key >= 0 && n.key < 128 && keyRows.rowOfKey[n.key] >= 0)
            result.push_back (i);
    }
    return result;
}

std::vector<int> PianoRollComponent::selectionOrVisible() const
{
    return selectedNotes.empty() ? visibleNoteIndexes() : selectedNotes;
}

void PianoRollComponent::selectAll() { setSelection (visibleNoteIndexes()); }

//==============================================================================
std::int64_t PianoRollComponent::snapTicks() const
{
    const auto& option = snapBox.option();
    const auto bar = engine.getSong().barTicks();
    switch (option.kind)
    {
        case SnapOption::none: return 1;
        case SnapOption::fixed: return option.ticks;
        case SnapOption::bar: return bar;
        default: return adaptiveGridStep (pixelsPerTick, bar, 16.0);
    }
}

bool PianoRollComponent::isShadowChannelShown (int channel) const
{
    const auto& channels = engine.getSong().channels;
    return channel < 0 || channel >= (int) channels.size() || ! channels[(size_t) channel].ghostHidden;
}

std::vector<std::int64_t> PianoRollComponent::snapPoints() const
{
    std::vector<std::int64_t> points;
    const auto& notes = pattern().notes;
    for (int i = 0; i < (int) notes.size(); ++i)
    {
        const auto& n = notes[(size_t) i];
        if (std::find (draggedNotes.begin(), draggedNotes.end(), i) != draggedNotes.end())
            continue;
        if (showsChannel (n.channel) || (ghostsOn && isShadowChannelShown (n.channel)))
        {
            points.push_back (n.position);
            points.push_back (n.position + n.length);
        }
    }
    return points;
}

std::int64_t PianoRollComponent::snapTime (double tick, bool snap) const
{
    if (! snap)
        return (std::int64_t) std::floor (tick);
    if (snapBox.option().kind == SnapOption::edges)
        return snapToNearest (tick, snapPoints(), 10.0 / pixelsPerTick, snapTicks());
    return snapDown (tick, snapTicks());
}

std::int64_t PianoRollComponent::defaultNoteLength() const { return lastNoteLength; }

std::vector<int> PianoRollComponent::chordIntervals() const
{
    auto intervals = chordTable[(size_t) juce::jlimit (0, 11, chordBox.getSelectedId() - 1)];
    if (chordFromTop && intervals.size() > 1)
    {
        const int top = *std::max_element (intervals.begin(), intervals.end());
        for (auto& i : intervals)
            i -= top;
        std::reverse (intervals.begin(), intervals.end());
    }
    return intervals;
}

//==============================================================================
void PianoRollComponent::ChannelBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (onWheel && wheel.deltaY != 0.0f)
        onWheel (wheel.deltaY < 0.0f ? 1 : -1, e.mods.isCtrlDown() || e.mods.isCommandDown());
}

void PianoRollComponent::setAllChannels (bool on)
{
    if (on == allChannels)
        return;
    allChannels = on;
    setSelection ({});
    keyAudition.stopAll();
    pressedKeys.clear();
    refreshChannelBox();
    repaint();
}

void PianoRollComponent::refreshChannelBox()
{
    const auto& song = engine.getSong();
    juce::StringArray texts;
    texts.add (tr ("All"));
    std::vector<bool> hasNotes (song.channels.size(), false);
    for (const auto& n : pattern().notes)
        if (n.channel >= 0 && n.channel < (int) hasNotes.size())
            hasNotes[(size_t) n.channel] = true;
    for (size_t i = 0; i < song.channels.size(); ++i)
        texts.add ((hasNotes[i] ? juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f ")) : juce::String ("    "))
                   + juce::String (juce::CharPointer_UTF8 (song.channels[i].name.c_str())));
    bool same = channelBox.getNumItems() == texts.size();
    for (int i = 0; same && i < texts.size(); ++i)
        same = channelBox.getItemText (i) == texts[i];
    if (! same)
    {
        channelBox.clear (juce::dontSendNotification);
        channelBox.addItem (texts[0], 100000);
        for (int i = 1; i < texts.size(); ++i)
            channelBox.addItem (texts[i], i);
    }
    const int want = allChannels ? 100000 : engine.getFocusedChannel() + 1;
    if (channelBox.getSelectedId() != want)
        channelBox.setSelectedId (want, juce::dontSendNotification);
}

void PianoRollComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& song = engine.getSong();
    const int patternNow = song.currentPattern, channelNow = engine.getFocusedChannel();
    const auto count = (std::int64_t) pattern().notes.size();
    if (patternNow != lastPattern || channelNow != lastChannel || count != ownEditNoteCount)
    {
        if (channelNow != lastChannel)
        {
            keyAudition.stopAll();
            pressedKeys.clear();
            if (lastChannel >= 0)
                allChannels = false;
        }
        if (patternNow != lastPattern)
            timeSelection[0] = timeSelection[1] = -1;
        lastPattern = patternNow;
        lastChannel = channelNow;
        ownEditNoteCount = count;
        if (dragMode == dragNone)
            setSelection ({});
    }
    followButton.setToggleState (EditorGlobals::instance().followFor (EditorGlobals::pianoRollEditor), juce::dontSendNotification);
    refreshChannelBox();
    updateScrollbars();
    repaint();
}

std::bitset<128> PianoRollComponent::heldKeysShown() const
{
    // The keys held on the keyboard inputs stand for the focused channel's held keys.
    std::bitset<128> keys;
    for (const int k : engine.heldKeys())
        if (k >= 0 && k < 128)
            keys.set ((size_t) k);
    return keys;
}

void PianoRollComponent::timerCallback()
{
    updateChordLabel();
    if (channelBox.getSelectedId() != (allChannels ? 100000 : engine.getFocusedChannel() + 1))
        refreshChannelBox();
    const auto held = isShowing() ? heldKeysShown() : std::bitset<128>();
    if (held != shownHeldKeys)
    {
        shownHeldKeys = held;
        repaint (0, gridTop, keyboardWidth, getHeight() - gridTop);
    }
    const bool playing = engine.isPlaying();
    if (playButton.getToggleState() != playing)
        playButton.setToggleState (playing, juce::dontSendNotification);

    double p = -1.0;
    const auto& transport = engine.getTransport();
    if ((playing || transport.recording.load()) && isShowing())
        p = patternPlayPosition (engine.getSong(), engine.getSong().currentPattern, engine.currentTick(), transport.songMode.load());
    if (p == lastPlayheadTick)
        return;
    if (lastPlayheadTick >= 0.0)
        repaint ((int) tickToX (lastPlayheadTick) - 7, 0, 14, getHeight());
    lastPlayheadTick = p;
    double target = viewStartTick;
    const double visible = juce::jmax (0, getWidth() - 84) / pixelsPerTick;
    if (p >= 0.0 && visible > 0.0 && (p < viewStartTick || p > viewStartTick + visible - 20.0 / pixelsPerTick))
        target = juce::jmax (0.0, p - 20.0 / pixelsPerTick);
    if (p >= 0.0 && EditorGlobals::instance().followFor (EditorGlobals::pianoRollEditor) && target != viewStartTick && dragMode == dragNone)
    {
        viewStartTick = target;
        updateScrollbars();
        repaint();
    }
    else if (p >= 0.0)
        repaint ((int) tickToX (p) - 7, 0, 14, getHeight());
}

//==============================================================================
void PianoRollComponent::refreshToolKeys (std::function<juce::String (const char*)> keyText)
{
    toolKeyText = std::move (keyText);
    toolStrip.updateHints ([this] (const char* toolId) {
        return toolKeyText ? toolKeyText ((std::string ("pianoRoll.tool.") + toolId).c_str()) : juce::String();
    });
}

bool PianoRollComponent::runToolAction (const std::string& id)
{
    if (id == "pianoRoll.slide")
    {
        slideButton.setToggleState (! slideButton.getToggleState(), juce::dontSendNotification);
        return true;
    }
    static const std::map<std::string, std::pair<int, bool>> channelSteps {
        { "pianoRoll.nextChannel", { 1, false } },
        { "pianoRoll.previousChannel", { -1, false } },
        { "pianoRoll.nextChannelWithNotes", { 1, true } },
        { "pianoRoll.previousChannelWithNotes", { -1, true } },
    };
    if (const auto step = channelSteps.find (id); step != channelSteps.end())
    {
        stepChannel (step->second.first, step->second.second);
        return true;
    }
    const std::string prefix = "pianoRoll.tool.";
    if (id.rfind (prefix, 0) != 0)
        return false;
    const auto name = id.substr (prefix.size());
    for (int i = 0; i < (int) toolTable().size(); ++i)
        if (name == toolTable()[(size_t) i].id && toolStrip.offers ((EditTool) i))
        {
            toolStrip.setTool ((EditTool) i);
            return true;
        }
    return false;
}

} // namespace kelv
