#include "engine/AudioEngine.h"
#include "instruments/soundfont/FontLibrary.h"
#include "instruments/soundfont/SoundFontChannelOps.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "model/Song.h"
#include "FontBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace kelv
{
namespace
{
namespace fs = std::filesystem;
using namespace sftest;

/** A folder of font files, removed with the object. */
struct FontFolder : ScratchFolder
{
    FontFolder() : ScratchFolder ("sf-library") {}

    std::string font (const std::string& name, std::vector<std::tuple<std::string, int, int>> presets, const std::string& fontName = "")
    {
        auto plan = sineFont();
        plan.name = fontName;
        plan.presets.clear();
        for (const auto& [presetName, bank, program] : presets)
            plan.presets.push_back ({ presetName, program, bank, { { useInstrument (0) } } });
        const auto bytes = buildFont (plan);
        const auto path = root / name;
        fs::create_directories (path.parent_path());
        std::ofstream (path, std::ios::binary).write ((const char*) bytes.data(), (std::streamsize) bytes.size());
        return path.string();
    }
};

/** Waits for a running scan to end (the scan runs on its own thread). */
void waitForScan (sf::FontLibrary& library)
{
    for (int i = 0; i < 30000 && library.scanning.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

std::vector<std::string> pathsOf (const std::vector<sf::LibraryFont>& fonts)
{
    std::vector<std::string> paths;
    for (const auto& f : fonts)
        paths.push_back (f.path);
    return paths;
}

TEST (SoundFontLibrary, ScansFoldersAndKeepsItsIndex)
{
    FontFolder folder;
    const auto a = folder.font ("Fonts/a.sf2", { { "Piano", 0, 0 } }, "Alpha");
    const auto b = folder.font ("Fonts/deep/b.SF3", { { "Pad", 0, 88 } });
    folder.font ("Fonts/c.sfz", {});
    const auto outside = folder.font ("Other/o.sf2", { { "Organ", 0, 19 } });
    const auto sibling = folder.font ("Fonts2/s.sf2", { { "Lead", 0, 80 } });
    const auto fontsFolder = (folder.root / "Fonts").string();
    const auto index = (folder.root / "data" / "soundfont-index.txt").string();

    sf::FontLibrary library;
    library.loadIndex (index);
    EXPECT_EQ (library.generation.load(), 0);
    library.startScan ({ fontsFolder, fontsFolder }, false);
    waitForScan (library);
    EXPECT_EQ (pathsOf (library.fontsCopy()), (std::vector<std::string> { a, b }));
    EXPECT_EQ (library.fontsCopy()[0].name, "Alpha");
    EXPECT_EQ (library.fontsCopy()[1].name, "b");
    EXPECT_EQ (library.presetCount(), 2);
    EXPECT_TRUE (fs::exists (index));

    // A file added by use from outside the folders stays across passes while it exists; one in
    // a sibling folder whose path begins like a scanned folder is dropped by the next pass.
    library.addFile (outside);
    library.addFile (sibling);
    EXPECT_EQ (library.fontsCopy().size(), 4u);
    fs::rename (a, folder.root / "Fonts" / "renamed.sf2");
    library.startScan ({ fontsFolder }, true);
    waitForScan (library);
    EXPECT_EQ (pathsOf (library.fontsCopy()), (std::vector<std::string> { b, (folder.root / "Fonts" / "renamed.sf2").string(), outside }));

    // The index brings the same list back into a fresh library.
    sf::FontLibrary reloaded;
    reloaded.loadIndex (index);
    EXPECT_EQ (reloaded.generation.load(), 1);
    EXPECT_EQ (pathsOf (reloaded.fontsCopy()), pathsOf (library.fontsCopy()));
    EXPECT_EQ (reloaded.fontsCopy()[0].presets.at (0).program, 88);
}

TEST (SoundFontLibrary, IndexText)
{
    sf::LibraryFont f;
    f.path = "/x/a\tb.sf2";
    f.name = "Name\nTwo";
    f.fileSize = 123;
    f.modifiedTime = -5;
    f.presets = { { "Tab\tbed", 128, 3 } };
    const auto text = sf::formatIndex ({ f });
    EXPECT_EQ (text, "KELV-SF-INDEX\t1\nF\t123\t-5\t/x/a b.sf2\tName Two\nP\t128\t3\tTab bed\n");

    const auto parsed = sf::parseIndex ("KELV-SF-INDEX\t7\nP\t1\t2\torphan\nF\t1\t2\t/p\tn\nP\tx\t2\tbad\nP\t 4\t5xyz\tok\nF\t-1\t2\t/q\tm\njunk\n"
                                        "F\t9\t9\t/r\tr\n");
    ASSERT_EQ (parsed.size(), 2u);
    EXPECT_EQ (parsed[0].path, "/p");
    ASSERT_EQ (parsed[0].presets.size(), 1u);
    EXPECT_EQ (parsed[0].presets[0].bank, 4);
    EXPECT_EQ (parsed[0].presets[0].program, 5);
    EXPECT_EQ (parsed[1].path, "/r");
    EXPECT_TRUE (sf::parseIndex ("KELV-SF-INDEX 1\nF\t1\t2\t/p\tn\n").empty());
}

TEST (SoundFontLibraryFuzz, IndexTextNeverBreaks)
{
    std::mt19937 random (3);
    const std::string good = "KELV-SF-INDEX\t1\nF\t10\t20\t/a.sf2\tA\nP\t0\t1\tOne\nP\t128\t0\tKit\n";
    const std::string alphabet = "FP\t\n0123456789-/ax";
    for (int round = 0; round < 3000; ++round)
    {
        auto text = good.substr (0, random() % (good.size() + 1));
        for (int e = 0; e < 3 && ! text.empty(); ++e)
            text[random() % text.size()] = alphabet[random() % alphabet.size()];
        for (const auto& f : sf::parseIndex (text))
            EXPECT_FALSE (f.path.find ('\n') != std::string::npos);
    }
}

TEST (SoundFontLibrary, SearchScoresAndOrder)
{
    const auto font = [] (const std::string& path, const std::string& name, std::vector<std::string> presets)
    {
        sf::LibraryFont f;
        f.path = path;
        f.name = name;
        int program = 0;
        for (const auto& p : presets)
            f.presets.push_back ({ p, 0, program++ });
        return f;
    };
    const std::vector<sf::LibraryFont> fonts = {
        font ("/f/z.sf2", "Zeta", { "Pad 1", "Padded", "Warm Pads", "Keypad", "Sweep" }),
        font ("/f/b.sf2", "beta", { "Strings" }),
        font ("/f/a.sf2", "Beta", { "Brass" }),
        font ("/f/c.sf2", "", { "Choir" }),
    };
    const auto hits = sf::searchPresets (fonts, "pad", 100);
    ASSERT_EQ (hits.size(), 4u);
    EXPECT_EQ (hits[0].name, "Pad 1");
    EXPECT_EQ (hits[0].score, 30 + 2 * 3); // the preset name, and its category "Synth pad" ends with the word
    std::map<std::string, int> scores;
    for (const auto& h : hits)
        scores[h.name] = h.score - 2 * (h.category == "Synth pad" ? 3 : 0);
    EXPECT_EQ (scores["Padded"], 20);
    EXPECT_EQ (scores["Warm Pads"], 20);
    EXPECT_EQ (scores["Keypad"], 10);

    // An empty query lists all, by display name with ASCII case ignored, library order within.
    const auto all = sf::searchPresets (fonts, "", 100);
    ASSERT_EQ (all.size(), 8u);
    EXPECT_EQ (all[0].fontName, "beta");
    EXPECT_EQ (all[1].fontName, "Beta");
    EXPECT_EQ (all[2].fontName, "c");
    EXPECT_EQ (all[3].name, "Pad 1");
    EXPECT_EQ (sf::searchPresets (fonts, "", 3).size(), 3u);
    EXPECT_EQ (sf::searchPresets (fonts, "pad pad", 1)[0].score, 2 * (30 + 6));
    EXPECT_EQ (sf::searchPresets (fonts, "-pad", 100)[0].score, 0);
    EXPECT_EQ (sf::fileStem ("/x/Piano.Grand.sf2"), "Piano.Grand");
    EXPECT_EQ (sf::fileStem ("/x/.sf2"), ".sf2");
}

TEST (SoundFontLibrary, FindsFontFiles)
{
    FontFolder folder;
    std::string deep = "d";
    for (int i = 0; i < 14; ++i)
        deep += "/d";
    folder.font ("B.sf2", {});
    folder.font ("a.SF2", {});
    folder.font ("x.sfz", {});
    folder.font (deep + "/too-deep.sf2", {});
    const auto found = sf::findSoundFontFiles (folder.root.string(), 100);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (fs::path (found[0]).filename(), "B.sf2");
    EXPECT_EQ (sf::findSoundFontFiles (folder.root.string(), 1).size(), 1u);
    EXPECT_TRUE (sf::findSoundFontFiles ("", 10).empty());
    EXPECT_TRUE (sf::findSoundFontFiles ((folder.root / "B.sf2").string(), 10).empty());
}

TEST (SoundFontChannelOps, DragTextAndTargets)
{
    std::string file;
    int bank = -1, preset = -1;
    const auto text = sf::presetDragText ("D:\\a|b.sf2", 128, 0);
    ASSERT_TRUE (sf::parsePresetDragText (text, file, bank, preset));
    EXPECT_EQ (file, "D:\\a|b.sf2");
    EXPECT_EQ (bank, 128);
    EXPECT_EQ (preset, 0);
    ASSERT_TRUE (sf::parsePresetDragText (sf::presetDragText ("/f\xc3\xa9/\xe2\x99\xab.sf2", 1, 2), file, bank, preset));
    EXPECT_EQ (file, "/f\xc3\xa9/\xe2\x99\xab.sf2");
    EXPECT_FALSE (sf::parsePresetDragText ("kelv-sf-preset|1|2|", file, bank, preset));
    EXPECT_FALSE (sf::parsePresetDragText ("kelv-sf-preset|1", file, bank, preset));
    EXPECT_FALSE (sf::parsePresetDragText ("KELV-SF-PRESET|1|2|x", file, bank, preset));

    Song song;
    song.channels.resize (2);
    EXPECT_EQ (sf::SfTarget::rack (-1).channel (song), nullptr);
    EXPECT_EQ (sf::SfTarget::rack (2).channel (song), nullptr);
    EXPECT_EQ (sf::SfTarget::rack (1).channel (song), &song.channels[1]);
}

TEST (SoundFontChannelOps, FirstPreset)
{
    FontFolder folder;
    int bank = -1, preset = -1;
    EXPECT_TRUE (sf::firstPreset (folder.font ("p.sf2", { { "a", 8, 4 }, { "b", 0, 7 }, { "c", 0, 2 } }), bank, preset));
    EXPECT_EQ (bank, 0);
    EXPECT_EQ (preset, 2);
    bank = preset = -1;
    EXPECT_FALSE (sf::firstPreset ((folder.root / "none.sf2").string(), bank, preset));
    EXPECT_EQ (bank, -1);
}

TEST (SoundFontChannelOps, ChannelsThroughTheEngine)
{
    FontFolder folder;
    const auto path = folder.font ("keys.sf2", { { "Bright", 0, 5 }, { "Soft", 0, 3 } });
    AudioEngine engine (false);
    const auto count = (int) engine.getSong().channels.size();

    // Added at the end under the preset's name, selected, on a free insert.
    EXPECT_EQ (addSoundFontChannel (engine, path, 0, 5, count), count);
    const auto& added = engine.getSong().channels.back();
    EXPECT_EQ (added.instrument, 42);
    EXPECT_EQ (added.name, "Bright");
    EXPECT_GT (added.mixer, 0);
    EXPECT_EQ (addSoundFontChannel (engine, "", 1, 2, 99), count + 1);
    EXPECT_EQ (engine.getSong().channels.back().name, "Tavlen Soundfont");
    EXPECT_EQ (addSoundFontChannel (engine, path, 0, 3, -1), count + 2);

    // loadInto clamps and keeps the other values; one undo step each.
    engine.edit ([&] (Song& s) { s.channels[(size_t) count].modelParams[28] = -7.0f; }, true);
    sf::loadInto (engine, sf::SfTarget::rack (count), "/other.sf2", 200, -3);
    const auto& changed = engine.getSong().channels[(size_t) count];
    EXPECT_EQ (changed.sample, "/other.sf2");
    EXPECT_EQ (changed.modelParams[0], 128.0f);
    EXPECT_EQ (changed.modelParams[1], 0.0f);
    EXPECT_EQ (changed.modelParams[28], -7.0f);
    EXPECT_EQ (changed.modelParams.size(), 32u);
    EXPECT_EQ (changed.name, "Bright");

    // A sampler channel is never changed: the file goes on a new channel.
    const auto before = engine.getSong().channels.size();
    ASSERT_NE (engine.getSong().channels[0].instrument, 42);
    EXPECT_TRUE (sf::loadFileOnChannel (engine, juce::File (path), 0));
    EXPECT_EQ (engine.getSong().channels.size(), before + 1);
    EXPECT_TRUE (sf::loadFileOnChannel (engine, juce::File (path), count + 1));
    EXPECT_EQ (engine.getSong().channels[(size_t) count + 1].modelParams[1], 3.0f);
    EXPECT_EQ (engine.getSong().channels.size(), before + 1);
    EXPECT_FALSE (sf::loadFileOnChannel (engine, juce::File ((folder.root / "missing.sf2").string()), count + 1));
    sf::setChannelSoundFont (engine, 0, path, 0, 0); // not a SoundFont channel: nothing happens
    EXPECT_NE (engine.getSong().channels[0].sample, path);

    // The library has learnt the font.
    const auto known = sf::FontLibrary::instance().fontsCopy();
    EXPECT_TRUE (std::any_of (known.begin(), known.end(), [&] (const sf::LibraryFont& f) { return f.path == path; }));
}
} // namespace
} // namespace kelv
