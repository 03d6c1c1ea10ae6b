#include "ui/midiout/MidiOutEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/InstrumentKind.h"
#include "model/Song.h"
#include "ui/automation/AutomationItems.h"
#include "ui/midiout/ControlSettings.h"
#include "ui/midiout/GeneralMidiNames.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueTip.h"
#include "ui/workspace/ValueText.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr int menuConfigure = 1;
    const int resetBits[] = { midiout::sendProgramChange, midiout::sendPan, midiout::sendVolume,
                              midiout::sendPitch, midiout::sendBendRange, midiout::cutPlayingNotes };
    const char* const resetTexts[] = { "Send program change", "Send pan", "Send volume",
                                       "Send pitch", "Send pitch bend range", "Cut playing notes" };
} // namespace

MidiOutEditor::MidiOutEditor (AudioEngine& e, std::function<ChannelDef* (Song&)> accessor, int index)
    : engine (e), channelOf (std::move (accessor)), channelIndex (index)
{
    for (int c = 1; c <= 16; ++c)
        channelBox.addItem (juce::String (c), c);
    channelBox.onChange = [this] { edit ([id = channelBox.getSelectedId()] (midiout::State& s) { s.channel = std::clamp (id - 1, 0, 15); }); };
    addAndMakeVisible (channelBox);

    patchBox.addItem (tr ("(none)"), 1);
    for (int p = 1; p <= 128; ++p)
        patchBox.addItem (juce::String (p) + " " + midiout::programName (p), p + 1);
    patchBox.onChange = [this] { edit ([id = patchBox.getSelectedId()] (midiout::State& s) { s.patch = std::clamp (id - 1, 0, 128); }); };
    ui::setControlHint (patchBox, tr ("The patch (program change) this channel selects"), false, false);
    addAndMakeVisible (patchBox);

    setUpNumber (bankMsb, -1, 127, tr ("Bank MSB (CC 0), sent before the patch; - = not sent"), [] (midiout::State& s, int v) { s.bankMsb = v; });
    setUpNumber (bankLsb, -1, 127, tr ("Bank LSB (CC 32), sent before the patch; - = not sent"), [] (midiout::State& s, int v) { s.bankLsb = v; });
    setUpNumber (port, 0, 255, tr ("MIDI output port: the plugins whose MIDI input port is this port play it"), [] (midiout::State& s, int v) { s.port = v; });

    pageBox.onChange = [this] { edit ([id = pageBox.getSelectedId()] (midiout::State& s) { s.page = std::clamp (id - 1, 0, 7); }); };
    addAndMakeVisible (pageBox);

    juce::Path pencil;
    pencil.startNewSubPath (2.0f, 14.0f);
    pencil.lineTo (3.0f, 10.0f);
    pencil.lineTo (11.0f, 2.0f);
    pencil.lineTo (14.0f, 5.0f);
    pencil.lineTo (6.0f, 13.0f);
    pencil.closeSubPath();
    rename.setShape (pencil, false, true, false);
    rename.setOutline (theme::textDim, 1.0f);
    ui::setControlHint (rename, tr ("Rename this page"), false, false);
    rename.onClick = [this] { renamePage(); };
    addAndMakeVisible (rename);

    for (int i = 0; i < 9; ++i)
    {
        cells[(size_t) i] = std::make_unique<KnobCell> (*this, i);
        addAndMakeVisible (*cells[(size_t) i]);
    }

    reset.setButtonText (tr ("Reset"));
    ui::setControlHint (reset, tr ("Reset all controllers (CC #121) and everything"), false, false);
    reset.onClick = [this] { requestSendAll (true); };

    deactivateAll.setButtonText (tr ("Deactivate all"));
    ui::setControlHint (deactivateAll, tr ("Deactivates every control: they send nothing until they get a value"), false, false);
    deactivateAll.onClick = [this]
    {
        edit ([] (midiout::State& s)
              {
                  for (auto& c : s.controls)
                      c.active = false;
              });
    };

    sendPanVolumePitch.setButtonText (tr ("Send pan, volume and pitch"));
    ui::setControlHint (sendPanVolumePitch, tr ("The channel's pan, volume and pitch go out as CC 10, CC 7 and pitch bend"), false, false);
    sendPanVolumePitch.onClick = [this] { edit ([v = sendPanVolumePitch.getToggleState()] (midiout::State& s) { s.sendPanVolumePitch = v; }); };

    noteColorToChannel.setButtonText (tr ("Map note color to MIDI channel"));
    ui::setControlHint (noteColorToChannel, tr ("Each note goes out on the MIDI channel of its color (color 1 = channel 1...)"), false, false);
    noteColorToChannel.onClick = [this] { edit ([v = noteColorToChannel.getToggleState()] (midiout::State& s) { s.noteColorToChannel = v; }); };

    presets.setButtonText (tr ("Presets"));
    presets.onClick = [this] { showPresets(); };
    options.setButtonText (tr ("Options"));
    options.onClick = [this] { showOptions(); };

    connect.setButtonText (tr ("Send to a plugin..."));
    ui::setControlHint (connect, tr ("Sets a plugin channel's MIDI input port to this port, so it plays this channel's notes"), false, false);
    connect.onClick = [this] { showConnectMenu(); };
    automate.setButtonText (tr ("Automate MIDI controller..."));
    ui::setControlHint (automate, tr ("CCs, aftertouch and pitch bend this channel sends to the plugins on its port"), false, false);
    automate.onClick = [this]
    {
        AutomationTarget base;
        base.type = AutomationTarget::channelParam;
        base.a = channelIndex;
        base.b = 0;
        juce::PopupMenu menu;
        addMidiControllerItems (menu, engine, base);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&automate));
    };

    for (auto* c : std::initializer_list<juce::Component*> { &reset, &deactivateAll, &sendPanVolumePitch, &noteColorToChannel, &presets, &options })
        addAndMakeVisible (c);
    if (channelIndex >= 0)
    {
        addAndMakeVisible (connect);
        addAndMakeVisible (automate);
    }

    for (const char* text : { "Channel", "Patch", "Bank MSB / LSB", "Port", "Page" })
    {
        auto* label = captions.add (new juce::Label ({}, tr (text)));
        label->setFont (12.0f);
        label->setColour (juce::Label::textColourId, theme::text);
        addAndMakeVisible (label);
    }
    info.setFont (12.0f);
    info.setJustificationType (juce::Justification::centredLeft);
    info.setMinimumHorizontalScale (1.0f);
    info.setColour (juce::Label::textColourId, theme::text);
    addAndMakeVisible (info);

    engine.addChangeListener (this);
    refresh();
    setSize (800, 514);
}

