// The keyboard-help sheet and the About window.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "ui/project/AppIcon.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

namespace kelv
{
namespace
{
struct HelpSection
{
    const char* title;
    std::vector<std::pair<const char*, const char*>> entries;
};

const std::vector<HelpSection>& helpSheetSections()
{
    static const std::vector<HelpSection> sections = {
        { "General",
          { { "Space", "Play / stop (back to where playback started)" },
            { "Ctrl+Space", "Play / pause" },
            { "Ctrl+Z / Ctrl+Y", "Undo / redo" },
            { "Ctrl+N / Ctrl+O", "New project / open" },
            { "Ctrl+S / Ctrl+Shift+S", "Save / save as" },
            { "Ctrl+R", "Export audio" },
            { "Enter", "Maximize or restore the Playlist" },
            { "L", "Pattern / song mode" },
            { "Ctrl+T", "Computer keys as piano on/off" },
            { "Z..M  Q..P", "PC keyboard as a piano (selected channels)" },
            { "Numpad +/-", "Next / previous pattern" },
            { "Ctrl+Shift+Ins", "Insert an empty pattern before the current one" } } },
        { "Workspace",
          { { "Drag a panel title", "Move (snaps; Alt: free)" },
            { "Double-click a title", "Maximize / restore" },
            { "Title buttons", "Detach into a window, maximize, close" },
            { "View menu", "Reset, save and load layouts" } } },
        { "Channel Deck and Mixer",
          { { "Click the name", "Open/close the editor (Alt keeps others open)" },
            { "Ctrl+click the name", "Audition the channel" },
            { "Selector / Up, Down", "Select (Ctrl: add, Shift: range)" },
            { "Alt+Up / Alt+Down", "Move the selected channels" },
            { "Alt+C / Alt+Del", "Clone / delete the selected channels" },
            { "Ctrl+L", "Send the selected channels to free mixer inserts" },
            { "1..0 / Ctrl+1..0", "Mute / solo channels 1-10 (typing piano off)" },
            { "Knobs and faders", "Drag (Ctrl: fine), wheel, Alt+click or middle-click resets" },
            { "Right-click a knob/fader", "Type value, reset, automation, MIDI link" },
            { "Right-click Pattern / Song", "Show the Channel Deck / Playlist" },
            { "Double-click Stop", "All notes off" } } },
        { "Piano Roll",
          { { "Click", "Create a note (or chord, via the selector)" },
            { "Drag", "Move; the right edge changes the length" },
            { "Right-click", "Delete" },
            { "Ctrl+drag", "Select (Ctrl+click adds to the selection)" },
            { "Shift+drag", "Copy" },
            { "Ctrl+A/C/X/V", "Select all, copy, cut, paste" },
            { "Ctrl+B / Ctrl+Q", "Duplicate / quantize" },
            { "Alt+M / Shift+Alt+M", "Mute / unmute" },
            { "Ctrl+P / Ctrl+D", "Portamento / deselect" },
            { "Shift+arrows", "Transpose a semitone / move by the grid (Ctrl+Up/Down: an octave)" },
            { "Alt / Ctrl+wheel", "Disable snap / zoom" } } },
        { "Playlist",
          { { "Click", "Paint the current pattern" },
            { "Drag on the ruler", "Set the loop (right-click clears)" },
            { "Right-click a clip name", "Split, make unique..." },
            { "Track LED", "Mute the track" },
            { "Ctrl+A/C/X/V  Ctrl+B", "Edit and duplicate" } } },
    };
    return sections;
}

const char* placeName (keys::Place place)
{
    switch (place)
    {
        case keys::Place::PianoRoll: return "Piano Roll";
        case keys::Place::Playlist: return "Playlist";
        case keys::Place::Mixer: return "Mixer";
        case keys::Place::Browser: return "Browser";
        default: return "Channel Deck";
    }
}

class Sheet : public juce::Component
{
public:
    explicit Sheet (std::vector<std::pair<juce::String, juce::String>> functionKeyLines) : lines (std::move (functionKeyLines))
    {
        setName ("keyboardHelp");
        const int n = (int) lines.size();
        setSize (1500, 22 * n < 453 ? 520 : 22 * n + 68);
    }

