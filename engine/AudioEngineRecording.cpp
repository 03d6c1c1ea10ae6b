// Audio take recording, record settings and arming, and recovered takes (message thread,
// except Take::drain, which the recording thread also runs).
#include "engine/AudioEngine.h"
#include "app/platform/Text.h"

#include "app/platform/Folders.h"
#include "engine/TakeDrainer.h"
#include "engine/samples/TakePlacement.h"
#include "services/SampleSafety.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kelv
{
namespace
{
constexpr int takeRingFrames = 1048576;

juce::File settingsListFile() { return dataFolder().getChildFile ("recordings-in-progress.txt"); }

juce::File sidecarOf (const juce::String& wavPath)
{
    return juce::File (wavPath).withFileExtension ("wav.kelvrec");
}

juce::StringArray readLines (const juce::File& f)
{
    juce::StringArray lines;
    lines.addLines (platform::readTextFile (f));
    lines.removeEmptyStrings();
    return lines;
}

void writeLines (const juce::File& f, const juce::StringArray& lines)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (lines.joinIntoString ("\r\n") + (lines.isEmpty() ? "" : "\r\n"), false, false, "\r\n");
}

juce::String sanitizeTakeName (const juce::String& name, int n)
{
    juce::String out;
    for (auto c : name)
        out += (c < 32 || juce::String ("<>:\"/\\|?*").containsChar (c)) ? juce::juce_wchar ('_') : c;
    out = out.trimCharactersAtEnd (". ").trimStart();
    if (out.isEmpty())
        out = "Audio";
    return out + "_Take" + juce::String (std::max (n, 1));
}

} // namespace

//==============================================================================
bool AudioEngine::Take::drain()
{
    if (ring == nullptr || failed.load())
        return false;
    if (scratch.size() < 16384)
        scratch.assign (16384, 0.0f);
    float* out[2] = { scratch.data(), scratch.data() + 8192 };
    bool first = true, wrote = false;
    for (;;)
    {
        const int n = ring->pop (out, 8192);
        if (n <= 0)
            break;
        if (first)
            wrote = true;
        first = false;
        const float* in[2] = { out[0], out[1] };
        if (! writer.write (in, n))
        {
            failed.store (true);
            return true;
        }
    }
    return wrote;
}

void AudioEngine::lockLiveTakes() noexcept
{
    int expected = 0;
    while (! liveTakesLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
    {
        expected = 0;
        std::this_thread::yield();
    }
}

void AudioEngine::unlockLiveTakes() noexcept { liveTakesLock.store (0, std::memory_order_release); }

void AudioEngine::notice (int code, int insert, const juce::String& text)
{
    recordingNotice = { code, insert, text };
    sendChangeMessage();
}

//==============================================================================
// Record settings and arming

void AudioEngine::setTransportWrapFlags()
{
    const bool bounce = bouncing;
    if (liveTakeCount.load() > 0 || notePass.active || automationPassLength > 0)
    {
        const bool noLoop = song.loopEnd <= song.loopStart;
        const bool straight = song.mode == 1 && (noLoop || ! recordOptions.loopRecord || recordOptions.punchOnLoop);
        holdAtSongEnd.store (straight ? true : bounce);
        ignoreSongLoop.store (straight ? (! noLoop ? true : bounce) : bounce);
    }
    else
    {
        holdAtSongEnd.store (bounce);
        ignoreSongLoop.store (bounce);
    }
}

void AudioEngine::setRecordSettings (const RecordOptions& options)
{
    recordOptions = options;
    recordOptions.countInBars = std::clamp (recordOptions.countInBars, 0, 4);
    recordOptions.preRollBars = std::clamp (recordOptions.preRollBars, 0, 8);
    recordOptions.postRollBars = std::clamp (recordOptions.postRollBars, 0, 8);
    recordOptions.catchTicks = std::clamp<std::int64_t> (recordOptions.catchTicks, 0, 960);
    compensatePlayedNotes.store (recordOptions.compensatePlayedNotes);
    setTransportWrapFlags();
    sendChangeMessage();
}

bool AudioEngine::isInsertArmed (int insert) const
{
    return std::find (armedInserts.begin(), armedInserts.end(), (std::uint32_t) std::max (insert, 0)) != armedInserts.end()
           && insert > 0;
}

void AudioEngine::armInsert (int insert, bool arm)
{
    if (insert <= 0 || arm == isInsertArmed (insert))
        return;
    if (arm && insert < (int) song.mixer.size() && song.mixer[(size_t) insert].recordSafe)
    {
        notice (7, insert, {});
        return;
    }
    if (arm)
        armedInserts.push_back ((std::uint32_t) insert);
    else
        armedInserts.erase (std::remove (armedInserts.begin(), armedInserts.end(), (std::uint32_t) insert), armedInserts.end());
    if (insert <= 500)
        armedFlags[(size_t) insert].store (arm ? 1 : 0);

    if (arm && ! audioRecording)
        setAudioRecording (true);
    else if (! arm && armedInserts.empty() && audioRecording)
    {
        audioRecording = false;
        recordingError = {};
        sendChangeMessage();
    }
    sendChangeMessage();
}

void AudioEngine::setAudioRecording (bool on)
{
    audioRecording = on;
    recordingError = {};
    if (on)
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        if (device == nullptr || device->getActiveInputChannels().isZero())
        {
            const auto n = enableAudioInputs ({});
            if (n.code != 0)
            {
                recordingError = "no audio input";
                notice (n.code, 0, n.text);
            }
        }
        if (! recordingThread.isThreadRunning())
            recordingThread.startThread();
    }
    sendChangeMessage();
}

