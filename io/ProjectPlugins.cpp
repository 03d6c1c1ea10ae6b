#include "io/ForeignPluginText.h"
#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

namespace kelv::ProjectFile
{
using namespace pjson;

juce::var pluginRefToJson (const PluginRef& ref)
{
    auto v = newObject();
    auto& o = obj (v);
    o.setProperty ("id", text (ref.id));
    o.setProperty ("name", text (ref.name));
    o.setProperty ("state", text (ref.state));
    if (ref.foreign.format != 0)
        o.setProperty ("foreign", text (encodeForeignPlugin (ref.foreign)));
    if (ref.fixedBuffers)
        o.setProperty ("fixedBuffers", true);
    if (ref.separateProcess)
        o.setProperty ("separateProcess", true);
    if (! ref.threaded)
        o.setProperty ("threaded", false);
    if (ref.maxSizeBuffers)
        o.setProperty ("maxSizeBuffers", true);
    if (! ref.allowIdleBypass)
        o.setProperty ("allowIdleBypass", false);
    if (ref.hostMaxBuffer)
        o.setProperty ("hostMaxBuffer", true);
    if (ref.midiInPort >= 0)
        o.setProperty ("midiInPort", ref.midiInPort);
    if (ref.midiOutPort >= 0)
        o.setProperty ("midiOutPort", ref.midiOutPort);
    if (! ref.notifyRender)
        o.setProperty ("notifyRender", false);
    if (ref.latencyMs >= 0.0f)
        o.setProperty ("latencyMs", asIs (ref.latencyMs));
    if (! ref.releaseVelocity)
        o.setProperty ("releaseVelocity", false);
    if (ref.sendBendRange)
        o.setProperty ("sendBendRange", true);
    if (ref.bendRange != 12)
        o.setProperty ("bendRange", ref.bendRange);
    if (ref.modXAftertouch)
        o.setProperty ("modXAftertouch", true);
    if (! ref.allNotesOffOnStop)
        o.setProperty ("allNotesOffOnStop", false);
    if (! ref.resetOnFlush)
        o.setProperty ("resetOnFlush", false);
    if (! ref.sendLoopPosition)
        o.setProperty ("sendLoopPosition", false);
    return v;
}

PluginRef pluginRefFromJson (const juce::var& r)
{
    PluginRef ref;
    ref.id = textOr (r, "id");
    ref.name = textOr (r, "name");
    ref.state = textOr (r, "state");
    if (has (r, "foreign") && ! decodeForeignPlugin (textOr (r, "foreign"), ref.foreign))
        ref.foreign = ForeignPlugin {};

    auto port = [] (std::int64_t v) { return (std::int32_t) (v < 0 ? -1 : std::min<std::int64_t> (v, 255)); };
    ref.fixedBuffers = boolOr (r, "fixedBuffers", false);
    ref.separateProcess = boolOr (r, "separateProcess", false);
    ref.threaded = boolOr (r, "threaded", true);
    ref.maxSizeBuffers = boolOr (r, "maxSizeBuffers", false);
    ref.allowIdleBypass = boolOr (r, "allowIdleBypass", true);
    ref.hostMaxBuffer = boolOr (r, "hostMaxBuffer", false);
    ref.midiInPort = port (int64Or (r, "midiInPort", -1));
    ref.midiOutPort = port (int64Or (r, "midiOutPort", -1));
    ref.notifyRender = boolOr (r, "notifyRender", true);
    ref.latencyMs = has (r, "latencyMs") ? clampNarrow (toDouble (get (r, "latencyMs")), 0.0f, 2000.0f) : -1.0f;
    ref.releaseVelocity = boolOr (r, "releaseVelocity", true);
    ref.sendBendRange = boolOr (r, "sendBendRange", false);
    const auto bend = int64Or (r, "bendRange", 12);
    ref.bendRange = (std::int32_t) (bend <= 0 ? 1 : std::min<std::int64_t> (bend, 48));
    ref.modXAftertouch = boolOr (r, "modXAftertouch", false);
    ref.allNotesOffOnStop = boolOr (r, "allNotesOffOnStop", true);
    ref.resetOnFlush = boolOr (r, "resetOnFlush", true);
    ref.sendLoopPosition = boolOr (r, "sendLoopPosition", true);
    return ref;
}

juce::var drOriginToJson (const DrOrigin& origin)
{
    auto v = newObject();
    auto& o = obj (v);
    o.setProperty ("plugin", text (origin.name));
    if (! origin.state.empty())
        o.setProperty ("state", text (base64Encode (origin.state)));
    o.setProperty ("print", text (hexText (origin.print)));
    return v;
}

DrOrigin drOriginFromJson (const juce::var& r)
{
    DrOrigin origin;
    if (! pjson::isObj (r))
        return origin;
    origin.name = textOr (r, "plugin");
    const auto state = textOr (r, "state");
    if (! state.empty())
        if (auto bytes = base64Decode (state))
            origin.state = std::move (*bytes);
    origin.print = hexValue (textOr (r, "print"));
    return origin;
}
} // namespace kelv::ProjectFile
