#include "instruments/nfx/NoteEffectState.h"
#include "model/PatcherNodes.h"
#include "script/nfx/RedazModule.h"
#include "script/nfx/ScriptInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace kelv::nfx::script
{
namespace
{
Control control (ControlKind kind, double min, double max, double defaultValue = 0.0)
{
    Control c;
    c.kind = kind;
    c.min = min;
    c.max = max;
    c.defaultValue = defaultValue;
    return c;
}

TEST (ScriptInfo, DescribesTheDialogItsControlsAndOutputs)
{
    const auto info = describe (R"(import redaz as nfx
def createDialog():
    d = nfx.ZivDialog('Arp', 'Plays chords apart')
    d.addInputKnob('Gain', 0.5, -12, 12, 'level')
    d.addInputKnob('Gain', 1, 0, 2)
    d.addGroup('Mix')
    d.AddInputKnobInt('Steps', 4, 1, 16)
    d.addInputCheckbox('On', True)
    d.addInputSurface('Pad')
    d.endGroup()
    d.addInputCombo('Mode', 'a,b, c', 1)
    d.addinputtext('Name', 'x')
    d.addInput('Amount', 0.25)
    d._controls.append((9.5, 'Dropped', '', 'Dropped', 0, 0, 1, None, ''))
    d._controls.append((-2, 'Negative', '', 'Negative', 3, 0, 1, None, ''))
    d._controls.append((0, 'Short'))
    return d
nfx.addOutputController('Level', 0.5)
nfx.addOutputController('Level', 0.9)
nfx.AddOutputController('Other')
def onTick(): pass
)");
    ASSERT_TRUE (info->ok) << info->error;
    EXPECT_EQ (info->title, "Arp");
    EXPECT_EQ (info->description, "Plays chords apart");
    EXPECT_TRUE (info->hasOnTick);
    EXPECT_TRUE (info->hasCreateDialog);
    EXPECT_FALSE (info->hasOnTriggerVoice);
    struct Expected
    {
        const char* name;
        ControlKind kind;
        double defaultValue, min, max;
    };
    const Expected expected[] = {
        { "Gain", ControlKind::knob, 0.5, -12, 12 },      { "Mix: Steps", ControlKind::knobInt, 4, 1, 16 },
        { "Mix: On", ControlKind::checkbox, 1, 0, 1 },     { "Mode", ControlKind::combo, 1, 0, 2 },
        { "Name", ControlKind::text, 0, 0, 0 },            { "Amount", ControlKind::input, 0.25, 0, 1 },
        { "Negative", ControlKind::knob, 3, 0, 1 },
    };
    ASSERT_EQ (info->controls.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& c = info->controls[i];
        EXPECT_EQ (c.name, expected[i].name);
        EXPECT_EQ (c.kind, expected[i].kind) << c.name;
        EXPECT_DOUBLE_EQ (c.defaultValue, expected[i].defaultValue) << c.name;
        EXPECT_DOUBLE_EQ (c.min, expected[i].min) << c.name;
        EXPECT_DOUBLE_EQ (c.max, expected[i].max) << c.name;
    }
    EXPECT_EQ (info->controls[0].hint, "level");
    EXPECT_EQ (info->controls[1].group, "Mix");
    EXPECT_EQ (info->controls[1].label, "Steps");
    EXPECT_EQ (info->controls[3].options, (std::vector<std::string> { "a", "b", " c" }));
    EXPECT_EQ (info->controls[4].defaultText, "x");
    EXPECT_EQ (info->outputNames, (std::vector<std::string> { "Level", "Other" }));
    EXPECT_EQ (info->outputDefaults, (std::vector<double> { 0.5, 0.0 }));
    EXPECT_EQ (info->indexOf ("Mode"), 3);
    EXPECT_EQ (info->indexOf ("Pad"), -1);
}

TEST (ScriptInfo, FailuresAreTextsAndAreCachedToo)
{
    struct Case
    {
        const char* source;
        const char* error; // found in the error text
    };
    const Case cases[] = {
        { "import redaz as nfx\ndef f(:\n", "SyntaxError" },
        { "import redaz as nfx\ndef createDialog():\n    return None\n", "createDialog() must return a nfx.ZivDialog" },
        { "import redaz as nfx\ndef createDialog():\n    raise KeyError('k')\n", "KeyError: 'k'" },
        { "import redaz as nfx\nd = nfx.ZivDialog()\nd.foo\n", "AttributeError: foo" },
        { "import redaz as nfx\nwhile True: pass\n", "TimeoutError" },
        { "import socket\n", "import of 'socket' is not allowed" },
    };
    for (const auto& c : cases)
    {
        const auto info = describe (c.source);
        EXPECT_FALSE (info->ok) << c.source;
        EXPECT_NE (info->error.find (c.error), std::string::npos) << c.source << "\n gave: " << info->error;
        EXPECT_TRUE (info->controls.empty());
        EXPECT_EQ (describe (c.source), info); // the failure is cached, not run again
    }

    const auto plain = describePreset (defaultScriptPreset());
    EXPECT_TRUE (plain->ok) << plain->error;
    EXPECT_FALSE (plain->hasCreateDialog);
    EXPECT_TRUE (plain->title.empty() && plain->controls.empty());
}

TEST (ScriptInfo, ScriptTextIsNormalisedBeforeItRuns)
{
    EXPECT_EQ (normaliseSource ("\xEF\xBB\xBF" "a\r\nb\rc\fd\ve"), "a\nb\nc d e\n");
    const auto info = describe ("\xEF\xBB\xBF" "import redaz as nfx\r\nx = 1\r\f\rprint(x)\r\n");
    EXPECT_TRUE (info->ok) << info->error;
    EXPECT_EQ (info->output, "1\n");
}

TEST (ScriptInfo, TheRedazModuleBehavesAsScriptsExpect)
{
    // Scripts only described run without a channel: the host answers neutrally.
    const auto info = describe (R"(import redaz as nfx
v = nfx.Voice()
v.length = 0.5
v.trigger()
print(v._id, v._until, len(nfx.context.voices))
try:
    v.trigger()
except RuntimeError as e:
    print(e)
incoming = nfx._in_on(7, 60, 0.0, 0.8, 0.5, 0.0, 0.0, 0.0, 0)
try:
    incoming.trigger()
except RuntimeError as e:
    print(e)
try:
    nfx.Voice().release()
except RuntimeError as e:
    print(e)
snapshot = nfx.context.voices
snapshot.pop()
print(len(nfx.context.voices))
nfx._tick(5)
print(nfx.context.ticks, len(nfx.context.voices))
v.release()
w = nfx.Voice(incoming)
print(w.note, w._id, nfx._in_off(7, 0.1).releaseVelocity, nfx._in_off(7, 0.1))
d = nfx.ZivDialog('t')
d.addGroup('Env')
d.addInputKnob('Attack', 0.1, 0, 1)
print(d._controls[0][1], d.getInputValue('Env: Attack'), d.getInputValue('Attack'))
)");
    ASSERT_TRUE (info->ok) << info->error;
    EXPECT_EQ (info->output, "1 1 1\n"
                             "A voice can only be triggered once.\n"
                             "Incoming voice cannot be triggered. Make a copy of the voice and trigger that instead.\n"
                             "Trying to release a voice that never been triggered.\n"
                             "1\n"
                             "5 0\n"
                             "60 0 0.1 None\n"
                             "Env: Attack 0 0.0\n");
    EXPECT_NE (std::string (helpText()).find ("import redaz as nfx"), std::string::npos);
}

TEST (ScriptInfo, ValuesAreClampedMappedAndSaved)
{
    const auto knob = control (ControlKind::knob, -12, 12, 1);
    const auto knobInt = control (ControlKind::knobInt, 1, 5, 2);
    const auto checkbox = control (ControlKind::checkbox, 0, 1);
    const auto surface = control (ControlKind::surface, 0, 1);
    const auto input = control (ControlKind::input, 0, 1, 0.5);
    EXPECT_EQ (clampValue (knobInt, 2.5), 3.0);
    EXPECT_EQ (clampValue (knobInt, 9), 5.0);
    EXPECT_EQ (clampValue (knobInt, NAN), 2.0);
    EXPECT_EQ (clampValue (knob, INFINITY), 1.0);
    EXPECT_EQ (clampValue (control (ControlKind::knob, 5, -5), 9), 5.0);
    EXPECT_EQ (clampValue (control (ControlKind::text, 0, 9), 4), 0.0);
    EXPECT_EQ (fromNormalized (knob, 0.25), -6.0);
    EXPECT_EQ (fromNormalized (checkbox, 0.5), 1.0);
    EXPECT_EQ (fromNormalized (knobInt, 0.3), 2.0);
    EXPECT_EQ (fromNormalized (knob, NAN), -12.0);
    EXPECT_EQ (fromNormalized (input, 7), 1.0);

    struct Saved
    {
        Control c;
        double number;
        const char* text;
    };
    const Saved saved[] = {
        { control (ControlKind::knob, 0, 10), 2.5, "65536" },
        { control (ControlKind::knob, 0, 10), 10, "262144" },
        { input, 0.5, "131072" },
        { surface, 0.5, "1056964608" },
        { knobInt, 4, "4" },
        { control (ControlKind::combo, 0, 3), 2, "2" },
    };
    for (const auto& s : saved)
    {
        EXPECT_EQ (formatSavedValue (s.c, s.number, ""), s.text);
        EXPECT_DOUBLE_EQ (parseSavedValue (s.c, s.text), s.number) << s.text;
    }
    EXPECT_EQ (formatSavedValue (control (ControlKind::knob, 3, 3), 3, ""), "0");
    EXPECT_EQ (formatSavedValue (knob, NAN, ""), "0");
    EXPECT_EQ (formatSavedValue (control (ControlKind::text, 0, 0), 0, "hello"), "hello");
    EXPECT_EQ (parseSavedValue (knob, "letters"), 1.0);
    EXPECT_EQ (parseSavedValue (knob, "nan"), 1.0);
    EXPECT_EQ (parseSavedValue (knobInt, "x"), 2.0);
    EXPECT_EQ (parseSavedValue (surface, "x"), 0.0);
    EXPECT_EQ (parseSavedValue (surface, "3212836864"), 0.0); // a negative float's bits
    EXPECT_EQ (parseSavedValue (surface, "2139095040"), 0.0); // infinity's bits
    EXPECT_EQ (parseSavedValue (surface, "1073741824"), 1.0); // 2.0, at most 1
    EXPECT_EQ (parseSavedValue (surface, "1e300"), 0.0);
}

TEST (ScriptInfo, PresetValuesSurfaceControlsAndRewriting)
{
    Info info;
    info.ok = true;
    info.controls = { control (ControlKind::knob, 0, 10, 5), control (ControlKind::text, 0, 0) };
    info.controls[0].name = "Gain";
    info.controls[1].name = "Name";
    info.controls[1].defaultText = "none";

    std::string preset = defaultScriptPreset();
    setScriptParameters (preset, { { "Speed", "131072" }, { "Gain", "65536" }, { "Name", "abc=d" } });
    auto values = valuesFromPreset (info, preset);
    EXPECT_EQ (values.values, (std::vector<double> { 2.5, 0.0 }));
    EXPECT_EQ (values.texts, (std::vector<std::string> { "", "abc=d" }));
    EXPECT_EQ (withSurfaceControls (info, preset).controls.size(), 2u); // no surface: Speed is ignored

    auto surfaced = preset + "[Surface]\r\n";
    const auto extended = withSurfaceControls (info, surfaced);
    ASSERT_EQ (extended.controls.size(), 3u);
    EXPECT_EQ (extended.controls[2].name, "Speed");
    EXPECT_EQ (extended.controls[2].group, "Surface");
    EXPECT_EQ (extended.controls[2].kind, ControlKind::surface);
    const double speed = valuesFromPreset (extended, surfaced).values[2]; // read as a float's bits: tiny
    EXPECT_GT (speed, 0.0);
    EXPECT_LT (speed, 1.0e-30);

    values.values[0] = 10.0;
    values.texts[1] = "new";
    writeValues (preset, info, values);
    EXPECT_EQ (scriptParameters (preset),
               (std::vector<std::pair<std::string, std::string>> { { "Gain", "262144" }, { "Name", "new" }, { "Speed", "131072" } }));
    EXPECT_EQ (defaultValues (info).texts[1], "none");
}

TEST (ScriptInfo, TheDescribeCacheIsEmptiedPastSixtyFourEntries)
{
    auto source = [] (int i) { return "import redaz as nfx\n# cache test " + std::to_string (i) + "\n"; };
    const auto first = describe (source (0));
    EXPECT_EQ (describe (source (0)), first);
    for (int i = 1; i < 70; ++i)
        describe (source (i));
    EXPECT_NE (describe (source (0)), first); // emptied on the way, so described afresh
}

TEST (ScriptInfo, RandomPresetTextsAreReadSafely)
{
    Info info;
    info.controls = { control (ControlKind::knob, 0, 10, 5), control (ControlKind::surface, 0, 1), control (ControlKind::text, 0, 0),
                      control (ControlKind::combo, 0, 3) };
    for (size_t i = 0; i < info.controls.size(); ++i)
        info.controls[i].name = std::string (1, (char) ('a' + i));
    std::uint32_t seed = 0x9e3779b9u;
    auto next = [&] { seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5; return seed; };
    const std::string alphabet = "ab=\r\n[]SurfacePameters0123456789.e-+ \xEF\xBB\xBF\xFF";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        const auto length = next() % 120;
        for (std::uint32_t k = 0; k < length; ++k)
            text += alphabet[next() % alphabet.size()];
        const auto values = valuesFromPreset (withSurfaceControls (info, text), text);
        for (double v : values.values)
            EXPECT_TRUE (std::isfinite (v)) << text;
        writeValues (text, info, values);
        EXPECT_EQ (valuesFromPreset (info, text).values.size(), info.controls.size());
    }
}
} // namespace
} // namespace kelv::nfx::script

namespace kelv::nfx::script
{
TEST (ScriptInfo, PatcherPinsOfAScriptNodeComeFromItsCachedDescription)
{
    auto scriptNode = [] (const std::string& source)
    {
        PatchNode node;
        node.kind = PatchNode::channelNode;
        initChannel (node.channel, scriptKind);
        auto preset = defaultScriptPreset();
        setScriptSource (preset, source);
        node.channel.pluginState = encodeState ({ scriptKind, 0, encodeScriptPayload (preset), 0 });
        return node;
    };
    const std::string source = "import redaz as nfx\nnfx.addOutputController('A', 0.5)\nnfx.addOutputController('B')\n"
                               "nfx.addOutputController('C')\n# pins\n";
    const auto node = scriptNode (source);
    describe ("import redaz as nfx\n# another\n"); // the runtime now answers for what it has described
    EXPECT_EQ (patcher::pinsOf (node).controlOuts, 0);
    EXPECT_EQ (cachedDescription (source), nullptr);
    ASSERT_TRUE (describe (source)->ok);
    EXPECT_EQ (patcher::pinsOf (node).controlOuts, 3);
    EXPECT_EQ (patcher::pinsOf (node).midiOuts, 16);
}
} // namespace kelv::nfx::script
