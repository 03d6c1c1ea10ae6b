#include "ui/workspace/TouchKeyboard.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/pianoroll/NoteNames.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/ToolWindow.h"

#include <cmath>

namespace kelv
{
namespace
{
constexpr int whiteIndex[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
constexpr int whiteSemitone[7] = { 0, 2, 4, 5, 7, 9, 11 };

bool isBlack (int key) { return key % 12 == 1 || key % 12 == 3 || key % 12 == 6 || key % 12 == 8 || key % 12 == 10; }

int floorDiv (int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

/** The white key n white steps above a white key. */
int whiteKeyAbove (int whiteKey, int steps)
{
    const int index = whiteIndex[whiteKey % 12] + steps;
    return floorDiv (whiteKey, 12) * 12 + floorDiv (index, 7) * 12 + whiteSemitone[((index % 7) + 7) % 7];
}

int highestWhiteFrom (int lowest, int whiteKeys) { return whiteKeyAbove (lowest, whiteKeys - 1); }

juce::String noteName (int key) { return juce::String (noteNameWithOctave (key)); }
} // namespace

//==============================================================================
int TouchKeyboardPanel::KeyLayout::highestWhiteKey() const
{
    return highestWhiteFrom (lowestKey, whiteKeys);
}

juce::Rectangle<float> TouchKeyboardPanel::KeyLayout::keyBounds (int key) const
{
    const float d = width / (float) std::max (1, whiteKeys);
    const int pc = ((key % 12) + 12) % 12;
    const int octave = floorDiv (key, 12);
    const int base = whiteIndex[pc] + (octave - floorDiv (lowestKey, 12)) * 7 - whiteIndex[((lowestKey % 12) + 12) % 12];
    if (! isBlack (pc))
        return { (float) base * d, 0.0f, d, height };
    return { (float) (base + 1) * d - 0.5f * blackWidth * d, 0.0f, blackWidth * d, blackHeight * height };
}

int TouchKeyboardPanel::KeyLayout::keyAt (float x, float y) const
{
    if (x < 0.0f || y < 0.0f || x >= width || y >= height)
        return -1;
    const float d = width / (float) std::max (1, whiteKeys);
    const int g = whiteKeyAbove (lowestKey, (int) std::floor (x / d));
    const auto inside = [x, y] (juce::Rectangle<float> r) { return x >= r.getX() && y >= r.getY() && x < r.getRight() && y < r.getBottom(); };
    int key = g;
    if (y < height * blackHeight)
    {
        if (g > lowestKey && isBlack (g - 1) && inside (keyBounds (g - 1)))
            key = g - 1;
        else if (isBlack (g + 1) && inside (keyBounds (g + 1)))
            key = g + 1;
    }
    return key >= 128 ? -1 : key;
}

//==============================================================================
TouchKeyboardPanel::Keys::Keys (AudioEngine& engineToUse) : engine (engineToUse)
{
    audition.setSend ([this] (int channel, int key, float velocity, bool on) {
        if (live)
            engine.noteFromUi (channel, key, velocity, on, true);
        if (on)
            pressed[key] = velocity;
        else
            pressed.erase (key);
        repaint();
    });
}

TouchKeyboardPanel::Keys::~Keys()
{
    audition.stopAll();
}

void TouchKeyboardPanel::Keys::releaseTouch (int tag)
{
    audition.release (tag);
}

void TouchKeyboardPanel::Keys::press (const juce::MouseEvent& e)
{
    const int tag = e.source.getIndex();
    const int channel = channelToPlay ? channelToPlay() : -1;
    const auto position = e.position;
    const int key = getLocalBounds().toFloat().contains (position) ? layout.keyAt (position.x, position.y) : -1;
    const auto found = touchKeys.find (tag);
    const int previous = found != touchKeys.end() && audition.holdsTag (tag) ? found->second : -1;
    if (key < 0 || channel < 0)
    {
        releaseTouch (tag);
        return;
    }
    if (key == previous)
        return;
    releaseTouch (tag);

    float velocity = fixedVelocity ? fixedVelocity (0.0f) : -1.0f;
    if (velocity < 0.0f)
    {
        const auto r = layout.keyBounds (key);
        const float depth = r.getHeight() > 0.0f ? juce::jlimit (0.0f, 1.0f, (position.y - r.getY()) / r.getHeight()) : 1.0f;
        velocity = 0.2f + 0.8f * std::sqrt (depth);
    }
    audition.play (channel, key, velocity, tag);
    touchKeys[tag] = key;
}

void TouchKeyboardPanel::Keys::mouseDown (const juce::MouseEvent& e) { press (e); }
void TouchKeyboardPanel::Keys::mouseDrag (const juce::MouseEvent& e) { press (e); }
void TouchKeyboardPanel::Keys::mouseUp (const juce::MouseEvent& e) { releaseTouch (e.source.getIndex()); }

void TouchKeyboardPanel::Keys::mouseExit (const juce::MouseEvent& e)
{
    if (! e.mods.isAnyMouseButtonDown())
        releaseTouch (e.source.getIndex());
}

void TouchKeyboardPanel::Keys::visibilityChanged()
{
    if (! isShowing())
        audition.stopAll();
}

void TouchKeyboardPanel::Keys::parentHierarchyChanged()
{
    if (! isShowing())
        audition.stopAll();
}

void TouchKeyboardPanel::Keys::focusLost (FocusChangeType)
{
    audition.stopAll();
}

void TouchKeyboardPanel::Keys::resized()
{
    layout.width = (float) getWidth();
    layout.height = (float) getHeight();
}

void TouchKeyboardPanel::Keys::drawKeys (juce::Graphics& g, bool black)
{
    const int top = std::min (127, layout.highestWhiteKey() + (black ? 1 : 0));
    for (int key = layout.lowestKey; key <= top; ++key)
    {
        if (isBlack (key) != black)
            continue;
        const auto r = layout.keyBounds (key);
        if (r.getRight() > layout.width + 0.5f)
            continue;
        const auto down = pressed.find (key);
        const bool isDown = down != pressed.end();
        if (! black)
        {
            g.setColour (isDown ? theme::keyWhite.interpolatedWith (theme::accent, 0.35f + 0.5f * down->second) : theme::keyWhite);
            g.fillRoundedRectangle (r.getX() + 1.0f, r.getY(), r.getWidth() - 2.0f, r.getHeight() - 1.0f, 3.0f);
            const bool isC = key % 12 == 0;
            if (showNoteNames && (isC || isDown))
            {
                g.setColour (isDown ? theme::textOnAccent : juce::Colour (0xff6b707a));
                g.setFont (juce::Font (11.0f, isC ? juce::Font::bold : juce::Font::plain));
                g.drawText (noteName (key), juce::Rectangle<float> (r.getX() + 1.0f, r.getY(), r.getWidth() - 2.0f, r.getHeight() - 7.0f).toNearestInt(),
                            juce::Justification::centredBottom, false);
            }
        }
        else
        {
            g.setColour (isDown ? theme::accent.withMultipliedBrightness (0.6f + 0.4f * down->second) : theme::keyBlack);
            g.fillRoundedRectangle (r.getX(), r.getY() - 3.0f, r.getWidth(), r.getHeight() + 3.0f, 3.0f);
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.fillRect (r.getX() + 3.0f, r.getBottom() - 6.0f, r.getWidth() - 6.0f, 6.0f);
        }
    }
}

void TouchKeyboardPanel::Keys::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    drawKeys (g, false);
    drawKeys (g, true);
    g.setColour (theme::accent.withAlpha (0.8f));
    g.fillRect (0.0f, 0.0f, layout.width, 2.0f);
}

//==============================================================================
TouchKeyboardPanel::TouchKeyboardPanel (AudioEngine& engineToUse, bool live) : engine (engineToUse), keys (engineToUse)
{
    keys.live = live;
    keys.channelToPlay = [this] { return engine.getFocusedChannel(); };
    keys.fixedVelocity = [this] (float) {
        return velocityModeBox.getSelectedItemIndex() == 0 ? -1.0f : (float) fixedVelocitySlider.getValue() / 100.0f;
    };
    addAndMakeVisible (keys);

    octaveDownButton.setTooltip (tr ("One octave down"));
    octaveDownButton.onClick = [this] { shiftOctave (-1); };
    octaveUpButton.setTooltip (tr ("One octave up"));
    octaveUpButton.onClick = [this] { shiftOctave (1); };
    addAndMakeVisible (octaveDownButton);
    addAndMakeVisible (octaveUpButton);

    rangeLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    rangeLabel.setJustificationType (juce::Justification::centred);
    rangeLabel.setColour (juce::Label::textColourId, theme::text);
    addAndMakeVisible (rangeLabel);

    keySizeBox.addItemList ({ tr ("Small keys"), tr ("Medium keys"), tr ("Large keys") }, 1);
    keySizeBox.setSelectedItemIndex (1, juce::dontSendNotification);
    keySizeBox.onChange = [this] { applyKeySize(); };
    addAndMakeVisible (keySizeBox);

    velocityModeBox.addItemList ({ tr ("Velocity: where you touch"), tr ("Velocity: fixed") }, 1);
    velocityModeBox.setSelectedItemIndex (0, juce::dontSendNotification);
    velocityModeBox.setTooltip (tr ("Where you touch: near the top of a key plays soft, near the bottom loud"));
    velocityModeBox.onChange = [this] { fixedVelocitySlider.setEnabled (velocityModeBox.getSelectedItemIndex() == 1); };
    addAndMakeVisible (velocityModeBox);

    fixedVelocitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    fixedVelocitySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 20);
    fixedVelocitySlider.setRange (1.0, 100.0, 1.0);
    fixedVelocitySlider.setValue (80.0, juce::dontSendNotification);
    fixedVelocitySlider.setEnabled (false);
    addAndMakeVisible (fixedVelocitySlider);

