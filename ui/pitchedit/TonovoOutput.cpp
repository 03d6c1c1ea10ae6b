// What the pitch editor sends out (preview, WAV files, playlist clips, score notes, MIDI files)
// and the slot-wide settings it changes (source sample, length, playing with the song).
#include "ui/pitchedit/TonovoEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "fx/pitch/PitchEditEngine.h"
#include "instruments/InstrumentKind.h"
#include "io/MidiFile.h"
#include "model/Song.h"
#include "ui/widgets/FileChoosers.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
std::shared_ptr<const SampleData> TonovoEditor::renderEdit() const
{
    return tonovofx::renderForSlot (sample, stateBytes);
}

void TonovoEditor::startPreview()
{
    if (! slotUsable() || sample == nullptr)
        return;
    previewing = true;
    previewIdleTicks = 0;
    engine.playPreview (renderEdit(), false, 0.8f, false);
}

void TonovoEditor::togglePreview()
{
    if (previewing)
    {
        previewing = false;
        engine.playPreview ({}, false, 0.8f, false);
    }
    else
        startPreview();
    updateStatus();
}

bool TonovoEditor::writeWavFile (const SampleData& rendered, const juce::File& file)
{
    // Written beside the target and moved over it at the end, so a failed write keeps the old file;
    // every failure is told, as a silent one would pass for a saved file.
    juce::TemporaryFile temp (file);
    const int channels = rendered.isStereo() ? 2 : 1;
    bool ok = false;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 32768);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (! stream->failedToOpen())
            writer.reset (wav.createWriterFor (stream.get(), rendered.sampleRate, (unsigned int) channels, 24, {}, 0));
        if (writer != nullptr)
        {
            stream.release(); // the writer owns it now
            const float* data[] = { rendered.channelData (0), rendered.channelData (1) };
            ok = writer->writeFromFloatArrays (data, channels, (int) rendered.frames());
            writer.reset();
        }
    }
    ok = ok && temp.overwriteTargetFileWithTemporary();
    if (! ok)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Save"),
                                                trArgs ("Could not write {0}", { file.getFullPathName() }));
    return ok;
}

void TonovoEditor::askForSaveFile (const juce::String& title, const juce::String& suffix, bool (TonovoEditor::*save) (const juce::File&))
{
    const juce::File source (samplePath);
    ui::makeChooser (fileChooser, title, source.getParentDirectory().getChildFile (source.getFileNameWithoutExtension() + suffix),
                     "*" + suffix.fromLastOccurrenceOf (".", true, false));
    ui::launchChooser (fileChooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                       [safe = juce::Component::SafePointer<TonovoEditor> (this), save] (const juce::FileChooser& chooser) {
                           if (safe != nullptr && chooser.getResult() != juce::File())
                               ((*safe).*save) (chooser.getResult());
                       });
}

void TonovoEditor::saveWav()
{
    if (sample == nullptr)
        return;
    askForSaveFile (tr ("Save the edited audio"), " (edited).wav", &TonovoEditor::saveWavTo);
}

bool TonovoEditor::saveWavTo (const juce::File& file)
{
    const auto rendered = renderEdit();
    return rendered != nullptr && writeWavFile (*rendered, file.withFileExtension ("wav"));
}

void TonovoEditor::sendToPlaylist()
{
    if (sample == nullptr)
        return;
    const auto rendered = renderEdit();
    if (rendered == nullptr)
        return;
    editsFolder.createDirectory();
    auto base = juce::File (samplePath).getFileNameWithoutExtension();
    if (base.isEmpty())
        base = "Dragged sample";
    const auto file = editsFolder.getNonexistentChildFile (juce::File::createLegalFileName (base), ".wav", true);
    if (! writeWavFile (*rendered, file))
        return;
    const auto& song = engine.getSong();
    const double seconds = (double) rendered->frames() / rendered->sampleRate;
    auto length = (std::int64_t) (seconds * song.bpm / 60.0 * Song::ticksPerBeat);
    if (length <= Song::ticksPerStep)
        length = Song::ticksPerStep;
    // The raw transport position, not the display position wrapped into the song.
    const auto start = (std::int64_t) (engine.getTransport().position.load() / Song::ticksPerBeat) * Song::ticksPerBeat;
    int track = 0;
    for (bool moved = true; moved;)
    {
        moved = false;
        for (const auto& c : song.playlist)
            if (c.track == track && c.start < start + length && start < c.start + c.length)
            {
                ++track;
                moved = true;
                break;
            }
    }
    engine.edit ([name = base.toStdString(), path = file.getFullPathName().toStdString(), track, start, length] (Song& s) {
        ChannelDef channel;
        channel.name = name;
        channel.instrument = (std::uint8_t) InstrumentKind::audioClip;
        channel.sample = path;
        channel.mixer = s.claimFreeInsert();
        s.channels.push_back (std::move (channel));
        Clip clip;
        clip.pattern = 0;
        clip.track = track;
        clip.start = start;
        clip.length = length;
        clip.kind = Clip::audioClip;
        clip.channel = (std::int32_t) s.channels.size() - 1;
        clip.automation = -1;
        s.playlist.push_back (clip);
    }, true);
    statusLabel.setText (trArgs ("Sent to the Playlist (track {0})", { juce::String (track + 1) }), juce::dontSendNotification);
}

