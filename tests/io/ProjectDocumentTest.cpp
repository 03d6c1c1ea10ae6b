#include "io/JsonReader.h"
#include "io/ProjectFile.h"
#include "tests/io/RichSong.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

namespace
{
juce::var parseJson (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (json::parse (text, v).wasOk()) << text;
    return v;
}

Song parseOk (const juce::String& text)
{
    juce::String error;
    auto song = ProjectFile::parse (text, error);
    EXPECT_TRUE (song.has_value()) << error;
    return song ? *song : Song {};
}

juce::String doc (const juce::String& body)
{
    return "{\"format\":\"kelv-project\",\"version\":1" + (body.isEmpty() ? juce::String() : "," + body) + "}";
}
} // namespace

TEST (ProjectDocument, RichSongRoundTripsExactly)
{
    const auto original = iotest::makeRichSong();
    const auto text = ProjectFile::toJson (original);
    const auto back = parseOk (text);

    // Field groups first, so that a failure says where.
    EXPECT_EQ (back.channels.size(), original.channels.size());
    for (size_t i = 0; i < std::min (back.channels.size(), original.channels.size()); ++i)
    {
        EXPECT_TRUE (back.channels[i].synthSettings == original.channels[i].synthSettings) << "channel " << i;
        EXPECT_TRUE (back.channels[i].samplerSettings == original.channels[i].samplerSettings) << "channel " << i;
        EXPECT_TRUE (back.channels[i].misc == original.channels[i].misc) << "channel " << i;
        EXPECT_TRUE (back.channels[i].patcher == original.channels[i].patcher) << "channel " << i;
        EXPECT_TRUE (back.channels[i] == original.channels[i]) << "channel " << i;
    }
    for (size_t i = 0; i < std::min (back.mixer.size(), original.mixer.size()); ++i)
    {
        for (size_t k = 0; k < std::min (back.mixer[i].effects.size(), original.mixer[i].effects.size()); ++k)
            EXPECT_TRUE (back.mixer[i].effects[k] == original.mixer[i].effects[k]) << "insert " << i << " slot " << k;
        EXPECT_TRUE (back.mixer[i] == original.mixer[i]) << "insert " << i;
    }
    EXPECT_TRUE (back.patterns == original.patterns);
    EXPECT_TRUE (back.automations == original.automations);
    EXPECT_TRUE (back.playlist == original.playlist);
    EXPECT_TRUE (back.arrangements == original.arrangements);
    EXPECT_TRUE (back.playlistTracks == original.playlistTracks);
    EXPECT_TRUE (back.session == original.session);
    EXPECT_TRUE (back == original);

    // and the text is stable: writing the read song gives the same document
    EXPECT_EQ (ProjectFile::toJson (back), text);
}

TEST (ProjectDocument, ArrangementsAreWrittenOnlyWhenTheyCarrySomething)
{
    Song s;
    EXPECT_FALSE (parseJson (ProjectFile::toJson (s)).hasProperty ("arrangements"));
    s.arrangements[0].name = "Live";
    const auto back = parseOk (ProjectFile::toJson (s));
    ASSERT_EQ (back.arrangements.size(), 1u);
    EXPECT_EQ (back.arrangements[0].name, "Live");
}

TEST (ProjectDocument, SendTargetsUseTheSmallSpanWhenTheyFit)
{
    const auto original = iotest::makeRichSong();
    const auto root = parseJson (ProjectFile::toJson (original));
    const auto slot = root["mixer"][1]["effects"][3];
    EXPECT_EQ ((int) slot["sendSpan"], 127);
    EXPECT_DOUBLE_EQ ((double) slot["params"][3], 0.0394);
    EXPECT_EQ ((int) root["mixer"][2]["effects"][0]["sendSpan"], 500);
    EXPECT_EQ ((int) root["automations"][2]["sendSpan"], 127);
}

