#include "io/drp/DrPaths.h"
#include "tests/io/DrpTimelineFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace kelv;
using namespace kelv::test;

namespace
{
DrpImportOptions windowsFolders()
{
    DrpImportOptions o;
    o.installFolder = "C:\\DR";
    o.installDataFolder = "C:\\DR\\Data";
    o.userDataFolder = "C:\\Users\\me\\DR";
    return o;
}

/** A scratch folder that removes itself. */
struct ScratchFolder
{
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("kelv-drpaths-" + std::to_string (::getpid()));
    ScratchFolder() { std::filesystem::create_directories (root / "Plugins" / "Rurodi"); std::ofstream (root / "Plugins" / "Rurodi" / "Kick.WAV") << "x"; }
    ~ScratchFolder() { std::filesystem::remove_all (root); }
};
} // namespace

TEST (DrpPaths, FolderVariables)
{
    struct Case
    {
        const char* stored;
        const char* expanded;
    };
    const Case cases[] = {
        { "%DoRodiveData%\\Patches\\x.drst", "C:\\DR\\Data\\Patches\\x.drst" },
        { "%DoRodiveFactoryData%\\Plugins\\A.dll", "C:\\DR\\Plugins\\A.dll" },
        { "%DoRodiveUserData%\\Presets\\p.drst", "C:\\Users\\me\\DR\\Presets\\p.drst" },
        { "%dorodivedata%\\Patches\\x.drst", "%dorodivedata%\\Patches\\x.drst" }, // spelled otherwise: not a variable
        { "C:\\Songs\\%DoRodiveData%\\x.wav", "C:\\Songs\\%DoRodiveData%\\x.wav" },
        { "relative\\x.wav", "relative\\x.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (expandDrPathVariables (c.stored, windowsFolders()), c.expanded) << c.stored;
    EXPECT_EQ (expandDrPathVariables ("%DoRodiveData%\\x.wav", DrpImportOptions {}), "");
}

TEST (DrpPaths, PosixFoldersRepairTheLetterCase)
{
    ScratchFolder scratch;
    DrpImportOptions o;
    o.installFolder = scratch.root.string();
    EXPECT_EQ (expandDrPathVariables ("%DoRodiveFactoryData%\\plugins\\RURODI\\kick.wav", o), (scratch.root / "Plugins" / "Rurodi" / "Kick.WAV").string());
    EXPECT_EQ (expandDrPathVariables ("%DoRodiveFactoryData%\\Plugins\\None\\kick.wav", o), scratch.root.string() + "/Plugins/None/kick.wav");
    EXPECT_EQ (resolvePathCase ("relative/path"), "relative/path");
    EXPECT_EQ (resolvePathCase (scratch.root.string()), scratch.root.string());
}

TEST (DrpPaths, DataPathsAndFactoryFiles)
{
    std::set<std::string> files { "C:\\DR\\Plugins\\Rurodi\\table.bin" };
    std::vector<std::string> read;
    auto o = windowsFolders();
    o.fileExists = [&] (const std::string& p) { return files.count (p) > 0; };
    o.readFile = [&] (const std::string& p)
    {
        read.push_back (p);
        return std::vector<std::uint8_t> { 1, 2 };
    };
    EXPECT_EQ (resolveDrDataPath (o, "\\Patches\\Kick.wav"), "C:\\DR\\Data\\Patches\\Kick.wav");
    files.insert ("\\Patches\\Snare.wav.wav");
    EXPECT_EQ (resolveDrDataPath (o, "\\Patches\\Snare.wav"), "\\Patches\\Snare.wav");
    EXPECT_EQ (resolveDrDataPath (o, "Patches\\Kick.wav"), "Patches\\Kick.wav");
    EXPECT_EQ (resolveDrDataPath (DrpImportOptions {}, "\\Patches\\Kick.wav"), "\\Patches\\Kick.wav");

    EXPECT_EQ (readDrFactoryFile (o, "Plugins\\Rurodi\\table.bin"), (std::vector<std::uint8_t> { 1, 2 }));
    EXPECT_TRUE (readDrFactoryFile (o, "Plugins\\Rurodi\\missing.bin").empty());
    auto noInstall = o;
    noInstall.installFolder.clear();
    EXPECT_TRUE (readDrFactoryFile (noInstall, "Plugins\\Rurodi\\table.bin").empty());
    EXPECT_EQ (read, (std::vector<std::string> { "C:\\DR\\Plugins\\Rurodi\\table.bin" }));
}

TEST (DrpPaths, SamplesThroughVariablesAndRelinks)
{
    std::set<std::string> files { "C:\\DR\\Data\\Packs\\kick.wav", "/new/snare.wav" };
    DrpImportReport report;
    auto o = windowsFolders();
    o.fileExists = [&] (const std::string& p) { return files.count (p) > 0; };
    o.report = &report;
    o.relinkedSamples = { { "C:\\Old\\Snare.wav", "/new/snare.wav" }, { "C:\\Old\\hat.wav", "/gone/hat.wav" } };

    DrpEvents e;
    e.word (64, 0).byteEvent (21, 0).text (196, "%DoRodiveData%\\Packs\\kick.wav");
    e.word (64, 1).byteEvent (21, 0).text (196, "c:\\old\\snare.wav");
    e.word (64, 2).byteEvent (21, 0).text (196, "C:\\Old\\hat.wav");
    const auto song = importDrp (drp::readProject (e.bytes(), 0), o);
    ASSERT_EQ (song.channels.size(), 3u);
    EXPECT_EQ (song.channels[0].sample, "C:\\DR\\Data\\Packs\\kick.wav");
    EXPECT_EQ (song.channels[1].sample, "/new/snare.wav"); // relinked by the normalised path
    EXPECT_EQ (song.channels[2].sample, ""); // the relinked file is gone too
    EXPECT_EQ (report.samplesFoundElsewhere, 0);
    ASSERT_EQ (report.missingSampleList.size(), 1u);
    EXPECT_EQ (report.missingSampleList[0].path, "C:\\Old\\hat.wav");
}
