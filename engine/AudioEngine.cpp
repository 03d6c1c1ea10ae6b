#include "engine/AudioEngine.h"
#include "app/platform/Text.h"

#include "app/platform/CrashInfo.h"
#include "app/platform/Folders.h"
#include "model/AutoCrossfades.h"
#include "engine/ChannelDeckProcessor.h"
#include "engine/PreviewPlayer.h"
#include "engine/AudioLogger.h"
#include "engine/StreamPrefetcher.h"
#include "engine/TakeDrainer.h"
#include "engine/platform/DllAsioDeviceType.h"
#include "ui/prefs/MidiPrefs.h"
#include "engine/platform/NullAudioDeviceType.h"
#include "engine/samples/AudioFormats.h"
#include "engine/samples/Metronome.h"
#include "engine/DoRodiveAccess.h"
#include "engine/rack/LoadTracker.h"
#include "live/StandIns.h"
#include "instruments/MidiSyncIo.h"
#include "engine/samples/SampleData.h"
#include "engine/samples/StretchedSampleCache.h"
#include "plugins/PluginHost.h"
#include "script/NoteFxMode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace kelv
{
std::atomic<int> offlineRendersInProgress { 0 };

juce::File defaultRecordingsFolder()
{
    // With a moved profile everything, recordings included, stays inside it.
    const auto profile = platform::profileOverride();
    const auto music = profile != juce::File() ? profile.getChildFile ("Music")
                                               : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.getChildFile ("Tavlen").getChildFile ("Recordings");
}

double AudioEngine::Transport::ticksPerSample() const noexcept
{
    const double over = tempoOverride.load();
    const double t = over > 0.0 ? over : tempo.load();
    const double rate = sampleRate.load();
    return rate > 0.0 ? t * 960.0 / (60.0 * rate) : 0.0;
}

//==============================================================================
AudioEngine::RackExchange::~RackExchange()
{
    rackbridge::destroy (pending.exchange (nullptr));
    for (auto& r : retired)
        rackbridge::destroy (r.exchange (nullptr));
    rackbridge::destroy (current);
    current = nullptr;
}

AudioEngine::RackDisposer::~RackDisposer()
{
    cancelPendingUpdate();
    disposeAll();
}

void AudioEngine::RackDisposer::add (const RackState* rack)
{
    {
        const juce::ScopedLock sl (lock);
        racks.push_back (rack);
    }
    triggerAsyncUpdate();
}

void AudioEngine::RackDisposer::disposeAll()
{
    std::vector<const RackState*> taken;
    {
        const juce::ScopedLock sl (lock);
        taken.swap (racks);
    }
    for (auto* r : taken)
        rackbridge::destroy (r);
}

void AudioEngine::RackDisposer::handleAsyncUpdate() { disposeAll(); }

//==============================================================================
class AudioEngine::DeviceStateSaver : public juce::ChangeListener
{
public:
    explicit DeviceStateSaver (AudioEngine& e) : engine (e) { engine.deviceManager.addChangeListener (this); }
    ~DeviceStateSaver() override { engine.deviceManager.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { engine.saveAudioDeviceState(); }

private:
    AudioEngine& engine;
};

namespace
{
juce::File deviceStateFile() { return dataFolder().getChildFile ("audio-device.xml"); }

void writeCrLf (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text.replace ("\r\n", "\n").replace ("\n", "\r\n"), false, false, "\r\n");
}

void trace (const char* text)
{
    if (startupTrace != nullptr)
        startupTrace (text);
}
} // namespace

//==============================================================================
AudioEngine::AudioEngine (bool isRealtime) : realtime (isRealtime)
{
    pluginHost = std::make_unique<PluginHost> (true);
    workerPool = std::make_unique<WorkerPool> (renderWorkerCount (std::getenv ("KELV_WORKERS"), allowedProcessorCount()),
                                               registerProAudioThread);
    midiSync = std::make_unique<MidiSyncIo>();
    registerAudioFormats (formats);
    nfx::setRealtimeMode (realtime);
    recordingsFolder = defaultRecordingsFolder();
    song = songaccess::defaultSong();
    shadowRack = rackbridge::makeShadow (44100.0);
    trace ("  engine: workers + default song");

    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        rackExchange.onRetire = [this] (const RackState* r) { rackDisposer.add (r); };

    publishSong();
    buildGraph();
    trace ("  engine: graph");

    // Device-less engines keep the player wired too, so tools can drive the callback by hand.
    player.setProcessor (&graph);
    if (realtime)
    {
        deviceManager.getAvailableDeviceTypes(); // the default types first
        if (auto builtIn = makeBuiltInAsioDeviceType())
            deviceManager.addAudioDeviceType (std::move (builtIn));
        deviceManager.addAudioDeviceType (std::make_unique<platform::NullAudioDeviceType>());
        trace ("  engine: device types");
        openDevice();
        trace ("  engine: device opened");
        deviceManager.addAudioCallback (this);
        deviceStateSaver = std::make_unique<DeviceStateSaver> (*this);
        readRecordingSettings();
        midiSettingsInput = prefs::parseMidiSettings (platform::readTextFile (dataFolder().getChildFile ("midi-settings.txt")).toStdString());
        midiSettingsMessage = midiSettingsInput;
        performanceChannelMirror.store (midiSettingsMessage.performanceChannel);
        prefetcher = std::make_unique<StreamPrefetcher> (transport.position);
        prefetcher->update (song, formats);
        trace ("  engine: callback + settings");
        openMidiInputs();
        midiSync->configure (midiSettingsMessage, true, false);
        midiSync->releaseNotes();
        deviceManager.addMidiInputDeviceCallback ({}, this);
        trace ("  engine: MIDI inputs");
    }

    startTimer (33);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    rackExchange.onRetire = nullptr;
    rackDisposer.disposeAll();
    logger.reset();

    // Takes still open keep what was recorded: their rings are drained into the files first.
    lockLiveTakes();
    liveTakes.fill (nullptr);
    liveTakeCount.store (0);
    unlockLiveTakes();
    {
        const juce::ScopedLock sl (takesLock);
        drainTakes.clear();
    }
    if (drainer != nullptr)
        recordingThread.removeTimeSliceClient (drainer.get());
    for (auto& take : takes)
    {
        take->ring->finish();
        const juce::ScopedLock sl (take->lock);
        take->drain();
        take->writer.close();
    }
    takes.clear();
    recordingThread.stopThread (2000);
    prefetcher.reset();
    deviceStateSaver.reset();
    if (realtime)
    {
        deviceManager.removeMidiInputDeviceCallback ({}, this);
        deviceManager.removeAudioCallback (this);
    }
    player.setProcessor (nullptr);
    graph.clear();
    rackProcessor = nullptr;
    previewPlayer = nullptr;
    deviceManager.closeAudioDevice();
    jobWorker.stop();
}

void AudioEngine::openDevice()
{
    std::unique_ptr<juce::XmlElement> saved;
    if (deviceStateFile().existsAsFile())
        saved = juce::parseXML (deviceStateFile());

    auto error = deviceManager.initialise (0, 2, saved.get(), true, {}, nullptr);
    if (error.isNotEmpty() && saved != nullptr)
    {
        deviceManager.initialise (0, 2, nullptr, true, {}, nullptr);
        chooseInitialBufferSize();
    }
    else if (saved == nullptr)
    {
        chooseInitialBufferSize();
    }

    // A machine without a sound card still plays through the null device.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        deviceManager.setCurrentAudioDeviceType (platform::NullAudioDeviceType::typeName, true);
        if (deviceManager.getCurrentAudioDevice() == nullptr)
        {
            auto setup = deviceManager.getAudioDeviceSetup();
            setup.outputDeviceName = platform::NullAudioDeviceType::deviceName;
            deviceManager.setAudioDeviceSetup (setup, true);
        }
        chooseInitialBufferSize();
    }
}

