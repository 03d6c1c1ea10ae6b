#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

#include <cstdio>

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    std::string modelParamsText (const std::vector<float>& params)
    {
        return joinFixed (params.data(), params.size(), 7);
    }

    juce::var miscToJson (const MiscSettings& m)
    {
        auto v = newObject();
        auto& o = obj (v);
        o.setProperty ("shift", asIs (m.shift));
        o.setProperty ("gate", asIs (m.gate));
        o.setProperty ("fullPorta", m.fullPorta);
        if (m.mono)
            o.setProperty ("mono", true);
        if (m.porta)
            o.setProperty ("porta", true);
        if (m.portaTime != 0.125f)
            o.setProperty ("portaTime", asIs (m.portaTime));
        auto echo = newArray();
        push (echo, asIs (m.echo.feed));
        push (echo, asIs (m.echo.pan));
        push (echo, asIs (m.echo.pitch));
        push (echo, asIs (m.echo.modX));
        push (echo, asIs (m.echo.modY));
        push (echo, m.echo.echoes);
        push (echo, asIs (m.echo.time));
        push (echo, m.echo.pingPong);
        push (echo, m.echo.fatMode);
        o.setProperty ("echo", echo);
        auto tracking = [] (const TrackingSettings& t)
        {
            auto a = newArray();
            push (a, t.mid);
            push (a, asIs (t.pan));
            push (a, asIs (t.modX));
            push (a, asIs (t.modY));
            return a;
        };
        o.setProperty ("velocityTracking", tracking (m.velocityTracking));
        o.setProperty ("keyTracking", tracking (m.keyTracking));
        o.setProperty ("pitchRange", m.pitchRange);
        o.setProperty ("mainPitch", m.mainPitch);
        o.setProperty ("rootNote", m.rootNote);
        o.setProperty ("addToKey", m.addToKey);
        if (m.fineTune != 0.0f)
            o.setProperty ("fineTune", asIs (m.fineTune));
        return v;
    }

    void miscFromJson (const juce::var& o, MiscSettings& m)
    {
        m.shift = clampNarrow (doubleOr (o, "shift", 0.0), 0.0f, 1.0f);
        m.gate = clampNarrow (doubleOr (o, "gate", 0.0), 0.0f, 4.0f);
        m.fullPorta = boolOr (o, "fullPorta", true);
        m.mono = boolOr (o, "mono", false);
        m.porta = boolOr (o, "porta", false);
        m.portaTime = clampNarrow (doubleOr (o, "portaTime", 0.125), 0.0f, 8.0f);
        const auto echo = get (o, "echo");
        if (size (echo) >= 9)
        {
            m.echo.feed = clampNarrow (toDouble (at (echo, 0)), 0.0f, 2.0f);
            m.echo.pan = clampNarrow (toDouble (at (echo, 1)), -1.0f, 1.0f);
            m.echo.pitch = clampNarrow (toDouble (at (echo, 2)), -4800.0f, 4800.0f);
            m.echo.modX = clampNarrow (toDouble (at (echo, 3)), -1.0f, 1.0f);
            m.echo.modY = clampNarrow (toDouble (at (echo, 4)), -1.0f, 1.0f);
            m.echo.echoes = (std::int32_t) clampI (toInt64 (at (echo, 5)), 0, 16);
            m.echo.time = clampNarrow (toDouble (at (echo, 6)), 1.0f / 192.0f, 16.0f);
            m.echo.pingPong = toBool (at (echo, 7));
            m.echo.fatMode = toBool (at (echo, 8));
        }
        auto tracking = [] (const juce::var& a, TrackingSettings& t)
        {
            if (size (a) < 4)
                return;
            t.mid = (std::int32_t) clampI (toInt64 (at (a, 0)), 0, 131);
            t.pan = clampNarrow (toDouble (at (a, 1)), -1.0f, 1.0f);
            t.modX = clampNarrow (toDouble (at (a, 2)), -1.0f, 1.0f);
            t.modY = clampNarrow (toDouble (at (a, 3)), -1.0f, 1.0f);
        };
        tracking (get (o, "velocityTracking"), m.velocityTracking);
        tracking (get (o, "keyTracking"), m.keyTracking);
        m.pitchRange = (std::int32_t) clampI (int64Or (o, "pitchRange", 2), 0, 48);
        m.mainPitch = boolOr (o, "mainPitch", true);
        m.rootNote = (std::int32_t) clampI (int64Or (o, "rootNote", 60), 0, 127);
        m.addToKey = boolOr (o, "addToKey", false);
        m.fineTune = clampNarrow (doubleOr (o, "fineTune", 0.0), -100.0f, 100.0f);
    }

    std::vector<std::uint8_t> bytesOf (const juce::var& r, const char* key)
    {
        const auto t = textOr (r, key);
        if (t.empty())
            return {};
        auto bytes = base64Decode (t);
        return bytes ? std::move (*bytes) : std::vector<std::uint8_t> {};
    }
} // namespace

