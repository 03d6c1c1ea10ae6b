#include "ui/mixer/MixerStrips.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mainwindow/UiOptions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv
{
namespace
{
constexpr int hiddenX = -100000;
constexpr int maxMeteredInsert = 500;
} // namespace

MixerStrips::MixerStrips (AudioEngine& e) : engine (e)
{
    setOpaque (true);
    engine.addChangeListener (this);
    engine.liveEditBroadcaster.addChangeListener (this);
    layoutStrips();
    setSize (totalWidth, stripHeight);
    meters.resize ((size_t) 2 * (size_t) std::max (insertCount(), 1));
    cachedGeneration = engine.rackGeneration;
    rebuildControlCache();
    startTimerHz (60);
}

MixerStrips::~MixerStrips()
{
    engine.removeChangeListener (this);
    engine.liveEditBroadcaster.removeChangeListener (this);
}

int MixerStrips::insertCount() const { return (int) engine.getSong().mixer.size(); }

int MixerStrips::fullWidth (int insert) const noexcept
{
    return insert == 0 ? metrics().masterWidth : metrics().stripWidth;
}

void MixerStrips::syncWithSong()
{
    layoutStrips();
    setSize (totalWidth, stripHeight);
    meters.resize ((size_t) 2 * (size_t) std::max (insertCount(), 1));
}

void MixerStrips::setStripHeight (int h)
{
    stripHeight = std::max (h, 300);
    syncWithSong();
}

void MixerStrips::setLayout (int newLayout)
{
    newLayout = std::clamp (newLayout, 0, 7);
    if (newLayout == layout)
        return;
    layout = newLayout;
    layoutMetrics = metricsForLayout (newLayout);
    mixerLayout = newLayout;
    syncWithSong();
    repaint();
    if (onLayoutChanged)
        onLayoutChanged();
}

void MixerStrips::selectInsert (int insert)
{
    const int n = insertCount();
    current = n < 2 ? 0 : std::clamp (insert, 0, n - 1);
    selection = { current };
    repaint();
    if (onSelectInsert)
        onSelectInsert (current);
}

void MixerStrips::layoutStrips()
{
    const auto& song = engine.getSong();
    const auto& m = metrics();
    const int count = (int) song.mixer.size();
    stripX.assign ((size_t) count + 1, 0);
    hidden.assign ((size_t) count + 1, false);
    if (viewOptions().mixerUsedOnly.load() && count > 1)
        for (int i = 1; i < count; ++i)
            hidden[(size_t) i] = forcedVisible.count (i) == 0 && ! song.insertInUse (i);

    dividers.clear();
    separators.clear();
    int x = 4;
    bool afterMaster = false, laidOut = false;
    for (int g = 0; g < 3; ++g)
    {
        groupStart[g] = x;
        bool first = true;
        int laidInGroup = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto& ins = song.mixer[(size_t) i];
            if ((int) ins.dock != g && ! (g == 1 && ins.dock > 2))
                continue;
            if (hidden[(size_t) i])
            {
                stripX[(size_t) i] = hiddenX;
                continue;
            }
            if (g == 2 && first && laidOut)
            {
                dividers.push_back ({ x + 5, 2 });
                x += 14;
            }
            else if (! first && i != 0 && ins.separator)
            {
                separators.push_back ({ x + 1, g });
                x += 8;
            }
            else if (afterMaster)
                x += 8;
            stripX[(size_t) i] = x;
            afterMaster = i == 0;
            first = false;
            laidOut = true;
            ++laidInGroup;
            x += i == 0 ? m.masterWidth : m.stripWidth;
        }
        if (g == 1)
        {
            if (afterMaster)
                x += 8;
            stripX[(size_t) count] = x;
            x += m.stripWidth;
            groupEnd[1] = x;
            afterMaster = false;
        }
        else
        {
            groupEnd[g] = x;
            if (g == 0 && laidInGroup > 0)
            {
                dividers.push_back ({ x + 5, 0 });
                x += 14;
                groupEnd[0] = x;
                afterMaster = false;
            }
        }
    }
    totalWidth = x + 8;
}

