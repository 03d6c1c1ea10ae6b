#include "ui/midiout/ControlSettings.h"

#include "app/Translation.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"

#include <algorithm>

namespace kelv
{
namespace
{
    // One control copied by "Copy", shared by every panel for the life of the program.
    struct Clipboard
    {
        midiout::Control control;
        bool filled = false;
    };

    Clipboard& clipboard()
    {
        static Clipboard c;
        return c;
    }

    void setUpSlider (juce::Slider& s, int max)
    {
        s.setSliderStyle (juce::Slider::IncDecButtons);
        s.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 52, 24);
        s.setRange (0.0, (double) max, 1.0);
    }
} // namespace

ControlSettings::ControlSettings (const midiout::Control& control, std::function<void (const midiout::Control&)> accepted)
    : onAccept (std::move (accepted))
{
    typeBox.addItem ("CC", 1);
    typeBox.addItem ("RPN", 2);
    typeBox.addItem ("NRPN", 3);
    typeBox.addItem (tr ("Channel aftertouch"), 4);
    typeBox.addItem (tr ("Note"), 5);
    typeBox.onChange = [this] { updateForType(); };

    overrideBox.addItem (tr ("Default"), 1);
    for (int c = 1; c <= 16; ++c)
        overrideBox.addItem (juce::String (c), c + 1);

    setUpSlider (controller, 127);
    setUpSlider (low, 16383);
    setUpSlider (high, 16383);
    setUpSlider (noteOff, 16383);

    for (auto* c : std::initializer_list<juce::Component*> { &typeBox, &overrideBox, &fullName, &shortName, &controller, &low, &high, &noteOff })
        addAndMakeVisible (c);

    for (const char* text : { "Type", "Full name", "Short name", "Controller", "Range", "Channel override", "Note off" })
    {
        auto* label = captions.add (new juce::Label ({}, tr (text)));
        label->setFont (12.0f);
        addAndMakeVisible (label);
    }

    copy.setButtonText (tr ("Copy"));
    paste.setButtonText (tr ("Paste"));
    reset.setButtonText (tr ("Reset"));
    accept.setButtonText (tr ("Accept"));
    copy.onClick = [this]
    {
        clipboard() = { current(), true };
        paste.setEnabled (true);
    };
    paste.setEnabled (clipboard().filled);
    paste.onClick = [this]
    {
        if (clipboard().filled)
            load (clipboard().control);
    };
    reset.onClick = [this] { load (midiout::Control {}); };
    accept.onClick = [this]
    {
        const auto taken = current();
        auto callback = onAccept;
        if (auto* window = dynamic_cast<juce::DialogWindow*> (getTopLevelComponent()))
            window->exitModalState (0);
        if (callback)
            callback (taken);
    };
    for (auto* b : { &copy, &paste, &reset, &accept })
        addAndMakeVisible (b);

    load (control);
    setSize (400, 274);
}

void ControlSettings::load (const midiout::Control& c)
{
    typeBox.setSelectedId (c.type + 1, juce::dontSendNotification);
    fullName.setText (juce::String::fromUTF8 (c.fullName.c_str()), false);
    shortName.setText (juce::String::fromUTF8 (c.shortName.c_str()), false);
    updateForType();
    controller.setValue (std::max (0, c.number), juce::dontSendNotification);
    low.setValue (c.low, juce::dontSendNotification);
    high.setValue (c.high, juce::dontSendNotification);
    overrideBox.setSelectedId (c.channelOverride + 2, juce::dontSendNotification);
    noteOff.setValue (c.noteOff, juce::dontSendNotification);
    activeOnAccept = c.active || c.number < 0;
}

void ControlSettings::updateForType()
{
    const int t = std::max (1, typeBox.getSelectedId()) - 1;
    controller.setRange (0.0, t == 1 || t == 2 ? 16383.0 : 127.0, 1.0);
    controller.setEnabled (t != 3);
    captions[3]->setText (t == 4 ? tr ("Velocity") : tr ("Controller"), juce::dontSendNotification);
    noteOff.setEnabled (t == 4);
}

midiout::Control ControlSettings::current() const
{
    midiout::Control c;
    c.type = std::clamp (typeBox.getSelectedId() - 1, 0, 4);
    c.fullName = fullName.getText().toStdString();
    c.shortName = shortName.getText().toStdString();
    c.number = (int) controller.getValue();
    c.low = (int) low.getValue();
    c.high = (int) high.getValue();
    c.noteOff = (int) noteOff.getValue();
    c.channelOverride = overrideBox.getSelectedId() - 2;
    c.active = activeOnAccept;
    return c;
}

void ControlSettings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (theme::paletteSnapshot()[1]));
    g.setColour (theme::text);
    g.setFont (12.0f);
    g.drawText (juce::String::fromUTF8 ("\xe2\x80\x93"), dash, juce::Justification::centred);
}

void ControlSettings::resized()
{
    auto area = getLocalBounds().reduced (14);
    auto row = [&] (int index)
    {
        auto r = area.removeFromTop (24);
        area.removeFromTop (6);
        captions[index]->setBounds (r.removeFromLeft (116));
        return r;
    };
    typeBox.setBounds (row (0));
    fullName.setBounds (row (1));
    shortName.setBounds (row (2));
    controller.setBounds (row (3).removeFromLeft (116));
    auto range = row (4);
    low.setBounds (range.removeFromLeft (116));
    dash = range.removeFromLeft (24);
    high.setBounds (range.removeFromLeft (116));
    overrideBox.setBounds (row (5).removeFromLeft (116));
    noteOff.setBounds (row (6).removeFromLeft (116));
    auto buttons = area.removeFromTop (28);
    const int w = buttons.getWidth() / 4;
    for (auto* b : { &copy, &paste, &reset, &accept })
        b->setBounds (buttons.removeFromLeft (w).reduced (2, 0));
}
} // namespace kelv
