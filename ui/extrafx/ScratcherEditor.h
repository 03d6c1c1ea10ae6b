#pragma once

#include "ui/extrafx/ExtraControls.h"
#include "ui/visual/VisualTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelv::drextra
{
/** Backwards, stopped or forwards: three segments written to the "Transport" parameter. */
class TransportSelector final : public juce::Component
{
public:
    explicit TransportSelector (const VisualTarget& target);
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    VisualTarget target;
};

/** An audio file name the platter takes (by extension). */
bool isAudioFileName (const juce::String& path);

/** The turntable's editor: the platter and the sample's waveform to scratch with the mouse, the
    motor and smoothing controls, the timecode choice and the sample on the platter. */
class ScratcherEditor final : public juce::Component,
                              public juce::FileDragAndDropTarget,
                              public juce::DragAndDropTarget,
                              private juce::Timer
{
public:
    ScratcherEditor (const VisualTarget& target, bool forThumbnail);
    ~ScratcherEditor() override;

    float fixedPosition = 0.0f;

    void syncControls();
    void reloadSample();
    void chooseSample();
    void useSample (const juce::File& file);
    float platterPosition() const;
    const juce::String& statusText() const noexcept { return status; }
    const std::vector<std::pair<float, float>>& stripPeaks() const noexcept { return peaks; }
    juce::Rectangle<int> getStripArea() const noexcept { return stripArea; }
    juce::Rectangle<float> getPlatterArea() const noexcept { return platterArea; }
    bool isScratching() const noexcept { return scratching; }

    TransportSelector transport;
    std::vector<std::unique_ptr<ctlui::Knob>> knobs; // Pan, Volume, Speed, Acceleration, Sensitivity, Smooth 1..4
    Switch hold, mute;
    juce::TextButton load;
    juce::ComboBox timecodeBox;
    juce::ToggleButton riaaButton;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails& details) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void setHover (bool on);

    VisualTarget target;
    const bool forThumbnail;
    juce::Rectangle<int> statusArea, stripArea, smoothingArea;
    juce::Rectangle<float> platterArea;
    std::vector<std::pair<float, float>> peaks;
    std::string shownPath;
    juce::String status;
    std::unique_ptr<juce::FileChooser> chooser;
    bool scratching = false, dropHover = false, dragOnStrip = false;
    float holdBefore = 0.0f, startPosition = 0.0f;
    int startRotations = 9;
    juce::Point<float> downPosition;
};
} // namespace kelv::drextra
