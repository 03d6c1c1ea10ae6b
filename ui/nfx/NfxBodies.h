#pragma once

#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/SequencerSettings.h"
#include "script/nfx/NfxScript.h"
#include "ui/nfx/CurveEditor.h"
#include "ui/nfx/NfxEditor.h"
#include "ui/nfx/NoteEffectKnob.h"
#include "ui/theme/LookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The body panels of the note-effect editor, one per kind.
namespace kelv::nfx::editor
{
/** One undoable edit of a body's settings: decodes the stored payload (the defaults when it does
    not decode), changes it and stores it encoded again. Nothing while the body has no entry. */
template <typename Settings>
void editSettings (Body& body, std::optional<Settings> (*decode) (const std::vector<std::uint8_t>&),
                   std::vector<std::uint8_t> (*encode) (const Settings&), Settings (*defaults)(), std::function<void (Settings&)> f)
{
    if (! body.editPayload)
        return;
    body.editPayload ([=, f = std::move (f)] (std::vector<std::uint8_t>& payload)
    {
        auto s = decode (payload).value_or (defaults());
        f (s);
        payload = encode (s);
    });
}

/** The look of the narrow numbered buttons (zones, articulators): their two-digit numbers use
    the whole button. */
struct NarrowButtonLook : theme::LookAndFeel
{
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override;
};

/** The Key Mapper: twelve rows of targets from an octave below the base key to two above. */
class KeyMapperBody : public Body
{
public:
    KeyMapperBody();

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    int preferredHeight() override { return 358; }
    int preferredWidth() override { return 620; }

    struct Cell
    {
        int row, target;
        bool operator== (const Cell&) const = default;
    };
    std::optional<Cell> cellAt (juce::Point<float> position) const;
    void change (std::function<void (KeyMapperSettings&)> f);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    KeyMapperSettings settings;
    juce::ToggleButton enableToggle;
    juce::ComboBox multimodeBox;
    juce::Label multimodeLabel;
    Knob offset, baseKey, slide;
    int hoverRow = 0, hoverTarget = 0;
    bool hoverValid = false;

private:
    juce::Rectangle<float> grid() const;
};

/** The Color Mapper: each note colour's voice output and outgoing colour. */
class ColorMapperBody : public Body
{
public:
    ColorMapperBody();

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    int preferredHeight() override { return 260; }
    void change (std::function<void (ColorMapperSettings&)> f);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The swatch of note colour i (0..15). */
    static juce::Colour swatchColour (int i);

    ColorMapperSettings settings;
    juce::ComboBox outputBoxes[16], colourBoxes[16];
};

/** The Level Scaler: one property's curve at a time, with the notes just mapped as fading dots. */
class LevelScalerBody : public Body, private juce::Timer
{
public:
    struct PlottedEvent
    {
        float input = 0, output = 0, alpha = 0;
        bool rising = true;
    };

    LevelScalerBody();
    ~LevelScalerBody() override;

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    int preferredHeight() override { return 360; }
    int preferredWidth() override { return 700; }
    void change (std::function<void (LevelScalerSettings&)> f);
    void set (int column, double value);
    /** One timer tick: takes the processor's new entries and fades the dots. */
    void tick();

    void paint (juce::Graphics&) override;
    void resized() override;

    LevelScalerSettings settings;
    juce::TextButton rowButtons[6];
    Knob center, multiply, offset, tension, humanize;
    juce::ComboBox humanizeModeBox;
    juce::TextButton resetButton;
    juce::Rectangle<float> graphArea;
    std::vector<PlottedEvent> events;
    double persistenceAmount = 12288.0;
    Knob persistence;

private:
    void timerCallback() override { tick(); }
    double column (int index) const;
};

/** The Keyboard Splitter: sixteen zones with keyboard and velocity maps, and manual mapping by
    playing the first key of each zone. */
class KeyboardSplitterBody : public Body, private juce::Timer
{
public:
    KeyboardSplitterBody();
    ~KeyboardSplitterBody() override;

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    int preferredHeight() override { return 436; }
    int preferredWidth() override { return 860; }
    void change (std::function<void (KeyboardSplitterSettings&)> f);
    void refresh();
    void startMapping();
    void finishMapping();
    /** One mapping tick: takes the keys the processor held back. */
    void takeKeys();
    void resized() override;

