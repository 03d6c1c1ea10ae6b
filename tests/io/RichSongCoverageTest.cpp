#include "io/JsonReader.h"
#include "io/ProjectFile.h"
#include "tests/io/RichSong.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kelv;

// The rich song guards every record against a field dropped on save or load, but only for the
// fields it fills. These tests make sure it fills all of them: every record type writes each of
// its keys somewhere in the document, and every positional record reaches its longest form.
namespace
{
/** The record an object is, by the key that holds it (or the list that holds it). */
juce::String recordOf (const juce::String& holder)
{
    static const std::map<juce::String, juce::String> records {
        { "", "song" }, { "channels", "channel" }, { "channel", "channel" }, { "effects", "slot" }, { "chain", "slot" },
        { "effect", "slot" }, { "head", "slot" }, { "plugin", "pluginRef" }, { "substituteFor", "pluginRef" },
        { "mixer", "insert" }, { "track", "insert" },
    };
    const auto it = records.find (holder);
    return it != records.end() ? it->second : holder;
}

void collect (const juce::var& v, std::map<juce::String, std::set<juce::String>>& keys, std::map<juce::String, int>& longest,
              const juce::String& holder)
{
    if (auto* o = v.getDynamicObject())
    {
        for (const auto& p : o->getProperties())
        {
            keys[recordOf (holder)].insert (p.name.toString());
            collect (p.value, keys, longest, p.name.toString());
        }
    }
    else if (auto* a = v.getArray())
    {
        for (const auto& e : *a)
        {
            if (auto* inner = e.getArray())
                longest[holder] = std::max (longest[holder], inner->size());
            collect (e, keys, longest, holder);
        }
    }
}
} // namespace