std::vector<std::string> AudioEngine::inputChannelNames() const
{
    std::vector<std::string> out;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getActiveInputChannels().isZero())
        return out;
    for (const auto& n : device->getInputChannelNames())
        if (out.size() < 64)
            out.push_back (n.toStdString());
    return out;
}

AudioEngine::RecordingNotice AudioEngine::enableAudioInputs (const juce::String& inputDeviceName)
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    auto* device = deviceManager.getCurrentAudioDevice();
    if (type == nullptr || device == nullptr)
        return { 1, 0, {} };

    auto setup = deviceManager.getAudioDeviceSetup();
    int count = 0;
    if (type->hasSeparateInputsAndOutputs())
    {
        auto name = inputDeviceName.isNotEmpty() ? inputDeviceName
                    : setup.inputDeviceName.isNotEmpty() ? setup.inputDeviceName
                                                          : lastInputDeviceName;
        const auto names = type->getDeviceNames (true);
        if (! names.contains (name))
        {
            const int d = type->getDefaultDeviceIndex (true);
            name = juce::isPositiveAndBelow (d, names.size()) ? names[d] : juce::String();
        }
        if (name.isEmpty())
            return { 2, 0, {} };
        if (name == setup.inputDeviceName && ! device->getActiveInputChannels().isZero())
            count = device->getInputChannelNames().size();
        else if (std::unique_ptr<juce::AudioIODevice> probe { type->createDevice ({}, name) })
            count = probe->getInputChannelNames().size();
        setup.inputDeviceName = name;
    }
    else
    {
        count = device->getInputChannelNames().size();
        setup.inputDeviceName = setup.outputDeviceName;
    }

    juce::BigInteger wanted;
    wanted.setRange (0, count == 0 ? 2 : std::clamp (count, 1, 64), true);
    if (! setup.useDefaultInputChannels && setup.inputChannels == wanted && ! device->getActiveInputChannels().isZero())
        return { 0, 0, {} };

    setup.inputChannels = wanted;
    setup.useDefaultInputChannels = false;
    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    sendChangeMessage();
    if (error.isNotEmpty())
        return { 9, 0, error };
    device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getActiveInputChannels().isZero())
        return { 2, 0, {} };
    return { 0, 0, {} };
}

namespace
{
const EffectSlot* hardwareSlotAt (const Song& song, const AudioEngine::HardwareInsertRef& at)
{
    const PatcherDoc* doc = nullptr;
    const EffectSlot* slot = nullptr;
    if (at.inChannel)
    {
        if (! juce::isPositiveAndBelow (at.index, (int) song.channels.size()))
            return nullptr;
        doc = &song.channels[(size_t) at.index].patcher;
    }
    else
    {
        if (! juce::isPositiveAndBelow (at.index, (int) song.mixer.size()))
            return nullptr;
        const auto& effects = song.mixer[(size_t) at.index].effects;
        if (! juce::isPositiveAndBelow (at.slot, (int) effects.size()))
            return nullptr;
        slot = &effects[(size_t) at.slot];
        doc = &slot->patcher;
    }
    for (const auto node : at.path)
    {
        if (doc == nullptr || ! juce::isPositiveAndBelow (node, (int) doc->nodes.size()))
            return nullptr;
        const auto& n = doc->nodes[(size_t) node];
        slot = n.kind == 0 ? &n.effect : nullptr;
        doc = n.kind == 0 ? &n.effect.patcher : &n.channel.patcher;
    }
    return slot;
}
} // namespace

bool AudioEngine::songNeedsAudioInput() const
{
    for (const auto& at : allHardwareInserts())
        if (const auto* slot = hardwareSlotAt (song, at); slot != nullptr && std::lround (slot->params[6] * 128.0f) > 0)
            return true;
    return std::any_of (song.mixer.begin(), song.mixer.end(), [] (const Insert& insert) { return insert.inputChannel >= 0 || insert.drInput >= 0; });
}

