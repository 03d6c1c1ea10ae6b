#include "engine/AudioEngine.h"
#include "plugins/InstrumentPluginWindows.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "plugins/PluginWindows.h"
#include "presets/files/PluginPresetBar.h"
#include "presets/files/PluginPresetFiles.h"
#include "presets/files/Vst2Preset.h"
#include "tests/support/TestPlugins.h"
#include "tests/presets/MenuTexts.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using testplugins::TestPluginFormat;
using testplugins::TestProcessor;
namespace pp = pluginpresetui;

struct CleanPresets
{
    CleanPresets() { pp::presetsRoot().deleteRecursively(); }
    ~CleanPresets()
    {
        pp::presetsRoot().deleteRecursively();
        closeAllPluginWindows();
    }
};

std::vector<std::uint8_t> fxpOf (std::int32_t type, std::vector<std::vector<float>> programs, std::int32_t current = 0)
{
    Vst2Preset p;
    p.type = type;
    p.fxId = 1234;
    p.currentProgram = current;
    for (auto& values : programs)
        p.programs.push_back ({ "P", std::move (values) });
    p.numPrograms = (std::int32_t) p.programs.size();
    p.chunk = { 1, 2, 3 };
    return writeFxpPreset (p);
}

juce::File writeBytes (const juce::File& file, const std::vector<std::uint8_t>& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

/** A test processor with several programs that remembers its parameter value per program. */
struct ProgramProcessor : TestProcessor
{
    explicit ProgramProcessor (int programs) : TestProcessor ("Test Sine", "Test", true), values ((size_t) programs, 0.5f) {}
    int getNumPrograms() override { return (int) values.size(); }
    int getCurrentProgram() override { return current; }
    void setCurrentProgram (int i) override
    {
        if (current >= 0 && current < (int) values.size())
            values[(size_t) current] = value->get();
        current = i;
        *value = values[(size_t) i];
    }
    const juce::String getProgramName (int i) override { return i == 0 ? juce::String() : "Prog " + juce::String (i + 1); }
    std::vector<float> values;
    int current = 0;
};
} // namespace

TEST (PluginPresetFiles, FoldersListingAndPatterns)
{
    CleanPresets clean;
    EXPECT_EQ (pp::presetFolder ("Comp/X"), pp::presetsRoot().getChildFile ("Comp_X"));
    EXPECT_EQ (pp::presetFolder (""), pp::presetsRoot().getChildFile ("Plugin"));
    EXPECT_TRUE (pp::presetsRoot().getFullPathName().endsWith ("Presets/Plugins"));
    EXPECT_TRUE (pp::userPresetFiles ("Nobody").isEmpty());

    const auto folder = pp::presetFolder ("Synth One");
    for (auto* name : { "preset 10.kelvpreset", "Preset 2.fxp", "a.FXB", "b.vstpreset", "notes.txt" })
        writeBytes (folder.getChildFile (name), { 1 });
    folder.getChildFile ("Sub").createDirectory();
    writeBytes (folder.getChildFile ("Sub/c.kelvpreset"), { 1 });
    juce::StringArray names;
    for (const auto& f : pp::userPresetFiles ("Synth One"))
        names.add (f.getFileName());
    EXPECT_EQ (names.joinIntoString ("|"), "a.FXB|b.vstpreset|Preset 2.fxp|preset 10.kelvpreset");

    for (auto* name : { "x.kelvpreset", "x.FXP", "x.fxb", "x.vstPreset" })
        EXPECT_TRUE (isPresetFileExtension (juce::File ("/tmp/" + juce::String (name)))) << name;
    EXPECT_FALSE (isPresetFileExtension (juce::File ("/tmp/x.drst")));

    TestProcessor clap ("Test Sine", "CLAP", true);
    EXPECT_EQ (pp::presetWildcard (clap), "*.kelvpreset");
    EXPECT_FALSE (pp::isVst3 (clap));
}

