#include "ui/channelsettings/ChannelSettingsWindows.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "ui/controllers/EnvelopeControllerEditor.h"
#include "ui/controllers/KeyboardControllerEditor.h"
#include "ui/controllers/SurfacePanel.h"
#include "ui/controllers/VoltageEditor.h"
#include "ui/midiout/MidiOutEditor.h"
#include "ui/soundfont/SoundFontEditor.h"
#include "ui/layer/LayerEditor.h"
#include "ui/waverover/WaveRoverEditor.h"
#include "ui/nfx/NfxEditor.h"
#include "ui/theme/Palette.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kelv
{
namespace
{
/** One page of a channel's settings: for now the channel's name and kind. */
class ChannelPage : public juce::Component
{
public:
    ChannelPage (AudioEngine& engineToUse, int channelToShow, juce::String pageTitle)
        : engine (engineToUse), channel (channelToShow), title (std::move (pageTitle))
    {
    }

    void paint (juce::Graphics& g) override
    {
        const auto palette = theme::paletteSnapshot();
        g.fillAll (palette[2]);
        const auto& song = engine.getSong();
        if (channel < 0 || channel >= (int) song.channels.size())
            return;
        const auto& c = song.channels[(size_t) channel];
        g.setColour (palette[9]);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (juce::String::fromUTF8 (c.name.c_str()), getLocalBounds().reduced (12, 8).removeFromTop (22),
                    juce::Justification::centredLeft);
        g.setColour (palette[10]);
        g.setFont (13.0f);
        g.drawText (title, getLocalBounds().reduced (12, 8).withTrimmedTop (26).removeFromTop (20), juce::Justification::centredLeft);
    }

private:
    AudioEngine& engine;
    const int channel;
    const juce::String title;
};

class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow (AudioEngine& engine, int channelToShow, int pageToShow)
        : juce::DocumentWindow (titleFor (engine, channelToShow), juce::Colour (theme::paletteSnapshot()[1]),
                                juce::DocumentWindow::closeButton),
          channel (channelToShow), page (pageToShow)
    {
        setUsingNativeTitleBar (false);
        if (page == 0)
        {
            auto tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
            const auto background = theme::paletteSnapshot()[2];
            // A SoundFont channel's instrument page is its SoundFont editor.
            const auto& shown = engine.getSong().channels[(size_t) channel];
            const bool soundFont = shown.instrument == (int) InstrumentKind::soundfont;
            const bool controller = shown.instrument == (int) InstrumentKind::controller;
            const bool keyboard = controller && readKeyboardControllerState (shown.controllerState);
            const bool waveRover = shown.instrument == (int) InstrumentKind::waverover;
            const bool layer = shown.instrument == (int) InstrumentKind::layer;
            const bool voltage = shown.instrument == (int) InstrumentKind::voltage;
            const bool midiOut = shown.instrument == (int) InstrumentKind::midiOut;
            const bool dashboard = shown.instrument == (int) InstrumentKind::dashboard;
            const bool noteEffect = shown.instrument == (int) InstrumentKind::nfx;
            auto noteEffectPanel = noteEffect ? nfx::editor::makeNfxEditor (engine, channel) : nullptr;
            const auto noteEffectSize = noteEffectPanel != nullptr ? noteEffectPanel->getBounds().getBottomRight() + juce::Point<int> (2, 31) : juce::Point<int>();
            auto dashboardPanel = dashboard ? makeDashboardEditor (engine, channel) : nullptr;
            // the panel sizes itself from its controls; the tabs add their bar and outline
            const auto dashboardSize = dashboardPanel != nullptr ? dashboardPanel->getBounds().getBottomRight() + juce::Point<int> (2, 31) : juce::Point<int>();
            if (layer)
                tabs->addTab (tr ("Channel"), background, makeLayerEditorForChannel (engine, channel).release(), true);
            else if (waveRover)
                tabs->addTab (tr ("Channel"), background, makeWaveRoverEditor (engine, channel).release(), true);
            else if (soundFont)
                tabs->addTab (tr ("Channel"), background, makeSoundFontEditor (engine, channel).release(), true);
            else if (keyboard)
                tabs->addTab (tr ("Channel"), background, makeKeyboardControllerEditor (engine, channel).release(), true);
            else if (controller)
                tabs->addTab (tr ("Channel"), background, makeEnvelopeControllerEditor (engine, channel).release(), true);
            else if (midiOut)
                tabs->addTab (tr ("Channel"), background, makeMidiOutEditor (engine, channel).release(), true);
            else if (voltage)
                tabs->addTab (tr ("Channel"), background, makeVoltageControllerEditor (engine, channel).release(), true);
            else if (dashboardPanel != nullptr)
                tabs->addTab (tr ("Channel"), background, dashboardPanel.release(), true);
            else if (noteEffectPanel != nullptr)
                tabs->addTab (tr ("Channel"), background, noteEffectPanel.release(), true);
            else
                tabs->addTab (tr ("Channel"), background, new ChannelPage (engine, channel, tr ("Channel")), true);
            tabs->addTab (tr ("Miscellaneous functions"), background,
                          new ChannelPage (engine, channel, tr ("Miscellaneous functions")), true);
            if (dashboard)
                tabs->setSize (dashboardSize.x, dashboardSize.y);
            else if (noteEffect)
                tabs->setSize (noteEffectSize.x, noteEffectSize.y);
            else
                tabs->setSize (soundFont || midiOut ? 800 : controller || waveRover ? 760 : voltage ? 620 : layer ? 600 : 420,
                               soundFont ? 530 : midiOut ? 544 : waveRover ? 500 : voltage ? 660 : layer ? 390 : keyboard ? 330 : controller ? 550 : 300);
            setContentOwned (tabs.release(), true);
        }
        else
        {
            auto content = std::make_unique<ChannelPage> (engine, channel, tr ("Envelope / instrument"));
            content->setSize (420, 300);
            setContentOwned (content.release(), true);
        }
    }

    static juce::String titleFor (AudioEngine& engine, int channel)
    {
        const auto& song = engine.getSong();
        return channel >= 0 && channel < (int) song.channels.size() ? juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str())
                                                                   : juce::String();
    }

    void closeButtonPressed() override;

    void showLastPage()
    {
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (getContentComponent()))
            tabs->setCurrentTabIndex (tabs->getNumTabs() - 1);
    }

    const int channel;
    const int page;
};

