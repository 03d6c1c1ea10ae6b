// The pitch editor's plot: its geometry, its painting, and the mouse and key gestures on it.
#include "ui/pitchedit/TonovoEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/SampleData.h"
#include "model/Song.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
bool isBlackKey (int pitchClass) noexcept
{
    return "010100101010"[((pitchClass % 12) + 12) % 12] == '1';
}

int roundAway (double v) noexcept
{
    return (int) std::lround (v);
}
} // namespace

juce::Rectangle<int> TonovoEditor::plotArea() const
{
    const auto b = getLocalBounds();
    const int innerW = std::max (b.getWidth() - 16, 0), innerH = std::max (b.getHeight() - 16, 0);
    const int g = headerHeight();
    const int ph = std::max (innerH - g, 22) - 22;
    if (zizidar())
        return { b.getX() + 8, b.getY() + g + 8, innerW, ph };
    return { b.getX() + 8 + std::min (std::max (innerW - 256, 0), 38), b.getY() + g + 8, std::max (innerW - 294, 0), ph };
}

juce::Rectangle<int> TonovoEditor::keyStrip() const
{
    const auto b = getLocalBounds();
    const int innerW = std::max (b.getWidth() - 16, 0);
    return { b.getX() + 8, b.getY() + 66, std::min (std::max (innerW - 256, 0), 36), std::max (b.getHeight() - 96, 0) };
}

juce::Rectangle<int> TonovoEditor::sidePanel() const
{
    const auto b = getLocalBounds();
    const int innerW = std::max (b.getWidth() - 16, 0);
    const int w = std::min (innerW, 250);
    return { b.getX() + 8 + innerW - w, b.getY() + 66, w, std::max (b.getHeight() - 96, 0) };
}

double TonovoEditor::totalLength() const
{
    const std::int64_t frames = sample != nullptr ? sample->frames() : 0;
    double length = (double) frames;
    if (zizidar())
        length = std::max (length, (double) tonovofx::warpedLength (warp, frames));
    else
        for (const auto& n : model.notes)
            length = std::max (length, (double) n.end);
    return length < 2.0 ? 1.0 : length;
}

double TonovoEditor::pixelsPerFrame() const
{
    return plotArea().getWidth() / (totalLength() / zoom);
}

float TonovoEditor::timeToX (double t) const
{
    return (float) (plotArea().getX() + pixelsPerFrame() * (t - scrollStart));
}

double TonovoEditor::xToTime (double x) const
{
    return scrollStart + (x - plotArea().getX()) / pixelsPerFrame();
}

TonovoEditor::PitchAxis TonovoEditor::pitchAxis() const
{
    PitchAxis axis;
    bool any = false;
    double lo = 0.0, hi = 0.0;
    for (const auto& n : model.notes)
        if (n.pitch > 0.0)
        {
            const double p = n.pitch + n.pitchOffset;
            lo = any ? std::min (lo, p) : p;
            hi = any ? std::max (hi, p) : p;
            any = true;
        }
    axis.lo = any ? std::floor (lo) : 55.0;
    axis.hi = any ? std::ceil (hi) : 70.0;
    axis.range = std::max ((axis.hi + 4.0) - (axis.lo - 4.0), 1.0);
    axis.plotHeight = plotArea().getHeight();
    return axis;
}

float TonovoEditor::pitchToY (double p) const
{
    const auto axis = pitchAxis();
    const int innerH = std::max (getHeight() - 16, 0), g = headerHeight();
    return (float) (g + std::max (innerH - g, 22) - 14 - axis.plotHeight * (p - (axis.lo - 4.0)) / axis.range);
}

int TonovoEditor::noteAt (juce::Point<float> p) const
{
    const auto axis = pitchAxis();
    const double tolerance = std::max (0.5 * axis.plotHeight / axis.range, 5.0);
    for (int i = (int) model.notes.size() - 1; i >= 0; --i)
    {
        const auto& n = model.notes[(size_t) i];
        if (n.pitch <= 0.0)
            continue;
        if (p.x >= timeToX ((double) n.start) && p.x <= timeToX ((double) n.end)
            && std::abs (pitchToY (n.pitch + n.pitchOffset) - p.y) <= tolerance)
            return i;
    }
    return -1;
}