int MixerStrips::dockShift (int group) const
{
    auto* parent = getParentComponent();
    if (parent == nullptr || group == 1)
        return 0;
    const int scroll = std::max (0, -getX());
    const int viewWidth = parent->getWidth();
    const bool empty = groupEnd[group] <= groupStart[group];
    if (empty)
        return 0;
    if (group == 0)
        return std::min (std::max (totalWidth - groupEnd[0], 0), scroll);
    return std::min (scroll + viewWidth - totalWidth, 0);
}

int MixerStrips::xOf (int insert) const
{
    if (insert >= 0 && insert < (int) stripX.size())
    {
        const int count = (int) stripX.size() - 1;
        const int dock = insert == count ? 1 : std::min<int> (engine.getSong().mixer[(size_t) insert].dock, 2);
        return stripX[(size_t) insert] + dockShift (dock);
    }
    const auto& m = metrics();
    return insert == 0 ? 4 : m.masterWidth + (insert - 1) * m.stripWidth + 12;
}

int MixerStrips::insertAt (int x) const
{
    const auto& song = engine.getSong();
    const int count = (int) stripX.size() - 1;
    if (count < 0)
        return -1;
    const auto& m = metrics();
    for (int g : { 0, 2, 1 })
    {
        auto inGroup = [&] (int i) { return i == count ? g == 1 : std::min<int> (song.mixer[(size_t) i].dock, 2) == g; };
        if (count > 0 && inGroup (0) && xOf (0) <= x && x < xOf (0) + m.masterWidth)
            return 0;
        for (int i = 1; i <= count; ++i)
            if (inGroup (i) && (i == count || ! hidden[(size_t) i]) && xOf (i) <= x && x < xOf (i) + m.stripWidth)
                return i;
    }
    return -1;
}

juce::Rectangle<int> MixerStrips::faderBounds (int i) const
{
    const auto& m = metrics();
    const auto r = rows();
    const bool compact = m.compact();
    const int g = 2 * m.meterWidth + (i == 0 ? 17 : 0) + (compact ? 3 : 6);
    const int left = xOf (i) + (compact ? 1 : 5) + g;
    const int width = std::max (fullWidth (i) - g - (compact ? 2 : 10) - m.gap, 0);
    return { left, r.faderTop, width, r.faderBottom - r.faderTop };
}

juce::Rectangle<int> MixerStrips::meterBounds (int i) const
{
    const auto& m = metrics();
    const auto r = rows();
    return { xOf (i) + (m.compact() ? 1 : 5), r.faderTop, 2 * m.meterWidth + 2, r.faderBottom - r.faderTop };
}

juce::Rectangle<int> MixerStrips::regionBounds (Part part, int i) const
{
    const auto& m = metrics();
    const auto r = rows();
    const int x = xOf (i), w = drawnWidth (i), W = fullWidth (i), H = getHeight();
    const bool compact = m.compact();
    switch (part)
    {
        case Header: return { x, 0, w, r.nameTop };
        case Arm: return compact ? juce::Rectangle<int> (x + (w - 13) / 2, r.armY, 13, 13) : juce::Rectangle<int> (x + 4, 4, 13, 13);
        case InputMeter: return { x + 3, r.nameTop - 3, w - 6, 3 };
        case Pan:
            if (m.extraLarge())
                return { x, r.knobsY, w / 2, r.knobsHeight };
            return compact ? juce::Rectangle<int> (x, r.knobsY, w, r.knobsHeight) : juce::Rectangle<int> (x, r.knobsY, w, m.knobUnit + 4);
        case Stereo:
            if (m.extraLarge())
                return { x + w / 2, r.knobsY, w - w / 2, r.knobsHeight };
            if (compact)
                return {};
            return { x, r.knobsY + m.knobUnit + 4, w, r.knobsHeight - m.knobUnit - 4 };
        case Mute:
            if (compact)
                return { x, r.buttonsY, w, 16 };
            return i == 0 ? juce::Rectangle<int> (xOf (0) + 4, r.buttonsY, 24, r.buttonsHeight)
                          : juce::Rectangle<int> (x + 2, r.buttonsY, w / 2 - 2, r.buttonsHeight);
        case Solo:
        {
            if (compact)
                return { x + (w - 16) / 2, r.buttonsY + 16, 16, 16 };
            const int s = std::min (w / 2, 24);
            return { x + w - s, r.buttonsY, s, r.buttonsHeight };
        }
        case Meter: return meterBounds (i);
        case Fader: return faderBounds (i);
        case Route: return { x + (compact ? 1 : 5), H - 58, W - (compact ? 2 : 10) - m.gap, 16 };
        case Send: return { x, H - 42, w, 26 };
        case Nothing:
        case Body:
        case AddInsert: break;
    }
    return {};
}

