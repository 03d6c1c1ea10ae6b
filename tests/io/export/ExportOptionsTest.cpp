#include "io/export/ExportOptions.h"
#include "app/CommandLine.h"
#include "app/platform/Folders.h"
#include "ui/prefs/KeyValues.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::exportopts;

TEST (ExportOptions, EmptyTextReadsAsDefaults)
{
    const auto o = fromText ("");
    EXPECT_EQ (o, Options {});
    EXPECT_EQ (o.format, 0);
    EXPECT_EQ (o.wavBits, 24);
    EXPECT_EQ (o.sampleRate, 44100.0);
    EXPECT_EQ (o.dither, 2);
    EXPECT_EQ (o.tail, 1);
    EXPECT_EQ (o.maxTail, 12.0);
    EXPECT_EQ (o.loops, 1);
    EXPECT_FALSE (o.master);
    EXPECT_EQ (o.masterLufs, -14.0);
}

TEST (ExportOptions, ValuesSnapAndClampOnReading)
{
    struct Case
    {
        const char* text;
        std::function<bool (const Options&)> check;
    };
    const Case cases[] {
        { "mp3Kbps=144", [] (const Options& o) { return o.mp3Kbps == 128; } },
        { "oggKbps=1000", [] (const Options& o) { return o.oggKbps == 500; } },
        { "sampleRate=46000", [] (const Options& o) { return o.sampleRate == 44100.0; } },
        { "sampleRate=47000", [] (const Options& o) { return o.sampleRate == 48000.0; } },
        { "sampleRate=nonsense", [] (const Options& o) { return o.sampleRate == 44100.0; } },
        { "format=-1", [] (const Options& o) { return o.format == 0; } },
        { "tail=7", [] (const Options& o) { return o.tail == 1; } },
        { "loops=0", [] (const Options& o) { return o.loops == 1; } },
        { "loops=40", [] (const Options& o) { return o.loops == 16; } },
        { "maxTail=-3", [] (const Options& o) { return o.maxTail == 12.0; } },
        { "maxTail=90", [] (const Options& o) { return o.maxTail == 60.0; } },
        { "maxTail=nan", [] (const Options& o) { return o.maxTail == 12.0; } },
        { "moreFormats=-5", [] (const Options& o) { return o.moreFormats == 0u; } },
        { "moreFormats=99", [] (const Options& o) { return o.moreFormats == 14u; } }, // 15 less the WAV bit
        { "masterLufs=-4", [] (const Options& o) { return o.masterLufs == -14.0; } },
        { "masterLufs=-31", [] (const Options& o) { return o.masterLufs == -14.0; } },
        { "masterLufs=-5", [] (const Options& o) { return o.masterLufs == -5.0; } },
        { "wavBits=24abc", [] (const Options& o) { return o.wavBits == 24; } },
        { "wavBits=20", [] (const Options& o) { return o.wavBits == 24; } },
        { "flacLevel=12", [] (const Options& o) { return o.flacLevel == 8; } },
        { "channels=-2", [] (const Options& o) { return o.channels == 0; } },
        { "normalize= 1 \r", [] (const Options& o) { return o.normalize; } },
        { "dither=1\ndither=0", [] (const Options& o) { return o.dither == 0; } },
        { "format=1\nmoreFormats=3", [] (const Options& o) { return outputFormats (o) == std::vector<int> { 1, 0 }; } },
        { "master=1", [] (const Options& o) { return ! o.master; } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (c.check (fromText (c.text))) << c.text;
}

TEST (ExportOptions, TextRoundTripsAndDropsTheMasterFlag)
{
    Options o;
    EXPECT_EQ (fromText (toText (o)), o);

    o.format = flac;
    o.flacBits = 16;
    o.flacLevel = 8;
    o.sampleRate = 96000.0;
    o.maxTail = 9.5;
    o.masterLufs = -9.5;
    o.moreFormats = 1u | 2u;
    o.channels = 3;
    o.normalize = true;
    o.stemsMaster = true;
    o.playlistMarkers = false;
    o.master = true;
    const auto text = toText (o);
    EXPECT_EQ (text.find ("master="), std::string::npos);
    EXPECT_NE (text.find ("maxTail=9.5\n"), std::string::npos);
    EXPECT_NE (text.find ("masterLufs=-9.5\n"), std::string::npos);
    EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 28);
    auto expected = o;
    expected.master = false;
    EXPECT_EQ (fromText (text), expected);

    // Carriage returns from the toolkit's text writer are accepted; the rate is stored whole.
    o = {};
    o.sampleRate = 44100.7;
    auto crlf = juce::String (toText (o)).replace ("\n", "\r\n").toStdString();
    EXPECT_NE (crlf.find ("sampleRate=44100\r\n"), std::string::npos);
    EXPECT_EQ (fromText (crlf).sampleRate, 44100.0);
}

TEST (ExportOptions, HelpersFollowTheFormat)
{
    Options o;
    o.wavBits = 16;
    o.sampleRate = 44100.0;
    EXPECT_EQ (estimatedBytes (o, 1.0), 176444);
    EXPECT_EQ (estimatedBytes (o, 0.0), 0);
    o.moreFormats = 1u << mp3;
    EXPECT_EQ (estimatedBytes (o, 1.0), 176444 + 40000);

    EXPECT_EQ (mp3SampleRate (88200.0), 44100.0);
    EXPECT_EQ (mp3SampleRate (96000.0), 48000.0);
    EXPECT_EQ (mp3SampleRate (22050.0), 44100.0);
    EXPECT_EQ (mp3SampleRate (32000.0), 32000.0);

    EXPECT_EQ (durationText (59.5), "1:00");
    EXPECT_EQ (durationText (3600.0), "1:00:00");
    EXPECT_EQ (durationText (-2.0), "0:00");
    EXPECT_EQ (durationText (3725.0), "1:02:05");

    EXPECT_DOUBLE_EQ (barsIn (8.0, 120.0, 4), 4.0);
    EXPECT_EQ (barsIn (8.0, 0.0, 4), 0.0);

    Options d;
    for (auto [format, bits, dithered] : { std::tuple { wav, 16, true }, { wav, 32, false }, { flac, 24, true }, { mp3, 16, false }, { ogg, 16, false } })
    {
        d.format = format;
        d.wavBits = bits;
        EXPECT_EQ (needsDither (d), dithered) << format << " " << bits;
    }
    d.format = flac;
    d.dither = 0;
    EXPECT_FALSE (needsDither (d));

    EXPECT_EQ (extension (3), ".flac");
    EXPECT_EQ (extension (9), ".wav");
    EXPECT_EQ (formatForExtension (".MP3"), mp3);
    EXPECT_EQ (formatForExtension (".aiff"), -1);

    // The command line offers the rates the export offers.
    for (const double rate : sampleRateChoices())
        EXPECT_TRUE (isRenderRate (rate)) << rate;
    EXPECT_FALSE (isRenderRate (22050.0));
}

TEST (ExportOptions, RequestsAndRealTimeExportsBecomeOptions)
{
    ExportSettings s;
    s.kind = 0;
    s.sampleRate = 48000.0;
    s.wholeSong = false;
    s.maxTail = 3.0;
    auto o = fromExportSettings (s);
    EXPECT_EQ (o.format, wav);
    EXPECT_EQ (o.wavBits, 16);
    EXPECT_EQ (o.dither, 2);
    EXPECT_EQ (o.range, 1);
    EXPECT_EQ (o.maxTail, 3.0);
    s.kind = 3;
    o = fromExportSettings (s);
    EXPECT_EQ (o.format, flac);
    EXPECT_EQ (o.flacLevel, 0);
    EXPECT_EQ (o.dither, 0);
    EXPECT_EQ (extensionFor (4), ".ogg");
    EXPECT_EQ (extensionFor (7), ".wav");

    Options live;
    live.range = 1;
    live.loops = 4;
    live.stems = 2;
    live.insertEffects = false;
    const auto r = forRealtime (live, 48000.0);
    EXPECT_EQ (r.sampleRate, 48000.0);
    EXPECT_EQ (r.range, 0);
    EXPECT_EQ (r.loops, 1);
    EXPECT_EQ (r.stems, 0);
    EXPECT_TRUE (r.insertEffects);
    EXPECT_FALSE (r.pluginWarmUp);
    EXPECT_EQ (forRealtime (live, 0.0).sampleRate, 44100.0);
}

TEST (ExportOptions, ClipRendersReadTheirOwnFileOrTheExportSettings)
{
    const auto clipFile = platform::settingsFile ("clip-render-settings.txt");
    const auto exportFile = platform::settingsFile ("export-settings.txt");
    clipFile.deleteFile();
    exportFile.getParentDirectory().createDirectory();
    Options saved;
    saved.format = mp3;
    saved.moreFormats = 1u << flac;
    saved.wavBits = 16;
    saved.loops = 5;
    saved.normalize = true;
    ASSERT_TRUE (exportFile.replaceWithText (toText (saved)));

    auto o = loadRenderSettings (1);
    EXPECT_EQ (o.format, wav);
    EXPECT_EQ (o.moreFormats, 0u);
    EXPECT_EQ (o.wavBits, 16);
    EXPECT_EQ (o.loops, 1);
    EXPECT_EQ (o.range, 1);
    EXPECT_TRUE (o.normalize);
    EXPECT_EQ (loadRenderSettings (0).range, 2);

    Options clip;
    clip.wavBits = 32;
    ASSERT_TRUE (clipFile.replaceWithText (toText (clip)));
    EXPECT_EQ (loadRenderSettings (1).wavBits, 32);
    clipFile.deleteFile();
    exportFile.deleteFile();
}

TEST (KeyValues, LinesSplitTrimAndReplace)
{
    const auto values = prefs::parseKeyValues ("a=1\n  b = two words \r\nnoequals\n =skipped\na=3\nc=\nd=x=y");
    EXPECT_EQ (values.size(), 4u);
    EXPECT_EQ (values.at ("a"), "3");
    EXPECT_EQ (values.at ("b"), "two words");
    EXPECT_EQ (values.at ("c"), "");
    EXPECT_EQ (values.at ("d"), "x=y");
}