void AudioEngine::releaseUnusedInputs()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getActiveInputChannels().isZero() || audioRecording || ! armedInserts.empty() || songNeedsAudioInput())
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type != nullptr && type->hasSeparateInputsAndOutputs() && setup.inputDeviceName.isNotEmpty())
    {
        lastInputDeviceName = setup.inputDeviceName;
        setup.inputDeviceName = {};
    }
    deviceManager.setAudioDeviceSetup (setup, true);
    sendChangeMessage();
}

juce::String AudioEngine::latencyPingProblem()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return "no audio device is open";
    if (transport.playing.load() || transport.countIn.load() > 0.0)
        return "stop playback first";
    if (device->getActiveInputChannels().isZero())
    {
        if (enableAudioInputs ({}).code != 0)
            return "no audio input is open";
        device = deviceManager.getCurrentAudioDevice();
        if (device == nullptr)
            return "no audio device is open";
    }
    const auto ins = device->getActiveInputChannels();
    const auto outs = device->getActiveOutputChannels();
    if (! ins[takeSettings.pingInput])
        return "the input channel is not open";
    if (! outs[takeSettings.pingOutput])
        return "the output channel is not open";
    auto positionOf = [] (const juce::BigInteger& bits, int channel)
    {
        int p = 0;
        for (int i = 0; i < channel; ++i)
            p += bits[i] ? 1 : 0;
        return p;
    };
    pingInput.store (positionOf (ins, takeSettings.pingInput));
    pingOutput.store (positionOf (outs, takeSettings.pingOutput));
    pingOutput2.store (outs[takeSettings.pingOutput + 1] ? positionOf (outs, takeSettings.pingOutput + 1) : -1);
    const double rate = device->getCurrentSampleRate();
    latencyProbe.start (8, rate > 0.0 ? std::max (4096, (int) (rate / 4.0)) : 12000, 0.5f);
    return {};
}

LatencyProbe::Result AudioEngine::takeLatencyMeasurement()
{
    auto r = latencyProbe.result();
    if (r.ok)
    {
        auto copy = takeSettings;
        copy.measured[currentDeviceKey()] = r.delaySamples;
        setRecordingOptions (copy);
    }
    return r;
}

void AudioEngine::setInsertInput (int insert, int input, bool stereo)
{
    if (insert < 0 || insert >= (int) song.mixer.size())
        return;
    edit ([=] (Song& s)
          {
              s.mixer[(size_t) insert].inputChannel = input;
              s.mixer[(size_t) insert].inputStereo = stereo;
          },
          true);
    recordingError = {};
    auto* device = deviceManager.getCurrentAudioDevice();
    if (input >= 0 && (device == nullptr || device->getActiveInputChannels().isZero()))
    {
        const auto n = enableAudioInputs ({});
        if (n.code != 0)
            notice (n.code, insert, n.text);
    }
}

void AudioEngine::setInsertRecordSource (int insert, int source)
{
    if (insert <= 0 || insert >= (int) song.mixer.size() || song.mixer[(size_t) insert].recordSource == source)
        return;
    edit ([=] (Song& s) { s.mixer[(size_t) insert].recordSource = (std::uint8_t) std::clamp (source, 0, 5); }, true);
}

void AudioEngine::setInsertRecordDryToo (int insert, bool on)
{
    if (insert <= 0 || insert >= (int) song.mixer.size() || song.mixer[(size_t) insert].recordDryToo == on)
        return;
    edit ([=] (Song& s) { s.mixer[(size_t) insert].recordDryToo = on; }, true);
}

void AudioEngine::setInsertRecordSafe (int insert, bool on)
{
    if (insert <= 0 || insert >= (int) song.mixer.size() || song.mixer[(size_t) insert].recordSafe == on)
        return;
    if (on && isInsertArmed (insert))
        armInsert (insert, false);
    edit ([=] (Song& s) { s.mixer[(size_t) insert].recordSafe = on; }, true);
}

//==============================================================================
// Take settings file

std::string AudioEngine::currentDeviceKey() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return {};
    const auto setup = deviceManager.getAudioDeviceSetup();
    return (device->getTypeName() + "|" + setup.outputDeviceName + "|" + setup.inputDeviceName + "|"
            + juce::String (juce::roundToInt (device->getCurrentSampleRate())) + "|"
            + juce::String (device->getCurrentBufferSizeSamples()))
        .toStdString();
}

AudioEngine::RecordLatency AudioEngine::recordLatency() const
{
    RecordLatency l;
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        l.input = device->getInputLatencyInSamples();
        l.output = device->getOutputLatencyInSamples();
    }
    if (takeSettings.useMeasured)
    {
        const auto it = takeSettings.measured.find (currentDeviceKey());
        if (it != takeSettings.measured.end())
            l.measured = it->second;
    }
    l.manualOffset = takeSettings.manualOffset;
    l.compensation = totalDelayCompensation();
    return l;
}

