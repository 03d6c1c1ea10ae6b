#include "ui/keys/KeyMap.h"
#include "ui/keys/TypingLayouts.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv::keys;

namespace
{
Chord chord (const char* text)
{
    auto parsed = parseChord (text);
    EXPECT_TRUE (parsed.has_value()) << text;
    return parsed.value_or (Chord {});
}
} // namespace

TEST (ActionRegistry, HoldsTheFixedAndGeneratedEntriesInOrder)
{
    const auto& registry = actions();
    ASSERT_EQ (registry.size(), 253u);
    EXPECT_EQ (&registry, &actions());
    EXPECT_STREQ (registry[0].id, "transport.playStop");
    EXPECT_STREQ (registry[223].id, "mixer.deleteEffect");
    EXPECT_STREQ (registry[224].id, "pattern.select1");
    EXPECT_STREQ (registry[233].id, "rack.mute1");
    EXPECT_STREQ (registry[234].id, "rack.solo1");
    EXPECT_STREQ (registry[252].id, "rack.solo10");
    EXPECT_EQ (findAction ("rack.solo10"), &registry[252]);
    EXPECT_EQ (findAction ("File.save"), nullptr);
    EXPECT_EQ (findAction (""), nullptr);

    EXPECT_EQ (registry[251].defaultChords, (std::vector<Chord> { { '0', 0 } }));
    EXPECT_EQ (registry[252].defaultChords, (std::vector<Chord> { { '0', modifier::ctrl } }));
    EXPECT_EQ (findAction ("edit.redo")->defaultChords, (std::vector<Chord> { chord ("Ctrl+Y"), chord ("Ctrl+Shift+Z") }));
    EXPECT_EQ (findAction ("pattern.clone")->defaultChords, (std::vector<Chord> { chord ("Ctrl+Shift+C"), chord ("Alt+C") }));
    EXPECT_EQ (describe (*findAction ("pattern.select7")), "Select pattern 7");
    EXPECT_EQ (describe (*findAction ("rack.solo10")), "Solo channel 10");

    int perPlace[6] {}, withoutChords = 0, typingSafe = 0;
    for (const auto& action : registry)
    {
        ++perPlace[(int) action.place];
        withoutChords += action.defaultChords.empty() ? 1 : 0;
        typingSafe += action.worksWhileTyping ? 1 : 0;
    }
    EXPECT_EQ (perPlace[0], 75);
    EXPECT_EQ (perPlace[1], 39);
    EXPECT_EQ (perPlace[2], 68);
    EXPECT_EQ (perPlace[3], 52);
    EXPECT_EQ (perPlace[4], 11);
    EXPECT_EQ (perPlace[5], 8);
    EXPECT_EQ (withoutChords, 30);
    EXPECT_EQ (typingSafe, 19);
    EXPECT_TRUE (KeyMap::defaults().samePlaceClashes().empty());
}