juce::var channelToJson (const ChannelDef& c)
{
    auto v = newObject();
    auto& o = obj (v);
    o.setProperty ("name", text (c.name));
    o.setProperty ("instrument", text (std::string (instrumentKindName (c.instrument))));
    o.setProperty ("volume", asIs (c.volume));
    o.setProperty ("pan", asIs (c.pan));
    o.setProperty ("muted", c.muted);
    if (c.ghostHidden)
        o.setProperty ("ghostHidden", true);
    if (c.soloLock)
        o.setProperty ("soloLock", true);
    setIfNotEmpty (o, "sample", c.sample);
    if (! c.controllerState.empty())
        o.setProperty ("controllerState", text (base64Encode (c.controllerState)));
    if (! c.pluginState.empty())
        o.setProperty ("pluginState", text (base64Encode (c.pluginState)));
    if (! c.modelParams.empty())
        o.setProperty ("modelParams", text (modelParamsText (c.modelParams)));
    if (! c.zones.empty())
    {
        auto zones = newArray();
        for (const auto& z : c.zones)
        {
            auto a = newArray();
            push (a, text (z.sample));
            push (a, z.rootKey);
            push (a, z.lowKey);
            push (a, z.highKey);
            push (a, z.lowVelocity);
            push (a, z.highVelocity);
            push (a, asIs (z.tune));
            push (a, asIs (z.gain));
            push (a, integer (z.start));
            push (a, integer (z.end));
            push (a, (int) z.loop);
            push (zones, a);
        }
        o.setProperty ("zones", zones);
    }
    o.setProperty ("mixer", c.mixer);
    if (c.maxPolyphony > 0)
        o.setProperty ("maxPolyphony", c.maxPolyphony);
    if (c.colour != 0)
        o.setProperty ("colour", colourText (c.colour));
    if (c.group >= 0)
        o.setProperty ("group", c.group);
    if (c.swingMix != 1.0f)
        o.setProperty ("swingMix", asIs (c.swingMix));
    if (! c.keyLabels.empty())
    {
        auto labels = newObject();
        for (const auto& [key, label] : c.keyLabels)
            obj (labels).setProperty (juce::Identifier (juce::String (key)), text (label));
        o.setProperty ("keyLabels", labels);
    }
    if (c.arp.direction > 0)
    {
        auto arp = newArray();
        push (arp, c.arp.direction);
        push (arp, c.arp.range);
        push (arp, asIs (c.arp.time));
        push (arp, asIs (c.arp.gate));
        push (arp, c.arp.repeat);
        o.setProperty ("arp", arp);
        auto dr = newObject();
        auto chord = newArray();
        for (auto x : c.arp.chord)
            push (chord, x);
        obj (dr).setProperty ("chord", chord);
        obj (dr).setProperty ("chordSustain", c.arp.chordSustain);
        obj (dr).setProperty ("slide", c.arp.slide);
        obj (dr).setProperty ("octaveRepeat", c.arp.octaveRepeat);
        o.setProperty ("arpDr", dr);
    }
    if (! (c.misc == MiscSettings {}))
        o.setProperty ("misc", miscToJson (c.misc));
    if (c.cut != 0 || c.cutBy != 0)
    {
        auto cut = newArray();
        push (cut, c.cut);
        push (cut, c.cutBy);
        o.setProperty ("cut", cut);
    }
    if (c.keyRegionLow > 0 || c.keyRegionHigh < 127)
    {
        auto region = newArray();
        push (region, c.keyRegionLow);
        push (region, c.keyRegionHigh);
        o.setProperty ("keyRegion", region);
    }
    if (! c.receiveFrom.empty())
    {
        auto from = newArray();
        push (from, text (c.receiveFrom));
        push (from, c.receiveChannel);
        o.setProperty ("receiveFrom", from);
    }
    if (c.icon != 0)
        o.setProperty ("icon", c.icon);
    if (! c.drOrigin.name.empty())
        o.setProperty ("drOrigin", drOriginToJson (c.drOrigin));
    if (c.loopSprouter.pattern >= 0)
    {
        auto link = newArray();
        push (link, c.loopSprouter.pattern);
        push (link, text (c.loopSprouter.label));
        push (link, text (c.loopSprouter.category));
        push (link, c.loopSprouter.locked);
        o.setProperty ("loopSprouter", link);
    }
    if (c.instrument == 43)
    {
        auto layer = newObject();
        auto children = newArray();
        for (auto x : c.layer.children)
            push (children, x);
        obj (layer).setProperty ("children", children);
        obj (layer).setProperty ("random", c.layer.random);
        obj (layer).setProperty ("crossfade", c.layer.crossfade);
        obj (layer).setProperty ("sequential", c.layer.sequential);
        obj (layer).setProperty ("fade", asIs (c.layer.fade));
        o.setProperty ("layer", layer);
    }
    if (! (c.synthSettings == SynthSettings {}))
        o.setProperty ("synthSettings", synthSettingsToJson (c.synthSettings));
    if (! (c.samplerSettings == SamplerSettings {}))
        o.setProperty ("samplerSettings", samplerSettingsToJson (c.samplerSettings));
    if (c.instrument == 7)
        o.setProperty ("plugin", pluginRefToJson (c.plugin));
    if (c.instrument == 41 || c.instrument == 44)
        o.setProperty ("patcher", patcherToVar (c.patcher));
    if (c.uid != 0)
        o.setProperty ("uid", uidToJson (c.uid));
    if (! c.standIns.empty())
        o.setProperty ("standIns", standInsToJson (c.standIns));
    return v;
}

