#pragma once

#include "model/AutomationTarget.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kelv
{
class AudioEngine;
struct EffectSlot;
struct Song;

/** The pad editor of an X-Y or X-Y-Z controller slot. It finds its slot again through the
    resolver on every use and changes it only through one undoable engine edit per gesture step. */
class XyEditor final : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    XyEditor (AudioEngine& engine, std::function<EffectSlot* (Song&)> slotOf, std::function<float (int)> readout,
              std::optional<AutomationTarget> target);
    ~XyEditor() override;

    void set (int index, float value);
    void edit (std::function<void (EffectSlot&)> change);
    void showAxis (int axis);

    int getSelectedAxis() const noexcept { return selectedAxis; }
    int getAxisCount() const noexcept { return axes; }
    juce::ComboBox& getCurveBox() noexcept { return curveBox; }
    ctlui::Knob& axisKnob (int axis, int which) noexcept { return *axisKnobs[(size_t) axis][(size_t) which]; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    const EffectSlot* slot() const;
    float m() const noexcept { return (float) std::min (getHeight(), 360); }
    void showCurveOf (int axis);

    AudioEngine& engine;
    std::function<EffectSlot* (Song&)> slotOf;
    std::function<float (int)> readout;
    std::optional<AutomationTarget> target;
    int kind = 103;
    int axes = 2;
    int selectedAxis = 0;
    bool dragZ = false;
    juce::Point<float> downAt;
    std::array<juce::TextButton, 3> axisButtons;
    juce::ComboBox curveBox;
    std::array<std::array<std::unique_ptr<ctlui::Knob>, 4>, 3> axisKnobs;
    std::unique_ptr<ctlui::Knob> speedKnob, accelKnob;
    std::array<float, 3> shownPositions { 0.5f, 0.5f, 0.5f }, shownOutputs {};
};

/** The editor of the X-Y controller in a mixer slot. */
std::unique_ptr<juce::Component> makeXyEditorForSlot (AudioEngine& engine, int insert, int slot);
} // namespace kelv