juce::String TonovoEditor::noteName (double pitch)
{
    const int n = (int) std::lround (pitch);
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    int r = n % 12;
    if (r < 0)
        r += 12;
    return juce::String (names[r]) + juce::String (n / 12);
}

//==============================================================================
void TonovoEditor::paintWaveform (juce::Graphics& g, juce::Rectangle<int> area, const std::function<double (double)>& toSource,
                                  juce::Colour colour) const
{
    if (peaks.empty() || sample == nullptr)
        return;
    g.setColour (colour);
    const auto frames = (double) sample->frames();
    const int mid = area.getY() + area.getHeight() / 2;
    for (int i = area.getX(); i < area.getRight(); ++i)
    {
        const double d = toSource (xToTime (i)), e = toSource (xToTime (i + 1));
        if (e < 0.0 || d >= frames)
            continue;
        const auto first = (std::int64_t) std::floor (std::max (std::min (d, e), 0.0)) / 256;
        const auto last = std::min ((std::int64_t) std::floor (std::max (d, e)) / 256, (std::int64_t) peaks.size() - 1);
        float m = 0.0f;
        for (auto k = first; k <= last; ++k)
            m = std::max (m, peaks[(size_t) k]);
        const float amp = area.getHeight() * 0.48f * m;
        g.drawVerticalLine (i, mid - amp, mid + amp);
    }
}

void TonovoEditor::paintWarp (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const auto frames = sample->frames();
    paintWaveform (g, plot, [this, frames] (double t) { return tonovofx::targetToSource (warp, frames, t); }, theme::blue.withAlpha (0.7f));
    g.setColour (theme::border);
    const double step = sample->sampleRate * 60.0 / std::max (engine.getSong().bpm, 1.0);
    for (double t = 0.0; t < totalLength() && step > 0.0; t += step)
    {
        const float x = timeToX (t);
        if (x >= plot.getX() && x <= plot.getRight())
            g.drawLine (x, (float) plot.getY(), x, (float) plot.getY() + 8.0f);
    }
    g.setColour (theme::textFaint);
    const float endX = timeToX ((double) frames);
    g.drawLine (endX, (float) plot.getY(), endX, (float) plot.getBottom());
    g.setColour (theme::amber);
    for (const auto& m : warp.markers)
    {
        const float x = timeToX ((double) m.target);
        const float top = (float) plot.getY();
        g.drawLine (x, top, x, (float) plot.getBottom());
        juce::Path triangle;
        triangle.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 8.0f);
        g.fillPath (triangle);
    }
}