TEST (ProjectDocument, AcceptanceAndErrors)
{
    struct Case
    {
        juce::String text;
        juce::String error; // empty: accepted
    };
    const std::vector<Case> cases {
        { "{}", "not a project from this DAW" },
        { "[]", "not a project from this DAW" },
        { "{\"format\":\"other\"}", "not a project from this DAW" },
        { "{\"format\":\"kelv-project\",\"version\":2}", "project saved by a newer version of Tavlen" },
        { "{\"format\":\"kelv-project\",\"version\":\"2\"}", "project saved by a newer version of Tavlen" },
        { "{\"format\":\"kelv-project\",\"version\":1e300}", "project saved by a newer version of Tavlen" },
        { "{\"format\":\"kelv-project\",\"version\":-5}", "" },
        { "{\"format\":\"kelv-project\",\"version\":0}", "" },
        { "{\"format\":\"daw-project\"}", "" },
    };
    for (const auto& c : cases)
    {
        juce::String error = "untouched";
        auto song = ProjectFile::parse (c.text, error);
        if (c.error.isEmpty())
        {
            EXPECT_TRUE (song.has_value()) << c.text;
            EXPECT_EQ (error, "untouched");
        }
        else
        {
            EXPECT_FALSE (song.has_value()) << c.text;
            EXPECT_EQ (error, c.error) << c.text;
        }
    }

    juce::String error;
    EXPECT_FALSE (ProjectFile::parse ("not json", error));
    EXPECT_TRUE (error.startsWith ("invalid JSON: ")) << error;
}

TEST (ProjectDocument, MinimalDocumentTakesDefaults)
{
    const auto song = parseOk ("{\"format\":\"daw-project\"}");
    EXPECT_EQ (song.bpm, 130.0);
    EXPECT_EQ (song.beatsPerBar, 4);
    ASSERT_EQ (song.patterns.size(), 1u);
    EXPECT_EQ (song.patterns[0].name, "Pattern 1");
    ASSERT_EQ (song.arrangements.size(), 1u);
    EXPECT_EQ (song.arrangements[0].name, "Arrangement 1");
    ASSERT_EQ (song.mixer.size(), 17u);
    EXPECT_EQ (song.mixer[0].name, "Master");
    EXPECT_EQ (song.mixer[16].name, "Insert 16");
    EXPECT_TRUE (song.autoPdc);
    EXPECT_EQ (song.scaleRoot, -2);
}

TEST (ProjectDocument, SongLevelClampsAndShapes)
{
    auto song = parseOk (doc ("\"bpm\":5,\"beatsPerBar\":0,\"scaleHighlight\":[-5,20],\"swing\":3"));
    EXPECT_EQ (song.bpm, 10.0);
    EXPECT_EQ (song.beatsPerBar, 1);
    EXPECT_EQ (song.scaleRoot, -3);
    EXPECT_EQ (song.scale, 11);
    EXPECT_EQ (song.swing, 1.0f);

    song = parseOk (doc ("\"bpm\":\"140\",\"beatsPerBar\":99999999999999999999999,\"scaleHighlight\":[7]"));
    EXPECT_EQ (song.bpm, 140.0);
    EXPECT_EQ (song.beatsPerBar, 32);
    EXPECT_EQ (song.scaleRoot, -2);
    EXPECT_EQ (song.scale, 0);

    song = parseOk (doc ("\"bpm\":-1e999,\"currentPattern\":50,\"loop\":[-5,-9]"));
    EXPECT_EQ (song.bpm, 10.0);
    EXPECT_EQ (song.currentPattern, 0);
    EXPECT_EQ (song.loopStart, 0);
    EXPECT_EQ (song.loopEnd, 0);

    // Without "panLaw", DR channel values of 90 ending in 2 choose the triangular law.
    auto drChannel = [] (int count, int last)
    {
        juce::String list;
        for (int i = 0; i < count; ++i)
            list << (i > 0 ? "," : "") << (i == count - 1 ? last : 0);
        return "\"channels\":[{\"samplerSettings\":{\"drChannel\":[" + list + "]}}]";
    };
    EXPECT_EQ (parseOk (doc (drChannel (90, 2))).panLaw, 1);
    EXPECT_EQ (parseOk (doc (drChannel (90, 1))).panLaw, 0);
    EXPECT_EQ (parseOk (doc (drChannel (89, 2))).panLaw, 0);
    EXPECT_EQ (parseOk (doc (drChannel (90, 2) + ",\"panLaw\":\"circular\"")).panLaw, 0);
}

