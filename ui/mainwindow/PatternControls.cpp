#include "ui/mainwindow/PatternControls.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

namespace kelv::mainwindow
{
int ladderPosition (int bars)
{
    int position = 0;
    for (int i = 0; i < 12; ++i)
        if (barLadder[i] <= bars)
            position = i;
    return position;
}

int stepBars (int bars, int steps)
{
    const int j = ladderPosition (bars);
    if (steps >= 0)
        return barLadder[juce::jlimit (0, 11, j + steps)];
    return barLadder[juce::jlimit (0, 11, j + steps + (barLadder[j] < bars ? 1 : 0))];
}

void StepGesture::press (bool arm)
{
    armed = arm;
    moved = false;
    dragSteps = 0;
}

int StepGesture::drag (int dy)
{
    if (! armed)
        return 0;
    if (! moved)
    {
        if (std::abs (dy) < 3)
            return 0;
        moved = true;
    }
    const int steps = dy / -10; // truncates toward zero; dragging up steps forward
    const int delta = steps - dragSteps;
    dragSteps = steps;
    return delta;
}

int StepGesture::wheel (const juce::MouseWheelDetails& details)
{
    const float delta = details.deltaY != 0.0f ? details.deltaY : -details.deltaX;
    if (delta == 0.0f)
        return 0;
    if (std::abs (delta) >= 0.1f)
    {
        wheelRemainder = 0.0f;
        return delta > 0.0f ? 1 : -1;
    }
    if ((delta > 0.0f) != (wheelRemainder > 0.0f))
        wheelRemainder = 0.0f;
    wheelRemainder += delta;
    if (std::abs (wheelRemainder) < 0.1f - 1e-6f)
        return 0;
    const int step = wheelRemainder > 0.0f ? 1 : -1;
    wheelRemainder = 0.0f;
    return step;
}

namespace
{
void paintBox (juce::Graphics& g, juce::Rectangle<float> bounds, bool hovered)
{
    g.setColour (hovered ? theme::controlFill : theme::background);
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (hovered ? theme::outline : theme::controlOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
}
} // namespace

//==============================================================================
PatternSelector::PatternSelector()
{
    setName ("patternSelector");
}

void PatternSelector::show (const juce::String& name, juce::Colour newColour)
{
    if (name == text && newColour == colour)
        return;
    text = name;
    colour = newColour;
    repaint();
}

void PatternSelector::step (int delta)
{
    if (delta != 0 && onStep)
        onStep (delta);
}

void PatternSelector::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    paintBox (g, bounds, hoverPart >= 0);
    if (! colour.isTransparent())
    {
        g.setColour (colour);
        g.fillRect (17.0f, 4.0f, 3.0f, h - 8.0f);
    }
    juce::Path left, right;
    left.addTriangle (10.5f, h / 2 - 4, 10.5f, h / 2 + 4, 5.5f, h / 2);
    right.addTriangle (w - 10.5f, h / 2 - 4, w - 10.5f, h / 2 + 4, w - 5.5f, h / 2);
    g.setColour (hoverPart == 0 ? theme::text : theme::textDim);
    g.fillPath (left);
    g.setColour (hoverPart == 2 ? theme::text : theme::textDim);
    g.fillPath (right);
    g.setColour (theme::text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (text, juce::Rectangle<float> (23.0f, 0.0f, juce::jmax (w - 53.0f, 0.0f), h), juce::Justification::centredLeft, true);
    drawIcon (g, 5, { w - 29.0f, 4.0f, 10.0f, juce::jmax (h - 8.0f, 0.0f) }, hoverPart == 1 ? theme::text : theme::textDim);
    g.setColour (theme::controlOutline);
    g.fillRect (16.0f, 3.0f, 1.0f, h - 6.0f);
    g.fillRect (w - 17.0f, 3.0f, 1.0f, h - 6.0f);
}

void PatternSelector::mouseMove (const juce::MouseEvent& e)
{
    const int part = e.x < 16 ? 0 : (e.x >= getWidth() - 16 ? 2 : 1);
    if (part != hoverPart)
    {
        hoverPart = part;
        repaint();
    }
}

void PatternSelector::mouseExit (const juce::MouseEvent&)
{
    if (hoverPart != -1)
    {
        hoverPart = -1;
        repaint();
    }
}

void PatternSelector::mouseDown (const juce::MouseEvent& e)
{
    gesture.press (false);
    if (e.mods.isPopupMenu())
    {
        if (onClick)
            onClick();
        return;
    }
    if (e.x > 15 && e.x < getWidth() - 16)
        gesture.armed = true;
    else
        step (e.x < 16 ? -1 : 1);
}

void PatternSelector::mouseDrag (const juce::MouseEvent& e)
{
    step (gesture.drag (e.getDistanceFromDragStartY()));
}

void PatternSelector::mouseUp (const juce::MouseEvent&)
{
    const bool click = gesture.armed && ! gesture.moved;
    gesture.armed = gesture.moved = false;
    if (click && onClick)
        onClick();
}

void PatternSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    step (gesture.wheel (wheel));
}

//==============================================================================
PatternLengthBox::PatternLengthBox()
{
    setName ("patternLengthBox");
}

bool PatternLengthBox::show (int shownBars, bool isAutomatic)
{
    if (shownBars == bars && isAutomatic == automatic)
        return false;
    bars = shownBars;
    automatic = isAutomatic;
    repaint();
    return true;
}

void PatternLengthBox::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    paintBox (g, bounds.toFloat(), hovered);
    const int w = bounds.getWidth(), h = bounds.getHeight();
    const int s = juce::jmin (juce::jmax (w - 6, 0), 13);
    drawIcon (g, 74, { 3.0f + (float) (s - 13) / 2.0f, (float) (h - 13) / 2.0f, 13.0f, 13.0f },
              automatic ? theme::labelText : theme::textDim);
    g.setColour (automatic ? theme::textDim : theme::text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (juce::String (bars), juce::Rectangle<int> (3 + s, 0, juce::jmax (w - 6, 0) - s, juce::jmax (h, 0)),
                juce::Justification::centred, false);
}

void PatternLengthBox::mouseEnter (const juce::MouseEvent&) { hovered = true; repaint(); }
void PatternLengthBox::mouseExit (const juce::MouseEvent&) { hovered = false; repaint(); }

void PatternLengthBox::mouseDown (const juce::MouseEvent& e)
{
    dragStartBars = bars;
    if (e.mods.isPopupMenu() && onMenu)
        onMenu();
}

void PatternLengthBox::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || ! onChange)
        return;
    const int d = e.getDistanceFromDragStartY();
    if (d >= -13 && d <= 13)
        return;
    int steps = -d / 14;
    const int j = ladderPosition (dragStartBars);
    if (d >= 14 && barLadder[j] < dragStartBars)
        ++steps;
    const int count = barLadder[juce::jlimit (0, 11, j + steps)];
    if (count != bars || automatic)
        onChange (count);
}

