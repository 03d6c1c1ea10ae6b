#pragma once

#include "fx/pitch/EditModel.h"
#include "fx/pitch/TimeWarp.h"
#include "model/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kelv
{
class AudioEngine;
struct SampleData;
struct EffectSlot;
class TonovoEditor;

/** A labelled value bar of the pitch editor: the value is drawn inside the bar. */
struct BarSlider
{
    juce::Label label;
    juce::Slider slider { juce::Slider::LinearBar, juce::Slider::TextBoxLeft };

    void setup (TonovoEditor& editor, const juce::String& text, double min, double max, double step, double defaultValue,
                const juce::String& tooltip);
};

/** The editor of a pitch-edit (kind 63) or time-warp (kind 64) mixer slot: a working copy of the
    slot's edit, changed by the user and written back with one undo step per finished gesture. */
class TonovoEditor final : public juce::Component,
                           public juce::FileDragAndDropTarget,
                           public juce::ChangeListener,
                           private juce::Timer
{
public:
    TonovoEditor (AudioEngine& engine, int insert, int slot);
    ~TonovoEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    void reloadFromSong();
    void commit();
    void updateStatus();
    void updateNoteHeader();
    void selectionChanged();

    // Commands
    void analyseAgain();
    void snapAllToNotes();
    void resetEdits();
    juce::PopupMenu buildNoteMenu (int note, float x);
    void showNoteMenu (int note);
    bool sliceNoteAt (int note, float x);
    juce::PopupMenu buildSnapMenu();
    void showSnapMenu();
    juce::PopupMenu buildScoreMenu();
    void showScoreMenu();
    std::vector<Note> scoreNotes (int channel) const;
    void saveMidi();
    bool saveMidiTo (const juce::File& file);
    juce::PopupMenu buildLengthMenu();
    void showLengthMenu();
    void setLengthFactor (double factor);
    void chooseSample();
    void useSample (const juce::File& file);
    void startPreview();
    void togglePreview();
    void saveWav();
    bool saveWavTo (const juce::File& file);
    void sendToPlaylist();
    /** The edit as it sounds: the last committed state applied to the source. */
    std::shared_ptr<const SampleData> renderEdit() const;
    static bool writeWavFile (const SampleData& rendered, const juce::File& file);

    // Geometry shared by painting and the mouse
    juce::Rectangle<int> plotArea() const;
    juce::Rectangle<int> keyStrip() const;
    juce::Rectangle<int> sidePanel() const;
    double totalLength() const;
    float timeToX (double t) const;
    double xToTime (double x) const;
    float pitchToY (double p) const;
    int noteAt (juce::Point<float> p) const;
    static juce::String noteName (double pitch);
    std::vector<int> selectedNotes() const;
    bool anySelectedOn() const;
    int snapKey() const;
    std::uint32_t snapMask() const;

    // State (read by tests and the window)
    int getKind() const noexcept { return kind; }
    const tonovofx::EditModel& getModel() const noexcept { return model; }
    const tonovofx::WarpModel& getWarp() const noexcept { return warp; }
    const std::set<int>& getSelection() const noexcept { return selection; }
    const std::shared_ptr<const SampleData>& getSample() const noexcept { return sample; }
    const std::vector<double>& getPitchCurve() const noexcept { return pitchCurve; }
    const std::vector<float>& getPeaks() const noexcept { return peaks; }
    int getHop() const noexcept { return hop; }
    double getZoom() const noexcept { return zoom; }
    double getScrollStart() const noexcept { return scrollStart; }
    bool isPreviewing() const noexcept { return previewing; }
    int getSnapDivision() const noexcept { return snapDivision; }

    /** Where "Send to Playlist" writes its files: "Tavlen/Edits" in the user's music folder. */
    juce::File editsFolder;

private:
    friend struct BarSlider;
    struct DragOrigin
    {
        int index = 0;
        double pitchOffset = 0.0;
        std::int64_t start = 0, end = 0;
    };
    struct PitchAxis
    {
        double lo = 55.0, hi = 70.0, range = 1.0, plotHeight = 0.0;
    };

    AudioEngine& engine;
    const int insert, slot;

public:
    juce::TextButton loadButton, analyseButton, cutButton, snapAllButton, resetButton, previewButton, saveWavButton,
        scoreButton, lengthButton, snapButton, sendButton;

private:
    int snapDivision = 0;

public:
    juce::ToggleButton syncToggle;
    juce::Label statusLabel, noteHeader;
    BarSlider centerSlider, variationSlider, transitionSlider, pitchSlider, formantSlider, volumeSlider,
        noteVariationSlider, rampInSlider, rampOutSlider, vibratoRateSlider, vibratoStartSlider, vibratoEndSlider,
        tremoloSlider;
    juce::ComboBox keyBox, scaleBox;

private:
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::uint8_t kind = 63;
    juce::String samplePath;
    std::vector<std::uint8_t> stateBytes;
    std::shared_ptr<const SampleData> sample;
    std::vector<float> peaks;
    std::vector<double> pitchCurve;
    int hop = 256;
    tonovofx::EditModel model;
    tonovofx::WarpModel warp;
    std::set<int> selection, selectionAtRelease;
    int dragNote = -1, dragMarker = -1;
    std::vector<DragOrigin> dragOrigins;
    bool timeDrag = false, dirty = false, rubberBandActive = false;
    juce::Point<float> rubberStart;
    juce::Rectangle<float> rubberRect;
    double zoom = 1.0, scrollStart = 0.0;
    bool previewing = false, syncingControls = false;
    int previewIdleTicks = 0;

    bool slotUsable() const;
    bool zizidar() const noexcept { return kind == 64; }
    int headerHeight() const noexcept { return zizidar() ? 30 : 58; }
    PitchAxis pitchAxis() const;
    double pixelsPerFrame() const;
    double snapTime (std::int64_t t) const;
    void hookSlider (BarSlider& bar, std::function<void (double)> apply);
    void hookNoteSlider (BarSlider& bar, std::function<void (tonovofx::Note&, double)> apply);
    void paintWaveform (juce::Graphics& g, juce::Rectangle<int> area, const std::function<double (double)>& toSource,
                        juce::Colour colour) const;
    void paintNotes (juce::Graphics& g) const;
    void paintWarp (juce::Graphics& g) const;
    void buildPeaksAndCurve();
    void editSlot (std::function<void (EffectSlot&)> change);
    /** A save chooser proposing the sample's name plus a suffix beside it; the chosen file goes to `save`. */
    void askForSaveFile (const juce::String& title, const juce::String& suffix, bool (TonovoEditor::*save) (const juce::File&));
    void warn (const juce::String& title, const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonovoEditor)
};
} // namespace kelv