void AudioEngine::setRecordingOptions (const TakeSettings& settings)
{
    if (&settings != &takeSettings)
        takeSettings = settings;
    takeSettings.manualOffset = std::clamp (takeSettings.manualOffset, -48000, 48000);
    juce::StringArray lines;
    lines.add (juce::String ("format=") + (takeSettings.float32 ? "float32" : "pcm24"));
    lines.add ("trackTakeNames=" + juce::String (takeSettings.trackTakeNames ? 1 : 0));
    lines.add ("manualOffset=" + juce::String (takeSettings.manualOffset));
    lines.add ("useMeasured=" + juce::String (takeSettings.useMeasured ? 1 : 0));
    lines.add ("pingOutput=" + juce::String (takeSettings.pingOutput));
    lines.add ("pingInput=" + juce::String (takeSettings.pingInput));
    for (const auto& [key, samples] : takeSettings.measured)
        lines.add ("measured=" + juce::String (samples) + "\t" + juce::String (key));
    if (realtime)
        writeLines (dataFolder().getChildFile ("recording.txt"), lines);
    sendChangeMessage();
}

void AudioEngine::readRecordingSettings()
{
    for (const auto& line : readLines (dataFolder().getChildFile ("recording.txt")))
    {
        if (! line.containsChar ('='))
            continue;
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        if (key == "format")
            takeSettings.float32 = value.trim() == "float32";
        else if (key == "trackTakeNames")
            takeSettings.trackTakeNames = value.getIntValue() != 0;
        else if (key == "useMeasured")
            takeSettings.useMeasured = value.getIntValue() != 0;
        else if (key == "manualOffset")
            takeSettings.manualOffset = std::clamp (value.getIntValue(), -48000, 48000);
        else if (key == "pingOutput")
            takeSettings.pingOutput = std::clamp (value.getIntValue(), 0, 63);
        else if (key == "pingInput")
            takeSettings.pingInput = std::clamp (value.getIntValue(), 0, 63);
        else if (key == "measured")
            takeSettings.measured[value.fromFirstOccurrenceOf ("\t", false, false).toStdString()] =
                value.upToFirstOccurrenceOf ("\t", false, false).getIntValue();
    }
}

//==============================================================================
// The record switch and the periodic update of audio takes

void AudioEngine::setRecording (bool on)
{
    if (on && ! transport.recording.load())
        recordingError = {};
    transport.recording.store (on);
    updateRecording();
    sendChangeMessage();
}

namespace
{
std::int64_t currentPatternLength (const Song& song)
{
    if (song.patterns.empty())
        return 3840;
    const auto p = (size_t) std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
    return song.patterns[p].lengthTicks (song.beatsPerBar);
}
} // namespace

void AudioEngine::startNotePass (double tick)
{
    const auto length = currentPatternLength (song);
    notePass.reset (length);
    if (song.mode != 1 && ! recordOptions.loopRecord)
    {
        const auto l = std::max<std::int64_t> (length, 1);
        const auto start = (std::int64_t) std::floor (std::max (tick, 0.0) / (double) l) * l;
        notePass.startTick = (double) start;
        recordLoopStart.store ((double) start);
    }
    notesCommitted = false;
    replacedChannels.clear();
    const bool hasLoop = song.loopEnd > song.loopStart;
    if (song.mode == 1 && (! hasLoop || ! recordOptions.loopRecord))
    {
        notePass.noSongWrap = true;
        straightNotes = true;
        holdAtSongEnd.store (true);
        ignoreSongLoop.store (hasLoop ? true : bouncing);
    }
}