MidiOutEditor::~MidiOutEditor()
{
    engine.removeChangeListener (this);
    // The configure dialog refers to this editor: it closes with it.
    if (auto* d = dialog.getComponent())
        delete d;
    chooser.reset();
}

void MidiOutEditor::setUpNumber (juce::Slider& slider, int min, int max, const juce::String& hint,
                                 std::function<void (midiout::State&, int)> store)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setRange ((double) min, (double) max, 1.0);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 44, 22);
    const bool dashForNone = min < 0;
    slider.textFromValueFunction = [dashForNone] (double v) { return dashForNone && v < 0 ? juce::String ("-") : juce::String ((int) v); };
    slider.valueFromTextFunction = [] (const juce::String& t) { return t.trim() == "-" ? -1.0 : t.getDoubleValue(); };
    slider.onValueChange = [this, &slider, store]
    { edit ([store, v = (int) slider.getValue()] (midiout::State& s) { store (s, v); }); };
    ui::setControlHint (slider, hint, false, false);
    addAndMakeVisible (slider);
}

void MidiOutEditor::edit (std::function<void (midiout::State&)> change)
{
    engine.edit ([find = channelOf, change = std::move (change)] (Song& song)
                 {
                     auto* channel = find (song);
                     if (channel == nullptr || channel->instrument != (int) InstrumentKind::midiOut)
                         return;
                     auto s = midiout::decodeState (channel->pluginState);
                     change (s);
                     channel->pluginState = midiout::encodeState (s);
                 },
                 true);
    refresh();
}

