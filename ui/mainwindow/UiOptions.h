#pragma once

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mainwindow/ToolbarLayout.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

namespace kelv
{
/** "ui-options.txt" in the settings folder. */
juce::File uiOptionsFile();

/** Option values that the views read while they paint and edit (any thread reads them). */
struct ViewOptionValues
{
    std::atomic<bool> keepEditorsOpen { false };
    std::atomic<bool> selectFirstChannelOnPatternChange { false };
    std::atomic<bool> muteRemovedSteps { false };
    std::atomic<int> editPatternsIn { 0 }; // 0 by content, 1 channel deck, 2 piano roll
    std::atomic<int> noteNames { 0 };      // 0 English, 1 Germanic, 2 Solfege
    std::atomic<bool> noteFlats { false };
    std::atomic<bool> noteNamesEveryKey { true };
    std::atomic<bool> rackPlayheadColumn { true };
    std::atomic<bool> rackStepsChannelColour { true };
    std::atomic<bool> pianoRollGridHighlights { true };
    std::atomic<bool> pianoRollShowChordName { false };
    std::atomic<bool> stretchedClipsLoop { true };
    std::atomic<int> scopeMode { 0 }; // 0 oscilloscope, 1 long view, 2 spectrum
    std::atomic<bool> mixerUsedOnly { false };
    std::atomic<int> mixerLayout { 3 };
};

/** The process-wide view option values. */
ViewOptionValues& viewOptions();

/** Every value that "ui-options.txt" carries, as plain data: the reader fills it from text over
    the values in force, the writer turns it back into text. Where a value belongs to another
    part of the program (the plugin art style names), the text form is kept and that part reads it. */
struct UiOptions
{
    bool typingPiano = true;
    int typingOctave = 4;
    int typingRoot = 0;
    int typingLayout = 3;
    bool keepEditorsOpen = false;
    bool selectFirstChannelOnPatternChange = false;
    bool muteRemovedSteps = false;
    bool alternateUndo = false;
    int editPatternsIn = 0;
    bool splash = true;
    bool startupSound = true;
    bool waveSpectral = false;
    bool waveStereo = false;
    int noteNames = 0;
    bool noteFlats = false;
    bool noteNamesEveryKey = true;
    bool rackPlayheadColumn = true;
    bool rackStepsChannelColour = true;
    bool reducedEffects = false;
    bool artMotion = true;
    std::string pluginStyle = "Automatic"; // "Automatic" or a style name
    std::string pluginStyleOverrides;
    bool rememberSeek = false;
    bool createVariants = true;
    bool pianoRollGridHighlights = true;
    bool pianoRollShowChordName = false;
    bool stretchedClipsLoop = true;
    bool followPlaylist = true, followPianoRoll = true, followChannelDeck = true, followAudioEditor = true;
    int scopeMode = 0;
    toolbarlayout::Layout toolbar;
    bool compactMenus = true;
    int autosaveMinutes = 2;
    int autosaveKeep = 10;
    bool askUnusedRecordings = true;
    int undoLevels = 100;
    double metronomeVolume = 1.0;
    int metronomeSound = 1; // 0 "Hi-hat" .. 4 "Pulse"
    int metronomeTrack = 0;
    bool playTruncatedOnTransport = true;
    bool resetPluginsOnTransport = false;
    double previewVolume = 1.0;
    double editorVolume = 1.0;
    bool rackPianoRollView = false;
    AudioEngine::RecordOptions record;
    bool recordQuantiseStarts = true;
    bool mixerUsedOnly = false;
    int mixerLayout = 3;
    int quantizeSongJumps = 0;
    NewProjectOptions newProject;
};

namespace uioptions
{
/** One line of the file: the trimmed text before the first "=" and the trimmed text after it. */
struct Line
{
    std::string key, value;
};

/** Splits text at LF, CR LF or CR line ends into lines. */
std::vector<Line> parseLines (const juce::String& text);

/** Leading-integer rule: optional white space, optional sign, digits; anything else reads 0. */
std::int64_t leadingInteger (const std::string& value);

/** A decimal number; text that is no finite number reads 1.0. */
double realValue (const std::string& value);

/** Applies the file's lines, in order, over the values in `options`. "splash" and
    "startupSound" are left alone (the start-up options read them with their own rule). */
void read (UiOptions& options, const juce::String& text);

/** Start-up options: each on unless its trimmed value is exactly "0". */
void readStartupOptions (const juce::String& text, bool& splash, bool& startupSound);

/** The whole file text, keys in their fixed order, with LF line ends. */
juce::String write (const UiOptions& options);

/** Writes the file in one step, every LF as CR LF; false when it could not be written. */
bool writeFile (const juce::File& file, const UiOptions& options);
} // namespace uioptions
} // namespace kelv
