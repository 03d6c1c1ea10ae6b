#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/drbasic/SendTarget.h"

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    constexpr int sendKind = 84;
    constexpr int parallelKind = 15;
    constexpr int pluginKind = 4;
    const std::array<float, 9> defaultEq { 0.0f, 0.0f, 0.0f, 90.0f, 1500.0f, 8000.0f, 0.267f, 0.267f, 0.267f };

    juce::var floatList (const float* values, size_t count)
    {
        auto a = newArray();
        for (size_t i = 0; i < count; ++i)
            push (a, std::isfinite (values[i]) ? shortestFloatText (values[i]) : 0.0);
        return a;
    }

    bool hasPatcher (int kind) { return kind == 91 || kind == 105; }
} // namespace

juce::var effectSlotToJson (const EffectSlot& s)
{
    auto v = newObject();
    auto& o = obj (v);
    o.setProperty ("kind", juce::String (effectKindName (toEffectKind (s.kind))));
    o.setProperty ("on", s.on);
    const auto stored = s.kind == pluginKind ? 0 : std::min<std::uint64_t> (s.storedParamCount(), EffectSlot::numParams);
    o.setProperty ("params", floatList (s.params.data(), (size_t) stored));
    if (s.kind == sendKind)
        o.setProperty ("sendSpan", 500);
    if (s.mix < 1.0f)
        o.setProperty ("mix", roundF (s.mix, 4));
    if (! s.idleBypass)
        o.setProperty ("idleBypass", false);
    if (s.row >= 0)
        o.setProperty ("row", s.row);
    if (s.sidechain >= 0)
        o.setProperty ("sidechain", s.sidechain);
    if (s.sidechain2 >= 0)
        o.setProperty ("sidechain2", s.sidechain2);
    if (s.sendTransient > 0)
        o.setProperty ("sendTransient", s.sendTransient);
    if (s.sendSustain > 0)
        o.setProperty ("sendSustain", s.sendSustain);
    if (! s.state.empty())
        o.setProperty ("state", text (base64Encode (s.state)));
    setIfNotEmpty (o, "sample", s.sample);
    if (! s.drOrigin.name.empty())
        o.setProperty ("drOrigin", drOriginToJson (s.drOrigin));
    setIfNotEmpty (o, "preset", s.preset);
    if (! s.abOther.empty())
    {
        o.setProperty ("abOther", floatList (s.abOther.data(), s.abOther.size()));
        if (s.abB)
            o.setProperty ("abB", true);
    }
    if (s.kind == pluginKind)
        o.setProperty ("plugin", pluginRefToJson (s.plugin));
    else if (! s.substituteFor.id.empty() || s.substituteFor.foreign.format != 0)
        o.setProperty ("substituteFor", pluginRefToJson (s.substituteFor));
    if (hasPatcher (s.kind))
        o.setProperty ("patcher", patcherToVar (s.patcher));
    if (s.kind == parallelKind)
    {
        auto branches = newArray();
        for (const auto& b : s.branches)
        {
            auto bv = newObject();
            obj (bv).setProperty ("gain", asIs (b.gain));
            auto chain = newArray();
            for (const auto& inner : b.chain)
                push (chain, effectSlotToJson (inner));
            obj (bv).setProperty ("chain", chain);
            push (branches, bv);
        }
        o.setProperty ("branches", branches);
        if (! s.links.empty())
        {
            auto links = newArray();
            for (const auto& l : s.links)
            {
                auto lv = newObject();
                auto& lo = obj (lv);
                lo.setProperty ("branch", l.branch);
                lo.setProperty ("source", l.source);
                lo.setProperty ("target", l.target);
                lo.setProperty ("param", l.param);
                auto curve = newArray();
                for (float x : l.curve)
                    push (curve, asIs (x));
                lo.setProperty ("curve", curve);
                push (links, lv);
            }
            o.setProperty ("links", links);
        }
    }
    return v;
}

