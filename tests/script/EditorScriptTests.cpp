#include "script/audioedit/EditorScript.h"
#include "tests/script/ScriptChannel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv::audioedit::script
{
namespace
{
Region marker (std::int64_t at, const char* name)
{
    Region r;
    r.start = r.end = at;
    r.name = name;
    return r;
}

Region region (std::int64_t start, std::int64_t end, const char* name)
{
    auto r = marker (start, name);
    r.end = end;
    return r;
}

Document constantDocument (int channels, std::int64_t length, float value, double rate = 44100.0)
{
    Document d;
    d.audio = silentAudio (channels, rate, length);
    for (auto& c : d.audio.channels)
        std::fill (c.begin(), c.end(), value);
    return d;
}

const std::string& builtIn (const std::string& name)
{
    static const auto scripts = builtInScripts();
    for (const auto& s : scripts)
        if (s.name == name)
            return s.source;
    throw std::runtime_error ("no built-in script " + name);
}

/** Runs a dialog script once to get its form, then again with the given values as answers. */
Outcome runWithAnswers (const std::string& source, Document& document, Range selection, const std::vector<double>& values)
{
    Document scratch = document;
    const auto asked = run (source, scratch, selection, {}, {});
    EXPECT_EQ (asked.status, Outcome::needsForm) << asked.error;
    Form answer = asked.form;
    for (size_t i = 0; i < values.size() && i < answer.fields.size(); ++i)
        answer.fields[i].value = values[i];
    return run (source, document, selection, { answer }, {});
}

TEST (EditorScript, TheGainScriptAsksForItsDialogThenChangesOnlyTheSelection)
{
    auto document = constantDocument (2, 1000, 0.25f);
    const auto asked = run (builtIn ("Gain"), document, { 100, 200 }, {}, {});
    ASSERT_EQ (asked.status, Outcome::needsForm) << asked.error;
    EXPECT_TRUE (asked.error.empty());
    EXPECT_EQ (asked.form.title, "Gain");
    EXPECT_EQ (asked.form.description, "Changes the level of the selection (the whole sample without one).");
    ASSERT_EQ (asked.form.fields.size(), 1u);
    EXPECT_EQ (asked.form.fields[0].kind, 1);
    EXPECT_EQ (asked.form.fields[0].name, "Gain (dB)");
    EXPECT_EQ (asked.form.fields[0].minimum, -24.0);
    EXPECT_EQ (asked.form.fields[0].maximum, 24.0);
    EXPECT_EQ (document.audio.channels[0][150], 0.25f); // asking changed nothing

    const auto done = runWithAnswers (builtIn ("Gain"), document, { 100, 200 }, { 20.0 * std::log10 (2.0) });
    ASSERT_EQ (done.status, Outcome::done) << done.error;
    for (const auto& c : document.audio.channels)
    {
        EXPECT_EQ (c[99], 0.25f);
        EXPECT_FLOAT_EQ (c[100], 0.5f);
        EXPECT_FLOAT_EQ (c[199], 0.5f);
        EXPECT_EQ (c[200], 0.25f);
    }
}

TEST (EditorScript, GeneratorsFillAnEmptyEditorWithOneSecond)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        Document sine;
        sine.audio.sampleRate = rate;
        const auto out = runWithAnswers (builtIn ("Sine tone"), sine, {}, { 441.0, 0.5 });
        ASSERT_EQ (out.status, Outcome::done) << out.error;
        ASSERT_EQ (sine.audio.channels.size(), 2u);
        ASSERT_EQ (sine.audio.length(), (std::int64_t) rate);
        for (std::int64_t n : { (std::int64_t) 0, (std::int64_t) 1, (std::int64_t) 37, (std::int64_t) 1000, (std::int64_t) rate - 1 })
            EXPECT_NEAR (sine.audio.channels[1][(size_t) n], 0.5 * std::sin (2.0 * M_PI * 441.0 * (double) n / rate), 1e-5) << n;
        int crossings = 0;
        const auto& c = sine.audio.channels[0];
        for (size_t i = 1; i < c.size(); ++i)
            crossings += (c[i - 1] < 0.0f) != (c[i] < 0.0f);
        EXPECT_NEAR (crossings, 882, 2);
    }

    Document first, second;
    ASSERT_EQ (runWithAnswers (builtIn ("Noise"), first, {}, { 1.0, 0.25 }).status, Outcome::done);
    ASSERT_EQ (runWithAnswers (builtIn ("Noise"), second, {}, { 1.0, 0.25 }).status, Outcome::done);
    ASSERT_EQ (first.audio.length(), 44100);
    EXPECT_EQ (first.audio.channels, second.audio.channels); // the same noise on every run
    double power = 0.0;
    for (float v : first.audio.channels[0])
        power += (double) v * v;
    EXPECT_NEAR (std::sqrt (power / 44100.0), 0.25, 0.01); // Gaussian, deviation 0.25
    EXPECT_NE (first.audio.channels[0], first.audio.channels[1]);
}