void MidiOutEditor::refresh()
{
    const auto* channel = channelOf (const_cast<Song&> (engine.getSong()));
    state = channel != nullptr ? midiout::decodeState (channel->pluginState) : midiout::State {};

    channelBox.setSelectedId (state.channel + 1, juce::dontSendNotification);
    patchBox.setSelectedId (state.patch + 1, juce::dontSendNotification);
    bankMsb.setValue (state.bankMsb, juce::dontSendNotification);
    bankLsb.setValue (state.bankLsb, juce::dontSendNotification);
    port.setValue (state.port, juce::dontSendNotification);
    pageBox.clear (juce::dontSendNotification);
    for (int p = 0; p < 8; ++p)
    {
        const auto& name = state.pageNames[(size_t) p];
        pageBox.addItem (juce::String (p + 1) + ". "
                             + (name.empty() ? trArgs ("Page {0}", { juce::String (p + 1) }) : juce::String::fromUTF8 (name.c_str())),
                         p + 1);
    }
    pageBox.setSelectedId (state.page + 1, juce::dontSendNotification);
    sendPanVolumePitch.setToggleState (state.sendPanVolumePitch, juce::dontSendNotification);
    noteColorToChannel.setToggleState (state.noteColorToChannel, juce::dontSendNotification);
    for (auto& c : cells)
        c->repaint();

    if (channelIndex < 0)
    {
        info.setText (tr ("Inside a Patcher: cable its \"MIDI out\" pin to an instrument or to a \"MIDI port\" pin of \"To Tavlen\"; its notes go out on this MIDI channel."),
                      juce::dontSendNotification);
        return;
    }
    juce::StringArray players;
    for (const auto& c : engine.getSong().channels)
        if (c.instrument == (int) InstrumentKind::plugin && c.plugin.midiInPort == state.port)
            players.add (juce::String::fromUTF8 (c.name.c_str()));
    info.setText (players.isEmpty()
                      ? trArgs ("No plugin listens on port {0} yet: use \"Send to a plugin...\" or the plugin's Processing > MIDI input port.", { juce::String (state.port) })
                      : trArgs ("Plays: {0}", { players.joinIntoString (", ") }),
                  juce::dontSendNotification);
}

void MidiOutEditor::requestSendAll (bool resetControllersFirst)
{
    if (channelIndex < 0)
        return;
    if (auto instrument = engine.channelInstrument (channelIndex))
        midiout::requestSendAll (*instrument, resetControllersFirst);
}

juce::String MidiOutEditor::controlTitle (int control) const
{
    if (control >= 0 && control < midiout::State::numControls)
    {
        const auto label = midiout::controlShortLabel (state.controls[(size_t) control]);
        if (! label.empty())
            return juce::String::fromUTF8 (label.c_str());
    }
    return trArgs ("Control {0}", { juce::String (control + 1) });
}