std::optional<EffectSlot> effectSlotFromJson (const juce::var& r)
{
    const auto kindName = textOr (r, "kind");
    const auto kind = effectKindFromName (kindName);
    if (! kind.has_value() || ! has (r, "kind"))
        return std::nullopt;

    EffectSlot s;
    if (*kind == EffectKind::plugin)
        s.params.fill (0.0f);
    else
        s = initEffectSlot (*kind);
    s.kind = toInt (*kind);

    s.on = boolOr (r, "on", true);
    s.mix = clampNarrow (doubleOr (r, "mix", 1.0), 0.0f, 1.0f);
    s.idleBypass = boolOr (r, "idleBypass", true);
    const auto row = int64Or (r, "row", -1);
    s.row = (std::int32_t) (row < 0 ? -1 : std::min<std::int64_t> (row, 9));

    if (const auto* params = array (get (r, "params")))
    {
        for (int i = 0; i < params->size() && i < EffectSlot::numParams; ++i)
            s.params[(size_t) i] = clampNarrow (toDouble (params->getReference (i)), 0.0f, 1.0f);
        s.fillMissingParams ((std::uint64_t) params->size());
    }

    int span = 0;
    if (s.kind == sendKind)
    {
        span = (int) clampI (int64Or (r, "sendSpan", 127), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (span >= 1)
            s.params[3] = drbasic::sendTargetFromSpan (s.params[3], span);
    }

    s.plugin = pluginRefFromJson (get (r, "plugin"));
    if (s.kind != pluginKind && has (r, "substituteFor"))
        s.substituteFor = pluginRefFromJson (get (r, "substituteFor"));

    auto insertIndex = [&] (const char* key, std::int64_t absent, std::int64_t lo)
    {
        const auto x = int64Or (r, key, absent);
        return (std::int32_t) (x < lo ? lo : std::min<std::int64_t> (x, 500));
    };
    s.sidechain = insertIndex ("sidechain", -1, -1);
    s.sidechain2 = insertIndex ("sidechain2", -1, -1);
    s.sendTransient = insertIndex ("sendTransient", 0, 0);
    s.sendSustain = insertIndex ("sendSustain", 0, 0);
    s.sample = textOr (r, "sample");
    s.preset = textOr (r, "preset");

    if (const auto* ab = array (get (r, "abOther")))
    {
        s.abOther.clear();
        for (int i = 0; i < ab->size() && i < EffectSlot::numParams; ++i)
            s.abOther.push_back (clampNarrow (toDouble (ab->getReference (i)), 0.0f, 1.0f));
        if (s.kind == sendKind && span >= 1 && s.abOther.size() >= 4)
            s.abOther[3] = drbasic::sendTargetFromSpan (s.abOther[3], span);
        s.abB = boolOr (r, "abB", false);
    }

    if (has (r, "state"))
        if (auto bytes = base64Decode (textOr (r, "state")))
            s.state = std::move (*bytes);
    if (has (r, "drOrigin"))
        s.drOrigin = drOriginFromJson (get (r, "drOrigin"));

    if (const auto* branches = array (get (r, "branches")))
    {
        s.branches.clear();
        for (const auto& b : *branches)
        {
            ParallelChain chain;
            chain.gain = clampNarrow (doubleOr (b, "gain", 1.0), 0.0f, 4.0f);
            if (const auto* slots = array (get (b, "chain")))
                for (const auto& inner : *slots)
                    if (auto slot = effectSlotFromJson (inner))
                        chain.chain.push_back (std::move (*slot));
            s.branches.push_back (std::move (chain));
        }
    }

    if (hasPatcher (s.kind) && has (r, "patcher"))
        s.patcher = patcherFromVar (get (r, "patcher"), Song {});

    if (const auto* links = array (get (r, "links")))
    {
        s.links.clear();
        for (const auto& l : *links)
        {
            Branch link;
            link.branch = toInt (get (l, "branch"));
            link.source = toInt (get (l, "source"));
            link.target = toInt (get (l, "target"));
            link.param = (std::int32_t) clampI (toInt64 (get (l, "param")), 0, 191);
            if (const auto* curve = array (get (l, "curve")))
                for (const auto& x : *curve)
                    link.curve.push_back (clampNarrow (toDouble (x), 0.0f, 1.0f));
            if (link.branch >= 0 && link.branch < (int) s.branches.size() && link.curve.size() >= 2)
                s.links.push_back (std::move (link));
        }
    }
    return s;
}

juce::var insertToJson (const Insert& in)
{
    auto v = newObject();
    auto& o = obj (v);
    o.setProperty ("name", text (in.name));
    o.setProperty ("volume", asIs (in.volume));
    o.setProperty ("pan", asIs (in.pan));
    o.setProperty ("muted", in.muted);
    o.setProperty ("solo", in.solo);
    if (! in.soloSources)
        o.setProperty ("soloSources", false);
    if (! in.threaded)
        o.setProperty ("threaded", false);
    if (in.separator)
        o.setProperty ("separator", true);
    if (in.dock != 1)
        o.setProperty ("dock", in.dock == 0 ? "left" : "right");
    if (! in.toMaster)
        o.setProperty ("toMaster", false);
    if (in.masterLevel != 1.0f)
        o.setProperty ("masterLevel", roundF (in.masterLevel, 4));
    if (in.colour != 0)
        o.setProperty ("colour", colourText (in.colour));
    if (in.stereo != 0.0f)
        o.setProperty ("stereo", roundF (in.stereo, 3));
    if (in.invertPhase)
        o.setProperty ("invertPhase", true);
    if (in.swapChannels)
        o.setProperty ("swap", true);
    if (in.inputChannel >= 0)
    {
        o.setProperty ("input", in.inputChannel);
        if (! in.inputStereo)
            o.setProperty ("inputMono", true);
    }
    if (in.monitor != 2)
        o.setProperty ("monitor", (int) in.monitor);
    if (in.recordSafe)
        o.setProperty ("recordSafe", true);
    setIfNotEmpty (o, "recordTo", in.recordTo);
    if (in.recordSource != 3)
        o.setProperty ("recordSource", (int) in.recordSource);
    if (in.recordDryToo)
        o.setProperty ("recordDryToo", true);
    if (in.latencyMs != 0.0f)
        o.setProperty ("latencyMs", roundF (in.latencyMs, 3));
    if (in.latencyBypass != 0)
        o.setProperty ("latencyBypass", in.latencyBypass == 1 ? "always" : "whenIdle");
    if (! in.compensateMasterLatency)
        o.setProperty ("compensateMaster", false);
    if (in.icon != 0)
        o.setProperty ("icon", in.icon);
    if (in.outputChannel != -2)
    {
        o.setProperty ("output", in.outputChannel);
        if (in.outputMode != 0)
            o.setProperty ("outputMode", in.outputMode == 1 ? "mono" : in.outputMode == 2 ? "left" : "right");
    }
    bool eqDefault = true;
    for (size_t i = 0; i < 9; ++i)
        eqDefault = eqDefault && in.eq[i] == defaultEq[i];
    if (! eqDefault)
    {
        auto eq = newArray();
        for (float x : in.eq)
            push (eq, asIs (x));
        o.setProperty ("eq", eq);
    }
    if (! in.sends.empty())
    {
        auto sends = newArray();
        for (const auto& s : in.sends)
        {
            auto a = newArray();
            push (a, s.target);
            push (a, roundF (s.level, 4));
            push (sends, a);
        }
        o.setProperty ("sends", sends);
    }
    if (! in.effects.empty())
    {
        auto effects = newArray();
        for (const auto& slot : in.effects)
            push (effects, effectSlotToJson (slot));
        o.setProperty ("effects", effects);
    }
    if (! in.standIns.empty())
        o.setProperty ("standIns", standInsToJson (in.standIns));
    return v;
}

Insert insertFromJson (const juce::var& r)
{
    Insert in;
    in.name = textOr (r, "name");
    in.volume = clampNarrow (doubleOr (r, "volume", 0.8), 0.0f, 1.0f);
    in.pan = clampNarrow (doubleOr (r, "pan", 0.0), -1.0f, 1.0f);
    in.muted = boolOr (r, "muted", false);
    in.solo = boolOr (r, "solo", false);
    in.soloSources = boolOr (r, "soloSources", true);
    in.threaded = boolOr (r, "threaded", true);
    in.separator = boolOr (r, "separator", false);
    const auto dock = textOr (r, "dock");
    in.dock = dock == "left" ? 0 : dock == "right" ? 2 : 1;
    in.toMaster = boolOr (r, "toMaster", true);
    in.masterLevel = clampNarrow (doubleOr (r, "masterLevel", 1.0), 0.0f, 1.9031f);
    if (has (r, "colour"))
        in.colour = colourFromText (get (r, "colour"));
    in.stereo = clampNarrow (doubleOr (r, "stereo", 0.0), -1.0f, 1.0f);
    in.invertPhase = boolOr (r, "invertPhase", false);
    in.swapChannels = boolOr (r, "swap", false);
    const auto input = int64Or (r, "input", -1);
    in.inputChannel = (std::int32_t) (input < 0 ? -1 : std::min<std::int64_t> (input, 255));
    in.inputStereo = ! boolOr (r, "inputMono", false);
    in.monitor = (std::uint8_t) clampI (int64Or (r, "monitor", 2), 0, 3);
    in.recordSafe = boolOr (r, "recordSafe", false);
    in.recordTo = textOr (r, "recordTo");
    in.recordSource = (std::uint8_t) clampI (int64Or (r, "recordSource", 3), 0, 5);
    in.recordDryToo = boolOr (r, "recordDryToo", false);
    in.latencyMs = clampNarrow (doubleOr (r, "latencyMs", 0.0), -5000.0f, 5000.0f);
    const auto bypass = textOr (r, "latencyBypass");
    in.latencyBypass = bypass == "always" ? 1 : bypass == "whenIdle" ? 2 : 0;
    in.compensateMasterLatency = boolOr (r, "compensateMaster", true);
    in.icon = (std::int32_t) clampI (int64Or (r, "icon", 0), 0, 65535);
    auto output = std::min<std::int64_t> (int64Or (r, "output", -2), 255);
    in.outputChannel = (std::int32_t) (output < -1 ? -2 : output);
    const auto mode = textOr (r, "outputMode");
    in.outputMode = mode == "mono" ? 1 : mode == "left" ? 2 : mode == "right" ? 3 : 0;

    const auto eq = get (r, "eq");
    if (size (eq) == 9)
    {
        for (int i = 0; i < 9; ++i)
        {
            const double x = toDouble (at (eq, i));
            in.eq[(size_t) i] = i < 3 ? clampNarrow (x, -18.0f, 18.0f) : i < 6 ? clampNarrow (x, 10.0f, 16000.0f) : clampNarrow (x, 0.0f, 1.0f);
        }
    }

    if (const auto* sends = array (get (r, "sends")))
        for (const auto& e : *sends)
            if (size (e) == 2)
                in.sends.push_back ({ toInt (at (e, 0)), clampNarrow (toDouble (at (e, 1)), 0.0f, 1.9031f) });

    if (const auto* effects = array (get (r, "effects")))
    {
        for (const auto& e : *effects)
        {
            if ((int) in.effects.size() >= Insert::maxEffects)
                break;
            if (auto slot = effectSlotFromJson (e))
                in.effects.push_back (std::move (*slot));
        }
    }
    in.standIns = standInsFromJson (get (r, "standIns"));
    return in;
}
} // namespace kelv::ProjectFile