TEST (EditorScript, BitCrusherRingModulatorAndMarkersToRegions)
{
    auto crushed = constantDocument (1, 4, 0.3f);
    crushed.audio.channels[0] = { 0.3f, -0.7f, 0.6f, 0.2f };
    ASSERT_EQ (runWithAnswers (builtIn ("Bit crusher"), crushed, {}, { 1.0, 1.0 }).status, Outcome::done);
    const float expected[] = { 0.0f, -1.0f, 1.0f, 0.0f };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (crushed.audio.channels[0][i], expected[i], 1e-6) << i;

    auto ring = constantDocument (1, 400, 0.5f, 8000.0);
    ASSERT_EQ (runWithAnswers (builtIn ("Ring modulator"), ring, { 100, 300 }, { 1000.0, 1.0 }).status, Outcome::done);
    EXPECT_EQ (ring.audio.channels[0][99], 0.5f);
    EXPECT_NEAR (ring.audio.channels[0][102], 0.5 * std::sin (2 * M_PI * 1000.0 * 2 / 8000.0), 1e-6); // 0.5
    EXPECT_NEAR (ring.audio.channels[0][104], 0.0, 1e-6);

    auto marked = constantDocument (2, 1000, 0.0f);
    marked.regions = { marker (600, "c"), marker (100, "a"), marker (300, "b") };
    sortRegions (marked);
    const auto out = run (builtIn ("Markers to regions"), marked, {}, {}, {});
    ASSERT_EQ (out.status, Outcome::done) << out.error;
    ASSERT_EQ (marked.regions.size(), 3u);
    EXPECT_EQ (marked.regions[0].end, 300);
    EXPECT_EQ (marked.regions[1].end, 600);
    EXPECT_EQ (marked.regions[2].end, 1000);
    Document none = constantDocument (1, 10, 0.0f);
    EXPECT_EQ (run (builtIn ("Markers to regions"), none, {}, {}, {}).status, Outcome::done);
    EXPECT_TRUE (none.regions.empty());
}

TEST (EditorScript, RunsFailuresAndTheShapeOfAScript)
{
    Document empty;
    const auto topLevel = run ("from ezedit import *\nprint(EzadSample.NumChans, EzadSample.Length)\nShowMessage('hi')\n", empty, {}, {}, {});
    EXPECT_EQ (topLevel.status, Outcome::done);
    EXPECT_EQ (topLevel.output, "2 0\n");
    EXPECT_EQ (topLevel.messages, (std::vector<std::string> { "hi" }));
    EXPECT_EQ (empty.audio.channels.size(), 2u);

    Document d = constantDocument (1, 10, 0.0f);
    EXPECT_EQ (run ("from ezedit import *\ndef createDialog():\n    print('asked')\n", d, {}, {}, {}).output, "");

    d.regions = { marker (5, "late") };
    const auto failed = run ("from ezedit import *\nEzadSample.AddRegion('early', 1)\nraise ValueError('no')\n", d, {}, {}, {});
    EXPECT_EQ (failed.status, Outcome::failed);
    EXPECT_NE (failed.error.find ("ValueError: no"), std::string::npos);
    ASSERT_EQ (d.regions.size(), 2u); // the change made before the failure stays

    Document hostile;
    const auto os = run ("import os\n", hostile, {}, {}, {});
    EXPECT_EQ (os.status, Outcome::failed);
    EXPECT_NE (os.error.find ("import of 'os' is not allowed"), std::string::npos);

    Document crlf;
    const auto lineEnds = run ("\xEF\xBB\xBF" "from ezedit import *\r\nprint('a' 'b', r'c' 'd')\r\n", crlf, {}, {}, {});
    EXPECT_EQ (lineEnds.output, "ab cd\n") << lineEnds.error;
}

