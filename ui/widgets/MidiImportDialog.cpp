#include "ui/widgets/MidiImportDialog.h"

#include "app/Translation.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

#include <span>

namespace kelv
{
//==============================================================================
MidiChannelFilter::MidiChannelFilter()
{
    setSize (240, 44);
    setTooltip (tr ("Deselect MIDI channels to filter out (right-click: only this one)"));
}

MidiChannelFilter::~MidiChannelFilter() = default;

void MidiChannelFilter::mouseDown (const juce::MouseEvent& e)
{
    const int cellWidth = std::max (1, getWidth() / 8);
    const int column = juce::jlimit (0, 7, (int) (e.position.x / (float) cellWidth));
    const int row = e.position.y >= (float) (getHeight() / 2) ? 1 : 0;
    const auto bit = (std::uint16_t) (1u << (8 * row + column));

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown()) // the popup-menu click solos
        mask = mask == bit ? (std::uint16_t) 0xffff : bit;
    else
        mask ^= bit;

    repaint();
}

void MidiChannelFilter::paint (juce::Graphics& g)
{
    const float cw = getWidth() / 8.0f, ch = getHeight() / 2.0f;
    g.setFont (juce::Font (11.0f));

    for (int i = 0; i < 16; ++i)
    {
        const bool on = (mask >> i) & 1;
        const juce::Rectangle<float> cell ((i % 8) * cw + 1.5f, (i / 8) * ch + 1.5f, std::max (cw - 3.0f, 0.0f),
                                           std::max (ch - 3.0f, 0.0f));
        g.setColour (on ? theme::accent : theme::controlFill);
        g.fillRoundedRectangle (cell, 3.0f);
        g.setColour (on ? theme::text : theme::textDim);
        g.drawText (juce::String (i + 1), cell, juce::Justification::centred, false);
    }
}

//==============================================================================
midiimport::Options firstMidiImportOptions()
{
    midiimport::Options options;
    options.perTrack = true;
    options.timeSignature = true;
    options.routeToInserts = true;
    return options;
}

namespace
{
    struct SwitchDef
    {
        const char* text;
        const char* tooltip;
        bool midiimport::Options::*option;
    };

    constexpr const char* realignTip = "Removes any silent part at the beginning";
    constexpr const char* zeroTip = "Don't treat note on messages with zero velocity as note off";

    const SwitchDef patternSwitches[] = {
        { "Blend with existing data", "Don't delete the channel's notes before importing", &midiimport::Options::blend },
        { "Realign events", realignTip, &midiimport::Options::realign },
        { "Import zero velocity notes", zeroTip, &midiimport::Options::zeroVelocityNotes },
    };

    const SwitchDef channelSwitches[] = {
        { "Start new project", "Start a blank project, or add to the open one", &midiimport::Options::newProject },
        { "Realign events", realignTip, &midiimport::Options::realign },
        { "Import time signatures", "The file's time signature becomes the new project's", &midiimport::Options::timeSignature },
        { "Create one channel per track", "One channel per track, or per MIDI channel", &midiimport::Options::perTrack },
        { "Set mixer tracks for new channels", "Route new channels to consecutive mixer tracks",
          &midiimport::Options::routeToInserts },
        { "Import zero velocity notes", zeroTip, &midiimport::Options::zeroVelocityNotes },
    };

    bool fileHasController (const midiimport::ParsedMidi& parsed, int number)
    {
        for (const auto& e : parsed.events)
            if ((e.status & 0xf0) == 0xb0 && e.data1 == number)
                return true;
        return false;
    }
} // namespace

class MidiImportWindow final : public juce::AlertWindow
{
public:
    class Content final : public juce::Component
    {
    public:
        ~Content() override = default;
        void resized() override
        {
            if (layout)
                layout();
        }
        std::function<void()> layout;
    };