ChannelDef channelFromJson (const juce::var& r, const Song& song)
{
    ChannelDef c;
    c.name = textOr (r, "name");
    c.instrument = (std::uint8_t) instrumentKindFromName (textOr (r, "instrument"));
    c.volume = clampNarrow (doubleOr (r, "volume", 0.8), 0.0f, 1.0f);
    c.pan = clampNarrow (doubleOr (r, "pan", 0.0), -1.0f, 1.0f);
    c.muted = boolOr (r, "muted", false);
    c.ghostHidden = boolOr (r, "ghostHidden", false);
    c.soloLock = boolOr (r, "soloLock", false);
    c.sample = textOr (r, "sample");
    c.modelParams = splitFloats (textOr (r, "modelParams"), 8192);
    c.pluginState = bytesOf (r, "pluginState");
    c.controllerState = bytesOf (r, "controllerState");

    if (const auto* zones = array (get (r, "zones")))
    {
        for (const auto& e : *zones)
        {
            const int n = size (e);
            if (n < 8)
                continue;
            SampleZone z;
            auto key = [&] (int i) { return (std::int32_t) clampI (toInt64 (at (e, i)), 0, 127); };
            z.sample = toText (at (e, 0));
            z.rootKey = key (1);
            z.lowKey = key (2);
            z.highKey = key (3);
            z.lowVelocity = key (4);
            z.highVelocity = key (5);
            z.tune = clampNarrow (toDouble (at (e, 6)), -48.0f, 48.0f);
            z.gain = clampNarrow (toDouble (at (e, 7)), 0.0f, 4.0f);
            z.start = z.end = 0;
            z.loop = 0;
            if (n >= 11)
            {
                // Frames of a sample, which holds fewer than 2^31 of them.
                z.start = clampI (toInt64 (at (e, 8)), 0, std::numeric_limits<std::int32_t>::max());
                z.end = clampI (toInt64 (at (e, 9)), 0, std::numeric_limits<std::int32_t>::max());
                z.loop = (std::uint8_t) clampI (toInt64 (at (e, 10)), 0, 2);
            }
            c.zones.push_back (std::move (z));
        }
    }

    c.mixer = (std::int32_t) clampI (int64Or (r, "mixer", 0), 0, 500);
    c.maxPolyphony = (std::int32_t) clampI (int64Or (r, "maxPolyphony", 0), 0, 128);
    c.plugin = pluginRefFromJson (get (r, "plugin"));
    c.colour = has (r, "colour") ? colourFromText (get (r, "colour")) : 0u;
    const auto group = int64Or (r, "group", -1);
    c.group = group >= 0 && group < (std::int64_t) song.channelGroups.size() ? (std::int32_t) group : -1;
    c.swingMix = clampNarrow (doubleOr (r, "swingMix", 1.0), 0.0f, 1.0f);

    const auto labelsVar = get (r, "keyLabels");
    if (auto* labels = labelsVar.getDynamicObject())
    {
        for (const auto& property : labels->getProperties())
        {
            const auto key = integerOfText (property.name.toString());
            const auto label = juce::String (toText (property.value)).trim().toStdString();
            if (key >= 0 && key <= 127 && ! label.empty())
                c.keyLabels[(std::int32_t) key] = label;
        }
    }

    const auto arp = get (r, "arp");
    if (size (arp) == 5)
    {
        c.arp.direction = (std::int32_t) clampI (toInt64 (at (arp, 0)), 0, 5);
        c.arp.range = (std::int32_t) clampI (toInt64 (at (arp, 1)), 1, 4);
        c.arp.time = clampNarrow (toDouble (at (arp, 2)), 1.0f / 192.0f, 4.0f);
        c.arp.gate = clampNarrow (toDouble (at (arp, 3)), 0.05f, 8.0f / 3.0f);
        c.arp.repeat = (std::int32_t) clampI (toInt64 (at (arp, 4)), 1, 16);
        const auto dr = get (r, "arpDr");
        if (pjson::isObj (dr))
        {
            if (const auto* chord = array (get (dr, "chord")))
                for (const auto& x : *chord)
                    c.arp.chord.push_back ((std::int32_t) clampI (toInt64 (x), -48, 48));
            c.arp.chordSustain = boolOr (dr, "chordSustain", true);
            c.arp.slide = boolOr (dr, "slide", false);
            c.arp.octaveRepeat = (std::int32_t) clampI (int64Or (dr, "octaveRepeat", 1), 0, 16);
        }
    }

    c.icon = (std::int32_t) clampI (int64Or (r, "icon", 0), 0, 65535);
    if (has (r, "drOrigin"))
        c.drOrigin = drOriginFromJson (get (r, "drOrigin"));

    const auto from = get (r, "receiveFrom");
    if (size (from) >= 2)
    {
        c.receiveFrom = toText (at (from, 0));
        c.receiveChannel = (std::int32_t) clampI (toInt64 (at (from, 1)), 0, 16);
    }

    const auto link = get (r, "loopSprouter");
    if (size (link) >= 4 && toInt64 (at (link, 0)) >= 0)
    {
        c.loopSprouter.pattern = toInt (at (link, 0));
        c.loopSprouter.label = toText (at (link, 1));
        c.loopSprouter.category = toText (at (link, 2));
        c.loopSprouter.locked = toBool (at (link, 3));
    }

    const auto region = get (r, "keyRegion");
    if (size (region) >= 2)
    {
        c.keyRegionLow = (std::int32_t) clampI (toInt64 (at (region, 0)), 0, 127);
        c.keyRegionHigh = (std::int32_t) clampI (toInt64 (at (region, 1)), c.keyRegionLow, 127);
    }

    const auto layer = get (r, "layer");
    if (pjson::isObj (layer))
    {
        if (const auto* children = array (get (layer, "children")))
            for (const auto& x : *children)
                if (const auto i = toInt64 (x); i >= 0)
                    c.layer.children.push_back ((std::int32_t) std::min<std::int64_t> (i, std::numeric_limits<std::int32_t>::max()));
        c.layer.random = boolOr (layer, "random", false);
        c.layer.crossfade = boolOr (layer, "crossfade", false);
        c.layer.sequential = boolOr (layer, "sequential", false);
        c.layer.fade = clampNarrow (doubleOr (layer, "fade", 0.0), 0.0f, 1.0f);
    }

    const auto misc = get (r, "misc");
    if (pjson::isObj (misc))
        miscFromJson (misc, c.misc);

    const auto cut = get (r, "cut");
    if (size (cut) == 2)
    {
        c.cut = toInt (at (cut, 0));
        c.cutBy = toInt (at (cut, 1));
    }

    const auto synth = get (r, "synthSettings");
    if (pjson::isObj (synth))
        synthSettingsFromJson (synth, c.synthSettings);
    const auto sampler = get (r, "samplerSettings");
    if (pjson::isObj (sampler))
        samplerSettingsFromJson (sampler, c.samplerSettings);

    if ((c.instrument == 41 || c.instrument == 44) && has (r, "patcher"))
        c.patcher = patcherFromVar (get (r, "patcher"), song);

    c.uid = uidFromJson (get (r, "uid"));
    c.standIns = standInsFromJson (get (r, "standIns"));

    // Older files kept mono and porta in the instrument blocks only.
    if (c.instrument != 4 && ! (pjson::isObj (misc) && (has (misc, "mono") || has (misc, "porta"))))
    {
        c.misc.mono = c.maxPolyphony != 1 && c.synthSettings.mono;
        if (c.instrument == 5)
        {
            c.misc.porta = c.samplerSettings.porta;
            c.misc.portaTime = c.samplerSettings.portaTime;
        }
        else
        {
            c.misc.porta = c.synthSettings.porta;
            c.misc.portaTime = c.synthSettings.portaTime;
        }
    }
    return c;
}
} // namespace kelv::ProjectFile
