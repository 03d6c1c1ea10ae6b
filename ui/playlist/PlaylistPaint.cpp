// Painting of the lanes, overlays, ruler, track headers and overview of the playlist.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/theme/Icons.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TrackIcons.h"

#include <cmath>

namespace kelv
{
namespace
{
const juce::Colour performanceColour { 0xff6ea8fe };
const juce::Colour markerColour { 0xfff5b942 };
const juce::Colour playingColour { 0xff3ddc84 };

juce::Font plainFont (float size) { return juce::Font (size); }
juce::Font boldFont (float size) { return juce::Font (size, juce::Font::bold); }
} // namespace

juce::Colour PlaylistComponent::clipColour (const Clip& clip) const
{
    const auto& s = song();
    if (clip.kind == Clip::automationClip)
        return automationClipColour;
    if (clip.kind == Clip::audioClip)
        return juce::isPositiveAndBelow (clip.channel, (int) s.channels.size())
                   ? clipColourForChannel (s.channels[(size_t) clip.channel])
                   : defaultClipColour;
    return clipTone (patternColour (s, clip.pattern));
}

void PlaylistComponent::paint (juce::Graphics& g)
{
    const auto& s = song();
    if ((int) trackTops.size() != visibleTrackCount() + 1)
        rebuildTrackTops();

    std::int64_t h = (std::int64_t) s.playlist.size() * 1000003 + s.currentArrangement;
    for (const auto& c : s.playlist)
        h = (std::int64_t) ((std::uint64_t) c.track * 257u + (std::uint64_t) c.pattern + (std::uint64_t) c.muted
                            + (std::uint64_t) h * 31u + (std::uint64_t) c.length * 7u + (std::uint64_t) c.start * 131u);
    if (h != overviewHash)
    {
        overviewHash = h;
        overview.repaint();
    }
    updateScrollBars();
    g.fillAll (theme::background);

    paintLanes (g);
    paintRuler (g);
    paintHeaders (g);
    paintFrames (g);
}

void PlaylistComponent::paintLanes (juce::Graphics& g)
{
    const auto& s = song();
    const auto lanes = lanesArea();
    const float lanesRight = (float) lanes.getRight();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (lanes);

    // Rows.
    const int rows = visibleTrackCount();
    for (int i = trackAtY (lanes.getY()); i < rows; ++i)
    {
        const int top = trackTopY (i), rowH = trackHeight (i);
        if (top >= lanes.getBottom())
            break;
        if (top + rowH <= lanes.getY())
            continue;
        auto colour = juce::Colour (0xff1b1d22);
        if (i % 2 == 1)
            colour = colour.interpolatedWith (theme::background, 0.5f);
        if (hover.track == i && ! hover.inHeader && dragMode == dragNone)
            colour = colour.interpolatedWith (theme::text, 0.025f);
        g.setColour (colour);
        g.fillRect (headerWidth, top, lanes.getWidth(), rowH);
        g.setColour (theme::darkest);
        g.fillRect (headerWidth, top + rowH - 1, lanes.getWidth(), 1);
    }

    // Grid.
    const double firstTick = juce::jmax (viewStartTick, 0.0);
    const double lastTick = xToTick (lanes.getRight()) + 1.0;
    const bool beats = 960.0 * pixelsPerTick >= 8.0;
    for (const auto& bar : s.loopRanges ((std::int64_t) firstTick, (std::int64_t) lastTick + 1))
    {
        if (beats)
        {
            g.setColour (theme::gridBeat);
            for (std::int64_t t = bar.start + 960; t < bar.start + bar.length; t += 960)
                g.fillRect ((float) tickToX ((double) t), (float) lanes.getY(), 1.0f, (float) lanes.getHeight());
        }
        g.setColour (theme::gridBar);
        g.fillRect ((float) tickToX ((double) bar.start), (float) lanes.getY(), 1.0f, (float) lanes.getHeight());
    }

    // Time selection, song end and performance zone.
    if (s.loopStart < s.loopEnd)
    {
        const float x0 = (float) tickToX ((double) s.loopStart), x1 = (float) tickToX ((double) s.loopEnd);
        g.setColour (theme::accent.withAlpha (0.06f));
        g.fillRect (x0, (float) lanes.getY(), x1 - x0, (float) lanes.getHeight());
        g.setColour (theme::accent.withAlpha (0.45f));
        g.fillRect (x0, (float) lanes.getY(), 1.0f, (float) lanes.getHeight());
        g.fillRect (x1, (float) lanes.getY(), 1.0f, (float) lanes.getHeight());
    }
    if (! s.playlist.empty())
    {
        const float x = (float) tickToX ((double) s.lengthTicks());
        if (x < lanesRight)
        {
            g.setColour (theme::darkest.withAlpha (0.45f));
            g.fillRect (x, (float) lanes.getY(), lanesRight - x, (float) lanes.getHeight());
        }
    }
    const auto startMarker = s.startMarkerTick();
    if (startMarker > 0 && tickToX ((double) startMarker) > headerWidth)
    {
        const float x0 = (float) tickToX (0.0), xs = (float) tickToX ((double) startMarker);
        g.setColour (performanceColour.withAlpha (0.05f));
        g.fillRect (x0, (float) lanes.getY(), xs - x0, (float) lanes.getHeight());
        g.setColour (performanceColour.withAlpha (0.55f));
        g.fillRect (xs - 1.0f, (float) lanes.getY(), 2.0f, (float) lanes.getHeight());
    }

    // Clips.
    g.setFont (plainFont (11.0f));
    const auto clipRegion = g.getClipBounds();
    SmallClips batch;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (size_t i = 0; i < s.playlist.size(); ++i)
    {
        const auto& clip = s.playlist[i];
        const double left = tickToX ((double) clip.start), right = tickToX ((double) (clip.start + clip.length));
        const int top = trackTopY (clip.track), rowH = trackHeight (clip.track);
        if (left > lanesRight || right < headerWidth || top > lanes.getBottom() || top + rowH < lanes.getY())
            continue;
        const auto r = juce::Rectangle<float> ((float) left, (float) top + 1.0f, (float) juce::jmax (right - left - 1.0, 3.0),
                                               (float) rowH - 3.0f);
        if (! r.intersects (clipRegion.toFloat()))
            continue;
        const bool selected = isClipSelected ((int) i);
        const bool current = clip.kind == Clip::patternClip && clip.pattern == s.currentPattern;
        if (s.groupCollapsed (clip.track))
        {
            const float w = (float) juce::jmax (right - left - 1.0, 2.0);
            g.setColour (clipColour (clip).withAlpha (clip.muted ? 0.35f : 0.9f));
            g.fillRect ((float) left, (float) top + 2.0f, w, 3.0f);
            if (selected)
            {
                g.setColour (theme::text);
                g.drawRect ((float) left, (float) top + 1.0f, w, 5.0f, 1.0f);
            }
            continue;
        }
        if (r.getWidth() < 12.0f && clip.kind != Clip::automationClip && ! clip.muted && ! selected)
        {
            addSmallClip (batch, scale, clip, r, current);
            continue;
        }
        if (clip.kind == Clip::audioClip)
            paintAudioClip (g, clip, r);
        else if (clip.kind == Clip::automationClip)
            paintAutomationClip (g, clip, r);
        else
            paintPatternClip (g, clip, r);
        if (clip.muted)
        {
            g.setColour (theme::background.withAlpha (0.62f));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (theme::textFaint);
            g.drawLine (r.getX() + 2.0f, r.getBottom() - 2.0f, r.getRight() - 2.0f, r.getY() + 2.0f, 1.0f);
        }
        if (clip.kind == Clip::patternClip || selected)
            paintClipFrame (g, r, selected, current);
    }
    drawSmallClips (g, batch);

    // Hovered clip, its grips and menu box.
    if (dragMode == dragNone && juce::isPositiveAndBelow (hover.clip, (int) s.playlist.size()))
    {
        const auto r = clipBounds (hover.clip).toFloat();
        g.setColour (theme::text.withAlpha (isClipSelected (hover.clip) ? 0.0f : 0.55f));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.2f);
        if (hover.zone == clipStart || hover.zone == clipEnd)
        {
            g.setColour (theme::text);
            const float gx = hover.zone == clipStart ? r.getX() + 1.0f : r.getRight() - 4.0f;
            g.fillRoundedRectangle (gx, r.getY() + 16.0f, 3.0f, juce::jmax (r.getHeight() - 19.0f, 4.0f), 1.5f);
        }
        if (r.getWidth() >= 40.0f)
        {
            const auto box = clipMenuBoxBounds (hover.clip).toFloat();
            g.setColour (theme::darkest.withAlpha (hover.zone == clipMenuBox ? 0.75f : 0.45f));
            g.fillRoundedRectangle (box, 2.0f);
            drawIcon (g, 5, { r.getX() + 3.0f, r.getY() + 2.0f, 11.0f, 9.0f }, theme::text);
        }
    }

