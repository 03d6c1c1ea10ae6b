#include "io/JsonReader.h"
#include "io/ProjectFile.h"
#include "tests/io/RichSong.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kelv;

// The rich song guards every record against a field dropped on save or load, but only for the
// fields it fills. These tests make sure it fills all of them: every key any record can write
// appears in its document, and every positional record reaches its longest form.
namespace
{
void collect (const juce::var& v, std::set<juce::String>& keys, std::map<juce::String, int>& longest, const juce::String& parent)
{
    if (auto* o = v.getDynamicObject())
    {
        for (const auto& p : o->getProperties())
        {
            keys.insert (p.name.toString());
            collect (p.value, keys, longest, p.name.toString());
        }
    }
    else if (auto* a = v.getArray())
    {
        for (const auto& e : *a)
        {
            if (auto* inner = e.getArray())
                longest[parent] = std::max (longest[parent], inner->size());
            collect (e, keys, longest, parent);
        }
    }
}
} // namespace

TEST (RichSong, DocumentHoldsEveryKeyOfEveryRecord)
{
    juce::var root;
    ASSERT_TRUE (json::parse (ProjectFile::toJson (iotest::makeRichSong()), root).wasOk());
    std::set<juce::String> keys;
    std::map<juce::String, int> longest;
    collect (root, keys, longest, {});

    static const char* const expected[] = {
        // song level
        "format", "version", "bpm", "beatsPerBar", "swing", "channelGroups", "masterPitch", "substitutesBypassed",
        "cleanMixer", "performanceMode", "autoCrossfades", "playTruncatedNotes", "fastDeclick", "panLaw", "autoPdc",
        "compensateAutomations", "timeSettings", "scaleHighlight", "dataFolder", "info", "currentPattern", "channels",
        "patterns", "automations", "midiLinks", "initialValues", "playlist", "patternBlocks", "blocks", "playlistTracks",
        "playlistTrackHeights", "playlistTrackColours", "playlistTrackGroups", "playlistTrackLocks", "playlistTrackModes",
        "playlistTrackPerformance", "playlistTrackIcons", "arrangements", "currentArrangement", "mixer", "mode", "loop",
        "projectId", "nextUid", "arrangementUids", "session",
        // info, session and participants
        "title", "author", "genre", "url", "comments", "showOnOpen", "created", "workSeconds", "me", "participants", "tag",
        "inserts", "rows", "keepFull",
        // patterns, lanes, automations, arrangements
        "name", "uid", "length", "colour", "loopOn", "loopSprouterGenre", "loopMode", "channelLoops", "markers", "notes",
        "events", "target", "sendSpan", "points", "source", "curve", "clips",
        // channel
        "instrument", "volume", "pan", "muted", "ghostHidden", "soloLock", "sample", "controllerState", "pluginState",
        "modelParams", "zones", "mixer", "maxPolyphony", "group", "swingMix", "keyLabels", "arp", "arpDr", "chord",
        "chordSustain", "slide", "octaveRepeat", "misc", "cut", "keyRegion", "receiveFrom", "icon", "drOrigin",
        "loopSprouter", "layer", "children", "random", "crossfade", "sequential", "fade", "synthSettings",
        "samplerSettings", "plugin", "patcher", "standIns",
        // note settings
        "shift", "gate", "fullPorta", "mono", "porta", "portaTime", "echo", "velocityTracking", "keyTracking",
        "pitchRange", "mainPitch", "rootNote", "addToKey", "fineTune",
        // sampler block and its precompute object
        "pitch", "attack", "decay", "sustain", "release", "stretchBeats", "keepPitch", "stretchMethod", "region",
        "startOffset", "slices", "reverse", "filter", "gainDb", "precomputed", "useLoopPoints", "drVelocityLaw",
        "declickMode", "drVolumeEnvelope", "drChannel", "filterEnv", "pitchEnv", "lfo", "removeDc", "normalize",
        "reversePolarity", "fadeStereo", "swapStereo", "pingPong", "fadeIn", "fadeOut", "trim", "boost", "eq", "ringMix",
        "ringFreq", "stereoDelay", "cutoff", "resonance", "reverb", "reverbType", "pogo", "clip",
        // synth block
        "osc", "spectrum", "spectrumPhase", "spectrumDecay", "spectrumTarget", "adsr", "ladder", "chorus",
        "stereoTremolo", "vibratoCents", "am", "ring", "keyTrack", "bands", "sweep", "sweepTime", "fm",
        // mixer insert
        "solo", "soloSources", "threaded", "separator", "dock", "toMaster", "masterLevel", "stereo", "invertPhase",
        "swap", "input", "inputMono", "monitor", "recordSafe", "recordTo", "recordSource", "recordDryToo", "latencyMs",
        "latencyBypass", "compensateMaster", "output", "outputMode", "sends", "effects",
        // effect slot, branches and links
        "kind", "on", "params", "mix", "idleBypass", "row", "sidechain", "sidechain2", "sendTransient", "sendSustain",
        "state", "preset", "abOther", "abB", "substituteFor", "branches", "links", "chain", "branch", "param",
        // plugin reference and DR origin
        "id", "foreign", "fixedBuffers", "separateProcess", "maxSizeBuffers", "allowIdleBypass", "hostMaxBuffer",
        "midiInPort", "midiOutPort", "notifyRender", "releaseVelocity", "sendBendRange", "bendRange", "modXAftertouch",
        "allNotesOffOnStop", "resetOnFlush", "sendLoopPosition", "print",
        // StandIn records
        "pattern", "path", "hash", "by",
        // patcher document
        "nodes", "wires", "io", "published", "outputTracks", "fromMidiPorts", "toMidiPorts", "fromNotesHidden", "surface",
        "surfaceAt", "effect", "channel", "label", "x", "y", "busHeads", "bus", "head", "paramIns", "paramOuts",
    };
    for (const char* key : expected)
        EXPECT_EQ (keys.count (key), 1u) << "the rich song writes no \"" << key << "\"";

    // Positional records at their longest: notes, clips, zones, surface controls, LFOs, oscillators.
    const std::pair<const char*, int> longestForms[] = {
        { "notes", 15 }, { "playlist", 17 }, { "zones", 11 }, { "surface", 11 }, { "lfo", 9 }, { "osc", 6 },
    };
    for (const auto& [list, length] : longestForms)
        EXPECT_EQ (longest[list], length) << list;

    // An envelope with long times carries a seventh element; wires and published entries their curves.
    EXPECT_EQ (root["channels"][0]["synthSettings"]["pitchEnv"].size(), 7);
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