TEST (ProjectDocument, NotesAreReadByTheirShape)
{
    const auto song = parseOk (doc (R"("channels":[{},{}],"patterns":[{"notes":[
        [960, 0, 0, 200, 2],
        [0, 10, 3, 60, 0.5],
        [0, 10, 1, 60, 0.5, 0.5, 7, true],
        [0, 10, 1, 61, 0.5, -9, 999, false, true, true, 0.1, 0.2, 0.3, 40, -4],
        "junk", [1, 2, 3]
    ]}])"));
    const auto& notes = song.patterns[0].notes;
    ASSERT_EQ (notes.size(), 3u);
    // sorted by position, equal positions in written order
    EXPECT_EQ (notes[0].key, 60);
    EXPECT_EQ (notes[0].pan, 0.5f);
    EXPECT_EQ (notes[0].finePitch, 7.0f);
    EXPECT_TRUE (notes[0].muted);
    EXPECT_EQ (notes[1].pan, -1.0f);
    EXPECT_EQ (notes[1].finePitch, 120.0f);
    EXPECT_TRUE (notes[1].slide);
    EXPECT_TRUE (notes[1].porta);
    EXPECT_EQ (notes[1].colourGroup, 15);
    EXPECT_EQ (notes[1].noteTag, 0);
    EXPECT_EQ (notes[2].position, 960);
    EXPECT_EQ (notes[2].length, 1);
    EXPECT_EQ (notes[2].key, 127);
    EXPECT_EQ (notes[2].velocity, 1.0f);
    EXPECT_EQ (notes[2].releaseVelocity, 0.5f);

    // written forms: 5 elements by default, 14 when only the colour group differs
    Song s;
    s.channels.resize (1);
    s.patterns.resize (1);
    Note n;
    s.patterns[0].notes.push_back (n);
    n.colourGroup = 2;
    s.patterns[0].notes.push_back (n);
    const auto root = parseJson (ProjectFile::toJson (s));
    EXPECT_EQ (root["patterns"][0]["notes"][0].size(), 5);
    EXPECT_EQ (root["patterns"][0]["notes"][1].size(), 14);
    EXPECT_EQ ((double) root["patterns"][0]["notes"][1][10], 0.5);
}