static juce::Rectangle<int> nameBounds (const MixerStrips& s, int i)
{
    const auto& m = s.metrics();
    const auto r = s.rows();
    const int x = s.xOf (i), w = s.drawnWidth (i);
    if (m.extraLarge())
        return { x + 3, 38, w - 6, 14 };
    int nw = w;
    if (! m.compact())
        nw = w - 2 * m.meterWidth < 23 ? 14 : w - 2 * m.meterWidth - 8;
    return { x, r.nameY, nw, r.nameHeight };
}

MixerStrips::Part MixerStrips::partAt (int i, juce::Point<int> p) const
{
    const auto& song = engine.getSong();
    const int count = (int) song.mixer.size();
    if (i == count)
        return AddInsert;
    if (i < 0 || i > count)
        return Nothing;
    const auto r = rows();
    const int x = xOf (i), w = drawnWidth (i);
    const auto& ins = song.mixer[(size_t) i];
    if (i > 0)
    {
        if (regionBounds (Arm, i).expanded (1).contains (p))
            return Arm;
        if (ins.inputChannel >= 0 && p.x >= x + 3 && p.x < x + 3 + std::max (w - 6, 0) && p.y >= r.nameTop - 5 && p.y < r.nameTop + 2)
            return InputMeter;
    }
    if (p.x >= x && p.x < x + w && p.y < r.nameTop)
        return Header;
    if (nameBounds (*this, i).contains (p))
        return Header;
    for (auto part : { Pan, Stereo, Mute, Solo })
        if ((part != Solo || i != 0) && regionBounds (part, i).contains (p))
            return part;
    if (current > 0 && current < count && i != current)
    {
        const bool routed = song.insertRoutesTo (current, i);
        if ((routed || song.canRoute (current, i)) && regionBounds (Route, i).contains (p))
            return Route;
        if (routed && regionBounds (Send, i).contains (p))
            return Send;
    }
    if (meterBounds (i).contains (p))
        return Meter;
    const auto f = faderBounds (i);
    if (p.x >= f.getX() && p.x < f.getX() + std::max (f.getWidth(), 0) && p.y >= r.faderTop - 6
        && p.y < r.faderTop + std::max (f.getHeight(), -12) + 6)
        return Fader;
    return Body;
}

juce::Rectangle<int> MixerStrips::controlBounds (Part part, int i) const
{
    if (i < 0 || i >= insertCount())
        return {};
    switch (part)
    {
        case Pan:
        case Stereo:
        case Route:
        case Send: return regionBounds (part, i);
        case Fader:
        {
            const auto f = faderBounds (i);
            const int y = f.getBottom() - (int) std::lround (f.getHeight() * liveVolume (i)) - 6;
            return { f.getX(), y, f.getWidth(), 12 };
        }
        default: return {};
    }
}

static std::optional<float> liveValueOf (AudioEngine& engine, AutomationTarget target)
{
    const auto& snapshot = engine.playbackSnapshot();
    for (const auto& v : snapshot.values)
        if (v.target == target)
            return v.value;
    return std::nullopt;
}