void AudioEngine::chooseInitialBufferSize()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const int current = device->getCurrentBufferSizeSamples();
    const int chosen = prefs::chooseBufferSize (device->getAvailableBufferSizes(), current, device->getCurrentSampleRate());
    if (chosen > 0 && chosen != current)
    {
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.bufferSize = chosen;
        deviceManager.setAudioDeviceSetup (setup, true);
    }
}

void AudioEngine::buildGraph()
{
    graph.setPlayConfigDetails (0, 2, transport.sampleRate.load(), 512);
    auto out = graph.addNode (std::make_unique<juce::AudioProcessorGraph::AudioGraphIOProcessor> (
        juce::AudioProcessorGraph::AudioGraphIOProcessor::audioOutputNode));
    auto deck = graph.addNode (std::make_unique<ChannelDeckProcessor> (transport, rackExchange, captures.data(),
                                                                       workerPool.get()));
    rackProcessor = dynamic_cast<ChannelDeckProcessor*> (deck->getProcessor());
    if (rackProcessor != nullptr)
    {
        // Wired before any device runs: the audio thread reads these without a lock.
        // Direct outputs (hardware-insert sends) reach a device only on a device-driven engine.
        directOutputs->enabled = realtime;
        rackProcessor->connectDirectOutputs (directOutputs.get());
        rackProcessor->connectAudioInputs (audioInputs.get());
        rackProcessor->connectLaunchQueue (launches.get());
        rackProcessor->connectLoadStats (loadStats.get(), realtime);
        rackProcessor->setMetronome (std::make_unique<Metronome> (&transport, platform::toFile (doRodiveAccess().installDataFolder)));
    }
    auto preview = graph.addNode (std::make_unique<PreviewPlayer>());
    previewPlayer = dynamic_cast<PreviewPlayer*> (preview->getProcessor());
    if (previewPlayer != nullptr)
    {
        setBrowserPreviewGain (browserPreviewGain);
        setEditorPreviewGain (editorPreviewGain);
    }

    using C = juce::AudioProcessorGraph::Connection;
    graph.addConnection (C { { deck->nodeID, 0 }, { out->nodeID, 0 } });
    graph.addConnection (C { { preview->nodeID, 0 }, { out->nodeID, 0 } });
    graph.addConnection (C { { deck->nodeID, 1 }, { out->nodeID, 1 } });
    graph.addConnection (C { { preview->nodeID, 1 }, { out->nodeID, 1 } });
}

