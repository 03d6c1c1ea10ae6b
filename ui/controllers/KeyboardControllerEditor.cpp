#include "ui/controllers/KeyboardControllerEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/Instrument.h"
#include "model/Song.h"
#include "ui/controllers/UnitSpec.h"
#include "ui/widgets/Hints.h"

namespace kelv
{
namespace
{
constexpr int keyCount = 132;
const juce::Colour background (0xff0e0f12), grid (0xff2a2d34), teal (0xff4cc9c0), blackKey (0xff17181c), whiteKey (0xffd9dbe0),
    secondaryText (0xffa1a6b0), text (0xffeceef2), accent (0xffe5383b), panel (0xff1b1d22);

bool isBlackKey (int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

juce::String noteName (int note)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}
} // namespace

int KeyValues::keyAt (float x) const
{
    const float kw = (float) getWidth() / (float) keyCount;
    return kw > 0.0f ? juce::jlimit (0, keyCount - 1, (int) std::floor (x / kw)) : 0;
}

float KeyValues::valueAt (float y) const
{
    const float h = (float) getHeight();
    return juce::jlimit (0.0f, 1.0f, (h - 18.0f - y) / std::max (h - 18.0f, 1.0f));
}

void KeyValues::mouseMove (const juce::MouseEvent& e)
{
    const int key = keyAt (e.position.x);
    if (key != hoverKey)
    {
        hoverKey = key;
        repaint();
    }
}

void KeyValues::mouseExit (const juce::MouseEvent&)
{
    if (hoverKey != -1)
    {
        hoverKey = -1;
        repaint();
    }
}

void KeyValues::mouseDown (const juce::MouseEvent& e)
{
    const auto data = getData ? getData() : std::nullopt;
    if (! data)
        return;
    pressData = *data;
    straightLine = e.mods.isRightButtonDown();
    pressKey = lastKey = keyAt (e.position.x);
    pressValue = lastValue = valueAt (e.position.y);
    drawTo (e);
}

void KeyValues::mouseDrag (const juce::MouseEvent& e) { drawTo (e); }

void KeyValues::drawTo (const juce::MouseEvent& e)
{
    const int d = keyAt (e.position.x);
    const float value = valueAt (e.position.y);
    KeyboardControllerData base;
    int anchorKey;
    float anchorValue;
    if (straightLine)
    {
        base = pressData;
        anchorKey = pressKey;
        anchorValue = pressValue;
    }
    else
    {
        const auto now = getData ? getData() : std::nullopt;
        base = now ? *now : pressData;
        anchorKey = lastKey;
        anchorValue = lastValue;
    }
    if (d == anchorKey)
        base.values[(size_t) d] = value;
    else
        for (int i = std::min (anchorKey, d); i <= std::max (anchorKey, d); ++i)
            base.values[(size_t) i] = anchorValue + (value - anchorValue) * (float) (i - anchorKey) / (float) (d - anchorKey);
    lastKey = d;
    lastValue = value;
    hoverKey = d;
    if (setData)
        setData (base);
    repaint();
}

void KeyValues::paint (juce::Graphics& g)
{
    const auto data = getData ? getData() : std::nullopt;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float kw = w / (float) keyCount;
    const float vh = std::max (h - 18.0f, 0.0f);
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (grid);
    for (float f : { 0.25f, 0.5f, 0.75f })
        g.drawHorizontalLine ((int) (f * vh), 0.0f, w);
    const float p = kw > 3.0f ? 0.5f : 0.0f;
    for (int i = 0; i < keyCount; ++i)
    {
        const float x = (float) i * kw;
        if (i % 12 == 0)
        {
            g.setColour (grid.withAlpha (0.6f));
            g.drawVerticalLine ((int) x, 0.0f, vh);
        }
        if (data)
        {
            const float v = data->values[(size_t) i];
            g.setColour (teal.withAlpha (i == hoverKey ? 1.0f : 0.8f));
            g.fillRect (x + 0.5f, vh - v * vh, std::max (kw - 1.0f, 1.0f), v * vh);
        }
        g.setColour (isBlackKey (i % 128) ? blackKey : whiteKey);
        g.fillRect (x + p, vh + 2.0f, std::max (kw - 2.0f * p, 0.0f), 16.0f);
        if (i % 12 == 0)
        {
            g.setColour (secondaryText);
            g.setFont (11.0f);
            g.drawText (noteName (i), juce::Rectangle<float> (x + 2.0f, 2.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);
        }
    }
    if (getOutput)
    {
        g.setColour (accent);
        g.drawHorizontalLine ((int) (vh - juce::jlimit (0.0f, 1.0f, getOutput()) * vh), 0.0f, w);
    }
    if (data && hoverKey >= 0)
    {
        g.setColour (text);
        g.setFont (11.0f);
        g.drawText (noteName (hoverKey) + "  " + juce::String (data->values[(size_t) hoverKey], 3),
                    juce::Rectangle<float> (6.0f, 3.0f, std::max (w - 12.0f, 0.0f), std::max (vh - 6.0f, 0.0f)), juce::Justification::topRight);
    }
}

KeyboardControllerEditor::KeyboardControllerEditor (AudioEngine& e, std::function<ChannelDef* (Song&)> finder, std::function<float()> output)
    : engine (e), findChannel (std::move (finder)), outputValue (std::move (output))
{
    title.setText (tr ("Keyboard Controller: the last key played sets the output to that key's value"), juce::dontSendNotification);
    title.setFont (juce::Font (13.0f, juce::Font::bold));
    addAndMakeVisible (title);

    keys.setTooltip (tr ("Drag to draw each key's value; right-drag draws a straight line"));
    keys.getData = [this] { return data(); };
    keys.setData = [this] (const KeyboardControllerData& d) { edit ([d] (KeyboardControllerData& target) { target = d; }); };
    if (outputValue)
        keys.getOutput = outputValue;
    addAndMakeVisible (keys);

    noteOffKnob = std::make_unique<ctlui::Knob> (
        &engine, ctlui::unitSpec (tr ("Note off value"), 0.0, std::nullopt),
        [this] { const auto d = data(); return d ? (double) d->noteOffValue : 0.0; },
        [this] (double v) { edit ([v] (KeyboardControllerData& d) { d.noteOffValue = (float) v; }); });
    noteOffKnob->label = tr ("Note off");
    addAndMakeVisible (*noteOffKnob);

    autoRelease.setButtonText (tr ("Auto release"));
    ui::setControlHint (autoRelease, tr ("When no key is held, the output goes to the note-off value"), false, false);
    autoRelease.onClick = [this]
    {
        const bool on = autoRelease.getToggleState();
        edit ([on] (KeyboardControllerData& d) { d.autoRelease = on; });
    };
    addAndMakeVisible (autoRelease);

    struct ButtonRow
    {
        juce::TextButton* button;
        const char* text;
        const char* hint;
        std::function<void (KeyboardControllerData&)> change;
    };
    for (auto& b : std::initializer_list<ButtonRow> {
             { &ramp, "Ramp", "Every key's value rising from 0 (lowest key) to 1 (C10)",
               [] (KeyboardControllerData& d) { for (int i = 0; i < keyCount; ++i) d.values[(size_t) i] = std::min ((float) i / 127.0f, 1.0f); } },
             { &invert, "Invert", "Every value turned upside down (1 - value)",
               [] (KeyboardControllerData& d) { for (auto& v : d.values) v = 1.0f - v; } },
             { &clear, "Clear", "Every key's value 0", [] (KeyboardControllerData& d) { d.values.fill (0.0f); } } })
    {
        b.button->setButtonText (tr (b.text));
        ui::setControlHint (*b.button, tr (b.hint), false, false);
        b.button->onClick = [this, change = b.change] { edit (change); };
        addAndMakeVisible (*b.button);
    }
    setSize (760, 300);
    refresh();
    startTimerHz (20);
}

KeyboardControllerEditor::~KeyboardControllerEditor() { stopTimer(); }

std::optional<KeyboardControllerData> KeyboardControllerEditor::data()
{
    auto* c = findChannel ? findChannel (const_cast<Song&> (engine.getSong())) : nullptr;
    if (c == nullptr || c->instrument != 8)
        return std::nullopt;
    return readKeyboardControllerState (c->controllerState);
}

void KeyboardControllerEditor::edit (std::function<void (KeyboardControllerData&)> change)
{
    engine.edit ([finder = findChannel, change] (Song& song)
    {
        auto* c = finder ? finder (song) : nullptr;
        if (c == nullptr || c->instrument != 8)
            return;
        auto d = readKeyboardControllerState (c->controllerState);
        if (! d)
            return;
        change (*d);
        c->controllerState = writeKeyboardControllerState (*d, std::move (c->controllerState));
    }, true);
    refresh();
}

void KeyboardControllerEditor::refresh()
{
    const auto d = data();
    autoRelease.setToggleState (d && d->autoRelease, juce::dontSendNotification);
    keys.repaint();
    noteOffKnob->repaint();
}

void KeyboardControllerEditor::timerCallback()
{
    if (! isShowing())
        return;
    const auto d = data();
    const float output = outputValue ? outputValue() : 0.0f;
    const float b = d ? d->noteOffValue + (d->autoRelease ? 2.0f : 0.0f) : -1.0f;
    const float signature = 7.0f * output + b;
    if (signature == shownSignature)
        return;
    shownSignature = signature;
    refresh();
}

void KeyboardControllerEditor::paint (juce::Graphics& g) { g.fillAll (panel); }

void KeyboardControllerEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    title.setBounds (area.removeFromTop (22));
    area.removeFromTop (4);
    auto band = area.removeFromBottom (64);
    keys.setBounds (area);
    band.removeFromTop (6);
    noteOffKnob->setBounds (band.removeFromLeft (70));
    band.removeFromLeft (8);
    autoRelease.setBounds (band.removeFromLeft (130).withSizeKeepingCentre (130, 24));
    for (auto* b : { &clear, &invert, &ramp })
    {
        b->setBounds (band.removeFromRight (80).withSizeKeepingCentre (76, 26));
        if (b != &ramp)
            band.removeFromRight (6);
    }
}

std::unique_ptr<juce::Component> makeKeyboardControllerEditor (AudioEngine& engine, int channel)
{
    auto finder = [channel] (Song& song) -> ChannelDef*
    { return channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel] : nullptr; };
    auto output = [&engine, channel]
    {
        const auto inst = engine.channelInstrument (channel);
        return inst != nullptr ? inst->readout (0) : 0.0f;
    };
    return std::make_unique<KeyboardControllerEditor> (engine, std::move (finder), std::move (output));
}
} // namespace kelv