    noteNamesToggle.setButtonText (tr ("Note names"));
    noteNamesToggle.setToggleState (true, juce::dontSendNotification);
    noteNamesToggle.onClick = [this] {
        keys.showNoteNames = noteNamesToggle.getToggleState();
        keys.repaint();
    };
    addAndMakeVisible (noteNamesToggle);

    statusLabel.setFont (juce::Font (13.0f));
    statusLabel.setColour (juce::Label::textColourId, theme::textDim);
    statusLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (statusLabel);

    if (live)
        startTimerHz (10);
    timerCallback();
    setSize (820, 210);
    applyKeySize();
}

TouchKeyboardPanel::~TouchKeyboardPanel()
{
    stopTimer();
    keys.audition.stopAll();
}

void TouchKeyboardPanel::applyKeySize()
{
    const int counts[] = { 35, 28, 21 };
    keys.layout.whiteKeys = counts[juce::jlimit (0, 2, keySizeBox.getSelectedItemIndex())];
    int start = floorDiv (keys.layout.lowestKey, 12) * 12;
    while (start >= 12 && highestWhiteFrom (start, keys.layout.whiteKeys) >= 128)
        start -= 12;
    keys.layout.lowestKey = start;
    keys.audition.stopAll();
    updateRange();
    keys.repaint();
}

void TouchKeyboardPanel::shiftOctave (int octaves)
{
    keys.audition.stopAll();
    const int whites = keys.layout.whiteKeys;
    int start = floorDiv (keys.layout.lowestKey, 12) * 12;
    for (int i = 0; i < std::abs (octaves); ++i)
    {
        const int next = start + (octaves < 0 ? -12 : 12);
        if (next < 0 || highestWhiteFrom (next, whites) > 127)
            break;
        start = next;
    }
    while (start >= 12 && highestWhiteFrom (start, whites) >= 128)
        start -= 12;
    keys.layout.lowestKey = start;
    updateRange();
    keys.repaint();
}

void TouchKeyboardPanel::updateRange()
{
    const auto& layout = keys.layout;
    rangeLabel.setText (noteName (layout.lowestKey) + " - " + noteName (layout.highestWhiteKey()), juce::dontSendNotification);
    octaveDownButton.setEnabled (layout.lowestKey > 11);
    octaveUpButton.setEnabled (highestWhiteFrom (layout.lowestKey + 12, layout.whiteKeys) < 128);
}

void TouchKeyboardPanel::timerCallback()
{
    const int index = engine.getFocusedChannel();
    if (index != lastChannel)
    {
        keys.audition.stopAll();
        lastChannel = index;
    }
    const auto& channels = engine.getSong().channels;
    statusLabel.setText (index >= 0 && index < (int) channels.size()
                             ? trArgs ("Plays: {0}", { juce::String::fromUTF8 (channels[(size_t) index].name.c_str()) })
                             : tr ("Select a channel in the Channel Deck"),
                         juce::dontSendNotification);
}

void TouchKeyboardPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::controlFill);
}

