// RO Reve channels through the whole engine: a saved project and a DR project import both end
// in a rack that plays the channel's sample set at the key's pitch.
#include "app/platform/Registry.h"
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveState.h"
#include "io/ProjectFile.h"
#include "tests/support/DrpFixture.h"
#include "tests/support/SoundingSong.h"
#include "tests/support/ToneWavFile.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::test;

namespace
{
constexpr double toneHz = 441.0;

/** A two-second 16-bit sine of the tone's pitch at 0.5 of full scale. */
void writeSine (const juce::File& file) { test::writeToneWav (file, toneHz, 88200); }

/** A sample set "Grand" in the folder: its index and one sample rooted at key 60. */
void writeSampleSet (const juce::File& folder)
{
    writeSine (folder.getChildFile ("grand").getChildFile ("c4.wav"));
    folder.getChildFile ("Grand.wti").replaceWithText ("[info]\nsamples=1\nfiletype=riff\npath=grand\n"
                                                       "[sample0]\nname=c4.wav\nroot=60\nhigh=127\n");
}

std::vector<std::uint8_t> grandState()
{
    drkeys::State state;
    state.name = "Grand";
    return drkeys::writeState (state);
}

std::vector<std::uint8_t> fileBytes (const std::string& path)
{
    juce::MemoryBlock block;
    juce::File (juce::String::fromUTF8 (path.c_str())).loadFileAsData (block);
    return { (const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize() };
}

/** Adds a pattern that holds the key on the channel for two beats at 120 BPM (one second). */
void playKey (Song& song, int channel, int key)
{
    song.bpm = 120.0;
    Pattern held;
    held.name = "Held";
    held.notes.push_back (note (0, 1920, channel, key, 0.8f));
    song.patterns = { held };
    song.playlist = { patternClip (0, 0, 0, 1920) };
    song.mode = 1;
    song.assignEntityIds();
}

/** The left channel of a render (the output is interleaved). */
std::vector<float> leftOf (const std::vector<float>& interleaved)
{
    std::vector<float> left;
    for (size_t i = 0; i < interleaved.size(); i += 2)
        left.push_back (interleaved[i]);
    return left;
}

/** Renders the held key and checks the pitch of the set's sample at that key and an audible level. */
void expectPlaysKey (const Song& song, int key)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, key " << key);
        const auto left = leftOf (render (song, 1.0, rate));
        const auto from = (size_t) (0.1 * rate), to = (size_t) (0.6 * rate);
        const double wanted = toneHz * std::pow (2.0, (key - 60) / 12.0);
        EXPECT_NEAR (zeroCrossingHz (left, rate, from, to), wanted, wanted * 0.005);
        EXPECT_GT (rms (left, from, to), 0.005);
        EXPECT_LT (rms (left, from, to), 1.0);
    }
}
} // namespace

TEST (RoReveEngine, SavedProjectPlaysTheSampleSetAtTheKeysPitch)
{
    TempFolder temp ("roreve-project");
    const auto sets = temp["sets"];
    writeSampleSet (sets);

    ChannelDef keys;
    keys.name = "Keys";
    const auto setFolder = sets.getFullPathName().toStdString();
    // The index names its files with backslashes, as DR writes them.
    auto posix = [] (const std::string& p) { return juce::String (p).replaceCharacter ('\\', '/').toStdString(); };
    auto readNative = [posix] (const std::string& p) { return fileBytes (posix (p)); };
    auto locate = [posix] (const std::string& p) { return juce::File (posix (p)).existsAsFile() ? posix (p) : std::string(); };
    ASSERT_TRUE (drkeys::importChannel (keys, grandState(), setFolder, readNative, locate, nullptr));

    Song song;
    song.mixer = makeMixerInserts (2);
    song.channels = { keys };
    playKey (song, 0, 67);

    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, temp["keys.kelv"], error)) << error;
    const auto reopened = ProjectFile::load (temp["keys.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    ASSERT_EQ (reopened->channels.at (0).instrument, 34);
    expectPlaysKey (*reopened, 67);

    // Without its sample the channel is silent rather than wrong.
    auto lost = *reopened;
    lost.channels[0].zones[0].sample = temp["nowhere.wav"].getFullPathName().toStdString();
    EXPECT_LT (rms (render (lost, 1.0)), 1e-6);
}

TEST (RoReveEngine, DrpImportPlaysTheSampleSetAtTheKeysPitch)
{
    TempFolder temp ("roreve-drp");
    const auto install = temp["DO Rodive 11"];
    install.getChildFile ("Data").createDirectory();
    writeSampleSet (install.getChildFile ("Plugins/Rurodi/Generators/RO Reve/Wavtables"));
    const juce::String key = "HKEY_LOCAL_MACHINE\\Software\\Dovira\\Shared\\Paths";
    ASSERT_TRUE (platform::registry::setValue (key, "Install path", install.getFullPathName()));

    DrpFile project;
    project.tempo = 120.0;
    project.channels.push_back ({ .number = 0, .type = 2, .name = "Keys", .pluginName = "RO Reve", .pluginState = grandState() });
    const auto file = temp["keys.drp"];
    ASSERT_TRUE (writeDrpFile (file.getFullPathName().toStdString(), project));

    AudioEngine engine (false);
    juce::String error;
    const bool loaded = engine.loadDrpFile (file, error, {}, false);
    platform::registry::deleteKey ("HKEY_LOCAL_MACHINE\\Software\\Dovira");
    ASSERT_TRUE (loaded) << error;
    auto song = engine.getSong();
    ASSERT_EQ (song.channels.size(), 1u);
    ASSERT_EQ (song.channels[0].instrument, 34);
    ASSERT_EQ (song.channels[0].zones.size(), 1u);
    EXPECT_TRUE (juce::File (song.channels[0].zones[0].sample).existsAsFile()) << song.channels[0].zones[0].sample;
    playKey (song, 0, 55);
    expectPlaysKey (song, 55);
}