void PatternLengthBox::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onChange)
        onChange (0);
}

void PatternLengthBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! onChange || wheel.deltaY == 0.0f)
        return;
    onChange (stepBars (bars, wheel.deltaY > 0.0f ? 1 : -1));
}

//==============================================================================
PatternBox::PatternBox() : juce::ComboBox ("patternBox") {}

void PatternBox::showPatterns (const juce::StringArray& names, int current)
{
    bool same = getNumItems() == names.size() && getSelectedId() == current + 1;
    for (int i = 0; same && i < names.size(); ++i)
        same = getItemText (i) == names[i];
    if (same)
        return;
    clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        addItem (names[i].isEmpty() ? juce::String (" ") : names[i], i + 1);
    setSelectedId (current + 1, juce::dontSendNotification);
}

void PatternBox::mouseDown (const juce::MouseEvent& e)
{
    gesture.press (isEnabled() && ! e.mods.isPopupMenu());
}

void PatternBox::mouseDrag (const juce::MouseEvent& e)
{
    const int delta = gesture.drag (e.getDistanceFromDragStartY());
    if (delta != 0 && onStep)
        onStep (delta);
}

void PatternBox::mouseUp (const juce::MouseEvent&)
{
    const bool click = gesture.armed && ! gesture.moved;
    gesture.armed = gesture.moved = false;
    if (click)
        showPopup();
}

void PatternBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.isInertial)
        return;
    const int delta = gesture.wheel (wheel);
    if (delta != 0 && onStep)
        onStep (delta);
}
} // namespace kelv::mainwindow
