#include "io/ProjectFile.h"
#include "tests/io/RichSong.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelv;

namespace
{
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("kelv-io-save", "", false);
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    int fileCount() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};
} // namespace

TEST (ProjectFileSave, SavesCrLfUtf8WithoutBomAndLoadsBack)
{
    TempFolder tmp;
    const auto file = tmp.dir.getChildFile ("Song.kelv");
    const auto song = iotest::makeRichSong();
    juce::String error = "untouched";
    ASSERT_TRUE (ProjectFile::save (song, file, error)) << error;
    EXPECT_EQ (error, "untouched");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (data[0], '{');
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && data[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    EXPECT_EQ (tmp.fileCount(), 1); // no temporary file left

    auto loaded = ProjectFile::load (file, error);
    ASSERT_TRUE (loaded) << error;
    EXPECT_TRUE (*loaded == song);
}

TEST (ProjectFileSave, FailedSaveKeepsTheOldFileAndSaysWhere)
{
    TempFolder tmp;
    const auto file = tmp.dir.getChildFile ("Keep.kelv");
    juce::String error;
    Song first;
    first.bpm = 90.0;
    ASSERT_TRUE (ProjectFile::save (first, file, error));
    const auto before = file.loadFileAsString();

    Song second;
    second.bpm = 150.0;

    // The target is read-only: refused, old content stays.
    ::chmod (file.getFullPathName().toRawUTF8(), 0444);
    error.clear();
    EXPECT_FALSE (ProjectFile::save (second, file, error));
    EXPECT_EQ (error, "could not write " + file.getFullPathName());
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
    EXPECT_EQ (file.loadFileAsString(), before);

    // A folder that cannot exist (its parent is a file), and a folder in place of the file.
    const auto blocker = tmp.dir.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    for (const auto& target : { blocker.getChildFile ("sub").getChildFile ("Song.kelv"), tmp.dir.getChildFile ("missing").getChildFile ("Song.kelv") })
    {
        error.clear();
        EXPECT_FALSE (ProjectFile::save (second, target, error));
        EXPECT_EQ (error, "could not write " + target.getFullPathName());
    }
    const auto folderTarget = tmp.dir.getChildFile ("AFolder.kelv");
    folderTarget.createDirectory();
    error.clear();
    EXPECT_FALSE (ProjectFile::save (second, folderTarget, error));
    EXPECT_TRUE (folderTarget.isDirectory());

    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (tmp.fileCount(), 3); // Keep.kelv, blocker, AFolder.kelv: no temporary files
}

TEST (ProjectFileSave, LoadErrors)
{
    TempFolder tmp;
    juce::String error;
    EXPECT_FALSE (ProjectFile::load (tmp.dir, error));
    EXPECT_EQ (error, "file not found");
    EXPECT_FALSE (ProjectFile::load (tmp.dir.getChildFile ("none.kelv"), error));
    EXPECT_EQ (error, "file not found");

    const auto bad = tmp.dir.getChildFile ("bad.kelv");
    bad.replaceWithText ("{\"format\":\"kelv-project\",\"version\":3}");
    EXPECT_FALSE (ProjectFile::load (bad, error));
    EXPECT_EQ (error, "project saved by a newer version of Tavlen");

    // truncated files give an error, never a crash
    const auto good = tmp.dir.getChildFile ("good.kelv");
    ASSERT_TRUE (ProjectFile::save (iotest::makeRichSong(), good, error));
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    for (size_t len : { (size_t) 1, bytes.getSize() / 3, bytes.getSize() / 2, bytes.getSize() - 3 })
    {
        bad.replaceWithData (bytes.getData(), len);
        error.clear();
        EXPECT_FALSE (ProjectFile::load (bad, error)) << len;
        EXPECT_TRUE (error.startsWith ("invalid JSON: ")) << error;
    }
}

TEST (ProjectFileSave, RandomBytesNeverCrashTheLoader)
{
    TempFolder tmp;
    const auto file = tmp.dir.getChildFile ("random.kelv");
    juce::Random rng (11);
    const juce::String start = "{\"format\":\"kelv-project\",\"channels\":[{\"name\":\"";
    for (int round = 0; round < 100; ++round)
    {
        juce::MemoryBlock bytes;
        if (round % 2 == 0)
            bytes.append (start.toRawUTF8(), start.getNumBytesAsUTF8());
        const int n = rng.nextInt (400);
        for (int i = 0; i < n; ++i)
        {
            const auto b = (char) rng.nextInt (256);
            bytes.append (&b, 1);
        }
        file.replaceWithData (bytes.getData(), bytes.getSize());
        juce::String error;
        auto song = ProjectFile::load (file, error);
        EXPECT_TRUE (song.has_value() || error.isNotEmpty());
    }
}

TEST (ProjectFileSave, LoadingRelinksMovedSamples)
{
    TempFolder tmp;
    const auto project = tmp.dir.getChildFile ("Moved.kelv");
    tmp.dir.getChildFile ("Samples").createDirectory();
    tmp.dir.getChildFile ("Samples/kick.wav").replaceWithText ("RIFF");

    Song song;
    ChannelDef moved;
    moved.instrument = 5;
    moved.sample = "/elsewhere/gone/kick.wav";
    ChannelDef relative;
    relative.instrument = 5;
    relative.sample = "sub/snare.wav";
    ChannelDef lost;
    lost.instrument = 5;
    lost.sample = "/elsewhere/gone/lost.wav";
    song.channels = { moved, relative, lost };

    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, project, error));
    auto loaded = ProjectFile::load (project, error);
    ASSERT_TRUE (loaded) << error;
    const auto folder = tmp.dir.getFullPathName().toStdString();
    EXPECT_EQ (loaded->channels[0].sample, folder + "/Samples/kick.wav");
    EXPECT_EQ (loaded->channels[1].sample, folder + "/sub/snare.wav");
    EXPECT_EQ (loaded->channels[2].sample, "/elsewhere/gone/lost.wav");
}