//==============================================================================
// Publication

namespace
{
bool traceEditsEnabled()
{
    static const bool on = std::getenv ("KELV_TRACE_EDITS") != nullptr;
    return on;
}

void traceText (const std::string& lines)
{
    platform::settingsFile ("edits.log")
        .appendText (juce::String (lines).replace ("\r\n", "\n").replace ("\n", "\r\n"), false, false, nullptr);
}

void traceLine (double ms, const char* label)
{
    traceText ((juce::String (ms, 1) + " ms " + label + "\r\n").toStdString());
}
} // namespace

void AudioEngine::publishSong()
{
    ++songRevision;
    ++rackGeneration;
    song.assignEntityIds();
    song.makeRuntimeIdsUnique();
    const bool tracing = traceEditsEnabled();
    const double t0 = juce::Time::getMillisecondCounterHiRes();

    if (! song.mixer.empty())
    {
        deviceOutputs.masterOutput.store (song.mixer[0].outputChannel);
        deviceOutputs.masterMode.store (song.mixer[0].outputMode);
    }
    else
    {
        deviceOutputs.masterOutput.store (-2);
        deviceOutputs.masterMode.store (0);
    }

    song.currentPattern = std::clamp (song.currentPattern, 0, std::max ((int) song.patterns.size() - 1, 0));
    focusedChannel = std::clamp (focusedChannel, 0, std::max ((int) song.channels.size() - 1, 0));

    // The focused channel is always selected.
    const int channelCount = (int) song.channels.size();
    selectedChannels.erase (std::remove_if (selectedChannels.begin(), selectedChannels.end(),
                                            [channelCount] (int c) { return c < 0 || c >= channelCount; }),
                            selectedChannels.end());
    if (std::find (selectedChannels.begin(), selectedChannels.end(), focusedChannel) == selectedChannels.end())
    {
        auto at = std::find_if (selectedChannels.begin(), selectedChannels.end(), [this] (int c) { return c > focusedChannel; });
        selectedChannels.insert (at, focusedChannel);
    }
    refreshSelectionMirrors();

    {
        std::vector<RoutingEntry> routing;
        for (size_t i = 0; i < song.channels.size(); ++i)
            if (! song.channels[i].receiveFrom.empty())
                routing.push_back ({ song.channels[i].receiveFrom, song.channels[i].receiveChannel, (std::int32_t) i });
        {
            const juce::SpinLock::ScopedLockType sl (midiLock);
            midiRouting.swap (routing);
        }
    }

    transport.tempo.store (song.bpm);
    transport.beatsPerBar.store (song.beatsPerBar);

    // Bar lengths from the time-signature markers.
    Transport::SignatureMap signatures;
    signatures.entries[0] = { 0, (std::int64_t) std::max (song.beatsPerBar, 1) * 960 };
    int count = 1;
    for (const auto& m : song.editMarkers())
    {
        if (m.numerator <= 0)
            continue;
        std::int64_t perBar = (std::int64_t) m.numerator * 3840 / std::max (m.denominator, 1);
        if (perBar == 0)
            perBar = 1;
        if (m.tick <= 0)
            signatures.entries[0].ticksPerBar = perBar;
        else if (count < 64)
            signatures.entries[count++] = { m.tick, perBar };
    }
    signatures.count = count;
    transport.signatures.store (signatures);
    transport.timeSignatureMode.store (song.timeSettings == 1);

    transport.songMode.store (song.mode == 1);
    transport.loopStart.store ((double) song.loopStart);
    transport.loopEnd.store ((double) song.loopEnd);
    transport.songEnd.store ((double) song.lengthTicks());

    const auto plan = buildMarkerPlan (song);
    transport.publishedPlan.store (plan);
    transport.planStart.store (plan.start);
    transport.startMarker.store ((double) song.startMarkerTick());

    // The build counts as a phase of whatever load is being tracked; with edit tracing on and
    // nothing tracked, this publication tracks its own build.
    const LoadTracker::ScopedPhase buildPhase ("rack_build");
    rackbridge::RackPtr built;
    RackState::Factories factories;
    factories.loadSample = [this] (const std::string& path)
    {
        const LoadTracker::ScopedPhase phase ("rack_samples");
        return loadSample (formats, juce::String::fromUTF8 (path.c_str()));
    };
    factories.stretchSample = [this] (const std::string& path, double ratio, int method)
    {
        const LoadTracker::ScopedPhase phase ("rack_stretch");
        return stretchedSample (formats, juce::String::fromUTF8 (path.c_str()), ratio, method);
    };
    factories.makePluginInstrument = [this] (const PluginRef& ref, double rate) { return pluginHost->makeInstrument (ref, rate, nullptr); };
    factories.makePluginEffect = [this] (const PluginRef& ref, double rate) { return pluginHost->makeEffect (ref, rate, nullptr); };
    const double t1 = juce::Time::getMillisecondCounterHiRes();
    const bool ownsTracking = tracing && ! LoadTracker::isActive();
    if (ownsTracking)
        LoadTracker::start ("edit");
    // Channels and inserts whose plugins cannot play here play their rendered stand-ins; the
    // edited song keeps its own parts.
    std::optional<Song> variant;
    standInChannels.clear();
    standInInserts.clear();
    if (sessionpack::songHasStandIns (song))
    {
        sessionpack::StandInsInUse inUse;
        variant = sessionpack::songWithStandIns (song, [this] (const PluginRef& ref) { return ! pluginHost->isPluginAvailable (ref); }, &inUse);
        standInChannels = std::move (inUse.channels);
        standInInserts = std::move (inUse.inserts);
    }
    const Song& played = variant ? *variant : song;
    if (shadowRack != nullptr)
        built = rackbridge::build (played, *shadowRack, transport.sampleRate.load(), factories);
    if (tracing)
    {
        traceLine (juce::Time::getMillisecondCounterHiRes() - t1, "rack build");
        if (ownsTracking)
            traceText (LoadTracker::reportLines());
    }
    if (ownsTracking)
        LoadTracker::finish();

    if (built != nullptr && shadowRack != nullptr)
        rackbridge::updateShadow (*shadowRack, *built, played, song.bpm);
    if (tracing)
        traceLine (juce::Time::getMillisecondCounterHiRes() - t0, "built");

    publishPending = false;
    // Mixing values change the live rack in place only when it plays the edited song itself.
    liveMix = built != nullptr && ! variant ? rackbridge::liveMixOf (*built) : std::shared_ptr<LiveLevels> {};

    sweepRetiredRacks();
    if (auto* old = rackExchange.pending.exchange (built.release(), std::memory_order_acq_rel))
        rackbridge::destroy (old);
    if (tracing)
        traceLine (juce::Time::getMillisecondCounterHiRes() - t0, "exchanged");
    if (prefetcher != nullptr)
        prefetcher->update (played, formats);
    if (tracing)
        traceLine (juce::Time::getMillisecondCounterHiRes() - t0, "prefetch updated");

    sendChangeMessage();
    if (tracing)
        traceLine (juce::Time::getMillisecondCounterHiRes() - t0, "publish");
}