static float liveInsertValue (AudioEngine& engine, std::uint8_t type, int i, float Insert::*field)
{
    const auto& mixer = engine.getSong().mixer;
    if (i < 0 || i >= (int) mixer.size())
        return 0.0f;
    AutomationTarget t;
    t.type = type;
    t.a = i;
    return liveValueOf (engine, t).value_or (mixer[(size_t) i].*field);
}

float MixerStrips::liveVolume (int i) const { return liveInsertValue (engine, AutomationTarget::mixerVolume, i, &Insert::volume); }
float MixerStrips::livePan (int i) const { return liveInsertValue (engine, AutomationTarget::mixerPan, i, &Insert::pan); }

float MixerStrips::liveSend (int from, int to) const
{
    AutomationTarget t;
    t.type = AutomationTarget::mixerSend;
    t.a = from;
    t.b = to;
    return liveValueOf (engine, t).value_or (gainToFader (engine.getSong().sendLevel (from, to)));
}

void MixerStrips::repaintInsert (int i)
{
    if (i >= 0)
        repaint (xOf (i) - 2, 0, fullWidth (i) + 4, getHeight());
}

void MixerStrips::setHover (Part part, int insert)
{
    if (part == hoverPart && insert == hoverInsert)
        return;
    repaintInsert (hoverInsert);
    repaintInsert (insert);
    hoverPart = part;
    hoverInsert = insert;
}

void MixerStrips::mouseMove (const juce::MouseEvent& e)
{
    const int i = insertAt (e.x);
    setHover (i < 0 ? Nothing : partAt (i, e.getPosition()), i);
}

void MixerStrips::mouseExit (const juce::MouseEvent&)
{
    repaintInsert (hoverInsert);
    hoverPart = Nothing;
    hoverInsert = -1;
}

void MixerStrips::updateMeters()
{
    const auto& song = engine.getSong();
    const int n = (int) song.mixer.size();
    inputLevels.resize ((size_t) std::max (n, 0), 0.0f);
    for (int i = 1; i < n; ++i)
    {
        float peak = 0.0f;
        if (song.mixer[(size_t) i].inputChannel >= 0 && i <= maxMeteredInsert)
            peak = std::max (engine.takeInputPeak (i, 0), engine.takeInputPeak (i, 1));
        const float old = inputLevels[(size_t) i];
        float level = std::max (0.8f * old, peak);
        if (level < 0.0001f)
            level = 0.0f;
        inputLevels[(size_t) i] = level;
        if (std::abs (level - old) > 0.0001f && isShowing())
            repaint (regionBounds (InputMeter, i));
    }
    for (size_t k = 0; k < meters.size(); ++k)
    {
        const int insert = (int) k / 2;
        float p = insert <= maxMeteredInsert ? engine.takeInsertPeak (insert, (int) (k % 2)) : 0.0f;
        p = std::max (p, 0.0f);
        auto& s = meters[k];
        const auto before = s;
        s.level = std::max (0.86f * s.level, p);
        if (s.level < 0.001f)
            s.level = 0.0f;
        if (p >= s.peakHold)
        {
            s.peakHold = p;
            s.holdTicks = 45;
        }
        else if (s.holdTicks < 1)
        {
            s.peakHold = std::max (0.92f * s.peakHold, s.level);
            if (s.peakHold < 0.001f)
                s.peakHold = 0.0f;
        }
        else
            --s.holdTicks;
        if (p > 1.0f)
            s.clipped = true;
        const bool changed = std::abs (s.level - before.level) > 0.0001f || std::abs (s.peakHold - before.peakHold) > 0.0001f
                             || s.clipped != before.clipped;
        if (changed && isShowing() && insert < n)
        {
            repaint (meterBounds (insert).expanded (1));
            if (insert > 0 && layout >= 3 && layout <= 5)
                repaint (nameBounds (*this, insert).withWidth (drawnWidth (insert)));
        }
    }
}

