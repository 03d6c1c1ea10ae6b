#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

#include <cmath>

namespace kelv
{
float PianoRollComponent::laneValueOf (const Note& n) const
{
    switch (laneBox.getSelectedId())
    {
        case 3: return (n.finePitch + 120.0f) / 240.0f;
        case 2: return (n.pan + 1.0f) / 2.0f;
        default: return n.velocity;
    }
}

void PianoRollComponent::setLaneValue (Note& n, float v) const
{
    v = juce::jlimit (0.0f, 1.0f, v);
    switch (laneBox.getSelectedId())
    {
        case 3: n.finePitch = (float) std::round (v * 240.0f - 120.0f); break;
        case 2: n.pan = std::abs (v - 0.5f) < 0.02f ? 0.0f : 2.0f * v - 1.0f; break;
        default: n.velocity = v; break;
    }
}

int PianoRollComponent::nearestVisibleNote (juce::Point<int> p, bool selectedOnly) const
{
    const auto& notes = pattern().notes;
    const double tick = xToTick (p.x);
    const int key = yToKey (p.y);
    const int rowWeight = gridArea().contains (p) || selectedOnly ? keyHeight : 0;
    int best = -1;
    double bestDistance = 0.0;
    for (const int i : selectedOnly ? selectedNotes : visibleNoteIndexes())
    {
        if (i < 0 || i >= (int) notes.size())
            continue;
        const auto& n = notes[(size_t) i];
        const double dx = juce::jmax (tick - (double) (n.position + n.length), (double) n.position - tick, 0.0) * pixelsPerTick;
        const double dy = std::abs (n.key - key) * (double) rowWeight;
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

void PianoRollComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    float dx = wheel.deltaX, dy = wheel.deltaY;
    bool smooth = wheel.isSmooth;
    const auto small = [] (float d) { return d != 0.0f && std::abs (d) < 0.17578125f; };
    if (! smooth && (small (dx) || small (dy)))
    {
        smooth = true;
        dx = dx / 0.234375f / 7.0f;
        dy = dy / 0.234375f / 7.0f;
    }
    const auto p = e.getPosition();
    const bool overNotes = gridArea().contains (p) || laneArea().contains (p);
    const bool alt = e.mods.isAltDown(), shift = e.mods.isShiftDown(), ctrl = e.mods.isCtrlDown();
    if (alt && shift)
    {
        if (dy == 0.0f || selectedNotes.empty())
            return;
        const auto now = juce::Time::getMillisecondCounter();
        const bool undo = now - lastWheelEditTime > 700u;
        lastWheelEditTime = now;
        std::int64_t d = dy > 0.0f ? snapTicks() : -snapTicks();
        editNotes ([&] (Pattern& pat) { int none = 0; clampNoteMove (pat, selectedNotes, d, none); }, undo);
        sortNotes();
        return;
    }
    if (alt && overNotes && dy != 0.0f)
    {
        if (! selectedNotes.empty())
        {
            wheelNoteProperty (-1, dy, ctrl, p);
            return;
        }
        const int hit = hitAt (p).note;
        const int target = hit >= 0 ? hit : nearestVisibleNote (p, false);
        if (target >= 0)
        {
            wheelNoteProperty (target, dy, ctrl, p);
            return;
        }
    }
    scrollAnimating = false;
    if (ctrl && alt)
    {
        const int key = yToKey (p.y);
        const int row = rowForKey (key), old = keyHeight;
        const int h = keyHeight + (dy > 0.0f ? 2 : -2);
        keyHeight = h < 7 ? 6 : juce::jmin (116, h);
        scrollY = juce::jmax (0, scrollY + row * (keyHeight - old));
        updateScrollbars();
        repaint();
        return;
    }
    if (ctrl)
    {
        const double f = dy == 0.0f ? 1.0 : smooth ? std::pow (1.2, 7.0 * juce::jlimit (-1.0, 1.0, (double) dy)) : (dy > 0.0f ? 1.2 : 1.0 / 1.2);
        const double z = juce::jlimit (1.0 / 120.0, 0.5, pixelsPerTick * f);
        const double xr = juce::jmax (0, p.x - keyboardWidth);
        viewStartTick = juce::jmax (0.0, viewStartTick + xr / pixelsPerTick - xr / z);
        pixelsPerTick = z;
        updateScrollbars();
        repaint();
        return;
    }
    const double rowsStep = 3.0 * keyHeight;
    const auto stepOf = [smooth] (float d, double size) { return smooth ? -7.0 * size * d : (d > 0.0f ? -size : size); };
    double moveX = dx == 0.0f ? 0.0 : stepOf (dx, 60.0), moveY = dy == 0.0f ? 0.0 : stepOf (dy, rowsStep);
    if (shift)
    {
        moveX = dy == 0.0f ? 0.0 : stepOf (dy, 80.0);
        moveY = 0.0;
    }
    if (moveX == 0.0 && moveY == 0.0)
        return;
    smoothScrollBy (moveX / pixelsPerTick, moveY, smooth);
}

void PianoRollComponent::wheelNoteProperty (int note, float delta, bool fine, juce::Point<int> position)
{
    const auto targets = note >= 0 ? std::vector<int> { note } : selectedNotes;
    if (targets.empty())
        return;
    const auto now = juce::Time::getMillisecondCounter();
    const bool undo = now - lastWheelEditTime > 700u;
    lastWheelEditTime = now;
    editNotes (
        [&] (Pattern& pat) {
            for (const int i : targets)
            {
                if (i < 0 || i >= (int) pat.notes.size())
                    continue;
                auto& n = pat.notes[(size_t) i];
                float w = laneValueOf (n);
                if (delta != 0.0f)
                    w = juce::jlimit (0.0f, 1.0f, w + (delta > 0.0f ? 1.0f : -1.0f) * (fine ? 1.0f / 127.0f : 4.0f / 127.0f));
                setLaneValue (n, w);
            }
        },
        undo);
    const int heard = note >= 0 ? note : nearestVisibleNote (position, true);
    const auto& notes = pattern().notes;
    if (heard < 0 || heard >= (int) notes.size())
        return;
    const auto& h = notes[(size_t) heard];
    if (note >= 0)
        noteTemplate = { h.velocity, h.pan, h.releaseVelocity, h.finePitch, h.modX, h.modY };
    previewKey (h.key, h.velocity);
    const int serial = ++wheelPreviewSerial;
    // The call belongs to the piano roll: it never runs after it is gone.
    delayedCalls.after (180, [this, serial] {
        if (wheelPreviewSerial != serial || dragMode != dragNone)
            return;
        noteAudition.stopAll();
        soundingKey = -1;
        repaint (0, gridTop, keyboardWidth, getHeight());
    });
}

void PianoRollComponent::smoothScrollBy (double ticks, double pixels, bool immediate)
{
    if (! scrollAnimating)
    {
        animTick = animTargetTick = viewStartTick;
        animY = animTargetY = scrollY;
        scrollAnimating = true;
    }
    const double w = getWidth() < 85 ? 0.0 : getWidth() - 84.0;
    animTargetTick = juce::jlimit (0.0, juce::jmax (0.0, (double) scrollExtentTicks() - w / pixelsPerTick), animTargetTick + ticks);
    const int gh = getHeight() < 143 ? 0 : getHeight() - 142;
    animTargetY = juce::jlimit (0.0, (double) juce::jmax (0, keyHeight * keyRows.rowCount - gh), animTargetY + pixels);
    if (immediate)
    {
        viewStartTick = animTargetTick;
        scrollY = juce::roundToInt (animTargetY);
        scrollAnimating = false;
        updateScrollbars();
        animTick = animTargetTick = viewStartTick;
        animY = animTargetY = scrollY;
        repaint();
        return;
    }
    stepSmoothScroll();
}

void PianoRollComponent::stepSmoothScroll()
{
    if (! scrollAnimating)
        return;
    if (std::abs (viewStartTick - animTick) > 1e-6 || std::abs (scrollY - std::round (animY)) > 0.5)
    {
        scrollAnimating = false;
        return;
    }
    double nx = animTick + (animTargetTick - animTick) * 0.45, ny = animY + (animTargetY - animY) * 0.45;
    if (std::abs (animTargetTick - nx) < 0.5 / pixelsPerTick)
        nx = animTargetTick;
    if (std::abs (animTargetY - ny) < 1.0)
        ny = animTargetY;
    viewStartTick = nx;
    scrollY = juce::roundToInt (ny);
    updateScrollbars();
    animTick = viewStartTick;
    animY = scrollY;
    scrollAnimating = animTargetTick != animTick || animTargetY != animY;
    repaint();
}
} // namespace kelv
