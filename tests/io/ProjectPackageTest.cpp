#include "io/ProjectFile.h"
#include "io/ProjectPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

using namespace kelv;

namespace
{
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-io-pack", "", false);
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

juce::File writeFile (const juce::File& f, int bytes)
{
    f.getParentDirectory().createDirectory();
    juce::MemoryBlock data ((size_t) bytes);
    for (int i = 0; i < bytes; ++i)
        static_cast<char*> (data.getData())[i] = (char) (i * 7);
    f.replaceWithData (data.getData(), data.getSize());
    return f;
}

ChannelDef samplerOn (const juce::File& f)
{
    ChannelDef c;
    c.instrument = 5;
    c.sample = f.getFullPathName().toStdString();
    return c;
}

/** A zip with the given entries (name, text). */
juce::File makeZip (const juce::File& target, const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    for (auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true), 0, name,
                          juce::Time::getCurrentTime());
    target.deleteFile();
    juce::FileOutputStream out (target);
    builder.writeToStream (out, nullptr);
    return target;
}
} // namespace

TEST (ProjectPackage, WriteUnpackAndLoad)
{
    TempFolder tmp;
    const auto sample = writeFile (tmp.dir.getChildFile ("src/beat.wav"), 1234);
    Song song;
    song.channels = { samplerOn (sample) };
    const auto target = tmp.dir.getChildFile ("Beat.zip");

    ProjectPackage::Result result;
    juce::String error;
    ASSERT_TRUE (ProjectPackage::write (song, "Beat", target, result, error)) << error;
    EXPECT_EQ (result.sampleCount, 1);
    EXPECT_TRUE (result.missing.isEmpty());
    EXPECT_EQ (song.channels[0].sample, sample.getFullPathName().toStdString()); // the song is untouched

    juce::ZipFile zip (target);
    ASSERT_EQ (zip.getNumEntries(), 2);
    EXPECT_EQ (zip.getEntry (0)->filename, "samples/beat.wav");
    EXPECT_EQ (zip.getEntry (1)->filename, "Beat.kelv");

    const auto root = tmp.dir.getChildFile ("unpacked");
    const auto project = ProjectPackage::unpack (target, root, error);
    ASSERT_TRUE (project.existsAsFile()) << error;
    EXPECT_EQ (project.getParentDirectory(), root.getChildFile ("Beat"));
    auto loaded = ProjectFile::load (project, error);
    ASSERT_TRUE (loaded) << error;
    const juce::File unpackedSample (juce::String (loaded->channels[0].sample));
    EXPECT_TRUE (unpackedSample.isAChildOf (root.getChildFile ("Beat")));
    EXPECT_EQ (unpackedSample.getSize(), 1234);

    // unpacking again makes a second folder
    EXPECT_EQ (ProjectPackage::unpack (target, root, error).getParentDirectory(), root.getChildFile ("Beat2"));
}

TEST (ProjectPackage, NamesMissingSamplesAndUntitled)
{
    TempFolder tmp;
    const auto a = writeFile (tmp.dir.getChildFile ("a/kick.wav"), 10);
    const auto b = writeFile (tmp.dir.getChildFile ("b/Kick.WAV"), 20);
    Song song;
    ChannelDef missing;
    missing.instrument = 5;
    missing.sample = tmp.dir.getChildFile ("0/snare.wav").getFullPathName().toStdString();
    ChannelDef later = samplerOn (writeFile (tmp.dir.getChildFile ("c/snare.wav"), 5));
    ChannelDef relative;
    relative.instrument = 5;
    relative.sample = "rel/x.wav";
    song.channels = { samplerOn (a), samplerOn (b), missing, later, relative };

    ProjectPackage::Result result;
    juce::String error;
    const auto target = tmp.dir.getChildFile ("out.zip");
    ASSERT_TRUE (ProjectPackage::write (song, "", target, result, error)) << error;
    EXPECT_EQ (result.sampleCount, 3);
    ASSERT_EQ (result.missing.size(), 2);
    EXPECT_EQ (result.missing[0], juce::String (missing.sample));
    EXPECT_EQ (result.missing[1], "rel/x.wav");

    juce::ZipFile zip (target);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    EXPECT_TRUE (names.contains ("samples/kick.wav"));
    EXPECT_TRUE (names.contains ("samples/Kick_2.WAV"));
    EXPECT_TRUE (names.contains ("samples/snare_2.wav"));
    EXPECT_EQ (names[names.size() - 1], "untitled.kelv");

    // the packaged project keeps the missing path as it was
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName ("untitled.kelv")));
    auto packaged = ProjectFile::parse (in->readEntireStreamAsString(), error);
    ASSERT_TRUE (packaged);
    EXPECT_EQ (packaged->channels[2].sample, missing.sample);
    EXPECT_EQ (packaged->channels[1].sample, "samples/Kick_2.WAV");
    EXPECT_EQ (packaged->channels[4].sample, "rel/x.wav");
}

