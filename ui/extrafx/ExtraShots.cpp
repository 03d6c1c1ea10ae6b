#include "ui/extrafx/ExtraShots.h"

#include "engine/AudioEngine.h"
#include "fx/EffectSlotRules.h"
#include "fx/extra/HtmlNotebook.h"
#include "fx/scratcher/ScratcherParams.h"
#include "model/Song.h"
#include "ui/extrafx/BigClockEditor.h"
#include "ui/extrafx/ExtraWindows.h"
#include "ui/extrafx/HtmlNotebookEditor.h"
#include "ui/extrafx/ScratcherEditor.h"
#include "ui/extrafx/TunerEditor.h"
#include "ui/fxeditor/SlotEditorWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace kelv
{
namespace
{
struct ShotWriter
{
    juce::File folder;
    bool* ok;
    juce::String* report;

    void shoot (juce::Component& component, const juce::String& name) const
    {
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        bool success = false;
        {
            juce::FileOutputStream out (file, 16384);
            success = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
        }
        *ok = *ok && success;
        *report += name + (success ? " ok\n" : " FAILED\n");
    }
};

void installShotSong (AudioEngine& engine, const EffectSlot& slot)
{
    Song song;
    song.bpm = 130.0;
    song.mixer.resize (2);
    song.mixer[0].name = "Master";
    song.mixer[1].name = "Insert 1";
    song.mixer[1].effects.push_back (slot);
    engine.setSong (std::move (song));
}

EffectSlot slotOf (EffectKind kind, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = initEffectSlot (kind);
    for (const auto& [index, value] : values)
        slot.params[(size_t) index] = value;
    return slot;
}

const char* samplePage = "<!DOCTYPE html>\r\n<html>\r\n<head><title>Notes</title></head>\r\n<body>\r\n"
                         "<h1>Session notes</h1>\r\n"
                         "<p>Keep the <b>second</b> and <i>fourth</i> vocal takes; the first is a little sharp in the chorus.</p>\r\n"
                         "<ul>\r\n<li>Kick: shorten the tail before the drop.</li>\r\n<li>Bass: follow the kick in the verse.</li>\r\n</ul>\r\n"
                         "<hr>\r\n<p>References: <a href=\"https://example.org/notes\">example.org/notes</a></p>\r\n</body>\r\n</html>\r\n";

// Two seconds of eight alternating hits: a 55 Hz thump on the even steps, a faster noise burst on the odd.
bool writeShotLoop (const juce::File& file)
{
    file.deleteFile();
    juce::AudioBuffer<float> buffer (2, 88200);
    buffer.clear();
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 6000; ++k)
        {
            const bool even = j % 2 == 0;
            const double tau = even ? 1800.0 : 500.0;
            const double v = even ? std::sin (k * 345.5751953125 / 44100.0) : (double) ((k * 7919) % 200 - 100) / 100.0;
            const auto sample = (float) (0.7 * std::exp (-k / tau) * v);
            buffer.setSample (0, 11025 * j + k, sample);
            buffer.setSample (1, 11025 * j + k, sample);
        }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file, 32768), 44100.0, 2, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace

bool runDrExtraShots (AudioEngine& engine, const juce::File& folder)
{
    folder.createDirectory();
    bool ok = true;
    juce::String report;
    const ShotWriter writer { folder, &ok, &report };
    const auto target = [&engine] { return drextra::slotTarget (engine, 1, 0); };

    for (int i = 0; i < 3; ++i)
    {
        installShotSong (engine, slotOf (EffectKind::bigClock, { { 0, 0.5f * (float) i } }));
        drextra::BigClockEditor clock (target(), true);
        clock.setSize (420, 150);
        clock.fixedPosition = 44570.0;
        clock.refresh();
        writer.shoot (clock, "bigclock-" + juce::String (i));
    }

    const struct { const char* name; float visual, bass; double hz; } tuners[] = {
        { "tuner-basic", 0.0f, 0.0f, 442.3 }, { "tuner-dial", 1.0f, 0.0f, 442.3 }, { "tuner-dial-bass-e2", 1.0f, 1.0f, 81.6 } };
    for (const auto& t : tuners)
    {
        installShotSong (engine, slotOf (EffectKind::tuner, { { 3, t.visual }, { 2, t.bass } }));
        drextra::TunerEditor tuner (target(), true);
        tuner.setSize (360, 330);
        tuner.analyseTestTone (t.hz, 1.5);
        writer.shoot (tuner, t.name);
    }

    // The notebook shows a page of its own (the program never reads another program's files).
    const auto page = folder.getChildFile ("sample-page.html");
    page.replaceWithText (samplePage, false, false, nullptr);
    {
        auto slot = initEffectSlot (EffectKind::htmlNotebook);
        slot.state = drextra::encodeTextState (page.getFullPathName().toStdString());
        installShotSong (engine, slot);
        drextra::HtmlNotebookEditor notebook (target(), false);
        notebook.setSize (560, 460);
        writer.shoot (notebook, "htmlnotebook");
    }
    {
        auto slot = initEffectSlot (EffectKind::htmlNotebook);
        slot.state = drextra::encodeTextState ("https://news.example.org/today/front-page");
        installShotSong (engine, slot);
        drextra::HtmlNotebookEditor notebook (target(), false);
        notebook.setSize (560, 200);
        writer.shoot (notebook, "htmlnotebook-web");
    }

    const struct { const char* name; EffectKind kind; std::initializer_list<std::pair<int, float>> values; } natives[] = {
        { "mute2-default", EffectKind::rurodiMute2, { { 0, 1.0f }, { 1, 1.0f / 3.0f } } },
        { "mute2-muted-left", EffectKind::rurodiMute2, { { 0, 0.0f }, { 1, 0.0f } } },
        { "emitora-default", EffectKind::emitora, { { 38, 0.0f }, { 39, 2.0f / 5.0f }, { 41, 0.0f } } },
        { "emitora-bounce-delay", EffectKind::emitora, { { 38, 1.0f / 5.0f }, { 39, 4.0f / 5.0f }, { 41, 1.0f } } },
        { "emitora-blur-off", EffectKind::emitora, { { 38, 3.0f / 5.0f }, { 39, 1.0f }, { 41, 0.0f } } },
        { "portavo-default", EffectKind::drPortavo, { { 13, 0.0f }, { 6, 512.0f / 1024.0f }, { 24, 0.0f } } },
        { "portavo-tempo-autopan", EffectKind::drPortavo, { { 13, 1.0f }, { 6, 200.0f / 1024.0f }, { 24, 1.0f / 500.0f } } },
    };
    for (const auto& n : natives)
    {
        installShotSong (engine, slotOf (n.kind, n.values));
        auto editor = makeNativeEffectEditor (engine, 1, 0, 1.0f, 0);
        if (editor == nullptr)
        {
            ok = false;
            report += juce::String (n.name) + " FAILED (no editor)\n";
            continue;
        }
        writer.shoot (*editor, n.name);
    }

    const auto loop = folder.getChildFile ("scratcher-loop.wav");
    if (! writeShotLoop (loop))
        ok = false;
    const struct { const char* name; float hold, transport, position; } scratches[] = {
        { "scratcher-forwards", 0.0f, scratcher::transportValue (1), 0.3f }, { "scratcher-hold", 1.0f, scratcher::transportValue (0), 0.72f } };
    for (const auto& s : scratches)
    {
        auto slot = slotOf (EffectKind::rurodiScratcher, { { 6, s.hold }, { 8, s.transport }, { 0, s.position } });
        slot.sample = loop.getFullPathName().toStdString();
        installShotSong (engine, slot);
        drextra::ScratcherEditor editor (target(), true);
        editor.setSize (620, 360);
        editor.fixedPosition = s.position;
        editor.repaint();
        writer.shoot (editor, s.name);
    }

    {
        installShotSong (engine, initEffectSlot (EffectKind::rurodiScratcher));
        drextra::ScratcherEditor editor (target(), false);
        editor.setSize (620, 360);
        const auto sampleOfSlot = [&engine] { return engine.getSong().mixer[1].effects[0].sample; };
        const bool refuses = ! editor.isInterestedInFileDrag ({ folder.getChildFile ("song.drp").getFullPathName() })
                             && editor.isInterestedInFileDrag ({ loop.getFullPathName() });
        editor.filesDropped ({ loop.getFullPathName() }, 300, 180);
        const bool osLoaded = editor.isInterestedInFileDrag ({ loop.getFullPathName() }) && sampleOfSlot() == loop.getFullPathName().toStdString();
        engine.edit ([] (Song& song) { song.mixer[1].effects[0].sample.clear(); }, false);
        const juce::DragAndDropTarget::SourceDetails details (juce::var ("kelv-arquivo|" + loop.getFullPathName()), nullptr, { 300, 180 });
        const bool interested = editor.isInterestedInDragSource (details);
        editor.itemDropped (details);
        const bool browserLoaded = interested && sampleOfSlot() == loop.getFullPathName().toStdString();
        const bool all = refuses && osLoaded && browserLoaded;
        ok = ok && all;
        report += juce::String ("scratcher-drops ") + (all ? "ok" : "FAILED") + " (refuses other files " + (refuses ? "yes" : "no")
                  + ", OS drop " + (osLoaded ? "loaded" : "not loaded") + ", Browser drag " + (browserLoaded ? "loaded" : "not loaded") + ")\n";
        writer.shoot (editor, "scratcher-dropped");
    }

    folder.getChildFile ("report.txt").replaceWithText (report.replace ("\n", "\r\n"), false, false, nullptr);
    return ok;
}
} // namespace kelv