    // Gain handle.
    const int gainClip = dragMode == dragClipGain ? dragClip : (dragMode == dragNone ? hover.clip : -1);
    if (juce::isPositiveAndBelow (gainClip, (int) s.playlist.size()) && s.playlist[(size_t) gainClip].kind == Clip::audioClip)
    {
        const auto r = clipBounds (gainClip).toFloat();
        if (r.getWidth() > 29.0f && r.getHeight() >= 29.0f)
        {
            juce::Path half;
            const auto box = juce::Rectangle<float> (r.getX() + r.getWidth() / 2.0f - 5.0f, r.getBottom() - 6.0f, 10.0f, 10.0f);
            half.addPieSegment (box, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, 0.0f);
            const bool strong = dragMode == dragClipGain || hover.zone == gainHandle;
            g.setColour (theme::text.withAlpha (strong ? 1.0f : 0.7f));
            g.fillPath (half);
            g.setColour (theme::darkest.withAlpha (0.8f));
            g.strokePath (half, juce::PathStrokeType (1.0f));
        }
    }

    if (lassoRect.getWidth() > 0 && lassoRect.getHeight() > 0)
    {
        g.setColour (theme::accentWash);
        g.fillRect (lassoRect);
        g.setColour (theme::lassoOutline);
        g.drawRect (lassoRect, 1);
    }
    if (dragMode == dragKnife)
    {
        const float dashes[] = { 5.0f, 3.0f };
        g.setColour (theme::text);
        g.drawDashedLine ({ knifeFrom, knifeTo }, dashes, 2, 1.5f);
    }
    if (lastPlayheadTick >= 0.0)
    {
        g.setColour (theme::playhead);
        g.fillRect ((float) tickToX (lastPlayheadTick) - 0.5f, (float) lanes.getY(), 1.5f, (float) lanes.getHeight());
    }
}