    const std::vector<std::pair<juce::String, juce::String>>& getLines() const noexcept { return lines; }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme::boxFill);
        const int a = (getWidth() - 120) / 4;
        const juce::Font titleFont (15.0f, juce::Font::bold), keyFont (12.0f, juce::Font::bold), textFont (13.0f);
        const int columnOf[] = { 0, 0, 1, 2, 2 };
        int y[3] = { 20, 20, 20 };
        const auto& sections = helpSheetSections();
        for (size_t s = 0; s < sections.size(); ++s)
        {
            const int column = columnOf[s];
            const int x = column * (a + 24);
            int& top = y[column];
            paintTitle (g, titleFont, tr (sections[s].title), x + 24, top, a);
            top += 28;
            for (const auto& [keyText, description] : sections[s].entries)
            {
                const auto key = tr (keyText);
                const int t = juce::roundToInt (keyFont.getStringWidthFloat (key));
                paintKeyCap (g, keyFont, key, juce::Rectangle<int> (x + 24, top + 1, t + 14, 18));
                g.setFont (textFont);
                g.setColour (theme::textDim);
                g.drawFittedText (tr (description), x + 34 + t + 14, top, a - t - 24, 20, juce::Justification::centredLeft, 1, 0.85f);
                top += 24;
            }
            top += 14;
        }

        const int x4 = 3 * a + 96;
        paintTitle (g, titleFont, tr ("Function keys"), x4, 20, a);
        int k = 0;
        for (const auto& line : lines)
            k = std::max (k, juce::roundToInt (keyFont.getStringWidthFloat (line.first)) + 14);
        int top = 48;
        for (const auto& [key, description] : lines)
        {
            paintKeyCap (g, keyFont, key, juce::Rectangle<int> (x4, top + 1, k, 18));
            g.setFont (textFont);
            g.setColour (theme::textDim);
            g.drawFittedText (description, x4 + 10 + k, top, a - 10 - k, 20, juce::Justification::centredLeft, 1, 0.8f);
            top += 22;
        }
    }

private:
    static void paintTitle (juce::Graphics& g, const juce::Font& font, const juce::String& title, int barX, int top, int a)
    {
        g.setColour (theme::accent);
        g.fillRoundedRectangle ((float) barX, (float) top + 4.0f, 3.0f, 12.0f, 1.5f);
        g.setColour (theme::text);
        g.setFont (font);
        g.drawText (title, barX + 10, top, a - 10, 20, juce::Justification::centredLeft, true);
    }

    static void paintKeyCap (juce::Graphics& g, const juce::Font& font, const juce::String& key, juce::Rectangle<int> cap)
    {
        g.setColour (theme::controlHover);
        g.fillRoundedRectangle (cap.toFloat(), 3.0f);
        g.setColour (theme::text);
        g.setFont (font);
        g.drawText (key, cap, juce::Justification::centred, true);
    }

    std::vector<std::pair<juce::String, juce::String>> lines;
};

class Logo : public juce::Component
{
public:
    Logo() { setSize (300, 150); }
    void paint (juce::Graphics& g) override
    {
        g.drawImageWithin (appIconImage(), 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, false);
    }
};

class About : public juce::AlertWindow
{
public:
    About() : juce::AlertWindow ("Tavlen 0.1.24", tr (""), juce::MessageBoxIconType::NoIcon)
    {
        addCustomComponent (&logo);
        addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    }

    ~About() override { removeCustomComponent (0); }

private:
    Logo logo;
};
} // namespace

std::unique_ptr<juce::Component> MainComponent::makeHelpContent (const keys::KeyMap* map)
{
    const auto defaults = keys::KeyMap::defaults();
    const auto& source = map != nullptr ? *map : defaults;
    std::vector<std::pair<juce::String, juce::String>> lines;
    for (const auto& binding : source.functionKeyList())
    {
        const auto* action = keys::findAction (binding.actionId);
        if (action == nullptr)
            continue;
        auto description = tr (action->description);
        if (action->place != keys::Place::Everywhere)
            description << " (" << tr (placeName (action->place)) << ")";
        lines.emplace_back (juce::String (keys::chordText (binding.chord)), description);
    }
    return std::make_unique<Sheet> (std::move (lines));
}

std::unique_ptr<juce::AlertWindow> MainComponent::makeAboutWindow() { return std::make_unique<About>(); }

void MainComponent::showAboutWindow()
{
    auto* window = makeAboutWindow().release();
    window->enterModalState (true, nullptr, true);
    prepareSecondaryWindow (window);
}
} // namespace kelv