void TonovoEditor::paintNotes (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const auto axis = pitchAxis();
    const int key = snapKey();
    const auto mask = snapMask();
    const auto inScale = [key, mask] (int pitch) { return (mask >> ((((pitch - key) % 12) + 12) % 12) & 1u) != 0; };
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot);
        g.setFont (juce::Font (11.0f));
        for (int i = (int) axis.lo - 4; i <= (int) axis.hi + 3; ++i)
        {
            auto lane = isBlackKey (i) ? theme::darkest.darker (0.2f) : theme::darkest.brighter (0.03f);
            if (! inScale (i))
                lane = lane.darker (0.25f);
            g.setColour (lane);
            const float top = pitchToY (i + 0.5), bottom = pitchToY (i - 0.5);
            g.fillRect (juce::Rectangle<float> ((float) plot.getX(), top, (float) plot.getWidth(), bottom - top));
        }
        paintWaveform (g, plot.withTrimmedTop (3 * plot.getHeight() / 4), [] (double t) { return t; }, theme::textFaint.withAlpha (0.35f));
        const float h = (float) std::max (0.8 * axis.plotHeight / axis.range, 6.0);
        for (int idx = 0; idx < (int) model.notes.size(); ++idx)
        {
            const auto& n = model.notes[(size_t) idx];
            if (n.pitch <= 0.0)
                continue;
            const float x0 = timeToX ((double) n.start), x1 = timeToX ((double) n.end);
            if (x1 < plot.getX() || x0 > plot.getRight())
                continue;
            const float y = pitchToY (n.pitch + n.pitchOffset);
            const juce::Rectangle<float> blob (x0, y - h / 2, std::max (x1 - x0, 2.0f), h);
            const bool selected = selection.count (idx) > 0;
            const auto fill = ! n.on ? theme::controlDown : tonovofx::noteIsEdited (n, model.formant) ? theme::accent : theme::blue;
            g.setColour (fill.withAlpha (selected ? 0.75f : 0.45f));
            g.fillRoundedRectangle (blob, 3.0f);
            if (selected)
            {
                g.setColour (theme::text);
                g.drawRoundedRectangle (blob, 3.0f, 1.2f);
            }
            if (! pitchCurve.empty())
            {
                juce::Path curve;
                bool open = false;
                const auto first = std::max<std::int64_t> (n.origStart / hop, 0);
                const auto last = std::min<std::int64_t> (n.origEnd / hop + 1, (std::int64_t) pitchCurve.size());
                for (auto k = first; k < last; ++k)
                {
                    const double v = pitchCurve[(size_t) k];
                    const auto at = k * hop;
                    if (v < 0.0 || std::abs (v - n.pitch) > 1.5 || at < n.origStart || at >= n.origEnd)
                    {
                        open = false;
                        continue;
                    }
                    const float px = timeToX ((double) (at - n.origStart) / std::max (n.stretch, 0.000001) + (double) n.start);
                    const float py = pitchToY ((v - n.pitch) * n.variation + n.pitch + n.pitchOffset);
                    if (open)
                        curve.lineTo (px, py);
                    else
                        curve.startNewSubPath (px, py);
                    open = true;
                }
                g.setColour (theme::text.withAlpha (n.on ? 0.8f : 0.3f));
                g.strokePath (curve, juce::PathStrokeType (1.2f));
            }
            if (x1 - x0 > 34.0f)
            {
                auto label = noteName (n.pitch + n.pitchOffset);
                if (std::abs (n.pitchOffset) > 0.01)
                    label += juce::String::formatted (" %+.1f", n.pitchOffset);
                g.setColour (theme::text);
                g.drawText (label, juce::Rectangle<float> (x0 + 3.0f, blob.getY() - 14.0f, std::max (x1 - x0, 40.0f), 13.0f),
                            juce::Justification::centredLeft, true);
            }
        }
    }
    const auto strip = keyStrip();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (strip);
    g.setFont (juce::Font (11.0f));
    for (int j = (int) axis.lo - 4; j <= (int) axis.hi + 3; ++j)
    {
        const float yt = pitchToY (j + 0.5), yb = pitchToY (j - 0.5);
        const float laneH = yb - yt;
        if (isBlackKey (j))
        {
            g.setColour (theme::controlFill);
            g.fillRect (juce::Rectangle<float> ((float) strip.getX(), yt + 0.5f, strip.getWidth() * 0.62f, laneH - 1.0f));
        }
        else
        {
            g.setColour (theme::textDim.withAlpha (inScale (j) ? 0.85f : 0.4f));
            g.fillRect (juce::Rectangle<float> ((float) strip.getX(), yt + 0.5f, (float) strip.getWidth(), laneH - 1.0f));
        }
        if (((j % 12) + 12) % 12 == 0 && laneH >= 8.0f)
        {
            g.setColour (theme::darkest);
            g.drawText (noteName (j), juce::Rectangle<float> ((float) strip.getX(), yt, (float) strip.getWidth() - 2.0f, laneH),
                        juce::Justification::centredRight, true);
        }
    }
}

void TonovoEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const auto plot = plotArea();
    g.setColour (theme::darkest);
    g.fillRect (plot);
    if (sample == nullptr)
    {
        g.setColour (theme::textDim);
        g.setFont (juce::Font (13.0f));
        g.drawText (slotUsable() ? tr ("Load a sample to edit it (Load sample... or drop an audio file here)")
                                 : tr ("This slot no longer holds this plugin"),
                    plot, juce::Justification::centred, true);
        return;
    }
    if (zizidar())
        paintWarp (g);
    else
    {
        g.setColour (theme::background);
        g.fillRect (sidePanel());
        g.fillRect (keyStrip());
        paintNotes (g);
    }
    if (rubberRect.getWidth() > 0.0f && rubberRect.getHeight() > 0.0f)
    {
        g.setColour (theme::accentWash);
        g.fillRect (rubberRect);
        g.setColour (theme::lassoOutline);
        g.drawRect (rubberRect, 1.0f);
    }
    const double p = previewing ? engine.previewPosition() : -1.0;
    if (p >= 0.0)
    {
        g.setColour (theme::playhead);
        g.drawVerticalLine ((int) timeToX (p), (float) plot.getY(), (float) plot.getBottom());
    }
}

//==============================================================================
namespace
{
bool inside (juce::Rectangle<int> r, juce::Point<int> p) noexcept
{
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}
} // namespace

double TonovoEditor::snapTime (std::int64_t t) const
{
    if (sample == nullptr)
        return (double) t;
    return (double) tonovofx::snapToGrid (t, sample->sampleRate, engine.getSong().bpm, snapDivision);
}

void TonovoEditor::mouseMove (const juce::MouseEvent& e)
{
    const bool overNote = ! zizidar() && cutButton.getToggleState() && sample != nullptr && noteAt (e.position) >= 0;
    setMouseCursor (overNote ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::NormalCursor);
}

void TonovoEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isShowing())
        grabKeyboardFocus();
    dragNote = dragMarker = -1;
    dragOrigins.clear();
    timeDrag = dirty = rubberBandActive = false;
    rubberStart = {};
    rubberRect = {};
    if (sample == nullptr)
        return;
    const auto at = e.position.roundToInt();
    const bool right = e.mods.isPopupMenu();
    if (! zizidar() && inside (keyStrip(), at))
    {
        const auto axis = pitchAxis();
        const double bottom = pitchToY (axis.lo - 4.0);
        const int target = roundAway ((axis.lo - 4.0) + axis.range * (bottom - e.position.y) / std::max (axis.plotHeight, 1.0));
        for (int i : selectedNotes())
            model.notes[(size_t) i].pitchOffset = target - model.notes[(size_t) i].pitch;
        model.refresh();
        commit();
        return;
    }
    if (! inside (plotArea(), at))
        return;
    if (zizidar())
    {
        int found = -1;
        for (int i = 0; i < (int) warp.markers.size() && found < 0; ++i)
            if (std::abs (timeToX ((double) warp.markers[(size_t) i].target) - e.position.x) <= 5.0f)
                found = i;
        if (right)
        {
            if (found >= 0)
            {
                warp.markers.erase (warp.markers.begin() + found);
                commit();
            }
            return;
        }
        dragMarker = found;
        return;
    }
    const int v = noteAt (e.position);
    if (cutButton.getToggleState() && v >= 0 && ! right)
    {
        if (e.mods.isCommandDown())
        {
            if (model.glueNote (v))
            {
                selection = { v - 1 };
                selectionChanged();
                commit();
            }
        }
        else
            sliceNoteAt (v, e.position.x);
        return;
    }
    if (v < 0)
    {
        if (! e.mods.isShiftDown())
            selection.clear();
        if (! right)
        {
            rubberBandActive = true;
            rubberStart = e.position;
        }
        selectionChanged();
        return;
    }
    if (e.mods.isShiftDown())
    {
        if (! selection.erase (v))
            selection.insert (v);
        selectionChanged();
        return;
    }
    if (selection.count (v) == 0)
    {
        selection = { v };
        selectionChanged();
    }
    if (right)
    {
        showNoteMenu (v);
        return;
    }
    dragNote = v;
    timeDrag = e.mods.isCommandDown();
    for (int i : selection)
    {
        const auto& n = model.notes[(size_t) i];
        dragOrigins.push_back ({ i, n.pitchOffset, n.start, n.end });
    }
}

void TonovoEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (zizidar())
    {
        if (dragMarker < 0 || dragMarker >= (int) warp.markers.size())
            return;
        const auto i = (size_t) dragMarker;
        const std::int64_t frames = sample != nullptr ? sample->frames() : 0;
        const std::int64_t lo = i > 0 ? warp.markers[i - 1].target + 1 : 1;
        const std::int64_t hi = i + 1 < warp.markers.size() ? warp.markers[i + 1].target - 1 : 4 * frames;
        auto t = (std::int64_t) std::llround (xToTime (e.position.x));
        if (! e.mods.isAltDown())
            t = (std::int64_t) snapTime (t);
        warp.markers[i].target = t < lo ? lo : std::min (t, std::max (hi, lo));
        dirty = true;
        repaint();
        return;
    }
    if (rubberBandActive)
    {
        rubberRect = juce::Rectangle<float> (rubberStart, e.position);
        std::set<int> picked;
        if (e.mods.isShiftDown())
            picked = selectionAtRelease;
        const auto axis = pitchAxis();
        const float h = (float) std::max (0.8 * axis.plotHeight / axis.range, 6.0);
        for (int i = 0; i < (int) model.notes.size(); ++i)
        {
            const auto& n = model.notes[(size_t) i];
            const float x0 = timeToX ((double) n.start), x1 = timeToX ((double) n.end);
            const float y = pitchToY (n.pitch + n.pitchOffset);
            const juce::Rectangle<float> blob (x0, y - h / 2, std::max (x1 - x0, 2.0f), h);
            if (rubberRect.getWidth() > 0.0f && rubberRect.getHeight() > 0.0f && blob.getX() < rubberRect.getRight()
                && rubberRect.getX() < blob.getRight() && rubberRect.getBottom() > blob.getY() && rubberRect.getY() < blob.getBottom())
                picked.insert (i);
        }
        selection = std::move (picked);
        selectionChanged();
        return;
    }
    if (dragNote < 0)
        return;
    const auto grabbed = std::find_if (dragOrigins.begin(), dragOrigins.end(), [this] (const DragOrigin& o) { return o.index == dragNote; });
    if (grabbed == dragOrigins.end())
        return;
    const auto g = *grabbed;
    if (g.index >= (int) model.notes.size())
        return; // the slot changed under the drag
    const auto delta = e.position - e.mouseDownPosition;
    const std::int64_t frames = sample != nullptr ? sample->frames() : 0;
    if (timeDrag)
    {
        auto d = (std::int64_t) std::llround (delta.x / pixelsPerFrame());
        if (snapDivision >= 1)
        {
            auto s = g.start + d;
            if (! e.mods.isAltDown() && sample != nullptr)
                s = (std::int64_t) snapTime (s);
            d = s - g.start;
        }
        for (const auto& o : dragOrigins)
            if (o.index >= 0 && o.index < (int) model.notes.size())
            {
                auto& n = model.notes[(size_t) o.index];
                const auto length = o.end - o.start;
                n.start = std::clamp (o.start + d, (std::int64_t) 0, std::max (frames - length, (std::int64_t) 0));
                n.end = n.start + length;
            }
    }
    else
    {
        const auto axis = pitchAxis();
        double p = g.pitchOffset - delta.y / (axis.plotHeight / axis.range);
        const double grabbedPitch = model.notes[(size_t) g.index].pitch;
        if (! e.mods.isAltDown())
            p = tonovofx::nearestScalePitch (p + grabbedPitch, snapKey(), snapMask()) - grabbedPitch;
        for (const auto& o : dragOrigins)
            if (o.index >= 0 && o.index < (int) model.notes.size())
                model.notes[(size_t) o.index].pitchOffset = std::clamp (p - g.pitchOffset + o.pitchOffset, -24.0, 24.0);
    }
    model.refresh();
    dirty = true;
    updateNoteHeader();
    repaint();
}