void PlaylistComponent::paintRuler (juce::Graphics& g)
{
    const auto& s = song();
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (0, rulerTop);
    const int w = lanesWidth();
    g.setColour (juce::Colour (0xff1b1d22));
    g.fillRect (headerWidth, 0, w, 24);
    g.setColour (theme::border);
    g.fillRect (headerWidth, 23, w, 1);
    g.reduceClipRegion (headerWidth, 0, w, 24);

    if (s.loopStart < s.loopEnd)
    {
        const float x0 = (float) tickToX ((double) s.loopStart), x1 = (float) tickToX ((double) s.loopEnd);
        g.setColour (theme::accent.withAlpha (0.16f));
        g.fillRect (x0, 0.0f, x1 - x0, 24.0f);
        g.setColour (theme::accent.withAlpha (0.75f));
        g.fillRect (x0, 0.0f, x1 - x0, 4.0f);
    }

    g.setFont (plainFont (12.0f));
    const double barPixels = s.beatsPerBar * 960.0 * pixelsPerTick;
    const int every = barPixels < 10.0 ? 16 : (barPixels < 30.0 ? 4 : 1);
    const double firstTick = juce::jmax (viewStartTick, 0.0);
    for (const auto& bar : s.loopRanges ((std::int64_t) firstTick, (std::int64_t) xToTick (getWidth()) + 2))
    {
        if ((bar.number - 1) % every != 0)
            continue;
        const int x = (int) tickToX ((double) bar.start);
        g.setColour (theme::textFaint);
        g.fillRect (x, 12, 1, 12);
        g.setColour (theme::textDim);
        g.drawText (juce::String (bar.number), x + 3, 2, 40, 20, juce::Justification::centredLeft, true);
    }

    g.setFont (boldFont (11.0f));
    for (const auto& marker : s.markers())
    {
        const float x = (float) tickToX ((double) marker.tick);
        if (x < -104.0f || x > (float) getWidth() - 12.0f)
            continue;
        const auto label = markerLabel (marker);
        const int bw = (int) std::ceil (g.getCurrentFont().getStringWidthFloat (label)) + 8;
        auto colour = markerColour;
        if (marker.numerator > 0)
            colour = performanceColour;
        else if (marker.action == 9 || marker.action == 10)
            colour = theme::accent;
        else if (marker.action != 0)
            colour = automationClipColour;
        g.setColour (colour);
        g.fillRoundedRectangle (x, 13.0f, (float) bw, 11.0f, 2.0f);
        g.fillRect (x, 0.0f, 1.0f, 24.0f);
        g.setColour (theme::darkest);
        g.drawText (label, juce::Rectangle<float> (x + 3.0f, 13.0f, (float) juce::jmax (bw - 6, 0), 11.0f),
                    juce::Justification::centredLeft, false);
    }

    if (lastPlayheadTick >= 0.0)
    {
        const float x = (float) tickToX (lastPlayheadTick);
        juce::Path head;
        head.addTriangle (x - 6.0f, 0.0f, x + 6.0f, 0.0f, x, 9.0f);
        g.setColour (theme::playhead);
        g.fillPath (head);
    }
}

