#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/MidiFile.h"
#include "model/Song.h"
#include "ui/notetools/NoteGroups.h"
#include "ui/notetools/NoteSelection.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/widgets/FileChoosers.h"

#include <cmath>
#include <map>

namespace kelv
{
namespace
{
constexpr double minPixelsPerTick = 1.0 / 120.0, maxPixelsPerTick = 0.5;

double clampZoom (double ppt) { return juce::jlimit (minPixelsPerTick, maxPixelsPerTick, ppt); }

/** The file with the wanted extension unless it already has one of the accepted ones (any case). */
juce::File withExtension (const juce::File& file, const juce::StringArray& accepted, const juce::String& wanted)
{
    const auto ext = file.getFileExtension().trimCharactersAtStart (".");
    for (const auto& a : accepted)
        if (ext.equalsIgnoreCase (a))
            return file;
    return file.withFileExtension (wanted);
}
} // namespace

int PianoRollComponent::gridWidth() const { return juce::jmax (0, getWidth() - 84); }
int PianoRollComponent::gridHeight() const { return juce::jmax (0, getHeight() - 142); }

void PianoRollComponent::zoomBy (double factor)
{
    const int half = gridWidth() / 2;
    const double oldPpt = pixelsPerTick, newPpt = clampZoom (factor * pixelsPerTick);
    pixelsPerTick = newPpt;
    viewStartTick = juce::jmax (0.0, viewStartTick + half / oldPpt - half / newPpt);
    updateScrollbars();
    repaint();
}

void PianoRollComponent::zoomToBars (int bars)
{
    const auto bar = engine.getSong().barTicks();
    const double start = std::floor (viewStartTick / (double) bar) * (double) bar;
    const double span = (double) bars * (double) bar;
    if (span >= 1.0)
    {
        pixelsPerTick = clampZoom (gridWidth() / span);
        viewStartTick = juce::jmax (start, 0.0);
    }
    updateScrollbars();
    repaint();
}

void PianoRollComponent::zoomToPattern()
{
    const auto length = pattern().lengthTicks (engine.getSong().beatsPerBar);
    if (length >= 1)
    {
        pixelsPerTick = clampZoom (gridWidth() / (double) length);
        viewStartTick = 0.0;
    }
    updateScrollbars();
    repaint();
}

void PianoRollComponent::zoomToSelection()
{
    const auto list = notetools::validNoteIndexes (pattern(), selectionOrVisible());
    if (list.empty())
    {
        zoomToPattern();
        return;
    }
    const auto& notes = pattern().notes;
    std::int64_t first = notes[(size_t) list[0]].position, last = first;
    int low = 127, high = 0;
    for (const int i : list)
    {
        const auto& n = notes[(size_t) i];
        first = juce::jmin (first, n.position);
        last = juce::jmax (last, n.position + n.length);
        low = juce::jmin (low, n.key);
        high = juce::jmax (high, n.key);
    }
    const auto left = juce::jmax<std::int64_t> (first - 240, 0);
    const auto span = last + 240 - left;
    if (span >= 1)
    {
        pixelsPerTick = clampZoom (gridWidth() / (double) span);
        viewStartTick = (double) left;
    }
    const int middle = KeyRows::offsetKey (keyRows, juce::jlimit (0, 127, (low + high) / 2), 0);
    const int row = keyRows.rowOfKey[(size_t) juce::jlimit (0, 127, middle)];
    scrollY = juce::jmax (0, juce::jmax (0, row) * keyHeight - gridHeight() / 2);
    updateScrollbars();
    repaint();
}

void PianoRollComponent::centreOnPlayhead()
{
    const auto& song = engine.getSong();
    const double tick = engine.currentTick();
    double pos = patternPlayPosition (song, song.currentPattern, tick, engine.getTransport().songMode.load());
    if (pos < 0.0)
        pos = std::fmod (juce::jmax (0.0, tick), (double) juce::jmax<std::int64_t> (1, pattern().lengthTicks (song.beatsPerBar)));
    viewStartTick = juce::jmax (0.0, pos - (gridWidth() / pixelsPerTick) * 0.5);
    updateScrollbars();
    repaint();
}

void PianoRollComponent::exportMidi()
{
    const auto name = juce::File::createLegalFileName (juce::String::fromUTF8 (pattern().name.c_str()));
    const auto initial = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ((name.isEmpty() ? "Pattern" : name) + ".mid");
    ui::makeChooser (chooser, tr ("Export MIDI"), initial, "*.mid");
    ui::launchChooser (chooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                       [safe = juce::Component::SafePointer<PianoRollComponent> (this)] (const juce::FileChooser& fc) {
                           if (safe == nullptr || fc.getResult() == juce::File())
                               return;
                           safe->writeMidiFile (fc.getResult());
                       });
}

void PianoRollComponent::chooseFileToOpen (const juce::String& title, const juce::String& patterns)
{
    ui::makeChooser (chooser, title, {}, patterns);
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [safe = juce::Component::SafePointer<PianoRollComponent> (this)] (const juce::FileChooser& fc) {
                           if (safe != nullptr && fc.getResult().existsAsFile())
                               safe->openDroppedFile (fc.getResult());
                       });
}