    static juce::Colour zoneColour (int zone);
    static bool zoneActive (const KeyboardSplitterSettings::Zone& zone);

    KeyboardSplitterSettings settings;
    int selectedZone = 0;
    ManualMapping mapping;
    juce::TextButton mappingButton;
    juce::Label promptLabel;
    NarrowButtonLook zoneLook;
    juce::TextButton zoneButtons[16];
    juce::TextButton keyboardButton, velocityButton;
    juce::TextEditor nameEditor;
    juce::ToggleButton modeToggle;
    juce::TextButton wholeButton, clearButton;
    Knob transpose;
    CurveEditor curveEditor;

private:
    void timerCallback() override { takeKeys(); }
    void storeName();
    MapCurve& shownMap (KeyboardSplitterSettings& s, int zone) const;
};

/** The Envelope: sixteen articulators of five parts, each with an envelope and an LFO curve. */
class EnvelopeBody : public Body
{
public:
    using Part = EnvelopeSettings::Property;
    using Articulator = EnvelopeSettings::Articulator;

    EnvelopeBody();
    ~EnvelopeBody() override;

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    int preferredHeight() override { return 470; }
    int preferredWidth() override { return 860; }
    void change (std::function<void (EnvelopeSettings&)> f);
    void changeArticulator (std::function<void (Articulator&)> f);
    void changePart (std::function<void (Part&)> f);

    static bool partActive (const Part& part);
    static bool articulatorInUse (const Articulator& articulator);
    /** The curve the editor shows: the part's envelope, or its LFO in the LFO view. */
    static MapCurve& shownCurve (EnvelopeSettings& s);

    void paint (juce::Graphics&) override;
    void resized() override;

    EnvelopeSettings settings;
    NarrowButtonLook narrowLook;
    juce::TextButton articulatorButtons[16], partButtons[5], envelopeButton, lfoButton;
    juce::ComboBox colourBox;
    juce::ToggleButton enableToggle, onToggle, tempoToggle;
    Knob low, high, baseLevel, envelopeLevel, lfoLevel, attack, decay, sustain, release, speed, lfoTension, skew, pulseWidth;
    CurveEditor curveEditor;

private:
    const Part& currentPart() const;
    Knob levelKnob (const juce::String& name, int min, int max, int defaultValue, int level);
    Knob partKnob (const juce::String& name, int min, int max, int defaultValue, bool lfo, int index, std::function<juce::String (double)> text = {});
};

/** The Sequencer: a bank of step programs, the step grid of one lane, the six lane rows and
    the settings panel. */
class SequencerBody : public Body
{
public:
    SequencerBody();

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    int preferredHeight() override { return 470; }
    int preferredWidth() override { return 1080; }
    void change (std::function<void (SequencerSettings&)> f);
    void stepProgram (int delta);
    void randomProgram();
    juce::PopupMenu programMenu();
    void showProgramMenu();
    void selectLane (int lane);

    /** The text a lane shows for a step's value. */
    juce::String stepText (int lane, int step) const;
    /** Storage lane, value range and whether it is drawn as bars, for a lane in the order shown. */
    int storageLane (int lane) const;
    bool valueLane (int lane) const;
    int rowCount (int lane) const;
    int laneLow (int lane) const;
    int laneHigh (int lane) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Grid : juce::Component
    {
        SequencerBody* owner = nullptr;
        int lastStep = -1, pressRow = 0;
        bool setBits = true;

        int stepAt (float x) const;
        int rowAt (float y, int rows) const;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
    };