    MidiImportWindow (const juce::String& message, const midiimport::ParsedMidi& parsed, const midiimport::Options& caller,
                      bool isIntoPattern)
        : juce::AlertWindow (tr ("Import MIDI data"), message, juce::MessageBoxIconType::NoIcon),
          intoPattern (isIntoPattern),
          options (caller)
    {
        const auto defs = intoPattern ? std::span<const SwitchDef> (patternSwitches) : std::span<const SwitchDef> (channelSwitches);
        for (const auto& def : defs)
        {
            auto& button = switches.emplace_back (std::make_unique<juce::ToggleButton> (tr (def.text)));
            button->setTooltip (tr (def.tooltip));
            button->setToggleState (options.*(def.option), juce::dontSendNotification);
            content.addAndMakeVisible (*button);
            shownSwitches.push_back (button.get());
        }

        fillTrackBox (parsed);
        channelFilter.mask = options.midiChannels;

        channelTypeBox.addItem (tr ("Tavlen synth"), 1);
        channelTypeBox.addItem (tr ("MIDI Out"), 2);
        channelTypeBox.setSelectedId (options.midiOutChannels ? 2 : 1, juce::dontSendNotification);
        channelTypeBox.setTooltip (tr ("MIDI Out channels play the plugins on their MIDI port, on the note's MIDI channel"));

        fillControllerBox (parsed);

        addRow ("Which tracks to import?", trackBox);
        addRow ("Which channels to import?", channelFilter);
        if (! intoPattern)
            addRow ("Channel type", channelTypeBox);
        addRow ("Which controller?", controllerBox);

        content.layout = [this] { layOut(); };
        const int n = (int) shownSwitches.size();
        content.setSize (440, 26 * ((n + 1) / 2) + 124 + (intoPattern ? 0 : 30));
        addCustomComponent (&content);

        addButton (tr ("Accept"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    ~MidiImportWindow() override = default;

    midiimport::Options result() const
    {
        auto out = options;
        const auto state = [this] (size_t i) { return switches[i]->getToggleState(); };

        if (intoPattern)
        {
            out.blend = state (0);
            out.realign = state (1);
            out.zeroVelocityNotes = state (2);
        }
        else
        {
            out.newProject = state (0);
            out.realign = state (1);
            out.timeSignature = state (2);
            out.perTrack = state (3);
            out.routeToInserts = state (4);
            out.zeroVelocityNotes = state (5);
            out.midiOutChannels = channelTypeBox.getSelectedId() == 2;
        }

        out.track = entryOf (trackList, trackBox.getSelectedId());
        out.midiChannels = channelFilter.mask;
        out.controller = entryOf (controllerList, controllerBox.getSelectedId());
        return out;
    }

    bool intoPattern;
    midiimport::Options options;
    Content content;
    std::vector<std::unique_ptr<juce::ToggleButton>> switches;
    std::vector<juce::Component*> shownSwitches;
    juce::ComboBox trackBox, controllerBox, channelTypeBox;
    std::vector<int> trackList, controllerList;
    MidiChannelFilter channelFilter;
    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<juce::Component*> rowControls;

private:
    static int entryOf (const std::vector<int>& list, int id)
    {
        return id >= 1 && id <= (int) list.size() ? list[(size_t) id - 1] : -1;
    }

    void fillTrackBox (const midiimport::ParsedMidi& parsed)
    {
        trackBox.addItem (tr ("All tracks"), 1);
        trackList.push_back (-1);

        for (int t : midiimport::tracksWithEvents (parsed))
        {
            const bool named = t < (int) parsed.trackNames.size() && ! parsed.trackNames[(size_t) t].empty();
            const auto name = named ? juce::String::fromUTF8 (parsed.trackNames[(size_t) t].c_str())
                                    : trArgs ("Track {0}", { juce::String (t + 1) });
            trackList.push_back (t);
            trackBox.addItem (juce::String (t + 1) + ". " + name, (int) trackList.size());
        }

        trackBox.setSelectedId (1, juce::dontSendNotification);
        for (size_t i = 0; i < trackList.size(); ++i)
            if (trackList[i] == options.track)
                trackBox.setSelectedId ((int) i + 1, juce::dontSendNotification);
    }

    void fillControllerBox (const midiimport::ParsedMidi& parsed)
    {
        controllerBox.addItem (tr ("None"), 1);
        controllerList.push_back (-1);

        const std::pair<int, const char*> offered[] = {
            { 7, "CC 7 (volume) \xe2\x86\x92 channel volume" },
            { 11, "CC 11 (expression) \xe2\x86\x92 channel volume" },
            { 10, "CC 10 (pan) \xe2\x86\x92 channel pan" },
        };
        for (auto [number, text] : offered)
        {
            if (! fileHasController (parsed, number) && options.controller != number)
                continue;
            controllerList.push_back (number);
            controllerBox.addItem (tr (text), (int) controllerList.size());
        }

        controllerBox.setSelectedId (1, juce::dontSendNotification);
        for (size_t i = 0; i < controllerList.size(); ++i)
            if (controllerList[i] == options.controller)
                controllerBox.setSelectedId ((int) i + 1, juce::dontSendNotification);
        controllerBox.setTooltip (tr ("Which controller to import? (into the pattern's events)"));
    }

    void addRow (const char* caption, juce::Component& control)
    {
        auto& label = captions.emplace_back (std::make_unique<juce::Label> (juce::String(), tr (caption)));
        label->setFont (juce::Font (13.0f));
        label->setJustificationType (juce::Justification::centredRight);
        content.addAndMakeVisible (*label);
        content.addAndMakeVisible (control);
        rowControls.push_back (&control);
    }

    void layOut()
    {
        auto area = content.getLocalBounds();
        for (size_t i = 0; i < rowControls.size(); ++i)
        {
            const int height = rowControls[i] == &channelFilter ? 44 : 24;
            auto row = area.removeFromTop (height);
            captions[i]->setBounds (row.removeFromLeft (190));
            row.removeFromLeft (8);
            rowControls[i]->setBounds (row);
            area.removeFromTop (6);
        }

        area.removeFromTop (6);
        auto left = area.removeFromLeft (area.getWidth() / 2);
        auto right = area;
        const size_t leftCount = (shownSwitches.size() + 1) / 2;
        for (size_t i = 0; i < shownSwitches.size(); ++i)
        {
            auto& column = i < leftCount ? left : right;
            shownSwitches[i]->setBounds (column.removeFromTop (26));
        }
    }
};

std::unique_ptr<juce::AlertWindow> makeMidiImportWindow (const juce::String& message, const midiimport::ParsedMidi& parsed,
                                                         const midiimport::Options& options, bool intoPattern)
{
    return std::make_unique<MidiImportWindow> (message, parsed, options, intoPattern);
}

std::unique_ptr<juce::AlertWindow> makeMidiImportWindow()
{
    midiimport::ParsedMidi sample;
    sample.trackNames = { "", "Piano", "Strings" };
    sample.events = {
        { 1, 0, 0x90, 60, 100 },
        { 1, 0, 0xb0, 7, 100 },
        { 2, 0, 0x91, 64, 90 },
    };
    sample.bpm = 120.0;
    return makeMidiImportWindow ("song.mid", sample, firstMidiImportOptions(), false);
}

midiimport::Options midiImportOptionsOf (juce::AlertWindow& window)
{
    auto* w = dynamic_cast<MidiImportWindow*> (&window);
    return w != nullptr ? w->result() : midiimport::Options {};
}

void showMidiImportDialog (const juce::String& message, const midiimport::ParsedMidi& parsed,
                           const midiimport::Options& options, bool intoPattern,
                           std::function<void (const midiimport::Options&)> onAccept)
{
    showModalDialog (makeMidiImportWindow (message, parsed, options, intoPattern),
                     [onAccept] (juce::AlertWindow& window, int result) {
                         if (result == 1 && onAccept)
                             onAccept (midiImportOptionsOf (window));
                     });
}
} // namespace kelv