TEST (KeyChords, ParseForgivingTexts)
{
    struct Case
    {
        const char* text;
        std::optional<Chord> expected;
    };
    const Case cases[] = {
        { "  ctrl+shift+a  ", Chord { 'A', 3 } },
        { "Shift+Ctrl+A", Chord { 'A', 3 } },
        { "CTRL+SHIFT+a", Chord { 'A', 3 } },
        { "Ctrl++", Chord { '+', 1 } },
        { "Ctrl+", std::nullopt },
        { "", std::nullopt },
        { "F0", std::nullopt },
        { "F13", std::nullopt },
        { "F99", std::nullopt },
        { "Fx", std::nullopt },
        { "F99999999999999999999", std::nullopt },
        { "F012", Chord { keycode::f12, 0 } },
        { "F", Chord { 'F', 0 } },
        { "numpad +", Chord { keycode::numpadPlus, 0 } },
        { "Numpad 5", Chord { keycode::numpad0 + 5, 0 } },
        { "numpad 5", Chord { keycode::numpad0 + 5, 0 } },
        { "escape", Chord { keycode::esc, 0 } },
        { "return", Chord { keycode::enter, 0 } },
        { "del", Chord { keycode::del, 0 } },
        { "Ctrl+Shift+Enter2", std::nullopt },
        { "\xc3\xa9", std::nullopt },
        { "Alt+ alt+x", Chord { 'X', 4 } },
        { "Alt +x", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseChord (c.text), c.expected) << c.text;
}

TEST (KeyChords, TextRoundTripsForEveryNamedAndPrintableKey)
{
    EXPECT_EQ (chordText ({ 32, modifier::alt }), "Alt+Space");
    EXPECT_EQ (chordText ({ keycode::f1 + 4, modifier::ctrl | modifier::shift }), "Ctrl+Shift+F5");
    EXPECT_EQ (chordText ({ 0, 0 }), "?");

    std::vector<std::int32_t> keys { 32 };
    for (int k = 33; k <= 126; ++k)
        if (k < 'a' || k > 'z')
            keys.push_back (k);
    for (int k = keycode::f1; k <= keycode::f12; ++k)
        keys.push_back (k);
    for (int k = keycode::up; k <= keycode::end; ++k)
        keys.push_back (k);
    for (int k = keycode::enter; k <= keycode::insert; ++k)
        keys.push_back (k);
    for (int k = keycode::numpadPlus; k <= keycode::numpadDivide; ++k)
        keys.push_back (k);
    for (int k = keycode::numpad0; k <= keycode::numpad0 + 9; ++k)
        keys.push_back (k);
    for (auto key : keys)
        for (std::uint8_t mods = 0; mods < 8; ++mods)
        {
            const Chord c { key, mods };
            EXPECT_EQ (parseChord (chordText (c)), c) << chordText (c);
        }
}

TEST (KeyChords, KeyPressesBecomeChords)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    EXPECT_EQ (chordOf (KeyPress ('s', ModifierKeys::ctrlModifier, 's')), (Chord { 'S', 1 }));
    EXPECT_EQ (chordOf (KeyPress (KeyPress::F5Key)), (Chord { keycode::f1 + 4, 0 }));
    EXPECT_EQ (chordOf (KeyPress (KeyPress::numberPad3)), (Chord { keycode::numpad0 + 3, 0 }));
    EXPECT_EQ (chordOf (KeyPress (KeyPress::spaceKey, ModifierKeys::shiftModifier | ModifierKeys::altModifier, ' ')),
               (Chord { 32, 6 }));
    EXPECT_EQ (chordOf (KeyPress (KeyPress::returnKey)), (Chord { keycode::enter, 0 }));
    EXPECT_EQ (chordOf (KeyPress (KeyPress::F16Key)).key, 0);
}

TEST (KeyMapFile, ReadsMembersAndReportsRejects)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<std::string> messages;
        std::vector<Chord> save;
    };
    const auto ctrlS = std::vector<Chord> { { 'S', 1 } };
    const Case cases[] = {
        { "{}", true, {}, ctrlS },
        { "  \n{ \t}", true, {}, ctrlS },
        { "", false, {}, ctrlS },
        { "[\"file.save\"]", false, {}, ctrlS },
        { "{\"file.save\": []}", true, {}, {} },
        { "{\"file.save\": \"ctrl+shift+s\"}", true, {}, { { 'S', 3 } } },
        { "{\"file.save\": \"   \"}", true, {}, {} },
        { "{\"file.save\": [\"   \"]}", true, { "unreadable key for file.save:    " }, {} },
        { "{\"file.save\": [\"F5\", \"F99\"]}", true, { "unreadable key for file.save: F99" }, { { keycode::f1 + 4, 0 } } },
        { "{\"no.such\": [\"F5\"]}", true, { "unknown action: no.such" }, ctrlS },
        { "{\"file.save\": [\"F2\"] \"file.open\": [\"F3\"]}", false, {}, { { keycode::f1 + 1, 0 } } },
        { "{\"file.save\": [\"F2\"], \"file.save\": [\"F3\"]}", true, {}, { { keycode::f1 + 2, 0 } } },
        { "{\"file.save\": [\"F2\",]}", false, {}, ctrlS },
        { "{\"file.save\": [\"F2\"],}", false, {}, { { keycode::f1 + 1, 0 } } },
        { "{\"file.save\": 5}", false, {}, ctrlS },
        { "{\"file.save\": [\"F2\"]", false, {}, { { keycode::f1 + 1, 0 } } },
        { "{\"file.save\": [\"F2", false, {}, ctrlS },
        { "{\"file.save\": [\"\\\\\"]} trailing", true, {}, { { '\\', 0 } } },
    };
    for (const auto& c : cases)
    {
        KeyMap map;
        std::vector<std::string> messages;
        EXPECT_EQ (map.read (c.text, &messages), c.ok) << c.text;
        EXPECT_EQ (messages, c.messages) << c.text;
        EXPECT_EQ (map.chordsFor ("file.save"), c.save) << c.text;
        EXPECT_EQ (map.chordsFor ("file.saveAs"), (std::vector<Chord> { { 'S', 3 } })) << c.text;
    }
}