void PianoRollComponent::chooseScoreToSave()
{
    const auto& song = engine.getSong();
    const int channel = editedChannel();
    const auto name = channel >= 0 && channel < (int) song.channels.size()
                          ? juce::File::createLegalFileName (juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str()))
                          : juce::String ("Score");
    const auto initial = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile (name + ".drsc");
    ui::makeChooser (chooser, tr ("Save score as"), initial, "*.drsc;*.mid");
    ui::launchChooser (chooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                       [safe = juce::Component::SafePointer<PianoRollComponent> (this)] (const juce::FileChooser& fc) {
                           if (safe == nullptr || fc.getResult() == juce::File())
                               return;
                           if (! safe->writeScore (withExtension (fc.getResult(), { "drsc", "mid", "midi" }, ".drsc")))
                               juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Save score as"),
                                                                       tr ("There are no notes to save, or the file could not be written."));
                       });
}

bool PianoRollComponent::writeMidiFile (const juce::File& chosen)
{
    const auto file = withExtension (chosen, { "mid", "midi" }, ".mid");
    juce::String error;
    const auto& song = engine.getSong();
    if (exportPatternAsMidi (song, song.currentPattern, file, error))
        return true;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "MIDI", error);
    return false;
}

void PianoRollComponent::selectByColour (int group)
{
    setSelection (notetools::selectByColour (pattern(), visibleNoteIndexes(), group));
}