//==============================================================================
std::vector<Note> TonovoEditor::scoreNotes (int channel) const
{
    std::vector<Note> notes;
    if (sample == nullptr)
        return notes;
    const double tempo = engine.getSong().bpm <= 1.0 ? 1.0 : engine.getSong().bpm;
    for (const auto& e : model.scoreEvents (sample->sampleRate))
    {
        Note n {};
        n.position = std::llround (e.start * tempo / 60.0 * Song::ticksPerBeat);
        n.length = std::max<std::int64_t> (std::llround (e.length * tempo / 60.0 * Song::ticksPerBeat), 1);
        n.channel = channel;
        n.key = e.key;
        n.velocity = e.velocity;
        n.releaseVelocity = n.modX = n.modY = 0.5f;
        notes.push_back (n);
    }
    return notes;
}

juce::PopupMenu TonovoEditor::buildScoreMenu()
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    juce::PopupMenu channels;
    juce::Component::SafePointer<TonovoEditor> safe (this);
    for (int k = 0; k < (int) song.channels.size(); ++k)
        channels.addItem (juce::String (k + 1) + ". " + juce::String::fromUTF8 (song.channels[(size_t) k].name.c_str()), [safe, k] {
            if (safe == nullptr)
                return;
            safe->engine.edit ([notes = safe->scoreNotes (k)] (Song& s) {
                if (s.patterns.empty())
                    return;
                const int p = std::clamp (s.currentPattern, 0, (int) s.patterns.size() - 1);
                auto& pattern = s.patterns[(size_t) p];
                pattern.notes.insert (pattern.notes.end(), notes.begin(), notes.end());
                pattern.sortNotes();
            }, true);
        });
    menu.addSubMenu (tr ("Send to the piano roll of"), channels, ! song.channels.empty() && ! song.patterns.empty());
    menu.addItem (tr ("Save as MIDI..."), [safe] {
        if (safe != nullptr)
            safe->saveMidi();
    });
    return menu;
}

void TonovoEditor::showScoreMenu()
{
    if (sample == nullptr || zizidar())
        return;
    buildScoreMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&scoreButton));
}

void TonovoEditor::saveMidi()
{
    askForSaveFile (tr ("Save the notes as MIDI"), ".mid", &TonovoEditor::saveMidiTo);
}

bool TonovoEditor::saveMidiTo (const juce::File& file)
{
    Song song;
    song.bpm = engine.getSong().bpm;
    song.channels.resize (1);
    song.channels[0].name = "Tonovo";
    song.patterns.resize (1);
    song.patterns[0].notes = scoreNotes (0);
    juce::String error;
    if (exportPatternAsMidi (song, 0, file.withFileExtension ("mid"), error))
        return true;
    warn (tr ("Save"), error);
    return false;
}

//==============================================================================
void TonovoEditor::chooseSample()
{
    const juce::File current (samplePath);
    ui::makeChooser (fileChooser, tr ("Source sample"), current.existsAsFile() ? current : juce::File(),
                     audioFileWildcard (engine.getFormats()));
    ui::launchChooser (fileChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [safe = juce::Component::SafePointer<TonovoEditor> (this)] (const juce::FileChooser& chooser) {
                           if (safe != nullptr && chooser.getResult().existsAsFile())
                               safe->useSample (chooser.getResult());
                       });
}

void TonovoEditor::useSample (const juce::File& file)
{
    if (loadSample (engine.getFormats(), file.getFullPathName()) == nullptr)
    {
        warn (tr ("Sample"), trArgs ("Could not read {0}", { file.getFileName() }));
        return;
    }
    sample.reset();
    samplePath.clear();
    selection.clear();
    editSlot ([path = file.getFullPathName().toStdString()] (EffectSlot& s) {
        s.sample = path;
        s.state.clear();
    });
    reloadFromSong();
}

juce::PopupMenu TonovoEditor::buildLengthMenu()
{
    juce::PopupMenu menu;
    if (sample == nullptr)
        return menu;
    juce::Component::SafePointer<TonovoEditor> safe (this);
    const auto item = [&menu, safe] (const juce::String& text, double factor) {
        menu.addItem (text, [safe, factor] {
            if (safe != nullptr)
                safe->setLengthFactor (factor);
        });
    };
    for (double f : { 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 })
        item (juce::String (juce::roundToInt (f * 100.0)) + " %", f);
    menu.addSeparator();
    const double bpm = engine.getSong().bpm;
    const double tempo = bpm <= 1.0 ? 1.0 : bpm;
    const double seconds = std::max ((double) sample->frames() / sample->sampleRate, 0.000001);
    for (int bars : { 1, 2, 4, 8, 16 })
        item (trArgs ("{0} bar(s) at {1} BPM", { juce::String (bars), juce::String (bpm, 2) }), bars * (240.0 / tempo) / seconds);
    return menu;
}

void TonovoEditor::showLengthMenu()
{
    if (sample == nullptr)
        return;
    buildLengthMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&lengthButton));
}

void TonovoEditor::setLengthFactor (double factor)
{
    warp.markers.clear();
    if (std::abs (factor - 1.0) > 0.000001 && sample != nullptr)
    {
        const auto last = sample->frames() - 1;
        warp.markers.push_back ({ last, (std::int64_t) std::llround ((double) last * factor) });
    }
    commit();
}
} // namespace kelv