void MidiOutEditor::renamePage()
{
    const int page = state.page;
    auto window = std::make_unique<juce::AlertWindow> (tr ("Rename this page"), juce::String(), juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", juce::String::fromUTF8 (state.pageNames[(size_t) page].c_str()));
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<MidiOutEditor> self (this);
    showModalDialog (std::move (window), [self, page] (juce::AlertWindow& w, int result)
                     {
                         if (result != 1 || self == nullptr)
                             return;
                         const auto name = w.getTextEditorContents ("name").trim().toStdString();
                         self->edit ([page, name] (midiout::State& s) { s.pageNames[(size_t) page] = name; });
                     });
}

void MidiOutEditor::configure (int k)
{
    if (k < 0 || k >= midiout::State::numControls)
        return;
    juce::Component::SafePointer<MidiOutEditor> self (this);
    auto panel = std::make_unique<ControlSettings> (state.controls[(size_t) k], [self, k] (const midiout::Control& c)
                                                    {
                                                        if (self != nullptr)
                                                            self->edit ([k, c] (midiout::State& s) { s.controls[(size_t) k] = c; });
                                                    });
    juce::DialogWindow::LaunchOptions launch;
    launch.dialogTitle = tr ("Configure") + " - " + controlTitle (k);
    launch.dialogBackgroundColour = juce::Colour (theme::paletteSnapshot()[1]);
    launch.escapeKeyTriggersCloseButton = true;
    launch.useNativeTitleBar = true;
    launch.resizable = false;
    launch.content.setOwned (panel.release());
    launch.componentToCentreAround = this;
    auto* window = launch.launchAsync();
    dialog = window;
    prepareSecondaryWindow (window);
    delayed.after (60, [this]
                   {
                       if (auto* w = dynamic_cast<juce::DialogWindow*> (dialog.getComponent()))
                       {
                           const auto borders = w->getContentComponentBorder();
                           if (w->getHeight() - borders.getTopAndBottom() > 274)
                               w->setSize (w->getWidth(), 274 + borders.getTopAndBottom());
                       }
                   });
}

juce::PopupMenu MidiOutEditor::makeOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (tr ("Send all control values now"), channelIndex >= 0, false, [this] { requestSendAll (false); });
    menu.addSectionHeader (tr ("On reset"));
    for (int i = 0; i < 6; ++i)
    {
        const int bit = resetBits[i];
        const bool set = (state.resetOptions & bit) != 0;
        menu.addItem (tr (resetTexts[i]), true, set, [this, bit] { edit ([bit] (midiout::State& s) { s.resetOptions ^= bit; }); });
    }
    return menu;
}

void MidiOutEditor::showOptions()
{
    makeOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&options));
}

juce::PopupMenu MidiOutEditor::makeConnectMenu()
{
    juce::PopupMenu menu;
    const auto& channels = engine.getSong().channels;
    const int thisPort = state.port;
    for (int i = 0; i < (int) channels.size(); ++i)
    {
        const auto& c = channels[(size_t) i];
        if (c.instrument != (int) InstrumentKind::plugin)
            continue;
        menu.addItem (juce::String::fromUTF8 (c.name.c_str()), true, c.plugin.midiInPort == thisPort, [this, i, thisPort]
                      {
                          engine.edit ([i, thisPort] (Song& song)
                                       {
                                           if (i >= (int) song.channels.size() || song.channels[(size_t) i].instrument != (int) InstrumentKind::plugin)
                                               return;
                                           auto& in = song.channels[(size_t) i].plugin.midiInPort;
                                           in = in == thisPort ? -1 : thisPort;
                                       },
                                       true);
                          refresh();
                      });
    }
    if (menu.getNumItems() == 0)
        menu.addItem (tr ("(no plugin channel in the Channel Deck)"), false, false, nullptr);
    return menu;
}

void MidiOutEditor::showConnectMenu()
{
    makeConnectMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&connect));
}

void MidiOutEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (theme::paletteSnapshot()[1]));
    g.setColour (juce::Colour (theme::paletteSnapshot()[2]));
    g.fillRoundedRectangle (knobPanel.toFloat(), 6.0f);
}