TEST (RichSong, DocumentHoldsEveryKeyOfEveryRecord)
{
    juce::var root;
    ASSERT_TRUE (json::parse (ProjectFile::toJson (iotest::makeRichSong()), root).wasOk());
    std::map<juce::String, std::set<juce::String>> keys;
    std::map<juce::String, int> longest;
    collect (root, keys, longest, {});

    static const std::pair<const char*, const char*> expected[] = {
        { "song", "format version bpm beatsPerBar swing channelGroups masterPitch substitutesBypassed cleanMixer "
                  "performanceMode autoCrossfades playTruncatedNotes fastDeclick panLaw autoPdc compensateAutomations "
                  "timeSettings scaleHighlight dataFolder info currentPattern channels patterns automations midiLinks "
                  "initialValues playlist patternBlocks blocks playlistTracks playlistTrackHeights playlistTrackColours "
                  "playlistTrackGroups playlistTrackLocks playlistTrackModes playlistTrackPerformance playlistTrackIcons "
                  "arrangements currentArrangement mixer mode loop projectId nextUid arrangementUids session" },
        { "info", "title author genre url comments showOnOpen created workSeconds" },
        { "session", "me participants" },
        { "participants", "tag name colour inserts rows keepFull" },
        { "patterns", "name uid length colour loopOn loopSprouterGenre loopMode channelLoops markers notes events" },
        { "events", "target events sendSpan" },
        { "automations", "name uid target points source curve sendSpan" },
        { "arrangements", "name clips blocks loop markers" },
        { "channel", "name instrument volume pan muted ghostHidden soloLock sample controllerState pluginState "
                     "modelParams zones mixer maxPolyphony colour group swingMix keyLabels arp arpDr misc cut keyRegion "
                     "receiveFrom icon drOrigin loopSprouter layer synthSettings samplerSettings plugin patcher uid standIns" },
        { "arpDr", "chord chordSustain slide octaveRepeat" },
        { "layer", "children random crossfade sequential fade" },
        { "misc", "shift gate fullPorta mono porta portaTime echo velocityTracking keyTracking pitchRange mainPitch "
                  "rootNote addToKey fineTune" },
        { "samplerSettings", "pitch attack decay sustain release stretchBeats keepPitch stretchMethod region startOffset "
                             "slices reverse cut porta portaTime filter gainDb precomputed useLoopPoints drVelocityLaw "
                             "declickMode drVolumeEnvelope drChannel filterEnv pitchEnv lfo" },
        { "precomputed", "removeDc normalize reversePolarity fadeStereo swapStereo pingPong fadeIn fadeOut crossfade trim "
                         "boost eq ringMix ringFreq stereoDelay cutoff resonance reverb reverbType pogo clip" },
        { "synthSettings", "osc spectrum spectrumPhase spectrumDecay spectrumTarget adsr filter ladder chorus "
                           "stereoTremolo vibratoCents mono porta portaTime am ring keyTrack bands sweep sweepTime fm "
                           "filterEnv pitchEnv lfo" },
        { "insert", "name volume pan muted solo soloSources threaded separator dock toMaster masterLevel colour stereo "
                    "invertPhase swap input inputMono monitor recordSafe recordTo recordSource recordDryToo latencyMs "
                    "latencyBypass compensateMaster icon output outputMode eq sends effects standIns" },
        { "slot", "kind on params sendSpan mix idleBypass row sidechain sidechain2 sendTransient sendSustain state sample "
                  "drOrigin preset abOther abB plugin substituteFor patcher branches links" },
        { "branches", "gain chain" },
        { "links", "branch source target param curve" },
        { "pluginRef", "id name state foreign fixedBuffers separateProcess threaded maxSizeBuffers allowIdleBypass "
                       "hostMaxBuffer midiInPort midiOutPort notifyRender latencyMs releaseVelocity sendBendRange "
                       "bendRange modXAftertouch allNotesOffOnStop resetOnFlush sendLoopPosition" },
        { "drOrigin", "plugin state print" },
        { "standIns", "pattern loop path hash length plugin by" },
        { "patcher", "nodes wires io published outputTracks fromMidiPorts toMidiPorts fromNotesHidden surface surfaceAt" },
        { "nodes", "channel effect label x y busHeads paramIns paramOuts" },
        { "busHeads", "bus gain head" },
    };
    for (const auto& [record, list] : expected)
        for (const auto& key : juce::StringArray::fromTokens (list, " ", {}))
            EXPECT_EQ (keys[record].count (key), 1u) << "no " << record << " of the rich song writes \"" << key << "\"";

    // Positional records at their longest: notes, clips, zones, surface controls, LFOs, oscillators.
    const std::pair<const char*, int> longestForms[] = {
        { "notes", 15 }, { "playlist", 17 }, { "zones", 11 }, { "surface", 11 }, { "lfo", 9 }, { "osc", 6 },
    };
    for (const auto& [list, length] : longestForms)
        EXPECT_EQ (longest[list], length) << list;

    // Envelopes carry their long-times element, and the wires and published entries their curves.
    EXPECT_EQ (root["channels"][0]["synthSettings"]["pitchEnv"].size(), 7);
    EXPECT_EQ (root["channels"][1]["samplerSettings"]["pitchEnv"].size(), 7);
    EXPECT_GT (longest["wires"], 7);
    EXPECT_GT (longest["published"], 3);
}

TEST (RichSong, FieldsOutsideEqualityRoundTrip)
{
    // Slot and plugin equality leave out the idle-bypass switch and display names, so the
    // whole-song comparison cannot see them dropped.
    const auto original = iotest::makeRichSong();
    juce::String error;
    const auto back = ProjectFile::parse (ProjectFile::toJson (original), error);
    ASSERT_TRUE (back.has_value()) << error;
    const auto& slots = back->mixer[1].effects;
    ASSERT_GE (slots.size(), 2u);
    EXPECT_FALSE (slots[0].idleBypass);
    EXPECT_EQ (slots[0].substituteFor.name, "Some Comp");
    EXPECT_EQ (slots[1].plugin.name, "Hosted");
    EXPECT_EQ (back->channels[2].plugin.name, "Pad Synth");
}