TEST (KeyMapFile, WrittenTextReadsBackEqual)
{
    KeyMap map;
    EXPECT_EQ (map.changesToText(), "{\n}\n");
    map.setChords ("transport.playStop", {});
    map.setChords ("file.save", { { '\\', 0 }, { '"', modifier::ctrl } });
    map.setChords ("edit.redo", { chord ("Ctrl+Shift+Z"), chord ("Ctrl+Y") });
    EXPECT_FALSE (map.isDefault ("edit.redo"));
    EXPECT_TRUE (map.isDefault ("no.such"));
    EXPECT_EQ (map.changesToText(),
               "{\n  \"transport.playStop\": [],\n  \"file.save\": [\"\\\\\", \"Ctrl+\\\"\"],\n"
               "  \"edit.redo\": [\"Ctrl+Shift+Z\", \"Ctrl+Y\"]\n}\n");

    for (const auto& text : { map.changesToText(), map.toText() })
    {
        KeyMap back;
        std::vector<std::string> messages;
        EXPECT_TRUE (back.read (text, &messages));
        EXPECT_TRUE (messages.empty());
        EXPECT_EQ (back, map);
    }
}

TEST (KeyMapFile, DamagedTextNeverCrashesAndKeepsTheListCount)
{
    const auto full = [] {
        KeyMap map;
        map.setChords ("file.save", { { '\\', 0 } });
        return map.toText();
    }();
    std::mt19937 random (7);
    for (int round = 0; round < 400; ++round)
    {
        std::string text = full.substr (0, random() % (full.size() + 1));
        for (int flips = (int) (random() % 4); flips > 0 && ! text.empty(); --flips)
            text[random() % text.size()] = (char) (random() % 256);
        KeyMap map;
        std::vector<std::string> messages;
        map.read (text, &messages);
        EXPECT_EQ (map.chords.size(), actions().size());
    }
    for (int round = 0; round < 200; ++round)
    {
        std::string text (random() % 64, '\0');
        for (auto& c : text)
            c = "{}[]\",:\\ ab"[random() % 11];
        KeyMap map;
        map.read (text, nullptr);
    }
}