void AudioEngine::sweepRetiredRacks()
{
    for (auto& slot : rackExchange.retired)
        if (auto* r = slot.exchange (nullptr, std::memory_order_acq_rel))
        {
            if (rackExchange.onRetire)
                rackExchange.onRetire (r);
            else
                rackbridge::destroy (r);
        }
}

//==============================================================================
// Selection

void AudioEngine::refreshSelectionMirrors()
{
    focusedAudio.exchange (focusedChannel);
    int filled = 0;
    for (int c : selectedChannels)
        if (c != focusedChannel && filled < 16)
            selectedAudio[(size_t) filled++].exchange (c);
    selectedAudioCount.exchange (filled);
}

void AudioEngine::selectChannel (int channel)
{
    channel = std::clamp (channel, 0, std::max ((int) song.channels.size() - 1, 0));
    setChannelSelection ({ channel }, channel);
}

void AudioEngine::setChannelSelection (std::vector<int> selection, int focus)
{
    const int count = (int) song.channels.size();
    std::sort (selection.begin(), selection.end());
    selection.erase (std::unique (selection.begin(), selection.end()), selection.end());
    selection.erase (std::remove_if (selection.begin(), selection.end(), [count] (int c) { return c < 0 || c >= count; }),
                     selection.end());
    focus = std::clamp (focus, 0, std::max (count - 1, 0));
    if (! std::binary_search (selection.begin(), selection.end(), focus))
        selection.insert (std::lower_bound (selection.begin(), selection.end(), focus), focus);
    const bool same = selection == selectedChannels && focus == focusedChannel;
    selectedChannels = std::move (selection);
    focusedChannel = focus;
    refreshSelectionMirrors();
    if (! same)
        sendChangeMessage();
}

