#include "instruments/InstrumentKind.h"
#include "io/drp/DrpReader.h"
#include "io/export/DrExport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("drexport-test", "", false);
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

juce::File writeFile (const juce::File& file, const char* text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

ChannelDef samplerWith (const juce::File& sample, const std::string& name)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::sampler;
    c.name = name;
    c.sample = sample.getFullPathName().toStdString();
    return c;
}

drp::Project readBack (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return drp::readProject (drp::Bytes ((const std::uint8_t*) data.getData(), data.getSize()), 0);
}
} // namespace

TEST (DrExport, ReportTextListsTheSections)
{
    dorodive::Written w;
    EXPECT_TRUE (dorodive::describeWritten (w, {}).isEmpty());
    w.exact = { "One", "Two" };
    w.dropped = { "Gone" };
    w.missingSamples.add ("/x.wav");
    EXPECT_EQ (dorodive::describeWritten (w, {}),
               "Exported exactly (2)\n  - One\n  - Two\n\nLeft out (1)\n  - Gone\n\nSamples not on this PC (1)\n  - /x.wav\n");
    const auto upper = dorodive::describeWritten (w, [] (const juce::String& s) { return s.toUpperCase(); });
    EXPECT_TRUE (upper.startsWith ("EXPORTED EXACTLY (2)\n  - One"));
}

TEST (DrExport, PlainFileAndPackage)
{
    TempFolder temp;
    const auto a = writeFile (temp.folder.getChildFile ("one/Loop.wav"), "a");
    const auto b = writeFile (temp.folder.getChildFile ("two/Loop.wav"), "b");
    const auto c = writeFile (temp.folder.getChildFile ("three/loop.wav"), "c");
    Song song;
    song.channels = { samplerWith (a, "A"), samplerWith (b, "B"), samplerWith (c, "C") };
    ChannelDef missing;
    missing.instrument = (std::uint8_t) InstrumentKind::sampler;
    missing.sample = "relative/kick.wav";
    song.channels.push_back (missing);
    song.channels.push_back (missing);

    dorodive::Written written;
    juce::String error;
    const auto plain = temp.folder.getChildFile ("song.drp");
    ASSERT_TRUE (dorodive::write (song, dorodive::optionsFor (nullptr, drpexport::KelvOnly::render), plain, false, written, error));
    const auto project = readBack (plain);
    ASSERT_EQ (project.channels.size(), 5u);
    EXPECT_EQ (project.channels[0].samplePath, juce::String (a.getFullPathName()).replaceCharacter ('/', '\\').toStdString());
    EXPECT_TRUE (written.missingSamples.isEmpty());
    EXPECT_EQ (written.samples, 0);

    const auto zip = temp.folder.getChildFile ("song.zip");
    ASSERT_TRUE (dorodive::write (song, dorodive::optionsFor (nullptr, drpexport::KelvOnly::render), zip, true, written, error));
    EXPECT_EQ (written.samples, 3);
    EXPECT_EQ (written.missingSamples, juce::StringArray ("relative/kick.wav"));
    juce::ZipFile archive (zip);
    juce::StringArray names;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        names.add (archive.getEntry (i)->filename);
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "Loop (2).wav|Loop.wav|loop (3).wav|song.drp");

    // An unwritable target fails with the path and leaves nothing behind.
    const auto blocked = temp.folder.getChildFile ("no/such/folder/x.drp");
    EXPECT_FALSE (dorodive::write (song, {}, blocked, false, written, error));
    EXPECT_EQ (error, "could not write " + blocked.getFullPathName());
}

TEST (DrExport, RendersComeFirstAndGetFreeNames)
{
    TempFolder temp;
    Song song;
    ChannelDef synth;
    synth.instrument = (std::uint8_t) InstrumentKind::synth;
    synth.name = "Bass";
    song.channels = { synth };
    Pattern p;
    Note n;
    p.notes = { n };
    song.patterns = { p };
    Clip clip;
    clip.length = 3840;
    song.playlist = { clip };
    const auto folder = temp.folder.getChildFile ("song audio");
    writeFile (folder.getChildFile ("Channel 1 Bass.wav"), "old");

    std::vector<juce::File> rendered;
    const dorodive::RenderFunction render = [&rendered] (const Song&, const ExportSettings& request, const juce::File& file,
                                                         const std::function<bool (double)>& progress, juce::String&)
    {
        EXPECT_EQ (request.kind, 2u);
        EXPECT_DOUBLE_EQ (request.sampleRate, 44100.0);
        EXPECT_DOUBLE_EQ (request.maxTail, 4.0);
        progress (0.5);
        rendered.push_back (file);
        return file.replaceWithText ("new");
    };
    std::vector<juce::String> labels;
    const dorodive::ProgressFunction progress = [&labels] (double, const juce::String& label)
    {
        labels.push_back (label);
        return true;
    };
    dorodive::Written written;
    juce::String error;
    const auto target = temp.folder.getChildFile ("song.drp");
    ASSERT_TRUE (dorodive::exportProject (song, dorodive::optionsFor (nullptr, drpexport::KelvOnly::render), target, false, folder, 0.0,
                                          render, progress, written, error));
    ASSERT_EQ (rendered.size(), 1u);
    EXPECT_EQ (rendered[0].getFileName(), "Channel 1 Bass2.wav");
    ASSERT_FALSE (written.rendered.empty());
    EXPECT_EQ (written.rendered[0], "Channel 1 'Bass': Tavlen Synth \xe2\x86\x92 audio clip");
    EXPECT_EQ (labels.front(), "Channel 1 'Bass'");
    EXPECT_EQ (labels.back(), "DO Rodive project");
    const auto project = readBack (target);
    EXPECT_EQ (project.channels[0].type, 4);

    // Without a renderer, or with one that gives up silently.
    EXPECT_FALSE (dorodive::exportProject (song, {}, target, false, folder, 0.0, {}, {}, written, error));
    EXPECT_EQ (error, "no renderer");
    error.clear();
    const dorodive::RenderFunction quits = [] (const Song&, const ExportSettings&, const juce::File&, const std::function<bool (double)>&,
                                               juce::String&) { return false; };
    EXPECT_FALSE (dorodive::exportProject (song, {}, target, false, folder, 0.0, quits, {}, written, error));
    EXPECT_EQ (error, "cancelled");

    // Nothing to render: no folder, progress straight at one half.
    Song plain;
    const auto untouched = temp.folder.getChildFile ("never");
    double seen = -1.0;
    ASSERT_TRUE (dorodive::exportProject (plain, {}, target, false, untouched, 0.0, {},
                                          [&seen] (double f, const juce::String&) { seen = f; return true; }, written, error));
    EXPECT_DOUBLE_EQ (seen, 0.5);
    EXPECT_FALSE (untouched.exists());
}
