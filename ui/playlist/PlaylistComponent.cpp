#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/samples/WaveformCache.h"
#include "model/Song.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/Theme.h"

namespace kelv
{
namespace
{
constexpr int snapMainItem = 1; // combo item id of "Main"; option i has id i + 2
}

PlaylistComponent::PlaylistComponent (AudioEngine& e) : engine (e)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    for (auto* bar : { &hScroll, &vScroll })
    {
        bar->addListener (this);
        bar->setAutoHide (false);
        addAndMakeVisible (*bar);
    }
    hScroll.setVisible (false);

    overview.paintContent = [this] (juce::Graphics& g, juce::Rectangle<float> area, double total) { paintOverview (g, area, total); };
    overview.onViewChanged = [this] (double start, double length) {
        setPixelsPerTick (lanesWidth() / juce::jmax (length, 1.0));
        viewStartTick = juce::jmax (start, 0.0);
        updateScrollBars();
        repaint();
    };
    overview.onShowEverything = [this] { showWholeSong(); };
    addAndMakeVisible (overview);

    snapBox.addItem ("Main", snapMainItem);
    for (size_t i = 0; i < snapOptions().size(); ++i)
        snapBox.addItem (snapOptions()[i].name, (int) i + 2);
    snapBox.setSelectedId (snapMainItem, juce::dontSendNotification);
    snapBox.setTooltip ("Playlist snap (magnet): \"Main\" follows the snap in the toolbar, or pick this window's own; "
                        "hold Alt while dragging to ignore it");
    ui::setControlHint (snapBox, "Playlist snap", false, false);
    snapBox.onChange = [this] { repaint(); };
    addAndMakeVisible (snapBox);

    toolStrip.onToolChanged = [this] (EditTool) { updateHover (getMouseXYRelative()); };
    toolStrip.setOpaque (true);
    addAndMakeVisible (toolStrip);

    for (auto* button : { &followButton, &stretchButton })
    {
        button->setOnColour (theme::controlOn);
        button->setOnIconColour (theme::accent);
        button->setFlat (true);
        button->setClickingTogglesState (false);
        addAndMakeVisible (*button);
    }
    followButton.setToggleState (EditorGlobals::instance().followFor (EditorGlobals::playlistEditor), juce::dontSendNotification);
    followButton.setTooltip ("Follow: the Playlist scrolls along with the playhead while the song plays; off, you can look around freely");
    ui::setControlHint (followButton, "Follow the playhead", false, false);
    followButton.onClick = [this] { runAction ("playlist.follow"); };
    stretchButton.setTooltip ("Stretch: resizing an audio clip stretches its audio instead of cutting it (Shift+M)");
    ui::setControlHint (stretchButton, "Stretch audio when resizing audio clips", false, false);
    stretchButton.onClick = [this] { runAction ("playlist.stretchMode"); };

    arrangementBox.setTooltip ("Arrangement (as in DR, a project can have several)");
    arrangementBox.onChange = [this] { arrangementChosen(); };
    addAndMakeVisible (arrangementBox);

    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }

    setOpaque (true);
    lastCurrentPattern = song().currentPattern;
    selectionClipCount = (std::int64_t) song().playlist.size();
    changeListenerCallback (nullptr);
    engine.addChangeListener (this);
    EditorGlobals::instance().addChangeListener (this);
    ui::WaveformCache::getInstance()->addChangeListener (this);
    startTimerHz (30);
}

PlaylistComponent::~PlaylistComponent()
{
    stopTimer();
    EditorGlobals::instance().removeChangeListener (this);
    engine.removeChangeListener (this);
    if (auto* cache = ui::WaveformCache::getInstanceWithoutCreating())
        cache->removeChangeListener (this);
}

const Song& PlaylistComponent::song() const
{
    return engine.getSong();
}

// ---- Layout, coordinates and scrolling ---------------------------------------------------------

juce::Rectangle<int> PlaylistComponent::lanesArea() const
{
    return juce::Rectangle<int> (headerWidth, lanesTop, lanesWidth(), lanesHeight()) + getLocalBounds().getPosition();
}

int PlaylistComponent::patternBlocksLaneHeight() const
{
    const auto& s = song();
    if (! s.patternBlocks)
        return 0;
    int e = blocksLaneUserHeight;
    if (e < 1)
        e = juce::jmin (18 * (int) s.patterns.size() + 24, (getHeight() - lanesTop) / 3);
    return juce::jlimit (60, juce::jmax (60, getHeight() - 148), e);
}

void PlaylistComponent::setBlocksLaneHeight (int h)
{
    blocksLaneUserHeight = h < 2 ? 1 : h;
    resized();
    repaint();
}

void PlaylistComponent::setTitleBarSpace (int left, int right)
{
    if (left == titleBarLeft && right == titleBarRight)
        return;
    titleBarLeft = left;
    titleBarRight = right;
    resized();
}

void PlaylistComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    arrangementBox.setBounds (titleBarLeft + 4, 3, juce::jmin (w / 5, 150), 26);
    toolStrip.setBounds (arrangementBox.getRight() + 8, 3, toolStrip.preferredWidth (26), 26);
    snapBox.setBounds (toolStrip.getRight() + 8, 3, 128, 26);
    followButton.setBounds (snapBox.getRight() + 6, 3, 26, 26);
    stretchButton.setBounds (followButton.getRight() + 2, 3, 26, 26);
    overview.setBounds (headerWidth, 32, w - headerWidth - scrollBarWidth, 16);
    const int e = patternBlocksLaneHeight();
    blocksLaneShown = e > 0;
    vScroll.setBounds (w - scrollBarWidth, lanesTop, scrollBarWidth, juce::jmax (0, h - e - lanesTop));
    updateScrollBars();
    if (fitPending)
        zoomToFitSong();
}

void PlaylistComponent::updateScrollBars()
{
    const double w = lanesWidth();
    const auto& s = song();
    const double visible = w / pixelsPerTick;
    const double total = juce::jmax (visible, (double) s.beatsPerBar * 960.0 * 16.0 + (double) s.lengthTicks());
    hScroll.setRangeLimits (0.0, total, juce::dontSendNotification);
    hScroll.setCurrentRange (viewStartTick, visible, juce::dontSendNotification);
    vScroll.setRangeLimits (0.0, (double) contentHeight(), juce::dontSendNotification);
    vScroll.setCurrentRange ((double) scrollY, (double) lanesHeight(), juce::dontSendNotification);
    viewStartTick = hScroll.getCurrentRangeStart();
    scrollY = (int) vScroll.getCurrentRangeStart();
    overview.smallestVisible = w / maxPixelsPerTick;
    overview.setView ((std::int64_t) total, viewStartTick, visible);
}

void PlaylistComponent::scrollByTicks (double delta)
{
    viewStartTick = juce::jmax (0.0, viewStartTick + delta);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::zoomToFitSong()
{
    const int w = lanesWidth();
    if (w < 100)
    {
        fitPending = true;
        return;
    }
    fitPending = false;
    scrollY = 0;
    viewStartTick = 0.0;
    const double length = (double) song().lengthTicks();
    if (length > w / pixelsPerTick)
        setPixelsPerTick (w / length);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::showWholeSong()
{
    const double length = (double) song().lengthTicks();
    if (length < 1.0)
        return;
    setPixelsPerTick (lanesWidth() / length);
    viewStartTick = 0.0;
    updateScrollBars();
    repaint();
}

void PlaylistComponent::setViewBars (double pixelsPerBar, int firstBar, int firstTrack)
{
    const double bar = (double) song().barTicks();
    pixelsPerTick = pixelsPerBar / bar;
    viewStartTick = firstBar * bar;
    scrollY = firstTrack >= 1 ? firstTrack * defaultRowHeight : 0;
    updateScrollBars();
    repaint();
}

void PlaylistComponent::scrollBarMoved (juce::ScrollBar* bar, double start)
{
    if (bar == &hScroll)
        viewStartTick = start;
    else if (bar == &vScroll)
        scrollY = (int) start;
    repaint();
}

// ---- Selection -----------------------------------------------------------------------------

void PlaylistComponent::setSelectedClips (std::vector<int> clips)
{
    std::sort (clips.begin(), clips.end());
    clips.erase (std::unique (clips.begin(), clips.end()), clips.end());
    selectedClips = std::move (clips);
    selectionClipCount = (std::int64_t) song().playlist.size();
    repaint();
}

bool PlaylistComponent::isClipSelected (int clip) const
{
    return std::binary_search (selectedClips.begin(), selectedClips.end(), clip);
}

bool PlaylistComponent::isTrackSelected (int track) const
{
    return track == selectedTrack || std::find (selectedTracks.begin(), selectedTracks.end(), track) != selectedTracks.end();
}

void PlaylistComponent::setTimeSelection (std::int64_t a, std::int64_t b)
{
    engine.edit (
        [a, b] (Song& s) {
            s.loopStart = a;
            s.loopEnd = b;
            s.mode = 1;
        },
        false);
    setSelectedClips (a < b ? clipsInRange (song().playlist, a, b) : std::vector<int> {});
}

void PlaylistComponent::setTimeSelectionBars (int fromBar, int toBar)
{
    const auto bar = song().barTicks();
    setTimeSelection (fromBar * bar, toBar * bar);
}

void PlaylistComponent::setPlacement (int kind, int index)
{
    placeKind = kind;
    placeIndex = index;
}

void PlaylistComponent::setRippleMode (bool on)
{
    rippleMode = on;
    repaint();
}

void PlaylistComponent::setStretchMode (bool on)
{
    stretchMode = on;
    stretchButton.setToggleState (on, juce::dontSendNotification);
}

// ---- Callbacks -------------------------------------------------------------------------------

void PlaylistComponent::timerCallback()
{
    const auto& s = song();
    const double position = engine.currentTick();
    const double p = (s.mode == 1 && (engine.isPlaying() || position > 0.0)) ? position : -1.0;
    if (p == lastPlayheadTick || ! isShowing())
        return;
    auto strip = [this] (double tick) { return juce::Rectangle<int> ((int) tickToX (tick) - 8, 0, 16, getHeight()); };
    if (lastPlayheadTick >= 0.0)
        repaint (strip (lastPlayheadTick));
    lastPlayheadTick = p;
    double start = viewStartTick;
    const double visible = lanesWidth() / pixelsPerTick;
    if (p >= 0.0 && visible > 0.0 && (p < viewStartTick || p > viewStartTick + visible - 20.0 / pixelsPerTick))
        start = juce::jmax (0.0, p - 20.0 / pixelsPerTick);
    if (EditorGlobals::instance().followFor (EditorGlobals::playlistEditor) && engine.isPlaying() && start != viewStartTick)
    {
        viewStartTick = start;
        updateScrollBars();
        repaint();
    }
    else if (p >= 0.0)
    {
        repaint (strip (p));
    }
}

void PlaylistComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || source != ui::WaveformCache::getInstanceWithoutCreating())
    {
        const auto& s = song();
        if ((std::int64_t) s.playlist.size() != selectionClipCount && dragMode == dragNone)
        {
            selectionClipCount = (std::int64_t) s.playlist.size();
            selectedClips.clear();
        }
        if (s.currentPattern != lastCurrentPattern)
        {
            lastCurrentPattern = s.currentPattern;
            setPlacement (0, -1);
        }
        followButton.setToggleState (EditorGlobals::instance().followFor (EditorGlobals::playlistEditor),
                                     juce::dontSendNotification);
        refreshArrangementBox();
        rebuildTrackTops();
        if (s.patternBlocks != blocksLaneShown)
            resized();
        updateScrollBars();
    }
    repaint();
}

