#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/mainwindow/UiTrace.h"
#include "ui/notetools/Scales.h"
#include "ui/theme/Theme.h"

#include <optional>

namespace kelv
{
namespace
{
bool isBlackKey (int key)
{
    const int pc = key % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

/** A channel colour as a tag: saturation times 0.8, brightness at most 0.72. */
juce::Colour channelTag (std::uint32_t rgb)
{
    const auto c = juce::Colour (0xff000000 | rgb);
    return c.withMultipliedSaturation (0.8f).withBrightness (juce::jmin (0.72f, c.getBrightness()));
}

float perceivedBrightness (juce::Colour c)
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

std::vector<Note> ghostNotesFromClips (const Song& song, int pat, int channel, size_t maxCount)
{
    std::vector<Note> result;
    const Clip* reference = nullptr;
    for (const auto& c : song.playlist)
        if (c.kind == Clip::patternClip && c.pattern == pat && ! c.muted && (reference == nullptr || c.start < reference->start))
            reference = &c;
    if (reference == nullptr)
        return result;
    const auto& r = *reference;
    for (const auto& q : song.playlist)
    {
        if (q.kind != Clip::patternClip || q.pattern == pat || q.pattern < 0 || q.pattern >= (int) song.patterns.size() || q.muted)
            continue;
        const auto lo = juce::jmax (r.start, q.start), hi = juce::jmin (r.start + r.length, q.start + q.length);
        if (lo >= hi)
            continue;
        const auto& source = song.patterns[(size_t) q.pattern];
        const auto base = q.start - q.offset;
        const auto m = juce::jmax<std::int64_t> (source.lengthTicks (song.beatsPerBar), 1);
        const bool looping = pianorolloptions::stretchedClipsLoop() && m < q.length + q.offset;
        const auto floorDiv = [] (std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); };
        std::int64_t i = looping ? juce::jmax<std::int64_t> (floorDiv (lo - base, m) - 1, 0) : 0;
        for (; ! looping ? i == 0 : base + m * i < hi; ++i)
        {
            for (const auto& n : source.notes)
            {
                if (n.channel != channel || (looping && n.position >= m))
                    continue;
                const auto u = n.position + base + m * i;
                if (u >= lo && u < hi)
                {
                    auto copy = n;
                    copy.position = u + r.offset - r.start;
                    copy.length = juce::jmin (hi - u, n.length);
                    result.push_back (copy);
                    if (result.size() >= maxCount)
                        return result;
                }
            }
            if (! looping)
                break;
        }
    }
    return result;
}

//==============================================================================
std::optional<int> PianoRollComponent::visibleRowTop (int key, int bottom) const
{
    int r = keyRows.rowOfKey[key];
    if (r < 0)
        r = keyRows.rowOfKey[KeyRows::offsetKey (keyRows, key, 0)];
    if (r < 0)
        return std::nullopt;
    const int y = gridTop + r * keyHeight - scrollY;
    if (y + keyHeight <= gridTop || y >= bottom)
        return std::nullopt;
    return y;
}

void PianoRollComponent::paintOverview (juce::Graphics& g, juce::Rectangle<float> b, double total)
{
    const auto& song = engine.getSong();
    const auto& p = pattern();
    const double f = b.getWidth() / juce::jmax (total, 1.0);
    const auto length = (double) p.lengthTicks (song.beatsPerBar);
    g.setColour (theme::boxFill);
    g.fillRect (b.getX(), b.getY(), (float) juce::jmin (length * f, (double) b.getWidth()), b.getHeight());
    const auto bar = (double) song.barTicks();
    const double step = (bar * f < 6.0 ? 4.0 : 1.0) * bar;
    g.setColour (theme::gridBar.withAlpha (0.6f));
    for (double m = step; m < total; m += step)
        g.fillRect ((float) (b.getX() + m * f), b.getY(), 1.0f, b.getHeight());
    int lowKey = 128, highKey = -1;
    for (const auto& n : p.notes)
        if (showsChannel (n.channel))
            lowKey = juce::jmin (lowKey, n.key), highKey = juce::jmax (highKey, n.key);
    if (highKey < 0)
        return;
    const int span = juce::jmax (highKey - lowKey, 11);
    auto colour = theme::accent;
    const int ch = editedChannel();
    if (ch >= 0 && ch < (int) song.channels.size() && song.channels[(size_t) ch].colour != 0)
    {
        const auto c = juce::Colour (0xff000000 | song.channels[(size_t) ch].colour);
        colour = c.withBrightness (c.getBrightness() * 0.8f).withSaturation (juce::jmin (0.72f, c.getSaturation()));
    }
    colour = colour.interpolatedWith (theme::text, 0.35f);
    const float top = b.getY() + 2.0f, height = juce::jmax (b.getHeight() - 4.0f, 0.0f);
    for (const auto& n : p.notes)
    {
        if (! showsChannel (n.channel))
            continue;
        const float y = juce::jlimit (top, top + height - 2.0f,
                                      top + height / 2.0f - (float) (n.key - (lowKey + highKey) / 2.0) / (float) (span + 1) * height - 1.0f);
        g.setColour (n.muted ? colour.withAlpha (0.35f) : colour);
        g.fillRect ((float) (b.getX() + n.position * f), y, (float) juce::jmax (n.length * f - 0.5, 1.0), 2.0f);
    }
}

void PianoRollComponent::paint (juce::Graphics& g)
{
    std::optional<uitrace::Scope> trace;
    if (uitrace::enabled())
        trace.emplace ("PianoRollComponent paint");

    const auto& song = engine.getSong();
    const auto& p = pattern();
    const int w = getWidth(), h = getHeight();
    const int gw = juce::jmax (w - 72, 12) - 12;
    const int laneTop = juce::jmax (h - 70, 72) - 2;

    // Overview: repainted only when the notes change.
    std::uint64_t fingerprint = (std::uint64_t) song.currentPattern * 1000003u + (std::uint64_t) editedChannel() * 7919u + p.notes.size();
    for (const auto& n : p.notes)
        fingerprint = fingerprint * 31u + (std::uint64_t) n.position * 131u + (std::uint64_t) n.length * 7u + (std::uint64_t) n.key
                      + (std::uint64_t) n.channel * 257u + (n.muted ? 1u : 0u);
    if ((std::int64_t) fingerprint != overviewFingerprint)
    {
        overviewFingerprint = (std::int64_t) fingerprint;
        overview.repaint();
    }
    overview.setView (p.lengthTicks (song.beatsPerBar) + 4 * song.barTicks(), viewStartTick, gw / pixelsPerTick);

    g.fillAll (theme::background);
    g.setColour (theme::controlFill);
    g.fillRect (0, 0, w, 32);
    g.setColour (theme::border);
    g.fillRect (0, 31, w, 1);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (keyboardWidth, gridTop, gw, juce::jmax (0, laneTop - gridTop));
        paintRows (g, gw, laneTop);
        paintNotes (g, gw, laneTop);
    }
    paintLane (g, gw, laneTop);
    paintRuler (g, gw);
    paintKeyboard (g, laneTop);
    paintCorners (g, laneTop);
}

void PianoRollComponent::paintRows (juce::Graphics& g, int gw, int laneTop)
{
    const auto& song = engine.getSong();
    const bool highlights = pianorolloptions::gridHighlights();
    const bool scaleChosen = scaleBox.getSelectedId() >= 100;
    const int root = scaleRoot(), scale = scaleIndex();
    const int rootClass = keyRows.rowCount == 128 ? 0 : (scaleChosen ? root : 0);
    for (int k = 0; k < 128; ++k)
    {
        const auto top = visibleRowTop (k, laneTop);
        if (! top)
            continue;
        const int y = *top;
        auto colour = theme::rowWhite;
        if (highlights)
        {
            colour = isBlackKey (k) ? theme::rowBlack : theme::rowWhite;
            if (scaleChosen && isInScale (k, root, scale))
                colour = colour.interpolatedWith (theme::blue, 0.1f);
        }
        if (k == hover.key && dragMode == dragNone)
            colour = colour.interpolatedWith (theme::text, 0.04f);
        g.setColour (colour);
        g.fillRect (keyboardWidth, y, gw, keyHeight);
        if (k % 12 == rootClass)
        {
            g.setColour (theme::gridBeat);
            g.fillRect (keyboardWidth, y + keyHeight - 1, gw, 1);
        }
    }

    const auto step = snapTicks();
    const auto bar = song.barTicks();
    const std::int64_t line = step * pixelsPerTick >= 6.0 ? step : 960;
    const auto first = (std::int64_t) std::floor (viewStartTick / (double) line) * line;
    const auto last = (std::int64_t) std::ceil ((gw / pixelsPerTick + viewStartTick) / (double) line) * line;
    for (auto t = first; t <= last; t += line)
    {
        const int x = (int) ((t - viewStartTick) * pixelsPerTick + keyboardWidth);
        g.setColour (t % bar == 0 ? theme::gridBar : t % 960 == 0 ? theme::gridBeat : theme::gridStep);
        g.fillRect (x, gridTop, 1, laneTop - gridTop);
    }
    paintBackgroundWave (g, { keyboardWidth, gridTop, gw, laneTop - gridTop });

    if (timeSelection[0] >= 0 && timeSelection[1] > timeSelection[0])
    {
        g.setColour (theme::accentWash.withMultipliedAlpha (0.45f));
        g.fillRect ((float) tickToX ((double) timeSelection[0]), (float) gridTop,
                    (float) ((timeSelection[1] - timeSelection[0]) * pixelsPerTick), (float) (laneTop - gridTop));
    }
    const auto end = tickToX ((double) pattern().lengthTicks (song.beatsPerBar));
    g.setColour (theme::darkest.withAlpha (0.55f));
    g.fillRect ((float) end, (float) gridTop, (float) juce::jmax (0.0, keyboardWidth + gw - end), (float) (laneTop - gridTop));
}

void PianoRollComponent::paintNotes (juce::Graphics& g, int gw, int laneTop)
{
    const auto& song = engine.getSong();
    const auto& notes = pattern().notes;
    const int channel = editedChannel();
    const auto rowTop = [this] (int key) { return (float) (gridTop + keyRows.rowOfKey[key] * keyHeight - scrollY + 1); };
    const float h = (float) (keyHeight - 2);
    const auto shown = [this] (int key) { return key >= 0 && key < 128 && keyRows.rowOfKey[key] >= 0; };

    if (ghostsOn)
        for (const auto& n : ghostNotesFromClips (song, song.currentPattern, channel, 2000))
        {
            if (! shown (n.key))
                continue;
            const float x = (float) tickToX ((double) n.position), w = (float) juce::jmax (n.length * pixelsPerTick - 1.0, 4.0);
            if (x + w < keyboardWidth || x > keyboardWidth + gw)
                continue;
            g.setColour (theme::text.withAlpha (0.3f));
            g.drawRoundedRectangle (x + 0.5f, rowTop (n.key) + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.0f, 1.0f);
        }

    if (ghostsOn && ! allChannels)
        for (int i = 0; i < (int) notes.size(); ++i)
        {
            const auto& n = notes[(size_t) i];
            if (n.channel == channel || ! isShadowChannelShown (n.channel) || ! shown (n.key))
                continue;
            const juce::Rectangle<float> r ((float) tickToX ((double) n.position), rowTop (n.key), (float) (n.length * pixelsPerTick), h);
            const bool hovered = i == hover.ghostNote;
            g.setColour (theme::text.withAlpha (hovered ? 0.16f : ghostsEditable ? 0.12f : 0.09f));
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (theme::text.withAlpha (hovered ? 0.35f : ghostsEditable ? 0.22f : 0.12f));
            g.drawRoundedRectangle (r, 2.0f, 1.0f);
            if (ghostsEditable && n.channel >= 0 && n.channel < (int) song.channels.size() && song.channels[(size_t) n.channel].colour != 0)
            {
                g.setColour (channelTag (song.channels[(size_t) n.channel].colour).withAlpha (0.7f));
                g.fillRect (r.getX(), r.getY() + 1.0f, 2.0f, juce::jmax (h - 2.0f, 0.0f));
            }
        }

    const float nameBase = keyHeight * 0.72f < 9.0f ? 9.0f : juce::jmin (13.0f, keyHeight * 0.72f);
    const float nameFont = keyHeight * 0.72f < 9.0f ? 8.0f : juce::jmin (13.0f, keyHeight * 0.72f) - 1.0f;
    for (int i = 0; i < (int) notes.size(); ++i)
    {
        const auto& n = notes[(size_t) i];
        if (! showsChannel (n.channel) || ! shown (n.key))
            continue;
        const float x = (float) tickToX ((double) n.position);
        if (x > keyboardWidth + gw)
            continue;
        const float w = (float) juce::jmax (n.length * pixelsPerTick - 1.0, 4.0), y = rowTop (n.key);
        if (x + w < keyboardWidth || y + h < gridTop || y > laneTop)
            continue;
        const bool selected = isSelected (i), hovered = i == hover.note && dragMode == dragNone;
        const float v = juce::jlimit (0.0f, 1.0f, n.velocity);
        juce::Colour fill;
        if (selected && n.muted)
            fill = theme::accentLight.interpolatedWith (theme::noteMuted, 0.6f);
        else if (n.muted)
            fill = theme::noteMuted;
        else if (selected)
            fill = theme::accentLight.brighter (0.15f);
        else
            fill = noteGroupColour (n.colourGroup, v, v * 0.32f + 0.68f);
        if (hovered)
            fill = fill.brighter (0.18f);
        const juce::Rectangle<float> r (x, y, w, h);
        g.setColour (fill);
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (selected ? theme::text : hovered ? theme::text.withAlpha (0.75f) : theme::darkest.withAlpha (0.6f));
        g.drawRoundedRectangle (r, 2.5f, 1.0f);
        if (allChannels && n.channel >= 0 && n.channel < (int) song.channels.size() && w > 5.0f)
        {
            const auto rgb = song.channels[(size_t) n.channel].colour;
            g.setColour ((rgb != 0 ? channelTag (rgb) : theme::text.withAlpha (0.5f)).withAlpha (0.9f));
            g.fillRect (x + 1.0f, y + 1.5f, 2.5f, juce::jmax (h - 3.0f, 0.0f));
        }
        if (hovered && (hover.zone == noteStart || hover.zone == noteEnd))
        {
            g.setColour (theme::text);
            g.fillRoundedRectangle (hover.zone == noteEnd ? x + w - 3.0f : x + 1.0f, y + 2.0f, 2.0f, juce::jmax (h - 4.0f, 2.0f), 1.0f);
        }
        if (n.noteTag != 0 && w > 10.0f)
        {
            g.setColour (theme::darkest.withAlpha (0.7f));
            g.fillEllipse (x + w - 6.0f, y + 1.5f, 3.5f, 3.5f);
        }
        if (n.porta)
        {
            g.setColour (theme::darkest.withAlpha (0.65f));
            g.drawLine (x + 2.0f, y + h - 2.0f, x + 9.0f, y + 2.0f, 2.0f);
        }
        if (n.slide)
        {
            g.setColour (theme::darkest.withAlpha (0.65f));
            juce::Path triangle;
            triangle.addTriangle (x + 2.0f, y + h - 2.0f, x + 2.0f, y + 2.0f, x + 9.0f, y + h / 2.0f);
            g.fillPath (triangle);
        }
        if (keyHeight >= 9 && w >= 3.0f * nameBase)
        {
            const float inset = n.slide || n.porta ? 11.0f : 4.0f;
            g.setColour (perceivedBrightness (fill) > 0.55f ? theme::darkest.withAlpha (0.85f) : theme::text.withAlpha (0.9f));
            g.setFont (juce::Font (nameFont));
            textcache::drawText (g, keyName (n.key), { x + inset, y, juce::jmax (w - 2.0f * inset, 0.0f), h },
                                 juce::Justification::centredLeft, true);
        }
    }

    const auto handle = stretchHandleRect();
    if (handle.getWidth() > 0.0f && handle.getHeight() > 0.0f && (dragMode == dragNone || dragMode == stretch))
    {
        const bool active = dragMode == stretch || hover.onStretchHandle;
        g.setColour (active ? theme::accentLight : theme::accent.withAlpha (0.85f));
        g.fillRoundedRectangle (handle, 3.0f);
        const float cx = handle.getCentreX();
        g.setColour (theme::white.withAlpha (0.9f));
        g.fillRect (cx - 2.0f, handle.getY() + 5.0f, 1.0f, handle.getHeight() - 10.0f);
        g.fillRect (cx + 1.0f, handle.getY() + 5.0f, 1.0f, handle.getHeight() - 10.0f);
        if (active)
        {
            g.setColour (theme::accent.withAlpha (0.5f));
            if (dragMode == stretch)
                g.fillRect ((int) tickToX ((double) stretchStart), gridTop, 1, laneTop - gridTop);
            g.fillRect ((int) handle.getX() - 2, gridTop, 1, laneTop - gridTop);
        }
    }
    if (lassoRect.getWidth() >= 1 && lassoRect.getHeight() >= 1)
    {
        g.setColour (theme::accentWash);
        g.fillRect (lassoRect);
        g.setColour (theme::lassoOutline);
        g.drawRect (lassoRect, 1);
    }
    if (dragMode == knifeLine)
    {
        juce::Path line, dashed;
        line.startNewSubPath (lineStart.toFloat());
        line.lineTo (lineEnd.toFloat());
        const float dashes[] = { 5.0f, 3.0f };
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (theme::text);
        g.fillPath (dashed);
    }
    if (lastPlayheadTick >= 0.0)
    {
        g.setColour (theme::playhead);
        g.fillRect ((int) tickToX (lastPlayheadTick), gridTop, 1, laneTop - gridTop);
    }
}

void PianoRollComponent::paintLane (juce::Graphics& g, int gw, int laneTop)
{
    // The velocity stems of the visible notes; the lane's other items and editing build on this.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (keyboardWidth, laneTop, gw, laneHeight);
    g.setColour (theme::boxFill);
    g.fillRect (keyboardWidth, laneTop, gw, laneHeight);
    g.setColour (theme::border);
    g.fillRect (keyboardWidth, laneTop, gw, 1);
    const auto& notes = pattern().notes;
    for (const int i : visibleNoteIndexes())
    {
        const auto& n = notes[(size_t) i];
        const float value = laneValueOf (n);
        const float x = (float) tickToX ((double) n.position);
        const float top = (float) laneTop + 4.0f + (1.0f - juce::jlimit (0.0f, 1.0f, value)) * (laneHeight - 8.0f);
        g.setColour ((isSelected (i) ? theme::accentLight : theme::noteLow.interpolatedWith (theme::noteHigh, n.velocity))
                         .withAlpha (n.muted ? 0.4f : 1.0f));
        g.fillRect (x, top, 1.5f, (float) (laneTop + laneHeight - 2) - top);
        g.fillEllipse (x - 2.5f, top - 2.5f, 5.0f, 5.0f);
    }
}

void PianoRollComponent::paintRuler (juce::Graphics& g, int gw)
{
    const auto& song = engine.getSong();
    g.setColour (theme::boxFill);
    g.fillRect (keyboardWidth, 48, gw, 22);
    g.setColour (theme::border);
    g.fillRect (keyboardWidth, 69, gw, 1);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (keyboardWidth, 48, gw, 22);
    g.setFont (juce::Font (11.0f));
    if (timeSelection[0] >= 0 && timeSelection[1] > timeSelection[0])
    {
        const float x0 = (float) tickToX ((double) timeSelection[0]), x1 = (float) tickToX ((double) timeSelection[1]);
        g.setColour (theme::accent.withAlpha (0.35f));
        g.fillRect (x0, 48.0f, x1 - x0, 21.0f);
        g.setColour (theme::accent);
        g.fillRect (x0, 48.0f, x1 - x0, 2.0f);
    }
    const auto bar = song.barTicks();
    const auto firstBar = (std::int64_t) std::floor (viewStartTick / (double) bar);
    const auto lastBar = (std::int64_t) std::ceil ((gw / pixelsPerTick + viewStartTick) / (double) bar);
    for (auto b = firstBar; b <= lastBar; ++b)
    {
        const int x = (int) tickToX ((double) (b * bar));
        g.setColour (theme::textDim);
        g.fillRect (x, 58, 1, 12);
        textcache::drawText (g, juce::String (b + 1), { (float) x + 3.0f, 50.0f, 40.0f, 18.0f }, juce::Justification::centredLeft, true);
    }
    const int maxX = juce::jmax (getWidth() - 72, 12) + 60;
    for (const auto& m : pattern().markers)
    {
        const float x = (float) tickToX ((double) m.tick);
        if (x < -48.0f || x > (float) maxX)
            continue;
        g.setColour (m.numerator > 0 ? theme::text : theme::accent);
        g.fillRect (x, 59.0f, 1.5f, 11.0f);
        juce::Path flag;
        flag.addTriangle (x, 59.0f, x + 6.0f, 62.0f, x, 65.0f);
        g.fillPath (flag);
        auto label = juce::String (juce::CharPointer_UTF8 (m.name.c_str()));
        if (label.isEmpty() && m.action != 0)
            label = tr (markerActionName (m.action).c_str());
        textcache::drawText (g, label, { (float) ((int) x + 8), 58.0f, 110.0f, 11.0f }, juce::Justification::centredLeft, true);
    }
    if (lastPlayheadTick >= 0.0)
    {
        const float x = (float) tickToX (lastPlayheadTick);
        juce::Path head;
        head.addTriangle (x - 5.0f, 48.0f, x + 5.0f, 48.0f, x, 56.0f);
        g.setColour (theme::playhead);
        g.fillPath (head);
    }
}

void PianoRollComponent::paintKeyboard (juce::Graphics& g, int laneTop)
{
    const auto& song = engine.getSong();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, gridTop, keyboardWidth, juce::jmax (0, laneTop - gridTop));
    g.setColour (theme::darkest);
    g.fillRect (0, gridTop, keyboardWidth, laneTop - gridTop);
    const float fontHeight = keyHeight * 0.72f < 9.0f ? 9.0f : juce::jmin (13.0f, keyHeight * 0.72f);
    const int channel = editedChannel();
    const std::map<std::int32_t, std::string>* labels =
        channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel].keyLabels : nullptr;
    const bool folded = keyRows.rowCount != 128;
    const bool scaleChosen = scaleBox.getSelectedId() >= 100;
    for (int k = 0; k < 128; ++k)
    {
        const auto top = visibleRowTop (k, laneTop);
        if (! top)
            continue;
        const int y = *top;
        const bool black = isBlackKey (k) && ! folded;
        const bool pressed = k == soundingKey || shownHeldKeys.test ((size_t) k);
        const bool hovered = k == hover.key;
        auto colour = black ? theme::keyBlack : theme::keyWhite;
        if (scaleChosen && isInScale (k, scaleRoot(), scaleIndex()))
            colour = colour.interpolatedWith (theme::blue, black ? 0.18f : 0.12f);
        if (hovered && ! pressed)
            colour = colour.interpolatedWith (theme::accent, black ? 0.35f : 0.22f);
        if (pressed)
            colour = theme::accent;
        const int width = black ? 43 : 71;
        g.setColour (colour);
        g.fillRect (0, y, width, keyHeight);
        g.setColour (black ? theme::darkest : theme::keyWhite.darker (0.3f));
        g.fillRect (0, y + keyHeight - 1, width, 1);

        const bool isC = k % 12 == 0;
        const bool everyKey = pianorolloptions::noteNamesEveryKey() && keyHeight >= 8;
        const bool named = hovered || pressed || isC || everyKey || (! black && keyHeight >= (folded ? 8 : 16));
        if (named)
        {
            g.setFont (juce::Font (fontHeight, isC ? juce::Font::bold : juce::Font::plain));
            if (pressed)
                g.setColour (theme::white);
            else if (black)
                g.setColour (theme::text.withAlpha (hovered ? 1.0f : 0.85f));
            else if (isC)
                g.setColour (theme::darkest);
            else
                g.setColour (theme::darkest.withAlpha (everyKey ? 0.72f : 0.55f));
            if (black)
                textcache::drawText (g, keyName (k), { 2.0f, (float) y, 39.0f, (float) keyHeight }, juce::Justification::centredLeft, false);
            else
                textcache::drawText (g, keyName (k), { 43.0f, (float) y, 24.0f, (float) keyHeight }, juce::Justification::centredRight, false);
        }
        if (labels != nullptr && keyHeight >= 8)
            if (const auto found = labels->find (k); found != labels->end())
            {
                const int x0 = black ? 45 : 3;
                g.setColour (black ? theme::keyWhite : colour);
                g.fillRect (x0, y, 68 - x0, keyHeight);
                g.setColour (pressed ? theme::white : theme::darkest);
                g.setFont (juce::Font (fontHeight));
                g.drawFittedText (juce::String (juce::CharPointer_UTF8 (found->second.c_str())), x0 + 1, y, 66 - x0, keyHeight,
                                  juce::Justification::centredLeft, 1, 0.8f);
            }
    }
    g.setColour (theme::border);
    g.fillRect (71, gridTop, 1, laneTop - gridTop);
}

void PianoRollComponent::paintCorners (juce::Graphics& g, int laneTop)
{
    const auto& song = engine.getSong();
    g.setColour (theme::boxFill);
    g.fillRect (0, laneTop, 72, 72);
    g.setColour (theme::controlFill);
    g.fillRect (0, 0, 72, 32);
    g.setColour (theme::boxFill);
    g.fillRect (0, 32, 72, 38);
    g.setColour (theme::border);
    g.fillRect (0, 69, 72, 1);
    g.fillRect (71, 0, 1, 70);
    const int channel = editedChannel();
    if (channel < 0 || channel >= (int) song.channels.size())
        return;
    const auto& def = song.channels[(size_t) channel];
    g.setColour (def.colour != 0 ? channelTag (def.colour) : theme::accent);
    g.fillRoundedRectangle (4.0f, 38.0f, 3.0f, 26.0f, 1.0f);
    g.setColour (theme::text);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    textcache::drawFittedText (g, juce::String (juce::CharPointer_UTF8 (def.name.c_str())), { 11, 32, 58, 38 },
                               juce::Justification::centredLeft, 2, 0.8f);
}
} // namespace kelv