void MidiOutEditor::resized()
{
    auto area = getLocalBounds().reduced (16);
    const int innerWidth = area.getWidth();

    auto row1 = area.removeFromTop (44);
    auto group = [&] (int caption, int width)
    {
        auto g = row1.removeFromLeft (width);
        row1.removeFromLeft (10);
        captions[caption]->setBounds (g.removeFromTop (18));
        return g.removeFromTop (24);
    };
    const auto channelArea = group (0, 64);
    channelBox.setBounds (channelArea);
    const int patchWidth = row1.getWidth() - 10 >= 557 ? row1.getWidth() - 10 - 376 : 180;
    const auto patchArea = group (1, patchWidth);
    patchBox.setBounds (patchArea);
    auto banks = group (2, 236);
    bankMsb.setBounds (banks.removeFromLeft (banks.getWidth() / 2).reduced (0, 0).withTrimmedRight (4));
    bankLsb.setBounds (banks);
    captions[3]->setBounds (row1.removeFromTop (18));
    port.setBounds (row1.removeFromTop (24));

    area.removeFromTop (10);
    auto row2 = area.removeFromTop (26);
    captions[4]->setBounds (row2.withX (channelArea.getX()).withWidth (channelArea.getWidth()));
    pageBox.setBounds (row2.withX (patchArea.getX()).withWidth (patchArea.getWidth()));
    rename.setBounds (patchArea.getRight() + 9, row2.getY() + 3, 18, row2.getHeight() - 6);
    auto right = row2.withTrimmedRight (56);
    presets.setBounds (right.removeFromRight (90));
    right.removeFromRight (6);
    options.setBounds (right.removeFromRight (90));

    area.removeFromTop (10);
    knobPanel = area.removeFromTop (316);
    const int cellWidth = (innerWidth - 48) / 3;
    for (int i = 0; i < 9; ++i)
        cells[(size_t) i]->setBounds (knobPanel.getX() + 24 + (i % 3) * cellWidth, knobPanel.getY() + 8 + (i / 3) * 100, cellWidth, 100);

    area.removeFromTop (10);
    auto row4 = area.removeFromTop (28);
    reset.setBounds (row4.removeFromLeft (80));
    row4.removeFromLeft (6);
    deactivateAll.setBounds (row4.removeFromLeft (120));
    row4.removeFromLeft (16);
    const int toggleWidth = std::min (juce::Font (13.0f).getStringWidth (sendPanVolumePitch.getButtonText()) + 40, row4.getWidth() / 2);
    sendPanVolumePitch.setBounds (row4.removeFromLeft (toggleWidth));
    row4.removeFromLeft (8);
    noteColorToChannel.setBounds (row4);

    area.removeFromTop (8);
    auto row5 = area.removeFromTop (30);
    if (connect.isVisible())
    {
        connect.setBounds (row5.removeFromLeft (180).withSizeKeepingCentre (180, 28));
        row5.removeFromLeft (8);
        automate.setBounds (row5.removeFromLeft (220).withSizeKeepingCentre (220, 28));
        row5.removeFromLeft (12);
    }
    info.setBounds (row5);
}

// ---- knob cells ----------------------------------------------------------------------------

MidiOutEditor::KnobCell::KnobCell (MidiOutEditor& owner, int i) : editor (owner), index (i) {}

int MidiOutEditor::KnobCell::control() const { return 9 * editor.state.page + index; }

ui::ValueSpec MidiOutEditor::KnobCell::spec() const
{
    const auto& c = editor.state.controls[(size_t) control()];
    const int lo = std::min (c.low, c.high);
    ui::ValueSpec s;
    s.name = editor.controlTitle (control());
    s.min = lo;
    s.max = std::max (lo + 1, c.high);
    s.defaultValue = lo;
    s.interval = 1.0;
    s.dragPixels = 150.0;
    s.wheelStep = 0.0;
    s.toText = [] (double v) { return juce::String ((int) std::lround (v)); };
    if (editor.channelIndex >= 0)
    {
        AutomationTarget t;
        t.type = AutomationTarget::channelParam;
        t.a = editor.channelIndex;
        t.b = 0;
        t.c = control() + 1;
        s.target = t;
    }
    return s;
}

void MidiOutEditor::KnobCell::set (double v)
{
    editor.edit ([k = control(), v] (midiout::State& s)
                 {
                     auto& c = s.controls[(size_t) k];
                     s.values[(size_t) k] = (std::int32_t) std::clamp (std::lround (v), (long) std::min (c.low, c.high), (long) std::max (c.low, c.high));
                     if (c.number >= 0)
                         c.active = true;
                 });
}