    struct LaneRow : juce::Component
    {
        SequencerBody* owner = nullptr;
        int lane = 0;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    SequencerSettings settings;
    int lane = 0;
    juce::TextButton programButton, previousProgramButton, nextProgramButton, randomButton, shiftEarlierButton, shiftLaterButton;
    juce::TextButton pageButtons[4], laneButtons[6];
    juce::ToggleButton pageLockToggle, latchToggle, polyOctavesToggle, polyKeysToggle, channelToggle;
    juce::ComboBox modeBox, inputBox, orderBox, missingKeysBox, missingOctaveBox, quantizeBox, stepBox, restartBox, velocityBox, scaleKeyBox,
        scaleBox, scaleModeBox, chainBox, programChangeBox;
    std::unique_ptr<Knob> stepsKnob, gateKnob, swingKnob, fixedKeyKnob, smartBendKnob, transposeKnob, octaveKnob, randVelKnob, randGateKnob,
        randStartKnob, outLowKnob, outHighKnob;
    std::vector<std::pair<juce::ToggleButton*, int>> toggles;
    std::vector<std::pair<juce::ComboBox*, int>> combos;
    std::vector<Knob*> knobs;
    int headingTop[5] {};
    Grid grid;
    LaneRow laneRows[6];

private:
    void toggle (juce::ToggleButton& button, const juce::String& label, int id, const juce::String& hint);
    void combo (juce::ComboBox& box, const juce::String& label, int id, const juce::StringArray& items);
    void box (std::unique_ptr<Knob>& knob, const juce::String& label, int id, std::function<juce::String (double)> format);
    void storeStep (int step, int value);
};

/** Python syntax colouring of the script editor. */
class PythonTokeniser : public juce::CodeTokeniser
{
public:
    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

/** The Script: the dialog the script declares, its source, its log and the module reference. */
class ScriptBody : public Body, private juce::Timer, private juce::CodeDocument::Listener
{
public:
    struct Controls : juce::Component
    {
        std::function<void (juce::Graphics&)> paintFunction;
        void paint (juce::Graphics& g) override
        {
            if (paintFunction)
                paintFunction (g);
        }
    };

    struct ControlEntry
    {
        int index = -1;
        juce::String group;
        std::unique_ptr<juce::Component> label, control;
    };

    ScriptBody();
    ~ScriptBody() override;

    void setPayload (const std::vector<std::uint8_t>& payload) override;
    void setTag (std::uint32_t tag) override;
    int preferredHeight() override { return 520; }
    int preferredWidth() override { return 760; }

    void applySource();
    void buildControls();
    void setValue (int index, double value, const std::string& text);
    void setTab (int tab);
    std::string editorText() const;
    void setEditorText (const std::string& source);
    void updateApplyButton();
    void updateError();
    void refreshControls();
    void layoutControls();
    juce::String headerText() const;
    /** One poll of the running script: log, status, values and outputs. */
    void poll();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::OwnedArray<juce::TextButton> tabButtons;
    int currentTab = 0;
    std::string presetText;
    std::shared_ptr<const script::Info> info;
    script::Values presetValues, values;
    std::vector<float> outputs;
    std::uint32_t tag = 0;
    std::shared_ptr<script::Monitor> monitor;
    std::uint64_t lastVersion = ~std::uint64_t (0);
    juce::Viewport viewport;
    Controls controlsPanel;
    std::vector<ControlEntry> entries;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> headings;
    int controlsTop = 0, outputsTop = 0;
    juce::String message;
    juce::Rectangle<int> messageArea;
    int errorLine = 0;
    PythonTokeniser tokeniser;
    juce::CodeDocument document;
    std::unique_ptr<juce::CodeEditorComponent> codeEditor;
    juce::TextButton applyButton, revertButton, restartButton, errorButton;
    juce::Label positionLabel;
    std::string loadedSource;
    juce::TextEditor logView, referenceView;
    juce::Label logHint;
    juce::TextButton clearButton;

private:
    void timerCallback() override { poll(); }
    void codeDocumentTextInserted (const juce::String&, int) override { updateApplyButton(); }
    void codeDocumentTextDeleted (int, int) override { updateApplyButton(); }
    void paintPanel (juce::Graphics& g);
    void goToErrorLine();
    int headerHeight() const;
};

/** The percent text of n ("50%", "12.207%"), and with a "+" for values above 0. */
juce::String percentText (double n);
juce::String signedPercentText (double n);
} // namespace kelv::nfx::editor
