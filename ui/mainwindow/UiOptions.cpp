#include "ui/mainwindow/UiOptions.h"

#include "app/platform/Folders.h"
#include "ui/keys/TypingLayouts.h"
#include "ui/prefs/AutosavePrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace kelv
{
juce::File uiOptionsFile() { return dataFolder().getChildFile ("ui-options.txt"); }

ViewOptionValues& viewOptions()
{
    static ViewOptionValues values;
    return values;
}

namespace uioptions
{
namespace
{
bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trimmed (const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && isBlank (text[start]))
        ++start;
    while (end > start && isBlank (text[end - 1]))
        --end;
    return text.substr (start, end - start);
}

int clampedInt (const std::string& value, int low, int high)
{
    return (int) std::clamp<std::int64_t> (leadingInteger (value), low, high);
}

bool flag (const std::string& value) { return value == "1"; }
bool nonZero (const std::string& value) { return leadingInteger (value) != 0; }

std::string twoDecimals (double value) { return juce::String (value, 2).toStdString(); }

// One row of the table: how a line's value sets the options, and how the options write it.
struct Row
{
    const char* key;
    std::function<void (UiOptions&, const std::string&)> read;
    std::function<std::string (const UiOptions&)> write;
};

Row boolRow (const char* key, bool UiOptions::*field)
{
    return { key, [field] (UiOptions& o, const std::string& v) { o.*field = flag (v); },
             [field] (const UiOptions& o) { return std::string (o.*field ? "1" : "0"); } };
}

Row intRow (const char* key, int UiOptions::*field, int low, int high)
{
    return { key, [=] (UiOptions& o, const std::string& v) { o.*field = clampedInt (v, low, high); },
             [field] (const UiOptions& o) { return std::to_string (o.*field); } };
}

Row recordFlagRow (const char* key, bool AudioEngine::RecordOptions::*field, bool anyNonZero = false)
{
    return { key, [=] (UiOptions& o, const std::string& v) { o.record.*field = anyNonZero ? nonZero (v) : flag (v); },
             [field] (const UiOptions& o) { return std::string (o.record.*field ? "1" : "0"); } };
}

double volume (const std::string& v)
{
    const double value = realValue (v);
    return std::clamp (std::isfinite (value) ? value : 1.0, 0.0, 1.25);
}

const std::vector<Row>& rows()
{
    using R = AudioEngine::RecordOptions;
    static const std::vector<Row> table = {
        boolRow ("typingPiano", &UiOptions::typingPiano),
        intRow ("typingOctave", &UiOptions::typingOctave, 2, 6),
        intRow ("typingRoot", &UiOptions::typingRoot, 0, 11),
        { "typingLayout", [] (UiOptions& o, const std::string& v) { o.typingLayout = keys::typingLayoutIndex (v); },
          [] (const UiOptions& o) { return std::string (keys::typingLayoutName ((unsigned) o.typingLayout)); } },
        boolRow ("keepEditorsOpen", &UiOptions::keepEditorsOpen),
        boolRow ("selFirstChanPatChanges", &UiOptions::selectFirstChannelOnPatternChange),
        boolRow ("muteRemovedSteps", &UiOptions::muteRemovedSteps),
        boolRow ("alternateUndo", &UiOptions::alternateUndo),
        intRow ("editPatternsIn", &UiOptions::editPatternsIn, 0, 2),
        { "splash", nullptr, [] (const UiOptions& o) { return std::string (o.splash ? "1" : "0"); } },
        { "startupSound", nullptr, [] (const UiOptions& o) { return std::string (o.startupSound ? "1" : "0"); } },
        boolRow ("waveSpectral", &UiOptions::waveSpectral),
        boolRow ("waveStereo", &UiOptions::waveStereo),
        intRow ("noteNames", &UiOptions::noteNames, 0, 2),
        boolRow ("noteFlats", &UiOptions::noteFlats),
        boolRow ("noteNamesEveryKey", &UiOptions::noteNamesEveryKey),
        boolRow ("rackPlayheadColumn", &UiOptions::rackPlayheadColumn),
        boolRow ("rackStepsChannelColour", &UiOptions::rackStepsChannelColour),
        boolRow ("reducedEffects", &UiOptions::reducedEffects),
        boolRow ("artMotion", &UiOptions::artMotion),
        { "pluginStyle", [] (UiOptions& o, const std::string& v) { o.pluginStyle = v; },
          [] (const UiOptions& o) { return o.pluginStyle; } },
        { "pluginStyleOverrides", [] (UiOptions& o, const std::string& v) { o.pluginStyleOverrides = v; },
          [] (const UiOptions& o) { return o.pluginStyleOverrides; } },
        boolRow ("rememberSeek", &UiOptions::rememberSeek),
        boolRow ("createVariants", &UiOptions::createVariants),
        boolRow ("prGridHighlights", &UiOptions::pianoRollGridHighlights),
        boolRow ("prShowChordName", &UiOptions::pianoRollShowChordName),
        boolRow ("stretchedClipsLoop", &UiOptions::stretchedClipsLoop),
        boolRow ("followPlaylist", &UiOptions::followPlaylist),
        boolRow ("followPianoRoll", &UiOptions::followPianoRoll),
        boolRow ("followChannelDeck", &UiOptions::followChannelDeck),
        boolRow ("followAudioEditor", &UiOptions::followAudioEditor),
        intRow ("scopeMode", &UiOptions::scopeMode, 0, 2),
        { "toolbarGroups", [] (UiOptions& o, const std::string& v) { toolbarlayout::parseGroups (o.toolbar, v); },
          [] (const UiOptions& o) { return toolbarlayout::groupsText (o.toolbar); } },
        { "toolbarIcons", [] (UiOptions& o, const std::string& v) { o.toolbar.iconSize = toolbarlayout::iconSizeFromName (v); },
          [] (const UiOptions& o) {
              return std::string (o.toolbar.iconSize == 0 ? "small" : o.toolbar.iconSize == 1 ? "medium" : "large");
          } },
        { "uiScale", [] (UiOptions& o, const std::string& v) { o.toolbar.uiScale = clampedInt (v, 75, 250); },
          [] (const UiOptions& o) { return std::to_string (o.toolbar.uiScale); } },
        { "menuDensity", [] (UiOptions& o, const std::string& v) { o.compactMenus = v != "comfortable"; },
          [] (const UiOptions& o) { return std::string (o.compactMenus ? "compact" : "comfortable"); } },
        { "toolbarSeparators", [] (UiOptions& o, const std::string& v) { o.toolbar.separators = flag (v); },
          [] (const UiOptions& o) { return std::string (o.toolbar.separators ? "1" : "0"); } },
        { "toolbarVisible", [] (UiOptions& o, const std::string& v) { o.toolbar.visible = flag (v); },
          [] (const UiOptions& o) { return std::string (o.toolbar.visible ? "1" : "0"); } },
        { "autosaveMinutes",
          [] (UiOptions& o, const std::string& v) {
              o.autosaveMinutes = prefs::snapAutosaveMinutes ((int) std::clamp<std::int64_t> (leadingInteger (v), -1, 100000));
          },
          [] (const UiOptions& o) { return std::to_string (o.autosaveMinutes); } },
        { "autosaveKeep",
          [] (UiOptions& o, const std::string& v) {
              o.autosaveKeep = prefs::clampAutosaveKeep ((int) std::clamp<std::int64_t> (leadingInteger (v), -1, 100000));
          },
          [] (const UiOptions& o) { return std::to_string (o.autosaveKeep); } },
        boolRow ("askUnusedRecordings", &UiOptions::askUnusedRecordings),
        intRow ("undoLevels", &UiOptions::undoLevels, 10, 1000),
        { "metronomeVolume", [] (UiOptions& o, const std::string& v) { o.metronomeVolume = volume (v); },
          [] (const UiOptions& o) { return twoDecimals (o.metronomeVolume); } },
        { "metronomeSoundDr",
          [] (UiOptions& o, const std::string& v) {
              const auto sound = leadingInteger (v);
              o.metronomeSound = sound >= 0 && sound <= 4 ? (int) sound : 1;
          },
          [] (const UiOptions& o) {
              return std::to_string (o.metronomeSound >= 0 && o.metronomeSound <= 4 ? o.metronomeSound : 1);
          } },
        intRow ("metronomeTrack", &UiOptions::metronomeTrack, 0, 500),
        boolRow ("playTruncatedOnTransport", &UiOptions::playTruncatedOnTransport),
        boolRow ("resetPluginsOnTransport", &UiOptions::resetPluginsOnTransport),
        { "previewVolume", [] (UiOptions& o, const std::string& v) { o.previewVolume = volume (v); },
          [] (const UiOptions& o) { return twoDecimals (o.previewVolume); } },
        { "editorVolume", [] (UiOptions& o, const std::string& v) { o.editorVolume = volume (v); },
          [] (const UiOptions& o) { return twoDecimals (o.editorVolume); } },
        boolRow ("rackPianoRollView", &UiOptions::rackPianoRollView),
        recordFlagRow ("askWhatToRecord", &R::askWhatToRecord),
        recordFlagRow ("recordNotes", &R::recordNotes),
        recordFlagRow ("recordAudio", &R::recordAudio),
        recordFlagRow ("recordStartsPlayback", &R::startsPlayback),
        // The engine calls disarming the inserts "disarmAfterRecording" and switching recording off "disarmOnStop".
        recordFlagRow ("disarmOnStop", &R::disarmAfterRecording),
        recordFlagRow ("recordOffOnStop", &R::disarmOnStop),
        recordFlagRow ("unarmAfterRender", &R::unarmAfterRender),
        recordFlagRow ("renderAutoClip", &R::renderCreatesClips),
        boolRow ("recordQuantiseStarts", &UiOptions::recordQuantiseStarts),
        { "recordNoteEnd", [] (UiOptions& o, const std::string& v) { o.record.noteEndMode = (std::uint8_t) clampedInt (v, 0, 2); },
          [] (const UiOptions& o) { return std::to_string ((int) o.record.noteEndMode); } },
        recordFlagRow ("recordToStepSequencer", &R::recordToStepSequencer),
        recordFlagRow ("recordingMarkers", &R::recordingMarkers),
        recordFlagRow ("recordAutomation", &R::recordAutomation),
        recordFlagRow ("recordClips", &R::recordClips),
        recordFlagRow ("recordQuantiseAutomation", &R::quantizeAutomations),
        recordFlagRow ("recordPunchLoop", &R::punchOnLoop, true),
        recordFlagRow ("recordLoop", &R::loopRecord, true),
        { "recordPreRoll", [] (UiOptions& o, const std::string& v) { o.record.preRollBars = clampedInt (v, 0, 8); },
          [] (const UiOptions& o) { return std::to_string (o.record.preRollBars); } },
        { "recordCatchWindow",
          [] (UiOptions& o, const std::string& v) { o.record.catchTicks = std::clamp<std::int64_t> (leadingInteger (v), 0, 960); },
          [] (const UiOptions& o) { return std::to_string (o.record.catchTicks); } },
        recordFlagRow ("recordCompensateOutput", &R::compensatePlayedNotes, true),
        { "recordPostRoll", [] (UiOptions& o, const std::string& v) { o.record.postRollBars = clampedInt (v, 0, 8); },
          [] (const UiOptions& o) { return std::to_string (o.record.postRollBars); } },
        boolRow ("mixerUsedOnly", &UiOptions::mixerUsedOnly),
        { "mixerLayout", [] (UiOptions& o, const std::string& v) { o.mixerLayout = mixerLayoutFromText (v); },
          [] (const UiOptions& o) { return std::to_string (o.mixerLayout); } },
        intRow ("quantizeSongJumps", &UiOptions::quantizeSongJumps, 0, 5),
    };
    return table;
}

const Row* findRow (const std::string& key)
{
    static const std::map<std::string, const Row*> byKey = [] {
        std::map<std::string, const Row*> index;
        for (const auto& row : rows())
            index[row.key] = &row;
        return index;
    }();
    const auto found = byKey.find (key);
    return found == byKey.end() ? nullptr : found->second;
}

bool isNewProjectKey (const std::string& key)
{
    return key == "newInserts" || key == "newMasterChain" || key == "newCleanMixer" || key == "playlistTracks"
           || key == "newAutoCrossfades";
}
} // namespace

std::vector<Line> parseLines (const juce::String& text)
{
    std::vector<Line> lines;
    const auto all = text.toStdString();
    size_t start = 0;
    while (start < all.size())
    {
        auto end = all.find_first_of ("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        const auto line = all.substr (start, end - start);
        const auto equals = line.find ('=');
        if (equals == std::string::npos)
            lines.push_back ({ trimmed (line), {} });
        else
            lines.push_back ({ trimmed (line.substr (0, equals)), trimmed (line.substr (equals + 1)) });
        start = end + ((end + 1 < all.size() && all[end] == '\r' && all[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::int64_t leadingInteger (const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && isBlank (value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    std::int64_t number = 0;
    // Saturates instead of overflowing; every caller clamps to a small range.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = number > (INT64_MAX - 9) / 10 ? INT64_MAX : number * 10 + (value[i] - '0');
    return negative ? -number : number;
}

double realValue (const std::string& value)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const double number = std::strtod (begin, &end);
    return end == begin || ! std::isfinite (number) ? 1.0 : number;
}

void read (UiOptions& options, const juce::String& text)
{
    const auto lines = parseLines (text);
    const bool hasNewMetronomeKey = std::any_of (lines.begin(), lines.end(), [] (const Line& line) {
        return line.key.rfind ("metronomeSoundDr", 0) == 0;
    });

    for (const auto& line : lines)
    {
        if (const auto* row = findRow (line.key))
        {
            if (row->read)
                row->read (options, line.value);
        }
        else if (line.key == "metronomeSound")
        {
            // The earlier form numbered the sounds from 1; the newer key wins wherever it stands.
            if (! hasNewMetronomeKey)
            {
                const auto sound = leadingInteger (line.value);
                options.metronomeSound = sound >= 1 && sound <= 5 ? (int) sound - 1 : 1;
            }
        }
        else if (isNewProjectKey (line.key))
        {
            options.newProject.parseLine (line.key, line.value);
        }
    }
}

void readStartupOptions (const juce::String& text, bool& splash, bool& startupSound)
{
    splash = startupSound = true;
    for (const auto& line : parseLines (text))
    {
        if (line.key == "splash")
            splash = line.value != "0";
        else if (line.key == "startupSound")
            startupSound = line.value != "0";
    }
}

juce::String write (const UiOptions& options)
{
    std::string text;
    for (const auto& row : rows())
        text += std::string (row.key) + "=" + row.write (options) + "\n";
    return juce::String::fromUTF8 ((text + options.newProject.toText()).c_str());
}

bool writeFile (const juce::File& file, const UiOptions& options)
{
    return file.replaceWithText (write (options), false, false, "\r\n");
}
} // namespace uioptions
} // namespace kelv