void PlaylistComponent::visibilityChanged()
{
    if (isShowing())
        return;
    if (dragMode == dragListen)
        engine.stop();
    if (dragMode == dragPreview)
        stopPreview();
    if (dragMode == dragListen || dragMode == dragPreview)
        dragMode = dragNone;
}

// ---- What the main window calls -----------------------------------------------------------------


bool PlaylistComponent::runToolAction (const std::string& id)
{
    const std::string prefix = "playlist.tool.";
    if (id.rfind (prefix, 0) != 0)
        return false;
    const auto name = juce::String (id.substr (prefix.size())).toLowerCase();
    for (size_t i = 0; i < toolTable().size(); ++i)
        if ((EditTool) i != EditTool::drumPaint && juce::String (toolTable()[i].label).toLowerCase() == name)
        {
            toolStrip.setTool ((EditTool) i);
            return true;
        }
    return false;
}

void PlaylistComponent::refreshToolKeys (std::function<juce::String (const char*)> keyText)
{
    toolKeyText = std::move (keyText);
    toolStrip.updateHints ([this] (const char* toolId) {
        const auto id = "playlist.tool." + juce::String (toolId).toLowerCase();
        return toolKeyText ? toolKeyText (id.toRawUTF8()) : juce::String();
    });
}

int PlaylistComponent::snapOptionIndex() const
{
    const int id = snapBox.getSelectedId();
    if (id <= snapMainItem)
        return EditorGlobals::instance().snap;
    return juce::jlimit (0, (int) snapOptions().size() - 1, id - 2);
}

// ---- Pattern picker ----------------------------------------------------------------------------

PatternPicker::PatternPicker (AudioEngine& e, PlaylistComponent& p) : engine (e), playlist (p)
{
    setOpaque (true);
}

std::vector<int> PatternPicker::selectedPatterns() const
{
    std::vector<int> out;
    for (int i : selection)
        if (i >= 0 && i < (int) engine.getSong().patterns.size())
            out.push_back (i);
    return out;
}

void PatternPicker::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const auto& song = engine.getSong();
    const auto clip = g.getClipBounds();
    const int first = juce::jmax (0, clip.getY() / rowHeight);
    const int last = juce::jmin ((int) song.patterns.size() - 1, clip.getBottom() / rowHeight);
    g.setFont (12.0f);
    for (int i = first; i <= last; ++i)
    {
        const int y = i * rowHeight;
        if (i == song.currentPattern)
        {
            g.setColour (theme::controlHover);
            g.fillRect (0, y, getWidth(), rowHeight);
        }
        g.setColour (patternColour (song, i));
        g.fillRoundedRectangle (4.0f, (float) y + 5.0f, 10.0f, 10.0f, 2.0f);
        g.setColour (i == song.currentPattern ? theme::text : theme::textDim);
        g.drawFittedText (platform::toText (song.patterns[(size_t) i].name), 20, y, getWidth() - 24,
                          rowHeight, juce::Justification::centredLeft, 1);
    }
    g.setColour (theme::controlOutline);
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
}

void PatternPicker::mouseDown (const juce::MouseEvent& e)
{
    const int index = e.y / rowHeight;
    if (index < 0 || index >= (int) engine.getSong().patterns.size())
        return;
    selection = { index };
    if (e.mods.isPopupMenu())
    {
        if (onPatternMenu)
            onPatternMenu();
        return;
    }
    engine.edit ([index] (Song& song) { song.currentPattern = index; }, false);
    playlist.setPlacement (0, -1);
    repaint();
    if (onShowChannelDeck)
        onShowChannelDeck();
}
} // namespace kelv