TEST (ProjectPackage, FailedWriteKeepsTheOldArchive)
{
    TempFolder tmp;
    const auto target = makeZip (tmp.dir.getChildFile ("old.zip"), { { "old.kelv", "{}" } });
    const auto before = target.getSize();
    Song song;
    ChannelDef c;
    c.instrument = 5;
    song.channels = { c };
    ProjectPackage::Result result;
    juce::String error;
    const auto badTarget = tmp.dir.getChildFile ("nofolder/x.zip");
    EXPECT_FALSE (ProjectPackage::write (song, "x", badTarget, result, error));
    EXPECT_EQ (error, "could not write " + badTarget.getFullPathName());
    EXPECT_EQ (target.getSize(), before);
    ASSERT_TRUE (ProjectPackage::write (song, "x", target, result, error));
    EXPECT_NE (target.getSize(), before);
    EXPECT_EQ (tmp.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (ProjectPackage, UnpackRefusesBadArchives)
{
    TempFolder tmp;
    const auto root = tmp.dir.getChildFile ("root");
    juce::String error;

    const auto notZip = tmp.dir.getChildFile ("not.zip");
    notZip.replaceWithText ("hello");
    EXPECT_EQ (ProjectPackage::unpack (notZip, root, error), juce::File());
    EXPECT_EQ (error, "not a project package (empty or not a zip file)");

    const auto noProject = makeZip (tmp.dir.getChildFile ("np.zip"), { { "readme.txt", "x" } });
    EXPECT_EQ (ProjectPackage::unpack (noProject, root, error), juce::File());
    EXPECT_EQ (error, "the package has no project file (.kelv or .drp)");
    EXPECT_FALSE (root.exists());

    // entries that climb out of the target folder: refused, nothing written anywhere
    for (const auto& evil : { juce::String ("../evil.kelv"), juce::String ("a/../../evil.kelv"), tmp.dir.getChildFile ("abs.kelv").getFullPathName() })
    {
        const auto zip = makeZip (tmp.dir.getChildFile ("evil.zip"), { { "good.kelv", "{}" }, { evil, "x" } });
        error.clear();
        EXPECT_EQ (ProjectPackage::unpack (zip, root, error), juce::File()) << evil;
        EXPECT_TRUE (error.contains ("outside the target directory")) << error;
        EXPECT_FALSE (root.getChildFile ("evil.kelv").exists());
        EXPECT_FALSE (tmp.dir.getChildFile ("evil.kelv").exists());
        EXPECT_FALSE (tmp.dir.getChildFile ("abs.kelv").exists());
        EXPECT_FALSE (root.getChildFile ("evil").exists());
    }

    // a symbolic link entry (external attributes 0xA...) is refused
    const auto linkZip = makeZip (tmp.dir.getChildFile ("link.zip"), { { "p.kelv", "{}" }, { "link", "/etc" } });
    juce::MemoryBlock bytes;
    linkZip.loadFileAsData (bytes);
    auto* d = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
        if (d[i] == 'P' && d[i + 1] == 'K' && d[i + 2] == 1 && d[i + 3] == 2 && d[i + 46] == 'l')
            d[i + 41] = 0xa1;
    linkZip.replaceWithData (bytes.getData(), bytes.getSize());
    error.clear();
    EXPECT_EQ (ProjectPackage::unpack (linkZip, root, error), juce::File());
    EXPECT_TRUE (error.contains ("symbolic link")) << error;
}

TEST (ProjectPackage, KelvPreferredToDrp)
{
    TempFolder tmp;
    const auto root = tmp.dir.getChildFile ("root");
    juce::String error;
    const auto both = makeZip (tmp.dir.getChildFile ("Take1.zip"), { { "a.drp", "x" }, { "sub/z.KELV", "{}" } });
    auto project = ProjectPackage::unpack (both, root, error);
    EXPECT_EQ (project.getFileName(), "z.KELV");
    EXPECT_EQ (ProjectPackage::unpack (both, root, error).getParentDirectory().getParentDirectory(), root.getChildFile ("Take1_2"));
    const auto drpOnly = makeZip (tmp.dir.getChildFile ("d.zip"), { { "song.drp", "x" } });
    EXPECT_EQ (ProjectPackage::unpack (drpOnly, root, error).getFileName(), "song.drp");

    // random bytes after a valid start never crash
    juce::MemoryBlock bytes;
    both.loadFileAsData (bytes);
    juce::Random rng (5);
    const auto fuzz = tmp.dir.getChildFile ("fuzz.zip");
    for (int round = 0; round < 60; ++round)
    {
        auto copy = bytes;
        for (int k = 0; k < 6; ++k)
            static_cast<char*> (copy.getData())[rng.nextInt ((int) copy.getSize())] = (char) rng.nextInt (256);
        fuzz.replaceWithData (copy.getData(), (size_t) rng.nextInt ((int) copy.getSize() + 1));
        (void) ProjectPackage::unpack (fuzz, tmp.dir.getChildFile ("fuzzroot"), error);
    }
}

TEST (ProjectPackage, CollectSamples)
{
    TempFolder tmp;
    const auto folder = tmp.dir.getChildFile ("collected");
    const auto inside = writeFile (folder.getChildFile ("here.wav"), 3);
    writeFile (folder.getChildFile ("kick.wav"), 1);
    const auto kick = writeFile (tmp.dir.getChildFile ("x/kick.wav"), 4);
    Song song;
    song.channels = { samplerOn (inside), samplerOn (kick) };
    std::map<std::string, std::string> moved;
    ProjectPackage::Result result;
    juce::String error;
    ASSERT_TRUE (ProjectPackage::collectSamples (song, folder, moved, result, error)) << error;
    EXPECT_EQ (result.sampleCount, 1);
    EXPECT_EQ (moved[inside.getFullPathName().toStdString()], inside.getFullPathName().toStdString());
    EXPECT_EQ (moved[kick.getFullPathName().toStdString()], folder.getChildFile ("kick_2.wav").getFullPathName().toStdString());
    EXPECT_EQ (folder.getChildFile ("kick_2.wav").getSize(), 4);

    const auto blocker = writeFile (tmp.dir.getChildFile ("file"), 1);
    EXPECT_FALSE (ProjectPackage::collectSamples (song, blocker.getChildFile ("sub"), moved, result, error));
    EXPECT_TRUE (error.startsWith ("could not create "));
    EXPECT_TRUE (moved.empty());
}

TEST (ProjectPackage, CarriesEveryFileAChannelPlaysFrom)
{
    // The custom wave of a three-oscillator synth and the font of a SoundFont player sound as
    // much as a sampler's sample; a package without them, or a moved project that cannot find
    // them, plays differently. A Zezad's wave file lies in the DO Rodive installation and stays.
    TempFolder tmp;
    Song song;
    const std::pair<int, const char*> channels[] = { { 5, "hit.wav" }, { 26, "wave.wav" }, { 42, "piano.sf2" }, { 33, "zezad.dat" } };
    for (const auto& [kind, name] : channels)
    {
        ChannelDef c = samplerOn (writeFile (tmp.dir.getChildFile ("src").getChildFile (name), 100));
        c.instrument = (std::uint8_t) kind;
        song.channels.push_back (c);
    }

    ProjectPackage::Result result;
    juce::String error;
    const auto target = tmp.dir.getChildFile ("Song.zip");
    ASSERT_TRUE (ProjectPackage::write (song, "Song", target, result, error)) << error;
    EXPECT_EQ (result.sampleCount, 3);

    ASSERT_TRUE (tmp.dir.getChildFile ("src").deleteRecursively());
    const auto project = ProjectPackage::unpack (target, tmp.dir.getChildFile ("out"), error);
    ASSERT_TRUE (project.existsAsFile()) << error;
    const auto loaded = ProjectFile::load (project, error);
    ASSERT_TRUE (loaded.has_value()) << error;
    for (int i = 0; i < 3; ++i)
    {
        const juce::File file (juce::String (loaded->channels[(size_t) i].sample));
        EXPECT_TRUE (file.existsAsFile()) << channels[i].second;
        EXPECT_EQ (file.getParentDirectory(), project.getParentDirectory().getChildFile ("samples"));
    }
    EXPECT_EQ (loaded->channels[3].sample, song.channels[3].sample);
}

namespace
{
/** A zip with the given entries (name, bytes, compression level). */
juce::File makeBinaryZip (const juce::File& target, const std::vector<std::tuple<juce::String, juce::MemoryBlock, int>>& entries)
{
    juce::ZipFile::Builder builder;
    for (auto& [name, data, level] : entries)
        builder.addEntry (data.isEmpty() ? new juce::MemoryInputStream (nullptr, 0, false) : new juce::MemoryInputStream (data, true), level, name,
                          juce::Time::getCurrentTime());
    target.deleteFile();
    juce::FileOutputStream out (target);
    builder.writeToStream (out, nullptr);
    return target;
}

juce::MemoryBlock patternBytes (size_t size, int seed)
{
    juce::MemoryBlock data (size);
    juce::Random rng (seed);
    rng.fillBitsRandomly (data.getData(), size);
    return data;
}

juce::MemoryBlock textBytes (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); }

/** Writes a 32-bit little-endian value into the central directory record of `name`. */
void patchDirectory (const juce::File& zip, const juce::String& name, size_t field, juce::uint32 value)
{
    juce::MemoryBlock bytes;
    zip.loadFileAsData (bytes);
    auto* d = static_cast<juce::uint8*> (bytes.getData());
    const auto n = (size_t) name.getNumBytesAsUTF8();
    for (size_t i = 0; i + 46 + n <= bytes.getSize(); ++i)
        if (d[i] == 'P' && d[i + 1] == 'K' && d[i + 2] == 1 && d[i + 3] == 2 && std::memcmp (d + i + 46, name.toRawUTF8(), n) == 0)
            for (size_t k = 0; k < 4; ++k)
                d[i + field + k] = (juce::uint8) (value >> (8 * k));
    zip.replaceWithData (bytes.getData(), bytes.getSize());
}

int childCount (const juce::File& folder) { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
} // namespace

TEST (ProjectPackage, LimitsRefuseBeforeAnythingIsWritten)
{
    TempFolder tmp;
    const auto root = tmp.dir.getChildFile ("root");
    root.createDirectory();
    const auto project = textBytes ("{}");

    PackageLimits fewEntries;
    fewEntries.maxEntries = 2;
    PackageLimits smallTotal;
    smallTotal.maxTotalBytes = 1000;
    PackageLimits smallProject;
    smallProject.maxProjectBytes = 100;

    struct Case
    {
        const char* what;
        std::vector<std::tuple<juce::String, juce::MemoryBlock, int>> entries;
        PackageLimits limits;
        const char* message;
    };
    const Case cases[] = {
        { "entry count", { { "p.kelv", project, 0 }, { "a", project, 0 }, { "b", project, 0 } }, fewEntries, "too many entries (3; at most 2)" },
        { "total size", { { "p.kelv", project, 0 }, { "samples/a.wav", patternBytes (600, 1), 0 }, { "samples/b.wav", patternBytes (600, 2), 0 } },
          smallTotal, "would unpack to 1.2 KB, more than the 1000 bytes allowed" },
        // 8 MB of silence packs to a few kilobytes: the way a small package unpacks to gigabytes
        { "compression ratio", { { "p.kelv", project, 0 }, { "samples/quiet.wav", juce::MemoryBlock (8 << 20, true), 9 } }, {},
          "Entry samples/quiet.wav would unpack to 8.0 MB from 8.0 KB, more than 200 times its packed size" },
        { "project size", { { "p.kelv", patternBytes (200, 3), 0 } }, smallProject, "the project file p.kelv is 200 bytes, more than the 100 bytes a project may have" },
    };
    for (const auto& c : cases)
    {
        const auto zip = makeBinaryZip (tmp.dir.getChildFile ("limits.zip"), c.entries);
        juce::String error;
        EXPECT_EQ (ProjectPackage::unpack (zip, root, error, c.limits), juce::File()) << c.what;
        EXPECT_TRUE (error.contains (c.message)) << c.what << ": " << error.toStdString();
        EXPECT_EQ (childCount (root), 0) << c.what;
    }

    // the same packages under generous limits unpack
    const auto fine = makeBinaryZip (tmp.dir.getChildFile ("fine.zip"), cases[1].entries);
    juce::String error;
    EXPECT_TRUE (ProjectPackage::unpack (fine, root, error).existsAsFile()) << error;
}

TEST (ProjectPackage, EntriesMustUnpackToWhatTheyDeclare)
{
    TempFolder tmp;
    const auto root = tmp.dir.getChildFile ("root");
    root.createDirectory();
    const auto sample = patternBytes (5000, 9);
    auto build = [&]
    {
        return makeBinaryZip (tmp.dir.getChildFile ("Song.zip"), { { "samples/hit.wav", sample, 0 }, { "Song.kelv", textBytes ("{\"bpm\": 120}"), 9 } });
    };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> damage;
        const char* message;
    };
    const Case cases[] = {
        { "one flipped bit in a stored sample",
          [] (const juce::File& zip)
          {
              juce::MemoryBlock bytes;
              zip.loadFileAsData (bytes);
              static_cast<juce::uint8*> (bytes.getData())[30 + 15 + 2500] ^= 0x10; // inside the first entry's data
              zip.replaceWithData (bytes.getData(), bytes.getSize());
          },
          "Entry samples/hit.wav is damaged (its CRC does not match)" },
        { "project declares fewer bytes than it holds", [] (const juce::File& zip) { patchDirectory (zip, "Song.kelv", 24, 5); },
          "Entry Song.kelv is damaged (it unpacks to more than the 5 bytes it declares)" },
        { "project declares more bytes than it holds", [] (const juce::File& zip) { patchDirectory (zip, "Song.kelv", 24, 40); },
          "Entry Song.kelv is damaged (it unpacks to 12 bytes of the 40 bytes it declares)" },
        { "stored sizes that differ", [] (const juce::File& zip) { patchDirectory (zip, "samples/hit.wav", 24, 4000); },
          "Entry samples/hit.wav is damaged (its stored and declared sizes differ)" },
        { "unknown method", [] (const juce::File& zip) { patchDirectory (zip, "samples/hit.wav", 10, 12); },
          "Entry samples/hit.wav uses a compression method this program cannot read (12)" },
        { "a name that is not UTF-8",
          [] (const juce::File& zip)
          {
              juce::MemoryBlock bytes;
              zip.loadFileAsData (bytes);
              auto* d = static_cast<juce::uint8*> (bytes.getData());
              for (size_t i = 0; i + 50 < bytes.getSize(); ++i)
                  if (d[i] == 'P' && d[i + 1] == 'K' && d[i + 2] == 1 && d[i + 3] == 2 && d[i + 46] == 's')
                      d[i + 46 + 8] = 0xFF; // "samples/\xFFit.wav"
              zip.replaceWithData (bytes.getData(), bytes.getSize());
          },
          "the name of entry 1 is not UTF-8 text" },
    };
    for (const auto& c : cases)
    {
        const auto zip = build();
        c.damage (zip);
        juce::String error;
        EXPECT_EQ (ProjectPackage::unpack (zip, root, error), juce::File()) << c.what;
        EXPECT_TRUE (error.contains (c.message)) << c.what << ": " << error.toStdString();
        EXPECT_EQ (childCount (root), 0) << c.what << ": a refused package leaves no folder";
    }

    juce::String error;
    const auto project = ProjectPackage::unpack (build(), root, error);
    ASSERT_TRUE (project.existsAsFile()) << error;
    juce::MemoryBlock unpacked;
    project.getSiblingFile ("samples/hit.wav").loadFileAsData (unpacked);
    EXPECT_EQ (unpacked, sample);
}

TEST (ProjectPackage, RandomAndTruncatedPackages)
{
    // Whatever the bytes, unpacking either gives the very files that were packed, or an error and
    // no folder at all.
    TempFolder tmp;
    const auto sample = patternBytes (3000, 4);
    const auto projectText = textBytes ("{\"bpm\": 100, \"name\": \"fuzz\"}");
    const auto good = makeBinaryZip (tmp.dir.getChildFile ("good.zip"),
                                     { { "samples/a.wav", sample, 0 }, { "dir/", {}, 0 }, { "Fuzz.kelv", projectText, 9 } });
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);

    const auto root = tmp.dir.getChildFile ("fuzzroot");
    const auto fuzz = tmp.dir.getChildFile ("fuzz.zip");
    juce::Random rng (11);
    int unpacked = 0;
    for (int round = 0; round < 400; ++round)
    {
        auto copy = bytes;
        size_t size = copy.getSize();
        if (round % 4 == 0)
            size = (size_t) rng.nextInt ((int) size); // cut anywhere
        else
            for (int k = 0; k < 1 + round % 5; ++k)
                static_cast<char*> (copy.getData())[rng.nextInt ((int) copy.getSize())] = (char) rng.nextInt (256);
        fuzz.replaceWithData (copy.getData(), size);

        juce::String error;
        const auto project = ProjectPackage::unpack (fuzz, root, error);
        if (project == juce::File())
        {
            EXPECT_FALSE (error.isEmpty()) << round;
            EXPECT_EQ (childCount (root), 0) << round << ": " << error.toStdString();
            continue;
        }
        ++unpacked;
        juce::MemoryBlock a, p;
        project.getSiblingFile ("samples/a.wav").loadFileAsData (a);
        project.loadFileAsData (p);
        EXPECT_EQ (a, sample) << round;
        EXPECT_EQ (p, projectText) << round;
        ASSERT_TRUE (project.getParentDirectory().deleteRecursively());
    }
    EXPECT_GT (unpacked, 0); // bytes outside the data (times, comments) may change harmlessly
}