TEST (EditorScript, AdjacentLiteralsAreMergedOnTheirLine)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "x = 'abc' \"d'e\"", "x = 'abcd\\'e'\n" },
        { "x = 'x' 'y'\t'z'", "x = 'xyz'\n" },
        { "x = r'a' 'b'", "x = r'a' 'b'\n" },
        { "x = 'a'\n'b'", "x = 'a'\n'b'\n" },
        { "# 'a' 'b'", "# 'a' 'b'\n" },
        { "x = '''a''' 'b'", "x = '''a''' 'b'\n" },
        { "x = 'a' '''b'''", "x = 'a' '''b'''\n" },
        { "x = 'a\\'b' 'c'", "x = 'a\\'bc'\n" },
        { "x = 'unclosed", "x = 'unclosed\n" },
        { "a\r\nb\rc", "a\nb\nc\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (prepareSource (c.in), c.out) << c.in;
}

TEST (EditorScript, RandomScriptTextsArePreparedSafely)
{
    std::uint32_t seed = 0x2545f491u;
    auto next = [&] { seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5; return seed; };
    const std::string alphabet = "ab'\"\\#\r\n \t=r\xEF\xBB\xBF";
    for (int round = 0; round < 5000; ++round)
    {
        std::string text;
        const auto length = next() % 60;
        for (std::uint32_t k = 0; k < length; ++k)
            text += alphabet[next() % alphabet.size()];
        const auto prepared = prepareSource (text);
        ASSERT_FALSE (prepared.empty());
        EXPECT_EQ (prepared.back(), '\n') << text;
        EXPECT_EQ (prepared.find ('\r'), std::string::npos) << text;
    }
}

TEST (EditorScript, TheHostModuleClampsAndRefuses)
{
    auto d = constantDocument (2, 30, 0.0f);
    d.regions = { region (5, 20, "region"), marker (12, "marker") };
    const auto out = run (R"(from ezedit import *
import _kelvezadon as ez
s = EzadSample
s.Length = 10
print(s.RegionCount, s.GetRegion(0).SampleStart, s.GetRegion(0).SampleEnd)
s.SetSampleAt(3, 9, 0.5)
s.SetSampleAt(3, 1, 0.5)
s.SetSampleAt(4, 0, float('inf'))
print(s.GetSampleAt(3, 9), s.GetSampleAt(4, 0), s.GetSampleAt(-1, 0))
s.SilenceFromTo(10, 5)
s.InsertSilence(10, 5)
print(s.Length)
s.InsertSilence(10, 10)
print(s.Length, ez.op(0, 'nothing', 0, -1, 0, 0, 0))
try:
    ez.op(0, 'nothing', 0, 3, 0, 0, 0)
except ValueError as e:
    print(e)
s.SampleRate = 500
print(s.SampleRate, s.Length)
n = Sample()
print(n.NumChans, n.Length, n.SampleRate)
n.NumChans = 5
print(n.NumChans)
n.NumChans = 0
print(n.NumChans)
try:
    s.GetRegion(s.RegionCount)
except IndexError as e:
    print(e)
print(s.AddRegion('m', 3, 1), s.GetRegion(0).SampleEnd)
try:
    ez.len(7)
except RuntimeError as e:
    print(e)
try:
    ez.len(0, 1)
except TypeError as e:
    print(e)
try:
    ez.execute('t', 'd', 'not a list', True)
except TypeError as e:
    print(e)
print(Editor.SelectionStartS, Editor.SelectionEndS)
)",
                          d, {}, {}, {});
    ASSERT_EQ (out.status, Outcome::done) << out.error;
    EXPECT_EQ (out.output, "1 5 9\n"
                           "0.5 0.0 0.0\n"
                           "10\n"
                           "11 None\n"
                           "unknown operation\n"
                           "1000 0\n"
                           "2 0 1000\n"
                           "2\n"
                           "1\n"
                           "region index out of range\n"
                           "1 2147483647\n"
                           "this Sample is not available\n"
                           "expected 1 arguments, got 2\n"
                           "controls\n"
                           "0 0\n");
}