TEST (PluginPresetFiles, OwnPresetTextRoundTripAndIdentity)
{
    CleanPresets clean;
    TestProcessor source ("Test Sine", "VST3", true);
    *source.value = 0.25f;
    const auto file = pp::presetFolder ("Test Sine").getChildFile ("Low.kelvpreset");
    juce::String error = "untouched";
    ASSERT_TRUE (pp::save (source, file, "Low", error));
    EXPECT_EQ (error, "untouched");
    const auto read = pp::readKelvPreset (file);
    ASSERT_TRUE (read);
    EXPECT_EQ (read->name, "Low");
    EXPECT_EQ (read->plugin, "Test Sine");
    EXPECT_EQ (read->format, "VST3");
    EXPECT_EQ (read->id, pp::pluginIdentifier (source).toStdString());

    TestProcessor same ("Test Sine", "VST3", true);
    ASSERT_TRUE (pp::load (same, file, error));
    EXPECT_FLOAT_EQ (same.value->get(), 0.25f);

    // another format of the same name matches by name; another plugin is refused
    TestProcessor sameName ("Test Sine", "CLAP", true);
    EXPECT_TRUE (pp::load (sameName, file, error));
    TestProcessor other ("Test Gain", "VST3", false);
    EXPECT_FALSE (pp::load (other, file, error));
    EXPECT_EQ (error, "This preset belongs to Test Sine.");

    // a preset without an id loads anywhere
    PluginPreset anyPlugin;
    anyPlugin.plugin = "Something";
    const float half = 0.5f;
    anyPlugin.state.resize (sizeof (half));
    std::memcpy (anyPlugin.state.data(), &half, sizeof (half));
    const auto anyFile = file.getSiblingFile ("Any.kelvpreset");
    anyFile.replaceWithText (writePluginPreset (anyPlugin));
    EXPECT_TRUE (pp::load (other, anyFile, error));
    EXPECT_FLOAT_EQ (other.value->get(), 0.5f);

    EXPECT_FALSE (pp::load (same, file.getSiblingFile ("missing.kelvpreset"), error));
    EXPECT_EQ (error, "This file is not a plugin preset.");
}

TEST (PluginPresetFiles, ParameterProgramsAndBanksLoadByCount)
{
    CleanPresets clean;
    const auto folder = pp::presetsRoot().getChildFile ("fxp");
    TestProcessor vst3 ("Test Sine", "VST3", true);
    juce::String error;

    // parameters saved by another plugin with the same count load into a non-VST2 instance
    EXPECT_TRUE (pp::load (vst3, writeBytes (folder.getChildFile ("a.fxp"), fxpOf (Vst2Preset::programParams, { { 0.75f } })), error));
    EXPECT_FLOAT_EQ (vst3.value->get(), 0.75f);
    EXPECT_TRUE (pp::load (vst3, writeBytes (folder.getChildFile ("c.fxp"), fxpOf (Vst2Preset::programParams, { { 3.0f } })), error));
    EXPECT_FLOAT_EQ (vst3.value->get(), 1.0f) << "values are clamped";

    EXPECT_FALSE (pp::load (vst3, writeBytes (folder.getChildFile ("b.fxp"), fxpOf (Vst2Preset::programParams, { { 0.1f, 0.2f } })), error));
    EXPECT_EQ (error, "This preset has 2 parameters, the plugin 1.");

    // a bank into a plugin with one program sets only the first program's values
    EXPECT_TRUE (pp::load (vst3, writeBytes (folder.getChildFile ("bank.fxb"), fxpOf (Vst2Preset::bankParams, { { 0.2f }, { 0.9f } })), error));
    EXPECT_FLOAT_EQ (vst3.value->get(), 0.2f);

    // a bank into a plugin with programs fills each program and returns to the bank's current one
    ProgramProcessor programs (3);
    EXPECT_TRUE (pp::load (programs, writeBytes (folder.getChildFile ("bank3.fxb"),
                                                 fxpOf (Vst2Preset::bankParams, { { 0.1f }, { 0.2f }, { 0.3f } }, 1)), error));
    EXPECT_EQ (programs.current, 1);
    EXPECT_FLOAT_EQ (programs.value->get(), 0.2f);
    programs.setCurrentProgram (2);
    EXPECT_FLOAT_EQ (programs.value->get(), 0.3f);

    for (auto type : { Vst2Preset::programChunk, Vst2Preset::bankChunk })
    {
        EXPECT_FALSE (pp::load (vst3, writeBytes (folder.getChildFile ("chunk.fxp"), fxpOf (type, { { 0.5f } })), error));
        EXPECT_TRUE (error.startsWith ("Only a VST2 plugin running inside Tavlen can read this preset")) << error;
    }

    struct Case { const char* name; std::vector<std::uint8_t> bytes; const char* message; };
    for (const auto& c : std::initializer_list<Case> {
             { "empty.vstpreset", {}, "The file could not be read." },
             { "empty.fxp", {}, "The file could not be read." },
             { "junk.fxp", { 'C', 'c', 'n', 'K', 0 }, "This file is not a VST2 preset (.fxp / .fxb) Tavlen can read." },
             { "x.vstpreset", { 1, 2 }, "Only VST3 plugins running inside Tavlen read .vstpreset files." },
             { "x.txt", { 1, 2 }, "Unknown preset format." } })
    {
        error.clear();
        EXPECT_FALSE (pp::load (vst3, writeBytes (folder.getChildFile (c.name), c.bytes), error)) << c.name;
        EXPECT_EQ (error, c.message) << c.name;
    }
}