std::vector<int> AudioEngine::audioSelectedChannels() const
{
    std::vector<int> out;
    const int n = selectedAudioCount.load();
    for (int i = 0; i < n; ++i)
        out.push_back (selectedAudio[(size_t) i].load());
    return out;
}

//==============================================================================
// Timer

void AudioEngine::timerCallback() { timerTick(); }

void AudioEngine::timerTick()
{
    // MIDI devices that come and go are picked up every two seconds.
    if (realtime && ++midiRescanTicks >= 60)
    {
        midiRescanTicks = 0;
        openMidiInputs();
    }
    updateRealtimeStats();
    if (++hardwarePingTicks >= 5)
    {
        hardwarePingTicks = 0;
        applyHardwareInsertPings();
    }
    applyControllers();
    if (const int marker = takeMarkerJumpRequest(); marker >= 0)
        jumpToMarker (marker);
    updateRecording();
    updatePerformanceRecording();
    sweepRetiredRacks();
    if (publishPending && ! mouseButtonHeld())
        flushPendingPublish();

    // Latency watch: a device rate or plugin latency that changed needs a new rack and delay plan.
    if (shadowRack != nullptr && rackbridge::latencyChanged (*shadowRack, transport.sampleRate.load(), lastLatencyChange))
    {
        ++latencyRepublishCount;
        publishSong();
    }
}