bool PianoRollComponent::runAction (const std::string& id)
{
    auto& globals = EditorGlobals::instance();
    const std::map<std::string, std::function<void()>> commands {
        // View
        { "pianoRoll.zoomIn", [this] { zoomBy (1.25); } },
        { "pianoRoll.zoomOut", [this] { zoomBy (0.8); } },
        { "pianoRoll.zoom1", [this] { zoomToBars (1); } },
        { "pianoRoll.zoom2", [this] { zoomToBars (4); } },
        { "pianoRoll.zoom3", [this] { zoomToBars (16); } },
        { "pianoRoll.zoomAll", [this] { zoomToPattern(); } },
        { "pianoRoll.zoomSelection", [this] { zoomToSelection(); } },
        { "pianoRoll.centrePlayhead", [this] { centreOnPlayhead(); } },
        { "pianoRoll.follow",
          [this, &globals] {
              globals.setFollowFor (EditorGlobals::pianoRollEditor, ! globals.followFor (EditorGlobals::pianoRollEditor), true);
              followButton.setToggleState (globals.followFor (EditorGlobals::pianoRollEditor), juce::dontSendNotification);
          } },
        { "pianoRoll.gridHighlights",
          [this, &globals] {
              pianorolloptions::setGridHighlights (! pianorolloptions::gridHighlights());
              if (globals.onChange)
                  globals.onChange();
              repaint();
          } },
        { "pianoRoll.showChordName",
          [this, &globals] {
              pianorolloptions::setShowChordName (! pianorolloptions::showChordName());
              lastOverlaySelection.clear();
              if (globals.onChange)
                  globals.onChange();
              updateChordOverlay();
          } },
        // Selection
        { "pianoRoll.colourSelected", [this] { colourSelection (colourSwatch.group); } },
        { "pianoRoll.selectByColour",
          [this] {
              const auto& notes = pattern().notes;
              const bool fromSelection = ! selectedNotes.empty() && selectedNotes[0] < (int) notes.size();
              selectByColour (fromSelection ? notes[(size_t) selectedNotes[0]].colourGroup : colourSwatch.group);
          } },
        { "pianoRoll.invertSelection", [this] { setSelection (notetools::without (visibleNoteIndexes(), selectedNotes)); } },
        { "pianoRoll.selectRandomOne",
          [this] {
              setSelection (pattern().selectRandomNotes (visibleNoteIndexes(), selectedNotes, false,
                                                         (std::uint32_t) juce::Random::getSystemRandom().nextInt()));
          } },
        { "pianoRoll.selectRandomMore",
          [this] {
              setSelection (pattern().selectRandomNotes (visibleNoteIndexes(), selectedNotes, true,
                                                         (std::uint32_t) juce::Random::getSystemRandom().nextInt()));
          } },
        { "pianoRoll.selectOddSteps", [this] { setSelection (pattern().selectOddStepNotes (visibleNoteIndexes(), selectedNotes, 240)); } },
        { "pianoRoll.groupNotes",
          [this] {
              if (! selectedNotes.empty())
                  editNotes ([list = selectedNotes] (Pattern& p) { notetools::groupNotes (p, list); }, true), repaint();
          } },
        { "pianoRoll.ungroupNotes",
          [this] {
              if (! selectedNotes.empty())
                  editNotes ([list = selectedNotes] (Pattern& p) { notetools::ungroupNotes (p, list); }, true), repaint();
          } },
        { "pianoRoll.stampNone", [this] { chordBox.setSelectedId (1, juce::sendNotificationSync); } },
        // Edits
        { "pianoRoll.quantizeStarts", [this] { quantizeOperation (0); } },
        { "pianoRoll.quickQuantize", [this] { quantizeOperation (1); } },
        { "pianoRoll.quantizeHalf", [this] { quantizeOperation (2); } },
        { "pianoRoll.insertSpace", [this] { spaceOperation (0); } },
        { "pianoRoll.sliceInsertSpace", [this] { spaceOperation (1); } },
        { "pianoRoll.deleteSpace", [this] { spaceOperation (2); } },
        { "pianoRoll.trimSpace", [this] { spaceOperation (3); } },
        { "pianoRoll.deleteAll", [this] { deleteAllNotes(); } },
        // Files and markers
        { "pianoRoll.exportMidi", [this] { exportMidi(); } },
        { "pianoRoll.importMidi", [this] { chooseFileToOpen (tr ("Import MIDI"), "*.mid;*.midi"); } },
        { "pianoRoll.openScore", [this] { chooseFileToOpen (tr ("Open score"), "*.drsc;*.mid;*.midi"); } },
        { "pianoRoll.saveScore", [this] { chooseScoreToSave(); } },
        { "pianoRoll.copyMidiClipboard", [this] { copyToMidiClipboard(); } },
        { "pianoRoll.pasteMidiClipboard", [this] { pasteFromMidiClipboard(); } },
        { "pianoRoll.backgroundWave", [this] { setBackgroundWaveShown (! backgroundWaveShown()); } },
        { "pianoRoll.browseScores",
          [this] {
              if (onBrowseScores)
                  onBrowseScores();
          } },
        { "pianoRoll.markerAdd", [this] { editPatternMarker (markerTick(), -1); } },
        { "pianoRoll.markerAuto", [this] { addAutoMarker(); } },
        { "pianoRoll.markerSignature", [this] { addPatternSignatureByKey(); } },
    };
    if (const auto found = commands.find (id); found != commands.end())
    {
        found->second();
        return true;
    }
    return false;
}
} // namespace kelv