TEST (EditorScript, TheClipboardAndFilesComeThroughTheHost)
{
    Audio clipboard = silentAudio (1, 22050.0, 3);
    clipboard.channels[0] = { 0.1f, 0.2f, 0.3f };
    Audio cut;
    std::vector<std::string> asked;
    Host host;
    host.readClipboard = [&] (Audio& a) { a = clipboard; return true; };
    host.writeClipboard = [&] (const Audio& a) { cut = a; };
    host.loadFile = [&] (const std::string& path, Audio& a)
    {
        asked.push_back (path);
        if (path != "tone.wav")
            return false;
        a = silentAudio (2, 48000.0, 5);
        return true;
    };

    auto d = constantDocument (2, 10, 0.0f);
    for (int i = 0; i < 10; ++i)
        d.audio.channels[0][(size_t) i] = (float) i;
    d.regions = { marker (2, "m") };
    const auto source = R"(from ezedit import *
s = EzadSample
s.DeleteFromTo(2, 4, True)
print(s.Length)
c = Sample()
print(c.LoadFromClipboard(), c.NumChans, c.SampleRate, c.Length)
f = Sample()
print(f.LoadFromFile('missing.wav'), f.LoadFromFile('tone.wav'), f.NumChans, f.SampleRate)
print(f.LoadFromFile_Ask())
)";
    const auto first = run (source, d, {}, {}, host);
    ASSERT_EQ (first.status, Outcome::needsForm) << first.error;
    EXPECT_EQ (first.output, "7\nTrue 1 22050 3\nFalse True 2 48000\n");
    EXPECT_EQ (first.form.title, "Open");
    EXPECT_FALSE (first.form.restoreValues);
    ASSERT_EQ (first.form.fields.size(), 1u);
    EXPECT_EQ (first.form.fields[0].kind, 5);
    EXPECT_EQ (first.form.fields[0].name, "File");
    ASSERT_EQ (cut.channels.size(), 2u);
    EXPECT_EQ (cut.channels[0], (std::vector<float> { 2.0f, 3.0f, 4.0f }));
    EXPECT_EQ (d.audio.channels[0][2], 5.0f);

    auto again = constantDocument (2, 10, 0.0f);
    Form answer = first.form;
    answer.fields[0].text = "tone.wav";
    const auto second = run (source, again, {}, { answer }, host);
    ASSERT_EQ (second.status, Outcome::done) << second.error;
    EXPECT_EQ (second.output.substr (second.output.rfind ('\n', second.output.size() - 2) + 1), "True\n");
    EXPECT_EQ (asked.back(), "tone.wav");
}

TEST (EditorScript, RememberedAnswersArePutBackIntoTheirRanges)
{
    Form form;
    form.title = "Gain";
    form.fields.resize (3);
    form.fields[0] = { 1, "Gain (dB)", "", 12.0, -24.0, 24.0, {}, "" };
    form.fields[1] = { 5, "Name", "", 0.0, 0.0, 0.0, {}, "kept text" };
    form.fields[2] = { 2, "Steps", "", 3.0, 1.0, 8.0, {}, "" };
    rememberForm ("my script", form);

    Form narrower = form;
    narrower.fields[0].maximum = 6.0;
    narrower.fields[0].value = 0.0;
    narrower.fields[1].text.clear();
    narrower.fields[2].kind = 1; // another kind: not restored
    narrower.fields[2].value = 7.0;
    restoreForm ("my script", narrower);
    EXPECT_EQ (narrower.fields[0].value, 6.0);
    EXPECT_EQ (narrower.fields[1].text, "kept text");
    EXPECT_EQ (narrower.fields[2].value, 7.0);

    Form fresh = form;
    fresh.fields[0].value = 0.0;
    fresh.restoreValues = false;
    restoreForm ("my script", fresh);
    EXPECT_EQ (fresh.fields[0].value, 0.0);
    restoreForm ("another script", fresh);
    EXPECT_EQ (fresh.fields[0].value, 0.0);
}

TEST (EditorScript, APythonThreadWithoutFreeSlotsSaysItIsBusy)
{
    nfx::test::RenderingMode offline (true);
    std::vector<std::unique_ptr<nfx::Processor>> held;
    for (int i = 0; i < 15; ++i)
        held.push_back (nfx::createProcessor ({ nfx::scriptKind, 0, nfx::test::scriptPayload ("import redaz as nfx\n"), 0 }));
    Document d;
    const auto busy = run ("print(1)\n", d, {}, {}, {});
    EXPECT_EQ (busy.status, Outcome::failed);
    EXPECT_EQ (busy.error, "Python is busy (too many scripts are running).");
    held.clear();
    EXPECT_EQ (run ("print(1)\n", d, {}, {}, {}).output, "1\n");
}
} // namespace
} // namespace kelv::audioedit::script