TEST (ProjectDocument, MixerLimitsSendsAndTrackModes)
{
    juce::String mixer;
    for (int i = 0; i < 600; ++i)
        mixer << (i > 0 ? "," : "") << "{\"name\":\"I" << i << "\"}";
    auto song = parseOk (doc ("\"mixer\":[" + mixer + "]"));
    EXPECT_EQ (song.mixer.size(), 501u);

    song = parseOk (doc (R"("mixer":[{},{"sends":[[0,1],[2,1],[9,1],[1,0.5]]},{}],
        "channels":[{"mixer":5}],
        "playlistTracks":[[500,"x",false],["3","Bass",false],[0,"a"]],
        "playlistTrackModes":[[0,"audio",0,-1],[1,"audio",4,-1],[2,"instrument",0,0]])"));
    ASSERT_EQ (song.mixer.size(), 6u); // grown to the channel's insert
    EXPECT_EQ (song.mixer[5].name, "Insert 5");
    ASSERT_EQ (song.mixer[1].sends.size(), 2u);
    EXPECT_EQ (song.mixer[1].sends[0].target, 2);
    EXPECT_EQ (song.mixer[1].sends[1].target, 1);
    ASSERT_EQ (song.playlistTracks.size(), 4u);
    EXPECT_EQ (song.playlistTracks[3].name, "Bass");
    EXPECT_EQ (song.playlistTracks[0].mode, 0);
    EXPECT_EQ (song.playlistTracks[1].mode, 1);
    EXPECT_EQ (song.playlistTracks[1].insert, 4);
    EXPECT_EQ (song.playlistTracks[2].mode, 2);
    EXPECT_EQ (song.playlistTracks[2].insert, -1);
}

TEST (ProjectDocument, Conventions)
{
    EXPECT_EQ (ProjectFile::uidToJson (0x1234).toString(), "0000000000001234");
    EXPECT_EQ (ProjectFile::uidFromJson ("ABCDEF"), 0xabcdefu);
    EXPECT_EQ (ProjectFile::uidFromJson ("xyz"), 0u);
    EXPECT_EQ (ProjectFile::uidFromJson ("12345678901234567"), 0u);
    EXPECT_EQ (ProjectFile::uidFromJson (10), 0x10u);

    EXPECT_EQ (ProjectFile::targetFromJson (parseJson (R"(["tempo",0,0,0])")).type, 7);
    EXPECT_EQ (ProjectFile::targetFromJson (parseJson (R"(["Tempo",0,0,0])")).type, 0);
    const auto short3 = ProjectFile::targetFromJson (parseJson (R"(["tempo",1,2])"));
    EXPECT_EQ (short3.type, 0);
    EXPECT_EQ (short3.a, 0);
    EXPECT_EQ (ProjectFile::targetToJson ({ 12, 1, 2, 3 })[0].toString(), "none");

    // rounding to 3 decimals: halves to even in single precision
    Song s;
    for (float swing : { 0.0005f, 0.0015f, 0.0025f })
    {
        s.swing = swing;
        const auto root = parseJson (ProjectFile::toJson (s));
        const double written = root.getProperty ("swing", 0.0);
        EXPECT_EQ (written, swing == 0.0005f ? 0.0 : 0.002) << swing;
    }

    // markers read back sorted, equal ticks in written order
    const auto song = parseOk (doc (R"("patterns":[{"markers":[[960,"b",0,4],[0,"a",0,4],[960,"c",40,0,300],[1,2,3]]}])"));
    const auto& markers = song.patterns[0].markers;
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_EQ (markers[0].name, "a");
    EXPECT_EQ (markers[1].name, "b");
    EXPECT_EQ (markers[2].name, "c");
    EXPECT_EQ (markers[2].numerator, 32);
    EXPECT_EQ (markers[2].denominator, 1);
    EXPECT_EQ (markers[2].action, 255);
}

TEST (ProjectDocument, JsonReaderAgreesWithJuceOnValidText)
{
    const auto text = ProjectFile::toJson (iotest::makeRichSong());
    juce::var ours;
    ASSERT_TRUE (json::parse (text, ours).wasOk());
    const auto theirs = juce::JSON::parse (text);
    EXPECT_EQ (juce::JSON::toString (ours), juce::JSON::toString (theirs));

    juce::var v;
    EXPECT_TRUE (json::parse ("[1, -2147483648, 2147483648, 1.5e3, \"\\u00e9\\ud83d\\ude00\", null, true]", v).wasOk());
    EXPECT_TRUE (v[1].isInt64());
    EXPECT_TRUE (v[2].isInt64());
    EXPECT_EQ ((double) v[3], 1500.0);
    EXPECT_EQ (v[4].toString(), juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x98\x80"));

    EXPECT_TRUE (json::parse ("[123456789012345678901234567890]", v).wasOk());
    EXPECT_TRUE (v[0].isDouble());
    EXPECT_TRUE (json::parse (juce::String::repeatedString ("[", 100000), v).failed());
    EXPECT_TRUE (json::parse ("{\"a\":1,}", v).failed());
    EXPECT_TRUE (json::parse ("[1 2]", v).failed());
}

TEST (ProjectDocument, RandomAndTruncatedTextNeverCrashes)
{
    const auto text = ProjectFile::toJson (iotest::makeRichSong());
    const auto utf8 = text.toStdString();
    juce::String error;
    for (size_t len = 0; len < utf8.size(); len += 97)
        (void) ProjectFile::parse (juce::String::fromUTF8 (utf8.data(), (int) len), error);

    std::mt19937 rng (99);
    const char alphabet[] = "{}[]\",:0123456789-.eE truefalsn\\u";
    for (int round = 0; round < 300; ++round)
    {
        auto mutated = utf8;
        const int edits = 1 + (int) (rng() % 8);
        for (int k = 0; k < edits; ++k)
            mutated[rng() % mutated.size()] = alphabet[rng() % (sizeof (alphabet) - 1)];
        (void) ProjectFile::parse (juce::String::fromUTF8 (mutated.data(), (int) mutated.size()), error);
    }

    // Values of every wrong type in every place: the song still reads.
    auto root = parseJson (text);
    const juce::var odd[] = { juce::var(), juce::var ("text"), juce::var (1e308), juce::var (-1e308), juce::var (true),
                              juce::var (juce::Array<juce::var> {}), juce::var (new juce::DynamicObject()) };
    std::function<void (juce::var&, int)> scramble = [&] (juce::var& v, int depth)
    {
        if (auto* o = v.getDynamicObject())
        {
            auto& props = o->getProperties();
            for (int i = 0; i < props.size(); ++i)
            {
                const auto name = props.getName (i).toString();
                if (name == "format" || name == "version")
                    continue;
                auto* value = props.getVarPointerAt (i);
                if (rng() % 6 == 0)
                    *value = odd[rng() % std::size (odd)];
                else
                    scramble (*value, depth + 1);
            }
        }
        else if (auto* a = v.getArray())
        {
            for (auto& e : *a)
            {
                if (rng() % 6 == 0)
                    e = odd[rng() % std::size (odd)];
                else
                    scramble (e, depth + 1);
            }
        }
    };
    for (int round = 0; round < 20; ++round)
    {
        auto copy = parseJson (text);
        scramble (copy, 0);
        auto song = ProjectFile::parse (juce::JSON::toString (copy), error);
        ASSERT_TRUE (song.has_value());
        // whatever was read, every note refers to an existing channel
        for (const auto& p : song->patterns)
            for (const auto& n : p.notes)
                EXPECT_TRUE (n.channel >= 0 && n.channel < (int) song->channels.size());
        EXPECT_LE (song->mixer.size(), 501u);
    }
}

TEST (ProjectDocument, DeeplyNestedRecordsAreReadWithoutRunningOutOfStack)
{
    // patcher channels inside patcher channels, and parallel slots inside parallel slots, as deep as
    // the JSON reader allows
    juce::String channel = "{\"instrument\":\"synth\"}";
    juce::String slot = "{\"kind\":\"delay\"}";
    for (int i = 0; i < 200; ++i)
    {
        channel = "{\"instrument\":\"patcher\",\"patcher\":{\"nodes\":[{\"channel\":" + channel + "}]}}";
        slot = "{\"kind\":\"parallel\",\"branches\":[{\"chain\":[" + slot + "]}]}";
    }
    juce::String error;
    auto song = ProjectFile::parse (doc ("\"channels\":[" + channel + "],\"mixer\":[{},{\"effects\":[" + slot + "]}]"), error);
    EXPECT_FALSE (song.has_value()); // deeper than the reader takes: refused as a whole
    EXPECT_TRUE (error.startsWith ("invalid JSON: ")) << error;

    channel = "{\"instrument\":\"synth\"}";
    slot = "{\"kind\":\"delay\"}";
    for (int i = 0; i < 60; ++i)
    {
        channel = "{\"instrument\":\"patcher\",\"patcher\":{\"nodes\":[{\"channel\":" + channel + "}]}}";
        slot = "{\"kind\":\"parallel\",\"branches\":[{\"chain\":[" + slot + "]}]}";
    }
    song = ProjectFile::parse (doc ("\"channels\":[" + channel + "],\"mixer\":[{},{\"effects\":[" + slot + "]}]"), error);
    ASSERT_TRUE (song.has_value()) << error;
    const auto* c = &song->channels[0];
    int depth = 0;
    while (! c->patcher.nodes.empty())
    {
        c = &c->patcher.nodes[0].channel;
        ++depth;
    }
    EXPECT_EQ (depth, 60);
    EXPECT_EQ (ProjectFile::parse (ProjectFile::toJson (*song), error).value(), *song);
}
