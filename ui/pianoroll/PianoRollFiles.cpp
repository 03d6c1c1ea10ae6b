#include "ui/pianoroll/PianoRollComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "model/Song.h"
#include "ui/browser/DragDescriptions.h"
#include "ui/hints/HintBar.h"
#include "ui/notetools/DrScore.h"
#include "ui/notetools/MidiClipboard.h"
#include "ui/widgets/MidiImportDialog.h"

namespace kelv
{
namespace
{
bool isMidiFile (const juce::File& file) { return file.hasFileExtension ("mid;midi"); }

bool isOpenable (const juce::File& file) { return file.hasFileExtension ("drsc") || isMidiFile (file) || isAudioFile (file); }

void showMidiWarning (const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "MIDI", text);
}
} // namespace

midiimport::Options& PianoRollComponent::rememberedMidiImportOptions()
{
    static midiimport::Options options;
    return options;
}

std::vector<Note> PianoRollComponent::editedChannelNoteCopies() const
{
    std::vector<Note> notes;
    const int channel = editedChannel();
    for (const auto& n : pattern().notes)
        if (n.channel == channel)
            notes.push_back (n);
    return notes;
}

bool PianoRollComponent::openDroppedFile (const juce::File& file)
{
    if (file.hasFileExtension ("drsc"))
        return openScore (file);
    if (isMidiFile (file))
    {
        juce::String error;
        if (const auto parsed = midiimport::parseFile (file, error))
            importMidi (*parsed, file.getFileName());
        else
            showMidiWarning (error);
        return true;
    }
    if (isAudioFile (file))
    {
        loadBackgroundWave (file);
        return true;
    }
    return false;
}

bool PianoRollComponent::openScore (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto score = readDrScore (bytes.getData(), bytes.getSize());
    const int channel = editedChannel();
    if (! score || channel < 0 || channel >= (int) engine.getSong().channels.size())
        return false;
    const auto notes = scoreNotesFor (*score, channel);
    setSelection ({});
    editNotes (
        [&notes, channel] (Pattern& p) {
            std::vector<int> old;
            for (int i = 0; i < (int) p.notes.size(); ++i)
                if (p.notes[(size_t) i].channel == channel)
                    old.push_back (i);
            p.removeNotes (old);
            p.insertNotes (notes, 0, channel);
            p.sortNotes();
        },
        true);
    ownEditNoteCount = (std::int64_t) pattern().notes.size();
    repaint();
    return true;
}

bool PianoRollComponent::writeScore (const juce::File& file)
{
    const auto notes = editedChannelNoteCopies();
    if (notes.empty())
        return false;
    if (isMidiFile (file))
    {
        const auto& song = engine.getSong();
        const int channel = editedChannel();
        const auto name = channel >= 0 && channel < (int) song.channels.size() ? song.channels[(size_t) channel].name : std::string();
        const auto bytes = midifile::sequenceFromNotes (song, notes, name);
        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }
    const auto bytes = writeDrScore (notes);
    return file.replaceWithData (bytes.data(), bytes.size());
}

void PianoRollComponent::importMidi (const midiimport::ParsedMidi& parsed, const juce::String& title)
{
    showMidiImportDialog (title, parsed, rememberedMidiImportOptions(), true,
                          [safe = juce::Component::SafePointer<PianoRollComponent> (this), parsed] (const midiimport::Options& options) {
                              rememberedMidiImportOptions() = options;
                              auto* roll = safe.getComponent();
                              if (roll == nullptr)
                                  return;
                              std::vector<std::int32_t> indexes;
                              std::string error;
                              const int channel = roll->editedChannel();
                              roll->engine.edit ([&] (Song& song) { indexes = midiimport::importIntoChannel (song, channel, parsed, options, error); }, true);
                              if (indexes.empty())
                              {
                                  showMidiWarning (juce::String::fromUTF8 (error.c_str()));
                                  return;
                              }
                              roll->ownEditNoteCount = (std::int64_t) roll->pattern().notes.size();
                              roll->setSelection (indexes);
                              roll->scrollToNotes (true);
                              roll->repaint();
                          });
}

bool PianoRollComponent::copyToMidiClipboard()
{
    const auto notes = editedChannelNoteCopies();
    if (notes.empty())
        return false;
    const auto& song = engine.getSong();
    const int channel = editedChannel();
    const auto name = channel >= 0 && channel < (int) song.channels.size() ? song.channels[(size_t) channel].name : std::string();
    const bool ok = copyMidiToClipboard (midifile::sequenceFromNotes (song, notes, name));
    ui::setTransientHint ({ ok ? trArgs ("Copied {0} notes to the MIDI clipboard", { juce::String ((int) notes.size()) })
                               : tr ("The clipboard is busy: try again") },
                          2000);
    return ok;
}

void PianoRollComponent::pasteFromMidiClipboard()
{
    const auto data = midiFromClipboard();
    if (! data)
    {
        ui::setTransientHint ({ tr ("There is no MIDI data in the clipboard") }, 2000);
        return;
    }
    juce::String error;
    if (const auto parsed = midiimport::parseData (data->getData(), data->getSize(), error))
        importMidi (*parsed, tr ("MIDI from clipboard"));
    else
        showMidiWarning (tr ("Error parsing the MIDI data..."));
}

bool PianoRollComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isOpenable (juce::File (path)))
            return true;
    return false;
}

void PianoRollComponent::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& path : files)
        if (openDroppedFile (juce::File (path)))
            return;
}

bool PianoRollComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return isFileDrag (description) && isOpenable (fileFromDrag (description));
}

void PianoRollComponent::itemDropped (const SourceDetails& details)
{
    openDroppedFile (fileFromDrag (details.description.toString()));
}
} // namespace kelv