TEST (KeyResolution, PlacesTypingAndUserChords)
{
    const auto map = KeyMap::defaults();
    const auto altC = chord ("Alt+C");
    EXPECT_EQ (map.actionFor (altC, Place::ChannelDeck, false), "rack.clone");
    EXPECT_EQ (map.actionFor (altC, Place::PianoRoll, false), "pianoRoll.colourSelected");
    EXPECT_EQ (map.actionFor (altC, Place::Mixer, false), "pattern.clone");
    EXPECT_EQ (map.actionFor (altC, Place::Everywhere, false), "pattern.clone");

    EXPECT_EQ (map.actionFor (chord ("Shift+1"), Place::PianoRoll, true), "pianoRoll.zoom1");
    EXPECT_EQ (map.actionFor (chord ("Shift+R"), Place::PianoRoll, true), "pianoRoll.selectRandomOne");
    EXPECT_EQ (map.actionFor (chord ("Shift+R"), Place::Everywhere, true), "");
    EXPECT_EQ (map.actionFor (chord ("Ctrl+S"), Place::Mixer, true), "file.save");
    EXPECT_EQ (map.actionFor (chord ("Z"), Place::PianoRoll, true), "");
    EXPECT_EQ (map.actionFor (chord ("L"), Place::Everywhere, true), "transport.toggleMode");
    EXPECT_EQ (map.userActionFor (chord ("Ctrl+S"), Place::Everywhere, false), "");

    auto custom = map;
    custom.setChords ("file.save", { chord ("Ctrl+S"), chord ("P") });
    EXPECT_EQ (custom.userActionFor (chord ("P"), Place::PianoRoll, false), "file.save");
    EXPECT_EQ (custom.actionFor (chord ("P"), Place::PianoRoll, false), "pianoRoll.tool.pencil");

    EXPECT_EQ (map.globalActionFor (chord ("Ctrl+S"), true, false), "file.save");
    EXPECT_EQ (map.globalActionFor (chord ("F5"), true, false), "panel.playlist");
    EXPECT_EQ (map.globalActionFor (chord ("S"), true, false), "");
    EXPECT_EQ (map.globalActionFor (chord ("Space"), true, false), "");
    EXPECT_EQ (map.globalActionFor (chord ("Space"), false, false), "transport.playStop");
    EXPECT_EQ (map.globalActionFor (chord ("Esc"), false, false), "");
    EXPECT_EQ (map.globalActionFor (chord ("Alt+C"), false, false), "pattern.clone");

    EXPECT_TRUE (map.usersInPlace (altC, Place::Everywhere, "pattern.clone").empty());
    EXPECT_EQ (map.usersAcrossPlaces (altC, "pattern.clone"),
               (std::vector<std::string> { "rack.clone", "pianoRoll.colourSelected" }));
    EXPECT_EQ (map.usersAcrossPlaces (altC, "rack.clone"), (std::vector<std::string> { "pattern.clone" }));

    const auto functionKeys = map.functionKeyList();
    const char* expected[] = { "help.shortcuts", "pattern.rename", "mixer.rename", "browser.rename",
                               "pattern.nextEmpty", "pattern.firstEmpty", "pattern.nextEmptyNoName" };
    ASSERT_GE (functionKeys.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (functionKeys[i].actionId, expected[i]);
}

TEST (TypingLayouts, NotesForKeys)
{
    const int piano = defaultTypingLayout();
    EXPECT_EQ (piano, 3);
    EXPECT_EQ (typingNotes ('Z', 4, 0, piano), (std::vector<int> { 48 }));
    EXPECT_EQ (typingNotes ('z', 4, 0, piano), (std::vector<int> { 48 }));
    EXPECT_EQ (typingNotes ('Q', 4, 0, piano), (std::vector<int> { 60 }));
    EXPECT_EQ (typingNotes ('2', 4, 0, piano), (std::vector<int> { 61 }));
    EXPECT_EQ (typingNotes (',', 4, 0, piano), (std::vector<int> { 60 }));
    EXPECT_TRUE (typingNote ('1', 4, 0, piano).inLayout);
    EXPECT_TRUE (typingNote ('1', 4, 0, piano).notes.empty());
    EXPECT_FALSE (typingNote ('A', 4, 0, piano).inLayout);
    EXPECT_FALSE (typingNote ('\\', 4, 0, piano).inLayout);
    EXPECT_FALSE (typingNote (' ', 4, 0, piano).inLayout);
    EXPECT_FALSE (typingNote (keycode::f1, 4, 0, piano).inLayout);
    EXPECT_EQ (typingNotes ('Z', 5, 3, piano), (std::vector<int> { 63 }));
    EXPECT_EQ (typingNotes ('Z', 9, 0, piano), typingNotes ('Z', 6, 0, piano));
    EXPECT_EQ (typingNotes ('Z', 0, 0, piano), typingNotes ('Z', 2, 0, piano));
    EXPECT_EQ (typingNotes ('Z', 4, 15, piano), typingNotes ('Z', 4, 11, piano));
    EXPECT_EQ (typingNotes ('Z', 4, -2, piano), typingNotes ('Z', 4, 0, piano));
    EXPECT_EQ (typingNotes ('1', 4, 0, typingLayoutIndex ("Major + Chords")), (std::vector<int> { 60, 64, 67 }));
    const int performance = performanceTypingLayout();
    EXPECT_EQ (performance, 2);
    EXPECT_TRUE (typingNotes ('1', 2, 0, performance).empty());
    EXPECT_EQ (typingNotes ('6', 2, 0, performance), (std::vector<int> { 24 }));
    EXPECT_STREQ (typingLayoutName (31), "");
    EXPECT_EQ (typingLayoutIndex ("nope"), 3);
    EXPECT_EQ (typingLayoutIndex (""), 3);
    EXPECT_EQ (typingLayoutIndex ("Major"), 5);
    EXPECT_EQ (classicTypingNote ('L', 4, 0), -1);
    EXPECT_EQ (classicTypingNote ('P', 4, 0), 76);
}