void AudioEngine::updateRecording()
{
    bool recording = transport.recording.load();
    const bool playing = transport.playing.load();
    if (recording && ! playing && recordedWhilePlaying && recordOptions.disarmOnStop)
    {
        transport.recording.store (false);
        recording = false;
        sendChangeMessage();
    }
    recordedWhilePlaying = recording && playing;
    const bool countingIn = transport.countIn.load() > 0.0;
    const bool active = recording && (playing || countingIn);

    if (playing)
        recordingTick = liveRecordTick (juce::Time::getMillisecondCounterHiRes());
    else if (countingIn && noteCatch.recordStart >= 0)
        recordingTick = (double) noteCatch.recordStart;

    if (active && ! notePass.active)
        startNotePass (recordingTick);

    // Punch first, else the recording markers of the arrangement.
    PunchRanges ranges;
    if (recordRange.valid)
        ranges.ranges.push_back ({ recordRange.start, recordRange.end });
    else if (recordOptions.recordingMarkers && song.mode == 1)
        if (! song.arrangements.empty())
            ranges = PunchRanges::fromMarkers (song.arrangements[(size_t) std::clamp (song.currentArrangement, 0, (int) song.arrangements.size() - 1)].markers);

    const auto take = [&] (const RecordedNote& n)
    {
        if (! recordOptions.recordNotes)
            return;
        RecordedNoteEvent e { n.tick, n.channel, n.key, n.velocity, n.on != 0 };
        if (! noteCatch.filter (e))
            return;
        if (e.noteOn && ! ranges.ranges.empty())
        {
            double t = e.tick;
            if (song.loopEnd <= song.loopStart && ! notePass.noSongWrap)
                t = std::fmod (std::max (t, 0.0), (double) std::max<std::int64_t> (song.lengthTicks(), 1));
            if (! ranges.contains (t))
                return;
        }
        if (! notePass.active)
            startNotePass (std::min (recordingTick, e.tick));
        notePass.record (song, e);
    };
    for (RecordedNote n; recordedNotes.pop (n);)
        take (n);
    for (const auto& n : takeUiRecordedNotes())
        take (n);

    superviseAudioTakes();
    recordPitchBends();
    updateAutomationRecording (active);

    if (! active)
    {
        if (notePass.active)
            notePass.flush (song, recordingTick);
        if (! countingIn)
            noteCatch = {};
    }

    auto notes = notePass.takeNotes();
    if (! notePass.active)
    {
        if (straightNotes)
        {
            straightNotes = false;
            setTransportWrapFlags();
        }
        if (recordLoopStart.load() >= 0.0)
            recordLoopStart.store (-1.0);
    }
    if (! notes.empty())
    {
        const NoteQuantise q { recordOptions.quantizeTicks, recordOptions.quantizeStarts, recordOptions.noteEndMode,
                               recordOptions.recordToStepSequencer };
        const bool first = ! notesCommitted;
        edit ([&] (Song& s)
              { addRecordedNotes (s, notePass, std::move (notes), recordOptions.replaceNotes, q, replacedChannels,
                                  recordOptions.placePatternClip, first); },
              first);
        notesCommitted = true;
    }
}

void AudioEngine::superviseAudioTakes()
{
    const bool playing = transport.playing.load();
    bool wanted = false;
    if (audioRecording && recordOptions.recordAudio)
    {
        if (transport.recording.load() && liveTakeCount.load() == 0 && recordingError.isEmpty()
            && (playing || transport.countIn.load() > 0.0))
            startAudioTake();
        wanted = transport.recording.load();
    }

    if (liveTakeCount.load() > 0)
    {
        if (recordRange.postRollStop >= 0 && playing && transport.position.load() >= (double) recordRange.postRollStop)
        {
            recordRange.postRollStop = -1;
            stop();
        }
        if (! journalWritten && takeFirstTick.load() >= 0.0)
            writeTakeJournals();
        for (auto& take : takes)
            if (take->failed.load() && recordingError.isEmpty())
            {
                const auto e = take->writer.error();
                recordingError = e.empty() ? "could not write " + take->path : juce::String (e) + ": " + take->path;
                notice (9, take->insert, recordingError);
            }
        if (! wanted || (! transport.playing.load() && framesRecorded.load() > 0))
            finishAudioTake();
    }
}

//==============================================================================
// Starting and finishing a batch