juce::Rectangle<int> MidiOutEditor::KnobCell::knobArea() const
{
    const int w = getWidth(), h = getHeight();
    const int d = std::max (16, std::min (w - 32, h < 98 ? h - 34 : 64));
    const int t = std::max (4, (h - d - 26) / 2);
    return { (w - d) / 2, t < 5 ? 4 : t, d, d };
}

juce::Rectangle<int> MidiOutEditor::KnobCell::cogArea() const
{
    const auto k = knobArea();
    return { k.getRight() - 7, k.getY() - 7, 22, 22 };
}

juce::Rectangle<int> MidiOutEditor::KnobCell::nameArea() const
{
    const auto k = knobArea();
    return { 4, k.getBottom() + 3, getWidth() - 8, 18 };
}

juce::PopupMenu MidiOutEditor::KnobCell::makeMenu()
{
    juce::PopupMenu menu;
    const int k = control();
    menu.addItem (menuConfigure, tr ("Configure..."), true, false);
    menu.addSeparator();
    juce::Component::SafePointer<KnobCell> self (this);
    ui::addValueItems (menu, *this, editor.channelIndex >= 0 ? &editor.engine : nullptr, spec(), editor.state.values[(size_t) k],
                       [self] (double v)
                       {
                           if (self != nullptr)
                               self->set (v);
                       });
    return menu;
}

void MidiOutEditor::KnobCell::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool cog = cogArea().contains (p);
    const bool name = ! cog && nameArea().contains (p) && p.x > 3 && p.x < getWidth() - 4;
    const bool knob = ! cog && knobArea().contains (p);
    if (cog != overCog || name != overName || knob != overKnob)
    {
        overCog = cog;
        overName = name;
        overKnob = knob;
        setMouseCursor (cog ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
    const auto& c = editor.state.controls[(size_t) control()];
    const bool assigned = c.number >= 0;
    if (cog)
        ui::setControlHint (*this, tr ("Configure..."), false, false);
    else if (! assigned)
        ui::setControlHint (*this, tr ("(right click to configure) Unassigned"), true, false);
    else if (name)
        ui::setControlHint (*this, trArgs ("{0}: click to activate / deactivate", { juce::String::fromUTF8 (midiout::controlShortLabel (c).c_str()) }),
                            true, editor.channelIndex >= 0);
    else
        ui::setControlHint (*this, juce::String::fromUTF8 (midiout::controlFullName (c).c_str()), true, editor.channelIndex >= 0);
}

void MidiOutEditor::KnobCell::mouseExit (const juce::MouseEvent&)
{
    overCog = overName = overKnob = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void MidiOutEditor::KnobCell::mouseDown (const juce::MouseEvent& e)
{
    const int k = control();
    if (e.mods.isPopupMenu())
    {
        juce::Component::SafePointer<KnobCell> self (this);
        makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self, k] (int result)
                                  {
                                      if (result == menuConfigure && self != nullptr)
                                          self->editor.configure (k);
                                  });
        return;
    }
    const auto p = e.getPosition();
    if (cogArea().contains (p))
    {
        editor.configure (k);
        return;
    }
    const auto& c = editor.state.controls[(size_t) k];
    if (c.number < 0)
        return;
    if (nameArea().contains (p) && p.x > 3 && p.x < getWidth() - 4)
    {
        editor.edit ([k] (midiout::State& s) { s.controls[(size_t) k].active = ! s.controls[(size_t) k].active; });
        return;
    }
    if (ui::isResetClick (e))
    {
        set (spec().defaultValue);
        return;
    }
    drag.begin (e, editor.state.values[(size_t) k]);
}

void MidiOutEditor::KnobCell::mouseDrag (const juce::MouseEvent& e)
{
    if (! drag.active)
        return;
    const auto s = spec();
    const double v = drag.update (e, s);
    set (v);
    ui::showValueTip (*this, knobArea(), ui::formatValue (s, v));
}