TEST (ProjectFileSave, ASaveClearsTheTemporaryFilesOfAnInterruptedSaveOfTheSameTarget)
{
    TempFolder tmp;
    const auto file = tmp.dir.getChildFile ("Song.kelv");
    // What a save killed half-way leaves, and neighbours that only look alike.
    const char* leftovers[] = { "Song_temp1a2b3c4d.kelv", "Song_temp0.kelv", "Song_tempffffffff2.kelv" };
    const char* others[] = { "Song_temp.kelv",        "Song_tempXYZ.kelv", "Song_temp1a2b.wav",  "Song_temp1A2B.kelv",
                             "Other_temp1a2b.kelv",   "Song.kelv.bak",     "Song_temp1a2b.kelv.x", "song_temp1a2b.kelv",
                             "My Song_temp1a2b.kelv", "Song_temp1a2b" };
    for (auto* name : leftovers)
        ASSERT_TRUE (tmp.dir.getChildFile (name).replaceWithText ("{ half"));
    for (auto* name : others)
        ASSERT_TRUE (tmp.dir.getChildFile (name).replaceWithText ("keep"));
    // A folder and a link of the leftover shape are not files a save made: left alone.
    ASSERT_TRUE (tmp.dir.getChildFile ("Song_temp99.kelv").createDirectory());
    const auto outside = tmp.dir.getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    ASSERT_TRUE (outside.createSymbolicLink (tmp.dir.getChildFile ("Song_temp98.kelv"), false));

    juce::String error;
    ASSERT_TRUE (ProjectFile::save (Song {}, file, error)) << error;
    for (auto* name : leftovers)
        EXPECT_FALSE (tmp.dir.getChildFile (name).exists()) << name;
    for (auto* name : others)
        EXPECT_EQ (tmp.dir.getChildFile (name).loadFileAsString(), "keep") << name;
    EXPECT_TRUE (tmp.dir.getChildFile ("Song_temp99.kelv").isDirectory());
    EXPECT_TRUE (tmp.dir.getChildFile ("Song_temp98.kelv").isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    EXPECT_TRUE (ProjectFile::load (file, error).has_value()) << error;
}

TEST (ProjectFileSave, NamesThatAreNotUtf8LoadAsValidText)
{
    // A name byte 0xFF (not UTF-8, as an outside tool may write) must reach the song as valid
    // text: the toolkit's string operations read past the end of malformed sequences.
    TempFolder tmp;
    const auto file = tmp.dir.getChildFile ("Bytes.kelv");
    juce::String error;
    Song song;
    song.channels.resize (1);
    song.channels[0].name = "Kick@";
    ASSERT_TRUE (ProjectFile::save (song, file, error)) << error;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    const std::string text (data, bytes.getSize());
    const auto at = text.find ("Kick@");
    ASSERT_NE (at, std::string::npos);
    data[at + 4] = (char) 0xff;
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto loaded = ProjectFile::load (file, error);
    ASSERT_TRUE (loaded) << error;
    const auto& name = loaded->channels[0].name;
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.c_str(), (int) name.size())) << name;
    EXPECT_EQ (name, "Kick\xef\xbf\xbd");
}