AudioLogger* AudioEngine::audioLogger()
{
    if (logger == nullptr)
        logger = std::make_unique<AudioLogger> (loggerCapture());
    return logger.get();
}

//==============================================================================
// Previews

void AudioEngine::playPreview (std::shared_ptr<const SampleData>&& sample, bool loop, float gain, bool useEditorGain)
{
    if (previewPlayer != nullptr)
        previewPlayer->play (std::move (sample), loop, gain, useEditorGain);
}

void AudioEngine::previewFile (const juce::File& file)
{
    if (previewPlayer == nullptr)
        return;
    std::shared_ptr<const SampleData> sample;
    if (file.existsAsFile())
        sample = loadSample (formats, file.getFullPathName());
    previewPlayer->playBrowser (std::move (sample), 0.8f);
}

namespace
{
double previewGain (double g) { return std::isfinite (g) ? std::clamp (g, 0.0, 1.25) : 1.0; }
} // namespace

void AudioEngine::setBrowserPreviewGain (double g)
{
    browserPreviewGain = previewGain (g);
    if (previewPlayer != nullptr)
        previewPlayer->browserGainSquared.store ((float) (browserPreviewGain * browserPreviewGain));
}

void AudioEngine::setEditorPreviewGain (double g)
{
    editorPreviewGain = previewGain (g);
    if (previewPlayer != nullptr)
        previewPlayer->editorGainSquared.store ((float) (editorPreviewGain * editorPreviewGain));
}

double AudioEngine::previewPosition() const { return previewPlayer != nullptr ? previewPlayer->reportedPosition() : -1.0; }


//==============================================================================
// Device settings

void AudioEngine::saveAudioDeviceState()
{
    auto state = deviceManager.createStateXml();
    if (state == nullptr)
        return;
    auto text = state->toString();
    jobWorker.post ([text] { writeCrLf (deviceStateFile(), text); });
}

void AudioEngine::restoreAudioDeviceState (const juce::XmlElement* state)
{
    deviceStateSaver.reset();
    if (state != nullptr)
    {
        auto text = state->toString();
        jobWorker.post ([text] { writeCrLf (deviceStateFile(), text); });
    }
    else
    {
        jobWorker.post ([] { deviceStateFile().deleteFile(); });
    }
    jobWorker.waitIdle();
}

void AudioEngine::readOutputScope (float* destination, int count) const noexcept
{
    if (destination == nullptr || count <= 0)
        return;
    const int n = std::min (count, 2048);
    const auto w = outputScopeWrite.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        destination[i] = outputScope[(size_t) ((w - (std::uint32_t) n + (std::uint32_t) i) & 2047u)];
}
} // namespace kelv