void PlaylistComponent::paintHeaders (juce::Graphics& g)
{
    const auto& s = song();
    juce::Graphics::ScopedSaveState state (g);
    const int bottom = lanesTop + lanesHeight();
    g.reduceClipRegion (0, lanesTop, headerWidth, lanesHeight());
    g.setColour (juce::Colour (0xff1b1d22));
    g.fillRect (0, lanesTop, headerWidth, lanesHeight());
    const int rows = visibleTrackCount();

    for (int k = 0; k < rows; ++k)
    {
        if (! s.trackHasGroupedNext (k))
            continue;
        const auto members = s.tracksInGroup (k);
        const int last = members.empty() ? k : members.back();
        const int top = trackTopY (k), groupBottom = trackTopY (last) + trackHeight (last);
        if (top >= bottom || groupBottom <= 71)
            continue;
        auto colour = theme::controlFill;
        if (k < (int) s.playlistTracks.size() && s.playlistTracks[(size_t) k].colour != 0)
            colour = colour.interpolatedWith (clipTone (juce::Colour (s.playlistTracks[(size_t) k].colour | 0xff000000u)), 0.28f);
        g.setColour (colour);
        g.fillRoundedRectangle (1.0f, (float) top + 1.0f, 94.0f, (float) (groupBottom - top - 2), 4.0f);
    }

    const PlaylistTrack noRecord;
    for (int l = 0; l < rows; ++l)
    {
        const int top = trackTopY (l), h = trackHeight (l);
        if (top >= bottom)
            break;
        if (top + h <= 71 || s.groupCollapsed (l))
            continue;
        const auto& record = l < (int) s.playlistTracks.size() ? s.playlistTracks[(size_t) l] : noRecord;
        const bool head = s.trackHasGroupedNext (l);
        const int indent = (s.groupHeader (l) >= 0 && ! head) ? 8 : 2;

        auto colour = record.muted ? juce::Colour (0xff1b1d22) : theme::controlFill;
        if (record.colour != 0)
            colour = colour.interpolatedWith (clipTone (juce::Colour (record.colour | 0xff000000u)),
                                              record.muted ? 0.22f : (head ? 0.62f : 0.5f));
        if (hover.inHeader && hover.track == l)
            colour = colour.interpolatedWith (theme::controlDown, 0.6f);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) indent, (float) top + 1.0f, (float) (94 - indent), (float) (h - 3), 3.0f);

        if (isTrackSelected (l))
        {
            g.setColour (theme::accent);
            g.fillRoundedRectangle ((float) indent, (float) top + 4.0f, 3.0f, (float) juce::jmax (h - 9, 0), 1.5f);
        }

        const auto mute = headerButtonBounds (l).toFloat();
        g.setColour (record.muted ? theme::gridBar : playingColour);
        g.fillEllipse (mute.withSizeKeepingCentre (8.0f, 8.0f));
        if (hover.inHeader && hover.track == l && hover.onMuteButton)
        {
            g.setColour (theme::text.withAlpha (0.7f));
            g.drawEllipse (mute.withSizeKeepingCentre (12.0f, 12.0f), 1.0f);
        }

        int limit = (int) mute.getX();
        const auto arm = headerButton2Bounds (l);
        if (! arm.isEmpty())
        {
            const int insert = s.audioTrackInsert (l);
            const bool armHover = hover.inHeader && hover.track == l && hover.onArmButton;
            const auto ring = arm.toFloat().withSizeKeepingCentre (10.0f, 10.0f);
            if (engine.isInsertArmed (insert))
            {
                g.setColour (theme::recordRed);
                g.fillEllipse (ring);
                g.setColour (armHover ? theme::recordRed.brighter (0.4f) : theme::recordRed);
            }
            else
            {
                g.setColour ((armHover ? theme::text : theme::textDim).withMultipliedAlpha (record.muted ? 0.5f : 1.0f));
                g.fillEllipse (arm.toFloat().withSizeKeepingCentre (4.0f, 4.0f));
                g.setColour (armHover ? theme::text : theme::textDim.withAlpha (0.7f));
            }
            g.drawEllipse (ring, 1.2f);
            limit = arm.getX();
            const auto input = headerButton3Bounds (l);
            if (! input.isEmpty())
            {
                const bool inputHover = hover.inHeader && hover.track == l && hover.onInputButton;
                const bool hasInput = juce::isPositiveAndBelow (insert, (int) s.mixer.size()) && s.mixer[(size_t) insert].inputChannel >= 0;
                g.setColour (inputHover ? theme::text : (hasInput ? theme::accent : theme::textDim));
                const float l0 = (float) input.getX() + 1.5f, r0 = l0 + (float) juce::jmax (input.getWidth() - 3, 0);
                const float cy = (float) input.getY() + 1.5f + (float) juce::jmax (input.getHeight() - 3, 0) / 2.0f;
                juce::Path glyph;
                glyph.startNewSubPath (l0, cy);
                glyph.lineTo (r0 - 3.5f, cy);
                glyph.startNewSubPath (r0 - 6.5f, cy - 3.0f);
                glyph.lineTo (r0 - 3.5f, cy);
                glyph.lineTo (r0 - 6.5f, cy + 3.0f);
                g.strokePath (glyph, juce::PathStrokeType (1.2f));
                g.fillRect (r0 - 1.5f, (float) input.getY() + 1.5f, 1.3f, (float) juce::jmax (input.getHeight() - 3, 0));
                limit = (int) l0;
            }
        }

        if (head)
        {
            const float x0 = 66.5f, y0 = mute.getY() + 3.5f;
            juce::Path triangle;
            if (s.groupCollapsed (l + 1) || record.collapsed)
                triangle.addTriangle (x0, y0, x0 + 8.0f, y0, x0 + 4.0f, y0 + 5.0f);
            else
                triangle.addTriangle (x0, y0 + 5.0f, x0 + 8.0f, y0 + 5.0f, x0 + 4.0f, y0);
            g.setColour (hover.inHeader && hover.track == l && hover.onGroupToggle ? theme::text : theme::textDim);
            g.fillPath (triangle);
        }

        limit -= 2;
        if (head)
            limit = juce::jmin (limit, 64);
        int textStart = indent + 6;
        const auto glyph = ui::trackIconGlyph (record.icon);
        if (glyph != 0 && h > 13)
        {
            const int side = juce::jmin (h - 4, 14);
            ui::drawTrackIcon (g, glyph, juce::Rectangle<int> (indent + 6, top + (h - side) / 2, side, side).toFloat(),
                               record.muted ? theme::textFaint : theme::textDim.brighter (0.3f));
            textStart = indent + side + 10;
        }
        const auto name = record.name.empty() ? TRANS ("Track {0}").replace ("{0}", juce::String (l + 1))
                                              : platform::toText (record.name);
        g.setColour (record.muted ? theme::textFaint : (record.name.empty() ? theme::textDim : theme::text));
        g.setFont (head ? boldFont (12.0f) : plainFont (12.0f));
        int textWidth = limit - textStart - 2;
        if (textWidth < 11)
            textWidth = 8;
        g.drawFittedText (name, textStart, top, textWidth, h, juce::Justification::centredLeft, h < 30 ? 1 : 2, 0.8f);

        if (hover.edgeTrack == l)
        {
            g.setColour (theme::accent);
            g.fillRoundedRectangle (6.0f, (float) (top + h - 2), 84.0f, 3.0f, 1.5f);
        }
    }
}