void AudioEngine::startAudioTake()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const auto inputNames = inputChannelNames();
    if (inputNames.empty())
    {
        recordingError = "no audio input is open";
        notice (3, 0, {});
        return;
    }

    struct Plan
    {
        int insert, firstInput, channels, source;
        bool dry;
    };
    std::vector<Plan> plan;
    std::vector<int> withoutInput;
    const int inputCount = (int) inputNames.size();
    for (auto index : armedInserts)
    {
        const int i = (int) index;
        if (i <= 0 || i >= (int) song.mixer.size() || plan.size() >= 16)
            continue;
        const auto& ins = song.mixer[(size_t) i];
        const int input = ins.inputChannel;
        const int source = ins.recordSource;
        if (input < 0 || input >= inputCount)
        {
            if (source == 0)
                withoutInput.push_back (i);
            else
                plan.push_back ({ i, 0, 2, source, false });
            continue;
        }
        const int channels = ins.inputStereo && input + 1 < inputCount ? 2 : 1;
        if (source == 0)
            plan.push_back ({ i, input, channels, 0, false });
        else
        {
            plan.push_back ({ i, 0, 2, source, false });
            if (ins.recordDryToo && plan.size() < 16)
                plan.push_back ({ i, input, channels, 0, true });
        }
    }
    if (armedInserts.empty())
        plan.push_back ({ 0, 0, std::min (inputCount, 2), 0, false });
    else if (plan.empty())
    {
        recordingError = "the armed inserts have no audio input";
        notice (4, withoutInput.empty() ? 0 : withoutInput.front(), {});
        return;
    }
    else if (! withoutInput.empty())
        notice (5, withoutInput.front(), {});

    if (! recordingsFolder.createDirectory())
    {
        recordingsFolder = defaultRecordingsFolder();
        recordingsFolder.createDirectory();
    }

    takeSampleRate = device->getCurrentSampleRate();
    const auto latency = recordLatency();
    takeLatency = (latency.measured >= 0 ? latency.measured : latency.input + latency.output) + latency.manualOffset
                  + latency.compensation;
    takeTicksPerSample = transport.ticksPerSample();

    int channelSum = 0;
    for (const auto& p : plan)
        channelSum += p.channels;
    const auto freeBytes = recordingsFolder.getBytesFreeOnVolume();
    const double product = (double) std::max (channelSum, 1) * takeSampleRate * (takeSettings.float32 ? 4.0 : 3.0);
    const double minutes = product > 0.0 ? (double) std::max<juce::int64> (freeBytes, 0) / product / 60.0 : 0.0;
    if (minutes < 0.5)
    {
        recordingError = "the recordings drive is full";
        notice (6, 0, juce::String (minutes, 1));
        return;
    }
    if (minutes < 10.0)
        notice (6, 0, juce::String (minutes, 1));

    const auto now = juce::Time::getCurrentTime();
    std::vector<std::shared_ptr<Take>> batch;
    int tapSlots = 0;
    auto takenByBatch = [&] (const juce::File& f)
    {
        for (auto& t : batch)
            if (t->path == f.getFullPathName())
                return true;
        return false;
    };

    for (const auto& p : plan)
    {
        juce::String name;
        if (p.insert > 0)
        {
            name = juce::String (song.mixer[(size_t) p.insert].name);
            if (name.isEmpty())
                name = "Insert " + juce::String (p.insert);
        }
        if (p.dry)
            name += " DI";

        juce::String target = p.insert > 0 ? juce::String (song.mixer[(size_t) p.insert].recordTo) : juce::String();
        if (p.dry && target.isNotEmpty())
        {
            const juce::File t (target);
            target = t.getSiblingFile (t.getFileNameWithoutExtension() + " DI.wav").getFullPathName();
        }

        juce::File file;
        if (target.isNotEmpty() && juce::File::isAbsolutePath (target))
        {
            const auto base = juce::File (target).withFileExtension (".wav");
            base.getParentDirectory().createDirectory();
            const auto stem = safety::uniqueName (base.getFileNameWithoutExtension().toStdString(), [&] (const std::string& n)
                                                  {
                                                      const auto f = base.getSiblingFile (juce::String (n) + ".wav");
                                                      return f.exists() || takenByBatch (f);
                                                  });
            file = base.getSiblingFile (juce::String (stem) + ".wav");
        }
        else if (takeSettings.trackTakeNames)
        {
            for (int n = 1;; ++n)
            {
                file = recordingsFolder.getChildFile (juce::File::createLegalFileName (sanitizeTakeName (name, n)) + ".wav");
                if (n >= 99999 || (! file.exists() && ! takenByBatch (file)))
                    break;
            }
        }
        else
        {
            const auto prefix = takeNamePrefix.isNotEmpty() ? takeNamePrefix : juce::String ("untitled");
            const auto dated = prefix + "_" + now.formatted ("%Y-%m-%d %H-%M-%S") + (name.isNotEmpty() ? "_" + name : juce::String());
            const auto stem = safety::uniqueName (juce::File::createLegalFileName (dated).toStdString(), [&] (const std::string& n)
                                                  { return recordingsFolder.getChildFile (juce::String (n) + ".wav").exists(); });
            file = recordingsFolder.getChildFile (juce::String (stem) + ".wav");
        }

        auto take = std::make_shared<Take>();
        take->insert = p.insert;
        take->firstInput = p.firstInput;
        take->channels = p.channels;
        take->path = file.getFullPathName();
        if (p.source != 0 && tapSlots < 16)
        {
            take->tapSlot = tapSlots++;
            take->tapSource = p.source;
            if (p.source >= 2)
            {
                const auto own = (int) std::lround (std::clamp (song.mixer[(size_t) p.insert].latencyMs, -5000.0f, 5000.0f)
                                                    * takeSampleRate / 1000.0);
                take->tapLatency = std::max (0, rackbridge::insertChainDelay (shadowRack.get(), p.insert) - own);
            }
        }
        take->clipInsert = (p.source == 0 || p.source == 1 || p.dry) ? p.insert : 0;
        take->ring = std::make_unique<TakeRing>();
        take->ring->reset (p.channels, takeRingFrames);
        if (! take->writer.open (take->path.toStdString(), takeSampleRate, p.channels, takeSettings.float32, 1.0))
        {
            recordingError = "could not create " + take->path;
            continue;
        }
        batch.push_back (std::move (take));
    }
    if (recordingError.isNotEmpty())
        notice (9, 0, recordingError);

    takeFirstTick.store (-1.0);
    framesRecorded.store (0);
    takeLengthTicks.store (0.0);
    passCount.store (0);
    lostFrames = 0;
    journalWritten = false;

    takes = batch;
    {
        const juce::ScopedLock sl (takesLock);
        drainTakes = batch;
    }
    if (drainer == nullptr)
        drainer = std::make_unique<Drainer> (*this);
    if (! recordingThread.isThreadRunning())
        recordingThread.startThread (juce::Thread::Priority::high);
    recordingThread.addTimeSliceClient (drainer.get());

    lockLiveTakes();
    liveTakeCount.store (0);
    for (size_t i = 0; i < liveTakes.size(); ++i)
        liveTakes[i] = i < batch.size() ? batch[i].get() : nullptr;
    liveTakeCount.store ((int) std::min<size_t> (batch.size(), 16));
    setTransportWrapFlags();
    unlockLiveTakes();
}

