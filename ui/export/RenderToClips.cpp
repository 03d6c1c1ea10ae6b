#include "ui/export/RenderToClips.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/export/ExportJob.h"
#include "io/export/RenderFiles.h"
#include "model/edit/QuickRender.h"
#include "ui/export/ExportPanel.h"
#include "ui/export/ExportThread.h"
#include "ui/widgets/FileChoosers.h"

namespace kelv
{
namespace
{
    void warn (const char* message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Warning"), tr (message));
    }

    /** The patterns of one render command, rendered one after another. */
    struct PatternBatch
    {
        explicit PatternBatch (AudioEngine& e) : engine (e) {}

        AudioEngine& engine;
        std::vector<int> patterns;
        std::vector<Song> songs;
        std::vector<std::string> names;
        exportopts::Options options;
        bool replace = false;
        int emptyNotice = 0; // 1 the pattern is empty, 2 empty patterns were ignored
        std::vector<std::pair<int, juce::String>> results;
    };

    void finishPatternBatch (const std::shared_ptr<PatternBatch>& batch)
    {
        if (! batch->results.empty())
        {
            const auto results = batch->results;
            const bool replace = batch->replace;
            batch->engine.edit ([results, replace] (Song& song)
                                {
                                    for (const auto& [pattern, path] : results)
                                        song.addAudioChannelForRender (pattern, path.toStdString(), replace);
                                },
                                true);
        }
        if (batch->emptyNotice == 2)
            warn ("Empty patterns were ignored.");
        else if (batch->emptyNotice == 1)
            warn ("Pattern is empty, nothing to render.");
    }

    void runPatternBatch (std::shared_ptr<PatternBatch> batch, size_t index)
    {
        if (index >= batch->patterns.size())
        {
            finishPatternBatch (batch);
            return;
        }
        const auto file = uniqueWavFile (defaultRenderFolder(), batch->names[index]);
        auto job = std::make_unique<ExportJob> (batch->songs[index], batch->options, file);
        (new ExportThread (std::move (job), file,
                           [batch, index, file] (bool ok)
                           {
                               if (! ok)
                               {
                                   finishPatternBatch (batch);
                                   return;
                               }
                               batch->results.emplace_back (batch->patterns[index], file.getFullPathName());
                               runPatternBatch (batch, index + 1);
                           },
                           tr ("Rendering pattern...")))
            ->launchThread();
    }

    void startBatch (const std::shared_ptr<PatternBatch>& batch, int mode)
    {
        if (mode == 1)
        {
            batch->options = loadRenderSettings (1);
            runPatternBatch (batch, 0);
            return;
        }
        auto clipMode = std::make_shared<ClipRenderMode>();
        clipMode->mode = 1;
        clipMode->song = batch->songs.front();
        clipMode->buttonText = tr ("Render");
        clipMode->onRender = [batch] (const exportopts::Options& options)
        {
            batch->options = options;
            runPatternBatch (batch, 0);
        };
        showClipRenderDialog (batch->engine, batch->replace ? tr ("Render and replace") : tr ("Render as audio clip"), clipMode);
    }
} // namespace

void renderInBackground (const Song& song, const exportopts::Options& options, const juce::File& file, const juce::String& title,
                         std::function<void (double)> onDone)
{
    auto job = std::make_unique<ExportJob> (song, options, file);
    (new ExportThread (std::move (job), file,
                       [file, onDone = std::move (onDone)] (bool ok)
                       {
                           if (! ok || ! onDone)
                               return;
                           juce::AudioFormatManager formats;
                           formats.registerBasicFormats();
                           double seconds = 0.0;
                           if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file)); reader != nullptr && reader->sampleRate > 0.0)
                               seconds = (double) reader->lengthInSamples / reader->sampleRate;
                           onDone (seconds);
                       },
                       title))
        ->launchThread();
}

void showConsolidateProblem (int code)
{
    if (code < quickrender::trackEmpty || code > quickrender::tempoEvents)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr (quickrender::statusTitle (code)),
                                            tr (quickrender::statusMessage (code)));
}

void placeConsolidation (AudioEngine& engine, const quickrender::Plan& plan, const juce::File& file, double seconds)
{
    const auto ticks = engine.getSong().ticksForSeconds (plan.from, seconds);
    engine.edit ([plan, path = file.getFullPathName().toStdString(), ticks] (Song& s) { s.placeConsolidated (plan, path, ticks); },
                 true);
}