void PlaylistComponent::paintFrames (juce::Graphics& g)
{
    g.setColour (theme::controlFill);
    g.fillRect (0, 0, getWidth(), 32);
    g.setColour (juce::Colour (0xff1b1d22));
    g.fillRect (0, 32, headerWidth, 40);
    g.setColour (theme::border);
    g.fillRect (0, 31, getWidth(), 1);
    g.fillRect (0, 71, headerWidth, 1);
    g.fillRect (95, 32, 1, getHeight() - 32);

    const bool active = gripHovered || dragMode == dragZoomGrip;
    theme::fillRounded (g, { (float) getWidth() - 11.0f, 34.0f, 10.0f, 36.0f }, 3.0f, active ? theme::controlHover : juce::Colour (0xff1b1d22));
    const auto marks = active ? theme::accent : (std::abs (trackZoom - 1.0) > 0.001 ? theme::textDim : theme::textFaint);
    g.setColour (marks);
    for (float y : { 47.5f, 51.5f, 55.5f })
        g.fillRect ((float) getWidth() - 9.0f, y, 6.0f, 1.2f);
    g.fillRect ((float) getWidth() - 6.0f, 36.0f, 1.0f, 10.0f);
    g.fillRect ((float) getWidth() - 6.0f, 58.0f, 1.0f, 10.0f);
}