void AudioEngine::finishAudioTake()
{
    lockLiveTakes();
    liveTakes.fill (nullptr);
    liveTakeCount.store (0);
    unlockLiveTakes();
    holdAtSongEnd.store (false);
    ignoreSongLoop.store (false);

    auto batch = std::move (takes);
    takes.clear();
    {
        const juce::ScopedLock sl (takesLock);
        drainTakes.clear();
    }

    std::vector<std::shared_ptr<Take>> finished;
    for (auto& take : batch)
    {
        if (take->tapSlot >= 0 && take->tapSkipped > 0)
            take->ring->pushSilence (take->tapSkipped);
        take->ring->finish();
        const juce::ScopedLock sl (take->lock);
        take->drain();
        lostFrames += take->ring->framesDropped();
        take->writer.close();
        if (juce::File (take->path).existsAsFile())
        {
            recordedFiles.push_back (take->path);
            finished.push_back (take);
        }
    }

    if (recordOptions.disarmAfterRecording)
        for (auto index : std::vector<std::uint32_t> (armedInserts))
            armInsert ((int) index, false);

    const auto frames = framesRecorded.exchange (0);
    const double firstTick = takeFirstTick.exchange (-1.0);
    const double lengthTicks = takeLengthTicks.exchange (0.0);
    const auto range = recordRange;
    recordRange.valid = false;
    recordRange.postRollStop = -1;
    std::vector<double> wraps;
    const int passes = std::clamp (passCount.exchange (0), 0, (int) passStarts.size());
    for (int i = 0; i < passes; ++i)
        wraps.push_back ((double) passStarts[(size_t) i].load() * takeTicksPerSample);

    std::vector<juce::String> paths;
    for (auto& t : batch)
        paths.push_back (t->path);
    const auto dropBatch = [&]
    {
        for (auto& t : batch)
            juce::File (t->path).deleteFile();
        forgetTakeFiles (paths);
        if (! batch.empty())
            removeTakeJournals (paths);
    };
    if (frames < 1 || firstTick < 0.0)
    {
        dropBatch();
        return;
    }
    if (lostFrames > 0)
        notice (8, 0, juce::String (lostFrames));

    // Punch and pre-roll cut the take; a looped song splits it into its passes.
    const auto region = takes::takeRegion (firstTick, lengthTicks, takeTicksPerSample, takeLatency);
    std::vector<takes::ClipSpan> clips;
    if (range.valid)
        clips = takes::clipsInRanges (region, PunchRanges { { { range.start, range.end } } });
    else if (song.mode != 1)
        clips = takes::clipsInRanges (region, {});
    else if (song.loopEnd > song.loopStart)
        clips = takes::passClips (region, song.loopStart, song.loopEnd, 240, wraps);
    else if (recordOptions.recordingMarkers && ! song.arrangements.empty())
        clips = takes::clipsInRanges (region, PunchRanges::fromMarkers (song.arrangements[(size_t) std::clamp (song.currentArrangement, 0, (int) song.arrangements.size() - 1)].markers));
    else
        clips = takes::clipsInRanges (region, {});
    if (clips.empty())
    {
        dropBatch();
        return;
    }

    std::vector<takes::FinishedTake> records;
    for (auto& t : finished)
        records.push_back ({ t->path.toStdString(), juce::File (t->path).getFileNameWithoutExtension().toStdString(), t->clipInsert });
    edit ([records, clips] (Song& s) { takes::addToSong (s, records, clips); }, true);
    removeTakeJournals (paths);
}

