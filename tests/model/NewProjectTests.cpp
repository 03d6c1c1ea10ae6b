#include "model/NewProjectTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelv;

TEST (NewProjects, Templates)
{
    EXPECT_EQ (newProjectTemplates().size(), 4u);
    Song empty = makeNewProjectSong (-1);
    Song zero = makeNewProjectSong (0);
    empty.channels = zero.channels; // runtime ids differ; compare the rest
    EXPECT_TRUE (empty == zero);
    EXPECT_TRUE (zero.patterns[0].notes.empty());
    EXPECT_TRUE (zero.playTruncatedNotes);
    EXPECT_TRUE (zero.autoCrossfades);

    Song trap = makeTemplateSong (2);
    EXPECT_EQ (trap.bpm, 140.0);
    EXPECT_EQ (trap.patterns[0].name, "Trap");
    EXPECT_EQ (trap.patterns[0].length, 7680);
    EXPECT_EQ (trap.patterns[0].notes.size(), 29u);
    EXPECT_TRUE (std::is_sorted (trap.patterns[0].notes.begin(), trap.patterns[0].notes.end(),
                                 [] (const Note& a, const Note& b) { return a.position < b.position; }));
    EXPECT_EQ (trap.channels[4].name, "808");
    EXPECT_FLOAT_EQ (trap.channels[4].volume, 0.85f);
    const auto glide = std::find_if (trap.patterns[0].notes.begin(), trap.patterns[0].notes.end(),
                                     [] (const Note& n) { return n.slide; });
    ASSERT_NE (glide, trap.patterns[0].notes.end());
    EXPECT_EQ (glide->key, 41);
    EXPECT_EQ (glide->position, 6720);

    Song house = makeTemplateSong (3);
    EXPECT_EQ (house.bpm, 124.0);
    EXPECT_EQ (house.patterns[0].notes.size(), 23u);
    ASSERT_EQ (house.channels.size(), 6u);
    EXPECT_EQ (house.channels[5].name, "Chord");
    EXPECT_EQ (house.channels[5].mixer, 6);
    EXPECT_FLOAT_EQ (house.swing, 0.15f);
    EXPECT_EQ (makeTemplateSong (9).patterns[0].name, "House");
    EXPECT_EQ (makeTemplateSong (1).patterns[0].notes.size(), 10u);
}

TEST (NewProjects, ApplyOptions)
{
    NewProjectOptions o;
    o.newInserts = 4;
    Song s = makeTemplateSong (3);
    s.mixer[2].sends = { { 5, 0.8f }, { 3, 0.8f } };
    s.playlistTracks.resize (1);
    s.playlistTracks[0].insert = 6;
    s.applyNewProjectOptions (o);
    EXPECT_EQ (s.mixer.size(), 5u);
    EXPECT_EQ (s.channels[4].mixer, 0);
    EXPECT_EQ (s.channels[5].mixer, 0);
    EXPECT_EQ (s.channels[3].mixer, 4);
    ASSERT_EQ (s.mixer[2].sends.size(), 1u);
    EXPECT_EQ (s.mixer[2].sends[0].target, 3);
    EXPECT_EQ (s.playlistTracks[0].insert, -1);
    EXPECT_EQ (s.mixer[0].effects.size(), 1u);

    o.newInserts = 0;
    o.newMasterChain = 1;
    Song t = makeTemplateSong (1);
    t.applyNewProjectOptions (o);
    EXPECT_EQ (t.mixer.size(), 1u);
    for (auto& c : t.channels)
        EXPECT_EQ (c.mixer, 0);
    ASSERT_EQ (t.mixer[0].effects.size(), 1u);
    EXPECT_EQ (t.mixer[0].effects[0].kind, 30);

    o.newInserts = 20;
    o.newMasterChain = 0;
    Song u = makeTemplateSong (1);
    u.mixer.resize (5);
    u.applyNewProjectOptions (o);
    EXPECT_EQ (u.mixer.size(), 21u);
    EXPECT_EQ (u.mixer[5].name, "Insert 5");
    EXPECT_TRUE (u.mixer[0].effects.empty());
}

TEST (NewProjects, OptionsText)
{
    NewProjectOptions o;
    EXPECT_EQ (o.toText(), "newInserts=16\nnewMasterChain=default\nnewCleanMixer=0\nplaylistTracks=16\nnewAutoCrossfades=1\n");
    o.parseLine ("newInserts", "abc");
    EXPECT_EQ (o.newInserts, 16);
    o.parseLine ("newInserts", "-3");
    EXPECT_EQ (o.newInserts, 0);
    o.parseLine ("newInserts", "900");
    EXPECT_EQ (o.newInserts, 500);
    o.parseLine ("newInserts", "99999999999");
    EXPECT_EQ (o.newInserts, 16);
    o.parseLine ("playlistTracks", "0");
    EXPECT_EQ (o.playlistTracks, 1);
    o.parseLine ("newAutoCrossfades", "");
    EXPECT_TRUE (o.newAutoCrossfades);
    o.parseLine ("newAutoCrossfades", "0");
    EXPECT_FALSE (o.newAutoCrossfades);
    o.parseLine ("newCleanMixer", "yes");
    EXPECT_FALSE (o.newCleanMixer);
    o.parseLine ("newMasterChain", "clipper");
    EXPECT_EQ (o.newMasterChain, 1);
    o.parseLine ("NewInserts", "3");
    EXPECT_EQ (o.newInserts, 16);
}

TEST (NewProjects, NamesAndPaths)
{
    EXPECT_EQ (safeProjectName ("  ..My:Song?. "), "My_Song_");
    EXPECT_EQ (safeProjectName (" . "), "Untitled");
    EXPECT_EQ (safeProjectName ("a\tb"), "a_b");

    NewProjectSettings s;
    s.folder = "D:/Music//";
    s.name = "Beat";
    s.ownFolder = true;
    EXPECT_EQ (newProjectFilePath (s, ".kelv"), "D:/Music/Beat/Beat.kelv");
    s.folder.clear();
    EXPECT_EQ (newProjectFilePath (s, ".kelv"), "");

    Song song;
    s.tempo = 1000.0;
    s.beatsPerBar = 0;
    applyNewProjectSettings (song, s);
    EXPECT_EQ (song.bpm, 522.0);
    EXPECT_EQ (song.beatsPerBar, 1);
    EXPECT_EQ (song.info.title, "Beat");

    EXPECT_EQ (templateNameFromPath ("C:\\t\\a.b.kelv"), "a.b");
    EXPECT_EQ (templateNameFromPath ("/x/.kelv"), ".kelv");
    EXPECT_EQ (templateNameFromPath ("plain"), "plain");
}