void MidiOutEditor::KnobCell::mouseUp (const juce::MouseEvent&)
{
    drag.active = false;
    ui::hideValueTip();
}

void MidiOutEditor::KnobCell::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int k = control();
    if (editor.state.controls[(size_t) k].number < 0)
        return;
    const auto s = spec();
    if (const auto v = ui::wheelValue (editor.state.values[(size_t) k], e, wheel, s))
    {
        set (*v);
        ui::flashValueTip (*this, knobArea(), ui::formatValue (s, editor.state.values[(size_t) k]));
    }
}

void MidiOutEditor::KnobCell::paint (juce::Graphics& g)
{
    const int k = control();
    const auto& c = editor.state.controls[(size_t) k];
    const bool assigned = c.number >= 0;
    const auto knob = knobArea().toFloat();
    const float alpha = assigned ? 1.0f : 0.45f;

    g.setColour (theme::controlFill.withMultipliedAlpha (alpha));
    g.fillEllipse (knob.reduced (6.0f));

    const auto centre = knob.getCentre();
    const float radius = knob.getWidth() / 2.0f - 2.0f;
    const float start = -juce::MathConstants<float>::pi * 0.75f;
    auto arc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path p;
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    arc (start, -start, theme::gridBar.withMultipliedAlpha (alpha));

    if (assigned)
    {
        const int lo = std::min (c.low, c.high);
        const int hi = std::max (c.low + 1, c.high);
        const float f = juce::jlimit (0.0f, 1.0f, (float) (editor.state.values[(size_t) k] - lo) / (float) std::max (hi - lo, 1));
        auto colour = c.active ? theme::accent : theme::textFaint;
        if (overKnob)
            colour = c.active ? theme::accentBright : theme::textDim;
        if (f > 0.0f)
            arc (start, start + 1.5f * juce::MathConstants<float>::pi * f, colour);
        g.setColour (theme::text);
        g.setFont (juce::Font (std::min (14.0f, knob.getHeight() * 0.3f)));
        g.drawFittedText (juce::String (editor.state.values[(size_t) k]), knob.reduced (8.0f).toNearestInt(), juce::Justification::centred, 1);
    }

    // The cog: a toothed ring at the knob's top-right corner.
    const auto cog = juce::Rectangle<float> (knob.getRight() - 4.0f, knob.getY() - 4.0f, 10.0f, 10.0f);
    g.setColour (overCog ? theme::accentBright : theme::textDim);
    juce::Path teeth;
    for (int i = 0; i < 6; ++i)
        teeth.addRectangle (-1.2f, -5.0f, 2.4f, 10.0f), teeth.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 6.0f));
    teeth.applyTransform (juce::AffineTransform::translation (cog.getCentreX(), cog.getCentreY()));
    g.fillPath (teeth);
    g.fillEllipse (cog.reduced (1.5f));
    g.setColour (theme::background);
    g.fillEllipse (cog.reduced (3.5f));

    const auto label = assigned ? juce::String::fromUTF8 (midiout::controlShortLabel (c).c_str()) : editor.controlTitle (k);
    g.setColour (c.active ? theme::text : (overName ? theme::textDim : theme::textFaint));
    ui::drawShrinkingText (g, label, nameArea().toFloat(), juce::Justification::centred, juce::Font (12.0f), 7.5f, 0.0f, 1.0f);
}

std::unique_ptr<juce::Component> makeMidiOutEditor (AudioEngine& engine, int channel)
{
    return std::make_unique<MidiOutEditor> (
        engine, [channel] (Song& song) -> ChannelDef* { return channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel] : nullptr; },
        channel);
}

std::unique_ptr<juce::Component> makeMidiOutEditorFor (AudioEngine& engine, std::function<ChannelDef* (Song&)> accessor)
{
    return std::make_unique<MidiOutEditor> (engine, std::move (accessor), -1);
}
} // namespace kelv