void TonovoEditor::mouseUp (const juce::MouseEvent&)
{
    if (dirty)
        commit();
    dragNote = dragMarker = -1;
    dragOrigins.clear();
    timeDrag = dirty = rubberBandActive = false;
    rubberStart = {};
    rubberRect = {};
    selectionAtRelease = selection;
    repaint();
}

void TonovoEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (sample == nullptr || ! inside (plotArea(), e.position.roundToInt()))
        return;
    if (zizidar())
    {
        const auto frames = sample->frames();
        const double m = xToTime (e.position.x);
        const auto s = (std::int64_t) std::llround (tonovofx::targetToSource (warp, frames, m));
        if (s < 1 || s >= frames)
            return;
        if (std::any_of (warp.markers.begin(), warp.markers.end(), [s] (const auto& w) { return w.source == s; }))
            return;
        const auto place = std::lower_bound (warp.markers.begin(), warp.markers.end(), s,
                                             [] (const tonovofx::WarpMarker& w, std::int64_t v) { return w.source < v; });
        warp.markers.insert (place, { s, (std::int64_t) std::llround (m) });
        if (warp.markers.back().source < frames - 1)
            warp.markers.push_back ({ frames - 1, (std::int64_t) std::llround (tonovofx::sourceToTarget (warp, frames, (double) (frames - 1))) });
        commit();
        return;
    }
    if (cutButton.getToggleState())
        return;
    const int v = noteAt (e.position);
    if (v < 0)
        return;
    auto& n = model.notes[(size_t) v];
    if (n.pitch > 0.0)
        n.pitchOffset = tonovofx::nearestScalePitch (n.pitch + n.pitchOffset, snapKey(), snapMask()) - n.pitch;
    model.refresh();
    commit();
}

void TonovoEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (sample == nullptr)
        return;
    const double total = totalLength();
    const auto plot = plotArea();
    if (e.mods.isCommandDown())
    {
        const double t = xToTime (e.position.x);
        zoom = std::clamp (zoom * (wheel.deltaY > 0.0f ? 1.25 : 0.8), 1.0, 64.0);
        scrollStart = t - (e.position.x - plot.getX()) / (plot.getWidth() / (total / zoom));
    }
    else
    {
        const double delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
        scrollStart += delta * -0.25 * (total / zoom);
    }
    scrollStart = std::clamp (scrollStart, 0.0, std::max (total - total / zoom, 0.0));
    repaint();
}

bool TonovoEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
    const bool ctrl = mods.isCommandDown(), shift = mods.isShiftDown(), alt = mods.isAltDown();
    const bool plain = ! ctrl && ! shift && ! alt;
    if (ctrl && (letter == 'y' || (letter == 'z' && shift)))
    {
        engine.redo();
        return true;
    }
    if (ctrl && letter == 'z')
    {
        engine.undo();
        return true;
    }
    if (zizidar() || sample == nullptr)
        return false;
    if (ctrl && letter == 'a')
    {
        for (int i = 0; i < (int) model.notes.size(); ++i)
            selection.insert (i);
        selectionChanged();
        return true;
    }
    if (! ctrl && letter == 'c')
    {
        cutButton.setToggleState (! cutButton.getToggleState(), juce::dontSendNotification);
        updateStatus();
        return true;
    }
    if (plain && code == juce::KeyPress::escapeKey)
    {
        selection.clear();
        selectionChanged();
        return true;
    }
    if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && ! selection.empty())
    {
        const double step = code == juce::KeyPress::upKey ? 1.0 : -1.0;
        for (int i : selection)
            model.notes[(size_t) i].pitchOffset += step;
        model.refresh();
        commit();
        return true;
    }
    if (plain && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && ! selection.empty())
    {
        const bool switchOn = ! anySelectedOn();
        for (int i : selection)
            model.notes[(size_t) i].on = switchOn;
        model.refresh();
        commit();
        return true;
    }
    return false;
}
} // namespace kelv