void PlaylistComponent::paintOverChildren (juce::Graphics& g)
{
    const auto& s = song();
    g.setFont (boldFont (11.0f));
    if (s.performanceMode)
    {
        const auto badge = juce::Rectangle<float> ((float) getWidth() - 188.0f, 76.0f, 100.0f, 18.0f);
        g.setColour (theme::darkest.withAlpha (0.8f));
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (performanceColour);
        g.drawRoundedRectangle (badge.getX() + 0.5f, 76.5f, 99.0f, 17.0f, 3.0f, 1.0f);
        g.drawText ("Performance", badge, juce::Justification::centred, true);
    }
    if (rippleMode)
    {
        const auto badge = juce::Rectangle<float> ((float) getWidth() - 82.0f, 76.0f, 64.0f, 18.0f);
        g.setColour (theme::accentDeep);
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (theme::accent);
        g.drawRoundedRectangle (badge.getX() + 0.5f, 76.5f, 63.0f, 17.0f, 3.0f, 1.0f);
        g.setColour (theme::text);
        g.drawText ("Ripple", badge, juce::Justification::centred, true);
    }
}

void PlaylistComponent::paintOverview (juce::Graphics& g, juce::Rectangle<float> area, double total) const
{
    const auto& s = song();
    const double k = area.getWidth() / juce::jmax (total, 1.0);
    g.setColour (juce::Colour (0xff1b1d22));
    g.fillRect (area.getX(), area.getY(), juce::jmax (0.0f, (float) juce::jmin ((double) area.getWidth(), s.lengthTicks() * k)), area.getHeight());

    const double bar = (double) s.barTicks();
    const double barPixels = bar * k;
    const int every = barPixels < 3.0 ? 16 : (barPixels < 6.0 ? 4 : 1);
    g.setColour (theme::gridBar.withAlpha (0.5f));
    for (double t = bar * every; t < total; t += bar * every)
        g.fillRect (area.getX() + (float) (t * k), area.getY(), 1.0f, area.getHeight());

    int highest = 0;
    for (const auto& c : s.playlist)
        highest = juce::jmax (highest, (int) c.track);
    const float row = juce::jmax (area.getHeight() - 2.0f, 0.0f) / (float) (highest + 1);
    const float barHeight = juce::jmax (1.0f, row >= 3.0f ? row - 0.5f : row);
    for (const auto& c : s.playlist)
    {
        juce::Colour colour = automationClipColour;
        if (c.kind == Clip::audioClip && juce::isPositiveAndBelow (c.channel, (int) s.channels.size()))
            colour = clipColourForChannel (s.channels[(size_t) c.channel]);
        else if (c.kind == Clip::patternClip && juce::isPositiveAndBelow (c.pattern, (int) s.patterns.size()))
            colour = patternColour (s, c.pattern);
        colour = clipTone (colour);
        g.setColour (colour.withAlpha (c.muted ? 0.35f : 1.0f));
        g.fillRect (area.getX() + (float) (c.start * k), area.getY() + 1.0f + (float) c.track * row,
                    juce::jmax ((float) (c.length * k) - 0.5f, 1.0f), barHeight);
    }
}
} // namespace kelv