//==============================================================================
// Journals and recovered takes

void AudioEngine::recordingFolderFor (const juce::String& folder, const juce::String& prefix)
{
    recordingsFolder = folder.isNotEmpty() ? juce::File (folder) : defaultRecordingsFolder();
    takeNamePrefix = prefix;
}

void AudioEngine::writeTakeJournals()
{
    journalWritten = true;
    auto lines = readLines (settingsListFile());
    for (auto& take : takes)
    {
        takes::Journal j;
        j.wav = take->path.toStdString();
        j.firstTick = takeFirstTick.load();
        j.ticksPerSample = takeTicksPerSample;
        j.sampleRate = takeSampleRate;
        j.latency = takeLatency;
        j.insert = take->clipInsert;
        j.playlistTrack = -1;
        j.project = takeNamePrefix.toStdString();
        const auto sidecar = sidecarOf (take->path);
        sidecar.replaceWithText (juce::String (takes::formatJournal (j)), false, false, "\r\n");
        lines.addIfNotAlreadyThere (sidecar.getFullPathName());
    }
    if (realtime)
        writeLines (settingsListFile(), lines);
}

void AudioEngine::removeTakeJournals (const std::vector<juce::String>& wavPaths)
{
    auto lines = readLines (settingsListFile());
    for (const auto& p : wavPaths)
    {
        const auto sidecar = sidecarOf (p);
        sidecar.deleteFile();
        lines.removeString (sidecar.getFullPathName());
    }
    lines.removeEmptyStrings();
    if (realtime)
    {
        if (lines.isEmpty())
            settingsListFile().deleteFile();
        else
            writeLines (settingsListFile(), lines);
    }
}

void AudioEngine::discardRecoveredTakes (const std::vector<takes::Journal>& journals)
{
    std::vector<juce::String> paths;
    for (const auto& j : journals)
        paths.push_back (juce::String (j.wav));
    removeTakeJournals (paths);
}

void AudioEngine::forgetTakeFiles (const std::vector<juce::String>& files)
{
    recordedFiles.erase (std::remove_if (recordedFiles.begin(), recordedFiles.end(),
                                         [&] (const juce::String& f) { return std::find (files.begin(), files.end(), f) != files.end(); }),
                         recordedFiles.end());
}

bool AudioEngine::isRecordingSidecar (const juce::File& sidecar) const
{
    for (auto& t : takes)
        if (sidecarOf (t->path) == sidecar)
            return true;
    return false;
}

int AudioEngine::placeRecoveredTakes (const std::vector<takes::Journal>& journals)
{
    struct Entry
    {
        takes::FinishedTake record;
        std::vector<takes::ClipSpan> clips;
    };
    std::vector<Entry> entries;
    for (const auto& j : journals)
    {
        int64_t frames = 0;
        bool changed = false;
        if (! takes::repairWav (j.wav, &frames, &changed) || frames <= 0)
            continue;
        const auto region = takes::takeRegion (j.firstTick, (double) frames * j.ticksPerSample, j.ticksPerSample, j.latency);
        if (region.clipLength <= 0)
            continue;
        entries.push_back ({ { j.wav, juce::File (juce::String (j.wav)).getFileNameWithoutExtension().toStdString(), j.insert },
                             takes::clipsInRanges (region, {}) });
    }
    if (! entries.empty())
        edit ([entries] (Song& s)
              {
                  for (const auto& e : entries)
                      takes::addToSong (s, { e.record }, e.clips);
              },
              true);
    discardRecoveredTakes (journals);
    return (int) entries.size();
}

std::vector<takes::Journal> findInterruptedTakes (const AudioEngine& engine, const std::vector<juce::String>& folders)
{
    auto lines = readLines (settingsListFile());
    auto search = folders;
    search.push_back (defaultRecordingsFolder().getFullPathName());
    for (const auto& folder : search)
        for (const auto& f : juce::File (folder).findChildFiles (juce::File::findFiles, false, "*.kelvrec"))
            lines.addIfNotAlreadyThere (f.getFullPathName());
    lines.removeEmptyStrings();

    std::vector<takes::Journal> out;
    for (const auto& line : lines)
    {
        const juce::File sidecar (line);
        if (! sidecar.existsAsFile() || engine.isRecordingSidecar (sidecar))
            continue;
        takes::Journal j;
        if (! takes::parseJournal (platform::readTextFile (sidecar).toStdString(), j))
            continue;
        int64_t frames = 0;
        bool changed = false;
        if (takes::repairWav (j.wav, &frames, &changed) && frames >= 1)
            out.push_back (j);
    }
    return out;
}
} // namespace kelv
