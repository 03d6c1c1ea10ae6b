#pragma once

#include "instruments/surface/ControlSurface.h"
#include "model/AutomationTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;
struct Song;

/** The panel on which the controls of a control surface or a Dashboard are played and laid out.
    It keeps no control data: it finds the list in the song on every use and hands each change to
    its owner, which makes it one undoable engine edit. */
class SurfacePanel final : public juce::Component, public juce::ChangeListener, public juce::ScrollBar::Listener
{
public:
    using Controls = std::vector<SurfaceControl>;

    struct MidiAccess
    {
        std::function<std::optional<surface::DashboardMidi> (const Song&)> get;
        std::function<void (const surface::DashboardMidi&)> set;
    };

    static constexpr int toolbarHeight = 34;

    SurfacePanel (AudioEngine& engine, juce::String title, std::function<const Controls* (const Song&)> controlsOf,
                  std::function<void (std::function<void (Controls&)>)> editControls,
                  std::function<std::optional<AutomationTarget> (int valueIndex)> targetOf, int valueLimit, MidiAccess midiAccess);
    ~SurfacePanel() override;

    void setValue (int index, float value, float value2);
    void setMidi (int index, std::uint8_t type, int number, int lowest, int highest);
    void rename (int index);
    void editControlMidi (int index, std::uint8_t type);
    void editMidiSettings();
    void showAddMenu (juce::Point<float> at, juce::Component* anchor);
    void showControlMenu (int index);

    /** The menus the two show functions open (their items carry their actions). */
    juce::PopupMenu addMenu (juce::Point<float> at, juce::Component* anchor);
    juce::PopupMenu controlMenu (int index);

    /** Index of the topmost control under a panel point; -1 for none. */
    int controlAt (juce::Point<float> p) const;
    juce::Point<int> contentSize() const;
    /** The edit-mode badge of control n: output number and MIDI setting. */
    juce::String badgeOf (int n) const;

    juce::Button& editButton() noexcept { return editToggle; }
    juce::Button& addButton() noexcept { return plusButton; }
    juce::Button* midiButtonIfAny() noexcept { return midiButton.get(); }
    juce::ScrollBar& horizontalBar() noexcept { return hBar; }
    juce::ScrollBar& verticalBar() noexcept { return vBar; }

    /** Reading back the dialogs' fields. */
    static int fieldInteger (const juce::String& text, int low, int high);
    static int channelFromField (const juce::String& text);
    static int optionalField (const juce::String& text, int low, int high, int none);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

private:
    const Controls* controls() const;
    void change (std::function<void (Controls&)> f);
    void updateScrollBars();
    juce::Rectangle<float> boxAt (const SurfaceControl& c) const;
    float labelWidth (const Controls& list, int n) const;
    void paintControl (juce::Graphics& g, const Controls& list, int n);
    bool isDashboard() const { return static_cast<bool> (midiAccess.get); }

    AudioEngine& engine;
    juce::String title;
    std::function<const Controls* (const Song&)> controlsOf;
    std::function<void (std::function<void (Controls&)>)> editControls;
    std::function<std::optional<AutomationTarget> (int)> targetOf;
    int valueLimit;
    MidiAccess midiAccess;

    float scrollX = 0, scrollY = 0;
    int dragIndex = -1;
    bool dragMoves = false;
    float dragStart[2] {};
    juce::Point<float> dragAnchor;

    juce::TextButton editToggle, plusButton;
    std::unique_ptr<juce::TextButton> midiButton;
    juce::ScrollBar hBar { false }, vBar { true };
};

/** The box a control occupies on a panel, at content position (0, 0). */
juce::Rectangle<float> surfaceControlBox (const SurfaceControl& c);

/** The editor of the control surface in the slot that slotOf finds; base names the slot's effect
    parameters for the controls' automation items. */
std::unique_ptr<juce::Component> makeControlSurfaceEditor (AudioEngine& engine, std::function<EffectSlot* (Song&)> slotOf,
                                                           std::optional<AutomationTarget> base);
/** The control surface editor of a mixer slot, with the slot's effect parameters as automation targets. */
std::unique_ptr<juce::Component> makeControlSurfaceEditorForSlot (AudioEngine& engine, int insert, int slot);
/** The editor of the Dashboard at a channel index. */
std::unique_ptr<juce::Component> makeDashboardEditor (AudioEngine& engine, int channel);
/** The editor of a Dashboard held elsewhere (a patcher node), without automation items. */
std::unique_ptr<juce::Component> makeDashboardNodeEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> channelOf);
/** Locator of a mixer effect slot; null when either index is out of range. */
std::function<EffectSlot* (Song&)> mixerSlot (int insert, int slot);
} // namespace kelv