TEST (PluginPresetFiles, SavingOtherKindsNeedsTheirHost)
{
    CleanPresets clean;
    TestProcessor vst3 ("Test Sine", "VST3", true);
    const auto folder = pp::presetFolder ("Test Sine");
    juce::String error;
    for (auto* name : { "x.fxp", "x.fxb" })
    {
        EXPECT_FALSE (pp::save (vst3, folder.getChildFile (name), "x", error));
        EXPECT_EQ (error, "Only VST2 plugins running inside Tavlen save .fxp / .fxb files.");
        EXPECT_FALSE (folder.getChildFile (name).exists());
    }
    EXPECT_FALSE (pp::save (vst3, folder.getChildFile ("x.vstpreset"), "x", error));
    EXPECT_EQ (error, "Only VST3 plugins running inside Tavlen save .vstpreset files.");

    // a folder where the file should be cannot be replaced
    writeBytes (folder.getChildFile ("Taken.kelvpreset/inside"), { 1 });
    EXPECT_FALSE (pp::save (vst3, folder.getChildFile ("Taken.kelvpreset"), "x", error));
    EXPECT_EQ (error, "The file could not be written.");
}

TEST (PluginPresetFiles, RandomAndTruncatedFilesNeverCrashTheLoader)
{
    CleanPresets clean;
    TestProcessor plugin ("Test Sine", "VST3", true);
    const auto folder = pp::presetFolder ("Test Sine");
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    PluginPreset preset { "Name", "Test Sine", "", "VST3",
                          std::vector<std::uint8_t> ((const std::uint8_t*) state.getData(), (const std::uint8_t*) state.getData() + state.getSize()) };
    const auto text = writePluginPreset (preset);
    const std::vector<std::uint8_t> seeds[] = { std::vector<std::uint8_t> (text.begin(), text.end()),
                                                fxpOf (Vst2Preset::programParams, { { 0.5f } }),
                                                fxpOf (Vst2Preset::bankParams, { { 0.5f }, { 0.25f } }),
                                                fxpOf (Vst2Preset::bankChunk, { { 0.5f } }) };
    std::mt19937 random (7);
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = seeds[(size_t) round % std::size (seeds)];
        if (round % 3 == 0)
            bytes.resize (random() % (bytes.size() + 1));
        else
            for (int flips = 0; flips < 4 && ! bytes.empty(); ++flips)
                bytes[random() % bytes.size()] = (std::uint8_t) random();
        for (auto* name : { "f.kelvpreset", "f.fxp", "f.fxb" })
        {
            juce::String error;
            const bool loaded = pp::load (plugin, writeBytes (folder.getChildFile (name), bytes), error);
            EXPECT_TRUE (loaded || error.isNotEmpty());
            const float v = plugin.value->get();
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}

TEST (PluginPresetFiles, DoubleClickedFilesFindTheirWindowOrAddAChannel)
{
    CleanPresets clean;
    AudioEngine engine (false);
    auto& host = engine.getPluginHost();
    host.formats.addFormat (new TestPluginFormat());
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Gain"));

    auto synthOne = std::make_shared<PluginInstrument> (std::make_unique<TestProcessor> ("Synth One", "Test", true), 512, 0, PluginMidiOptions {});
    auto other = std::make_shared<PluginInstrument> (std::make_unique<TestProcessor> ("Other", "Test", true), 512, 0, PluginMidiOptions {});
    showPluginWindow (synthOne, &synthOne->instance(), "Synth One", [] (Song&) -> PluginRef* { return nullptr; });
    showPluginWindow (other, &other->instance(), "Other", [] (Song&) -> PluginRef* { return nullptr; });
    notePluginWindowActivated (&other->instance());
    ASSERT_EQ (openPluginWindowProcessors().front(), &other->instance());

    auto& synthValue = *dynamic_cast<TestProcessor&> (synthOne->instance()).value;
    auto& otherValue = *dynamic_cast<TestProcessor&> (other->instance()).value;
    juce::String error;
    // a parameter file in a plugin's folder goes to that plugin, whichever window was active
    const auto warm = writeBytes (pp::presetFolder ("Synth One").getChildFile ("Warm.fxp"), fxpOf (Vst2Preset::programParams, { { 0.125f } }));
    engine.songModified = false;
    ASSERT_TRUE (pp::applyFromBrowser (engine, warm, error)) << error;
    EXPECT_FLOAT_EQ (synthValue.get(), 0.125f);
    EXPECT_FLOAT_EQ (otherValue.get(), 0.5f);
    EXPECT_TRUE (engine.songModified);

    // outside the presets root it goes to the window activated last
    juce::TemporaryFile outside (".fxp");
    writeBytes (outside.getFile(), fxpOf (Vst2Preset::programParams, { { 0.375f } }));
    ASSERT_TRUE (pp::applyFromBrowser (engine, outside.getFile(), error)) << error;
    EXPECT_FLOAT_EQ (otherValue.get(), 0.375f);
    // inside the presets root but in no open plugin's folder it goes nowhere
    const auto stray = writeBytes (pp::presetFolder ("Nobody").getChildFile ("x.fxp"), fxpOf (Vst2Preset::programParams, { { 0.9f } }));
    EXPECT_FALSE (pp::applyFromBrowser (engine, stray, error));
    EXPECT_EQ (error, "Open the plugin first (its plugin window), then double-click the preset.");

    closeAllPluginWindows();
    // a preset text of a known instrument without a window adds one channel as one undo step
    TestProcessor sine ("Test Sine", "Test", true);
    *sine.value = 0.625f;
    const auto text = pp::presetFolder ("Test Sine").getChildFile ("Bright.kelvpreset");
    ASSERT_TRUE (pp::save (sine, text, "Bright", error));
    const auto channelsBefore = engine.getSong().channels.size();
    const auto undoBefore = engine.historyStepCount();
    ASSERT_TRUE (pp::applyFromBrowser (engine, text, error)) << error;
    ASSERT_EQ (engine.getSong().channels.size(), channelsBefore + 1);
    EXPECT_EQ (engine.historyStepCount(), undoBefore + 1);
    const auto& added = engine.getSong().channels.back();
    EXPECT_EQ (added.name, "Bright");
    EXPECT_EQ (added.instrument, 7);
    EXPECT_EQ (added.plugin.id, pp::pluginIdentifier (sine).toStdString());
    EXPECT_EQ (engine.getFocusedChannel(), (int) engine.getSong().channels.size() - 1);
    EXPECT_GT (added.mixer, 0);

    // an effect plugin's preset finds nothing to open it in
    TestProcessor gain ("Test Gain", "Test", false);
    const auto gainText = pp::presetFolder ("Test Gain").getChildFile ("Loud.kelvpreset");
    ASSERT_TRUE (pp::save (gain, gainText, "Loud", error));
    error.clear();
    EXPECT_FALSE (pp::applyFromBrowser (engine, gainText, error));
    EXPECT_EQ (error, "Open Test Gain first (its plugin window), then double-click the preset.");
}

TEST (PluginPresetBar, ProgramsAndFilesInTheMenuAndTheSteps)
{
    CleanPresets clean;
    ProgramProcessor plugin (3);
    int changes = 0;
    pp::PresetBar bar (plugin, [&changes] { ++changes; });
    bar.setSize (300, 22);
    EXPECT_EQ (bar.getCurrentName(), "") << "an unnamed program shows as \"Presets\" at first";
    EXPECT_EQ (bar.getCurrentProgram(), 0);

    EXPECT_EQ (test::menuTexts (bar.buildMenu()).joinIntoString ("|"),
               "[Plugin presets]|Program 1 *|Prog 2|Prog 3|-|Save preset...|Load preset file...|Export preset file...|Show the presets folder");

    // "Save preset..." with a name that is no legal file name
    *plugin.value = 0.8f;
    ASSERT_TRUE (bar.saveNamed ("  Lead: A/B  "));
    const auto saved = pp::presetFolder ("Test Sine").getChildFile ("Lead AB.kelvpreset");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (pp::readKelvPreset (saved)->name, "Lead: A/B");
    EXPECT_EQ (bar.getCurrentName(), "Lead: A/B");
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (bar.saveNamed ("   "));
    EXPECT_EQ (changes, 1);
    const auto menu = test::menuTexts (bar.buildMenu());
    EXPECT_TRUE (menu.contains ("[Your presets]"));
    EXPECT_TRUE (menu.contains ("Lead AB *"));
    EXPECT_TRUE (menu.contains ("Program 1")) << "no program is ticked while a file is current";
    EXPECT_TRUE (menu.contains ("Delete preset \"Lead AB\""));

    // next from the last entry wraps to the first program, previous from it goes to the file
    bar.step (1);
    EXPECT_EQ (bar.getCurrentProgram(), 0);
    EXPECT_EQ (bar.getCurrentName(), "Program 1");
    EXPECT_EQ (plugin.current, 0);
    bar.step (-1);
    EXPECT_EQ (bar.getCurrentFile(), saved);
    EXPECT_FLOAT_EQ (plugin.value->get(), 0.8f);
    bar.step (-1);
    EXPECT_EQ (bar.getCurrentProgram(), 2);
    EXPECT_EQ (plugin.current, 2);
    EXPECT_EQ (bar.getCurrentName(), "Prog 3");

    // choosing a file entry from the menu, then deleting it
    ASSERT_TRUE (test::chooseMenuItem (bar.buildMenu(), "Lead AB"));
    EXPECT_EQ (bar.getCurrentFile(), saved);
    const int before = changes;
    ASSERT_TRUE (test::chooseMenuItem (bar.buildMenu(), "Delete preset \"Lead AB\""));
    EXPECT_FALSE (saved.exists());
    EXPECT_EQ (bar.getCurrentName(), "");
    EXPECT_EQ (bar.getCurrentFile(), juce::File());
    EXPECT_EQ (changes, before + 1);

    // a foreign file fails to load and leaves the bar as it was
    const auto foreign = pp::presetFolder ("Test Sine").getChildFile ("Foreign.kelvpreset");
    TestProcessor gain ("Test Gain", "Test", false);
    juce::String error;
    ASSERT_TRUE (pp::save (gain, foreign, "Foreign", error));
    bar.apply ({ -1, foreign, "Foreign" });
    EXPECT_EQ (bar.getCurrentName(), "");
    EXPECT_TRUE (bar.lastWarning().endsWith ("This preset belongs to Test Gain.")) << bar.lastWarning();
}

TEST (PluginPresetBar, ManyProgramsGoIntoASubMenu)
{
    CleanPresets clean;
    for (const int count : { 32, 40 })
    {
        ProgramProcessor plugin (count);
        pp::PresetBar bar (plugin, {});
        const auto menu = bar.buildMenu();
        const auto* sub = test::findSubMenu (menu, "Plugin presets (40)");
        if (count == 40)
        {
            ASSERT_NE (sub, nullptr);
            EXPECT_EQ (test::itemsOf (*sub).size(), 40u);
        }
        else
        {
            EXPECT_EQ (sub, nullptr);
            const auto texts = test::menuTexts (menu);
            EXPECT_EQ (texts[0], "[Plugin presets]");
            EXPECT_EQ (texts[32], "Prog 32");
        }
    }
}

TEST (PluginPresetBar, WithoutPresetsTheArrowsDoNothingAndExportsPickTheirKind)
{
    CleanPresets clean;
    TestProcessor plugin ("Test Sine", "VST3", true);
    int changes = 0;
    pp::PresetBar bar (plugin, [&changes] { ++changes; });
    EXPECT_TRUE (bar.entries().empty());
    bar.step (1);
    bar.step (-1);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (test::menuTexts (bar.buildMenu()).joinIntoString ("|"), "Save preset...|Load preset file...|Export preset file...|Show the presets folder");

    juce::TemporaryFile target;
    const auto bare = target.getFile().withFileExtension ("");
    ASSERT_TRUE (bar.exportTo (bare));
    EXPECT_TRUE (pp::readKelvPreset (bare.withFileExtension ("kelvpreset")).has_value());
    bare.withFileExtension ("kelvpreset").deleteFile();
    EXPECT_FALSE (bar.exportTo (bare.withFileExtension ("fxp")));
    EXPECT_TRUE (bar.lastWarning().endsWith ("Only VST2 plugins running inside Tavlen save .fxp / .fxb files."));
    EXPECT_EQ (changes, 0) << "an export leaves the current preset";

    bar.setName ("Shown");
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (bar.getCurrentName(), "Shown");
}

TEST (PluginPresetBar, LaysOutAndPaintsItsNameArea)
{
    test::AppLook look;
    ProgramProcessor plugin (4);
    pp::PresetBar bar (plugin, {});
    bar.setSize (260, 22);
    ASSERT_EQ (bar.getNumChildComponents(), 2);
    EXPECT_EQ (bar.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 24, 22));
    EXPECT_EQ (bar.getChildComponent (1)->getBounds(), juce::Rectangle<int> (26, 0, 24, 22));
    // the arrows step through the programs
    const auto buttons = test::descendantsOf<juce::TextButton> (bar);
    ASSERT_EQ (buttons.size(), 2u);
    EXPECT_EQ (buttons[0]->getTooltip(), "Previous preset");
    buttons[0]->triggerClick();
    test::pumpMessages();
    EXPECT_EQ (bar.getCurrentProgram(), 3) << "previous from the first wraps to the last";
    buttons[1]->triggerClick();
    test::pumpMessages();
    EXPECT_EQ (bar.getCurrentProgram(), 0);
    buttons[1]->triggerClick();
    test::pumpMessages();
    EXPECT_EQ (bar.getCurrentProgram(), 1);
    const auto image = test::paintToImage (bar);
    test::saveShot (image, "plugin-preset-bar");
    EXPECT_EQ (image.getPixelAt (60, 2).withAlpha (1.0f), juce::Colour (0xff2c2f37));
    EXPECT_EQ (image.getPixelAt (52, 11).getAlpha(), 0) << "the gap between the buttons and the name stays clear";
    int bright = 0;
    for (int x = 62; x < 200; ++x)
        for (int y = 4; y < 18; ++y)
            bright += image.getPixelAt (x, y).getBrightness() > 0.7f;
    EXPECT_GT (bright, 10) << "the preset's name is drawn";
    // the small arrow 10 px left of the right edge
    EXPECT_GT (image.getPixelAt (250, 10).getBrightness(), 0.4f);

    // the window content follows the editor's size
    auto* editor = new juce::Component();
    editor->setSize (300, 200);
    auto content = pp::withPresetBar (&plugin, editor, {});
    EXPECT_EQ (content->getWidth(), 300);
    EXPECT_EQ (content->getHeight(), 226);
    editor->setSize (400, 100);
    EXPECT_EQ (content->getHeight(), 126);
    EXPECT_EQ (editor->getY(), 26);
}
} // namespace kelv