std::vector<std::unique_ptr<SettingsWindow>>& windows()
{
    static std::vector<std::unique_ptr<SettingsWindow>> list;
    return list;
}

void SettingsWindow::closeButtonPressed()
{
    // Out of the list at once; destroyed from the message loop, as the button's call is still running.
    setVisible (false);
    auto& list = windows();
    const auto it = std::find_if (list.begin(), list.end(), [this] (const auto& w) { return w.get() == this; });
    if (it == list.end())
        return;
    std::shared_ptr<SettingsWindow> closing (std::move (*it));
    list.erase (it);
    juce::MessageManager::callAsync ([closing] {});
}

SettingsWindow* find (int channel, int page)
{
    for (const auto& w : windows())
        if (w->channel == channel && w->page == page)
            return w.get();
    return nullptr;
}

SettingsWindow* open (AudioEngine& engine, int channel, int page)
{
    if (channel < 0 || channel >= (int) engine.getSong().channels.size())
        return nullptr;
    if (auto* existing = find (channel, page))
    {
        existing->toFront (true);
        return existing;
    }
    auto window = std::make_unique<SettingsWindow> (engine, channel, page);
    auto* raw = window.get();
    windows().push_back (std::move (window));
    // Without a display (headless runs) the window is kept but not put on a screen.
    if (ui::canShowWindows())
    {
        raw->centreWithSize (raw->getWidth(), raw->getHeight());
        raw->setVisible (true);
    }
    return raw;
}
} // namespace

bool hasChannelSettings (int kind)
{
    using K = InstrumentKind;
    for (const auto none : { K::kick, K::snare, K::hat, K::clap, K::audioClip, K::plugin, K::verowave, K::patcher, K::videoplayer })
        if (kind == (int) none)
            return false;
    return kind >= 0 && kind < numInstrumentKinds;
}

void showChannelSettings (AudioEngine& engine, int channel) { open (engine, channel, 0); }

void showChannelMiscSettings (AudioEngine& engine, int channel)
{
    if (auto* window = open (engine, channel, 0))
        window->showLastPage();
}

void showChannelEnvelopeSettings (AudioEngine& engine, int channel) { open (engine, channel, 1); }

bool hasChannelSettingsOpen (int channel) { return find (channel, 0) != nullptr; }

void closeChannelSettings (int channel)
{
    auto& list = windows();
    std::vector<std::unique_ptr<SettingsWindow>> doomed;
    for (auto it = list.begin(); it != list.end();)
    {
        if ((*it)->channel == channel && (*it)->page == 0)
        {
            doomed.push_back (std::move (*it));
            it = list.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void closeAllChannelSettings()
{
    auto doomed = std::move (windows());
    windows().clear();
}

juce::DocumentWindow* findChannelSettings (int channel, int page) { return find (channel, page); }
} // namespace kelv