void consolidate (AudioEngine& engine, const quickrender::Plan& plan, const juce::File& folder)
{
    engine.capturePluginStates();
    auto mode = std::make_shared<ClipRenderMode>();
    mode->mode = 0;
    mode->song = songWithClips (engine.getSong(), plan);
    mode->buttonText = tr ("Render");
    mode->onRender = [&engine, plan, song = mode->song, folder] (const exportopts::Options& options)
    {
        const auto file = uniqueWavFile (folder, plan.name);
        renderInBackground (song, options, file, tr ("Consolidating..."),
                            [&engine, plan, file] (double seconds) { placeConsolidation (engine, plan, file, seconds); });
    };
    showClipRenderDialog (engine, tr ("Render to audio clip"), mode);
}

void consolidatePlaylistTrack (AudioEngine& engine, int track, bool fromSongStart)
{
    quickrender::Plan plan;
    const auto start = fromSongStart ? quickrender::Start::fromSongStart : quickrender::Start::fromTrackStart;
    if (const auto code = engine.getSong().consolidateTrack (track, false, start, plan); code != quickrender::usable)
    {
        showConsolidateProblem (code);
        return;
    }
    if (! juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        consolidate (engine, plan, defaultRenderFolder());
        return;
    }
    std::unique_ptr<juce::FileChooser> made;
    ui::makeChooser (made, tr ("Select a folder to consolidate to"), defaultRenderFolder(), {});
    std::shared_ptr<juce::FileChooser> chooser (made.release());
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                       [&engine, plan, chooser] (const juce::FileChooser& fc)
                       {
                           if (const auto folder = fc.getResult(); folder.isDirectory())
                               consolidate (engine, plan, folder);
                       });
}

void consolidatePlaylistSelection (AudioEngine& engine, const std::vector<int>& clips, bool fromSongStart)
{
    quickrender::Plan plan;
    if (const auto code = engine.getSong().planForClips (clips, fromSongStart, plan); code != quickrender::usable)
    {
        showConsolidateProblem (code);
        return;
    }
    consolidate (engine, plan, defaultRenderFolder());
}

void bounceInsertToAudio (AudioEngine& engine, int insert)
{
    const auto& song = engine.getSong();
    if (insert < 1 || insert >= (int) song.mixer.size())
        return;
    engine.capturePluginStates();
    const auto file = defaultRenderFolder().getNonexistentChildFile (
        juce::File::createLegalFileName (juce::String::fromUTF8 (song.mixer[(size_t) insert].name.c_str())), ".wav", true);
    std::int64_t endTick = 0;
    songForExport (song, true, 0, endTick);
    const auto clipTicks = endTick + (std::int64_t) (4.0 * song.tempoAt ((double) endTick) * Song::ticksPerBeat / 60.0);

    ExportSettings request;
    request.kind = 2;
    request.sampleRate = engine.getTransport().sampleRate.load();
    request.wholeSong = true;
    request.maxTail = 4.0;
    auto job = std::make_unique<ExportJob> (songForInsertBounce (song, insert), request, file);
    (new ExportThread (std::move (job), file,
                       [&engine, insert, file, clipTicks] (bool ok)
                       {
                           if (ok)
                               engine.edit ([insert, path = file.getFullPathName().toStdString(), clipTicks] (Song& s)
                                            { s.placeInsertRender (insert, path, clipTicks); },
                                            true);
                       },
                       tr ("Rendering insert to audio...")))
        ->launchThread();
}

void renderPatternAsAudioClip (AudioEngine& engine, int pattern, int mode)
{
    renderPatternsAsAudioClips (engine, { pattern }, mode);
}

void renderPatternsAsAudioClips (AudioEngine& engine, const std::vector<int>& patterns, int mode)
{
    if (patterns.empty())
        return;
    auto batch = std::make_shared<PatternBatch> (engine);
    int empty = 0;
    for (const int p : patterns)
        if (engine.getSong().patternHasContent (p))
            batch->patterns.push_back (p);
        else
            ++empty;
    if (batch->patterns.empty())
    {
        warn (patterns.size() == 1 ? "Pattern is empty, nothing to render." : "Empty patterns were ignored.");
        return;
    }
    engine.capturePluginStates();
    for (const int p : batch->patterns)
    {
        batch->songs.push_back (songForPatternRender (engine.getSong(), p));
        batch->names.push_back (engine.getSong().patternDisplayName (p));
    }
    batch->replace = mode == 2;
    batch->emptyNotice = empty > 0 ? 2 : 0;
    startBatch (batch, mode);
}
} // namespace kelv