void TouchKeyboardPanel::resized()
{
    auto area = getLocalBounds();
    auto strip = area.removeFromTop (std::min (38, area.getHeight()));
    keys.setBounds (area);
    strip = strip.reduced (10, 6);
    auto take = [&strip] (int width) { return strip.removeFromLeft (std::min (width, strip.getWidth())); };
    octaveDownButton.setBounds (take (30));
    rangeLabel.setBounds (take (92));
    octaveUpButton.setBounds (take (30));
    take (12);
    keySizeBox.setBounds (take (124));
    take (8);
    velocityModeBox.setBounds (take (196));
    take (6);
    fixedVelocitySlider.setBounds (take (120));
    take (8);
    noteNamesToggle.setBounds (take (110));
    statusLabel.setBounds (strip);
}

//==============================================================================
bool isTouchKeyboardOpen()
{
    return findToolWindow ("touch-keyboard") != nullptr;
}

void toggleTouchKeyboard (AudioEngine& engine)
{
    if (auto* open = findToolWindow ("touch-keyboard"))
    {
        if (auto* content = open->getContentComponent())
            closeToolWindowOf (content);
        return;
    }
    auto* window = openToolWindow (std::make_unique<TouchKeyboardPanel> (engine, true), tr ("Touch keyboard"), "touch-keyboard");
    if (auto* main = juce::TopLevelWindow::getTopLevelWindow (0); window != nullptr && main != nullptr && main != window)
    {
        const auto b = main->getScreenBounds();
        window->setTopLeftPosition (b.getWidth() / 2 + b.getX() - window->getWidth() / 2, b.getY() + b.getHeight() - window->getHeight() - 40);
    }
}

std::unique_ptr<TouchKeyboardPanel> makeTouchKeyboardPanelForSnapshot (AudioEngine& engine)
{
    auto panel = std::make_unique<TouchKeyboardPanel> (engine, false);
    panel->keys.pressed = { { 60, 0.95f }, { 64, 0.7f }, { 67, 0.45f }, { 70, 0.8f } };
    panel->keys.repaint();
    return panel;
}
} // namespace kelv
