#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace kelv
{
/** Options shared by every editor of the process (message thread). A change message goes out
    when an option changes with notification. */
class EditorGlobals : public juce::ChangeBroadcaster
{
public:
    static EditorGlobals& instance();

    enum Editor
    {
        playlistEditor = 0,
        pianoRollEditor = 1,
        channelDeckEditor = 2,
        audioEditor = 3
    };

    bool rememberSeek = false;
    double rememberedSeek = 0.0;
    bool createVariants = true;
    std::array<bool, 4> follow { true, true, true, true };
    bool typingPiano = true;
    /** Index into snapOptions(); 0 is no snap. */
    int snap = 1;

    /** Called by setFollow and setFollowFor when asked to notify (the main window saves its options). */
    std::function<void()> onFollowChanged;
    /** Called when an option changes with notification. */
    std::function<void()> onChange;

    bool followFor (int editor) const;
    void setFollowFor (int editor, bool on, bool notify);
    void setFollow (bool pianoRoll, bool on, bool notify);

    bool snapOn() const noexcept { return snap != 0; }
    void setSnap (int index, bool notify);
    /** Turns snapping off (remembering the choice) or back to the remembered choice. */
    void toggleSnap();

private:
    EditorGlobals() = default;
    void changed (bool notify);

    int snapBeforeOff = 1;
};

/** One entry of the fixed table of snap choices. */
struct SnapOption
{
    enum Kind
    {
        none = 0,
        line = 1,
        cell = 2,
        fixed = 3,
        bar = 4,
        edges = 5
    };

    const char* name;
    int kind;
    int ticks;
};

/** The 12 snap choices (built once). */
const std::array<SnapOption, 12>& snapOptions();

/** The snap step in ticks of a snap choice for a song with that many beats a bar; 0 for the
    choices whose step depends on a view's zoom (and for no snap). */
std::int64_t snapStepTicks (int snapIndex, int beatsPerBar);

/** The box that chooses the global snap of every editor. */
class GlobalGridBox : public juce::ComboBox, private juce::ChangeListener
{
public:
    GlobalGridBox();
    ~GlobalGridBox() override;

    void setWheelStepping (bool on) { wheelStepping = on; }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showGlobalSnap();

    bool wheelStepping = false;
};

namespace SnapBox
{
/** Turns the global snap off (remembering the mode) or back on. */
void toggleSnap (EditorGlobals& globals);
} // namespace SnapBox
} // namespace kelv