void MixerStrips::refreshAutomatedControls()
{
    const auto& snapshot = engine.playbackSnapshot();
    if (snapshot.changeCount == automationSerial)
        return;
    automationSerial = snapshot.changeCount;
    std::vector<int> now;
    for (const auto& v : snapshot.values)
    {
        if (v.target.type == AutomationTarget::mixerVolume || v.target.type == AutomationTarget::mixerPan)
            now.push_back (v.target.a);
        else if (v.target.type == AutomationTarget::mixerSend && v.target.a == current)
            now.push_back (v.target.b);
    }
    std::sort (now.begin(), now.end());
    now.erase (std::unique (now.begin(), now.end()), now.end());
    if (isShowing())
    {
        std::vector<int> both;
        std::set_union (now.begin(), now.end(), automatedInserts.begin(), automatedInserts.end(), std::back_inserter (both));
        for (int i : both)
            if (i >= 0 && i < insertCount())
                repaintInsert (i);
    }
    automatedInserts = std::move (now);
}

void MixerStrips::timerCallback()
{
    refreshAutomatedControls();
    if (++timerTicks % 2 == 0)
        updateMeters();
}

void MixerStrips::rebuildControlCache()
{
    const auto& mixer = engine.getSong().mixer;
    controlCache.resize (mixer.size());
    for (size_t i = 0; i < mixer.size(); ++i)
        controlCache[i] = { mixer[i].volume, mixer[i].pan, mixer[i].stereo };
}

void MixerStrips::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& mixer = engine.getSong().mixer;
    const int n = (int) mixer.size();
    if (engine.rackGeneration == cachedGeneration && n == (int) controlCache.size())
    {
        // an in-place value change (a fader drag): repaint only the controls that moved
        for (int i = 0; i < n; ++i)
        {
            auto& cached = controlCache[(size_t) i];
            const auto& ins = mixer[(size_t) i];
            if (cached[0] != ins.volume)
                repaint (faderBounds (i).expanded (14, 8).withBottom (getHeight() - 60));
            if (cached[1] != ins.pan)
                repaint (regionBounds (Pan, i));
            if (cached[2] != ins.stereo)
                repaint (regionBounds (Stereo, i));
            cached = { ins.volume, ins.pan, ins.stereo };
        }
        return;
    }
    cachedGeneration = engine.rackGeneration;
    rebuildControlCache();
    current = std::clamp (current, 0, std::max (n - 1, 0));
    selection.erase (std::remove_if (selection.begin(), selection.end(), [n] (int s) { return s >= n; }), selection.end());
    if (! std::binary_search (selection.begin(), selection.end(), current))
        selection.insert (std::lower_bound (selection.begin(), selection.end(), current), current);
    syncWithSong();
    repaint();
}

void MixerStrips::setSelection (std::vector<int> tracks, int focus)
{
    const int n = insertCount();
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [n] (int t) { return t < 0 || t >= n; }), tracks.end());
    focus = n < 2 ? 0 : std::clamp (focus, 0, n - 1);
    tracks.push_back (focus);
    std::sort (tracks.begin(), tracks.end());
    tracks.erase (std::unique (tracks.begin(), tracks.end()), tracks.end());
    selection = std::move (tracks);
    const bool changed = current != focus;
    current = focus;
    repaint();
    if (changed && onSelectInsert)
        onSelectInsert (current);
}

void MixerStrips::extendRange (int track)
{
    const int n = insertCount();
    if (n < 2 || rangeAnchor < 1)
        return;
    const int b = std::clamp (track, 1, n - 1);
    const int a = rangeAnchor;
    std::set<int> set (rangeSnapshot.begin(), rangeSnapshot.end());
    for (int i = std::min (a, b); i <= std::max (a, b); ++i)
    {
        if (i < (int) hidden.size() && hidden[(size_t) i] && i != a && i != b)
            continue;
        if (rangeAdds)
            set.insert (i);
        else
            set.erase (i);
    }
    if (set.empty())
        set.insert (b);
    const int focus = set.count (b) ? b : (set.count (current) ? current : *set.rbegin());
    setSelection ({ set.begin(), set.end() }, focus);
}
} // namespace kelv
