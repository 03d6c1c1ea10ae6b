#include "model/Song.h"

#include "instruments/MidiOutState.h"
#include "instruments/voltage/VoltageSettings.h"
#include "io/EnvelopeControllerData.h"
#include "presets/natives/NativeParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <limits>

namespace kelv
{
namespace
{
    constexpr std::uint8_t kindSampler = 5, kindController = 8, kindMidiOut = 40, kindDashboard = 44, kindVoltage = 45;

    std::uint32_t readU32 (const std::vector<std::uint8_t>& b, size_t at) noexcept
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
               | ((std::uint32_t) b[at + 3] << 24);
    }

    void writeU32 (std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) noexcept
    {
        for (size_t i = 0; i < 4; ++i)
            b[at + i] = (std::uint8_t) (v >> (8 * i));
    }

    // Envelope controller channels keep their two global values (parameters 88, 89) at fixed
    // places of their own state form, version 2; other forms are read but not rewritten here.
    std::optional<float> controllerGlobal (const ChannelDef& ch, int c)
    {
        const auto data = readEnvelopeControllerState (ch.controllerState);
        if (! data)
            return std::nullopt;
        return c == 88 ? data->modX : data->modY;
    }

    bool setControllerGlobal (ChannelDef& ch, int c, float x)
    {
        auto& b = ch.controllerState;
        if (! readEnvelopeControllerState (b) || b.size() < 16 || std::memcmp (b.data(), "KEEC", 4) != 0 || readU32 (b, 4) != 2)
            return false;
        std::uint32_t bits;
        std::memcpy (&bits, &x, 4);
        writeU32 (b, c == 88 ? 8 : 12, bits);
        return true;
    }

    // Voltage controller channels: parameters 0..15 are the raw offsets and scales of the state.
    std::optional<float> voltageValue (const ChannelDef& ch, int c)
    {
        const auto settings = voltage::decodeSettings (ch.pluginState);
        if (! settings)
            return std::nullopt;
        return voltage::parameterValue (*settings, c);
    }

    bool setVoltageValue (ChannelDef& ch, int c, float x)
    {
        auto settings = voltage::decodeSettings (ch.pluginState);
        if (! settings || ! std::isfinite (x))
            return false;
        voltage::setParameterValue (*settings, c, x);
        ch.pluginState = voltage::encodeSettings (*settings);
        return true;
    }

    /** The surface value that dashboard parameter c names (an X-Y pad counts as two). */
    template <typename Doc>
    auto dashboardValue (Doc& doc, int c) -> decltype (&doc.surface[0].value)
    {
        int index = 0;
        for (auto& control : doc.surface)
        {
            if (index == c)
                return &control.value;
            ++index;
            if (control.kind == SurfaceControl::xyPad)
            {
                if (index == c)
                    return &control.value2;
                ++index;
            }
        }
        return nullptr;
    }

    std::optional<float> channelParamValue (const ChannelDef& ch, int c)
    {
        if (ch.instrument == kindController && (c == 88 || c == 89))
            if (auto v = controllerGlobal (ch, c))
                return v;
        if (ch.instrument == kindVoltage && c >= 0 && c <= 15)
            if (auto v = voltageValue (ch, c))
                return v;
        if (ch.instrument == kindDashboard && c >= 0)
            if (const auto* v = dashboardValue (ch.patcher, c))
                return *v;
        if (ch.instrument == kindSampler && c >= 0 && c <= 7)
            return ch.samplerSettings.normalizedValue (c);
        if (ch.instrument == kindMidiOut && c >= 0 && c <= 72)
            return midiout::parameterValue (midiout::decodeState (ch.pluginState), c);
        if (natives::findParamSpec ((InstrumentKind) ch.instrument, c) != nullptr)
            return natives::readParamNormalized (ch, c);
        return std::nullopt;
    }

    bool setChannelParam (ChannelDef& ch, int c, float x)
    {
        if (ch.instrument == kindController && (c == 88 || c == 89) && setControllerGlobal (ch, c, x))
            return true;
        if (ch.instrument == kindVoltage && c >= 0 && c <= 15 && setVoltageValue (ch, c, x))
            return true;
        if (ch.instrument == kindDashboard && c >= 0)
            if (auto* v = dashboardValue (ch.patcher, c))
            {
                *v = x;
                return true;
            }
        if (ch.instrument == kindSampler && c >= 0 && c <= 7)
        {
            ch.samplerSettings.setNormalizedValue (c, x);
            return true;
        }
        if (ch.instrument == kindMidiOut && c >= 0 && c <= 72)
        {
            auto state = midiout::decodeState (ch.pluginState);
            if (midiout::setParameterValue (state, c, x))
            {
                ch.pluginState = midiout::encodeState (state);
                return true;
            }
        }
        if (natives::findParamSpec ((InstrumentKind) ch.instrument, c) != nullptr)
            return natives::writeParamNormalized (ch, c, x);
        return false;
    }

    /** The level of insert a's send to b, or its master level for b = 0; nullptr when there is none. */
    const float* sendLevelOf (const Insert& ins, int b)
    {
        if (b == 0)
            return ins.toMaster ? &ins.masterLevel : nullptr;
        for (auto& s : ins.sends)
            if (s.target == b)
                return &s.level;
        return nullptr;
    }
} // namespace

//==============================================================================
float Song::valueOf (const AutomationTarget& t) const
{
    const bool channelOk = t.a >= 0 && t.a < (int) channels.size();
    const bool insertOk = t.a >= 0 && t.a < (int) mixer.size();

    switch (t.type)
    {
        case AutomationTarget::channelVolume:
            return channelOk ? channels[(size_t) t.a].volume : -1.0f;
        case AutomationTarget::channelPan:
            return channelOk ? (channels[(size_t) t.a].pan + 1.0f) * 0.5f : -1.0f;
        case AutomationTarget::channelParam:
        {
            if (! channelOk)
                return -1.0f;
            const auto v = channelParamValue (channels[(size_t) t.a], t.c);
            return v ? *v : 0.5f;
        }
        case AutomationTarget::mixerVolume:
            return insertOk ? mixer[(size_t) t.a].volume : -1.0f;
        case AutomationTarget::mixerPan:
            return insertOk ? (mixer[(size_t) t.a].pan + 1.0f) * 0.5f : -1.0f;
        case AutomationTarget::effectParam:
        {
            if (! insertOk)
                return -1.0f;
            const auto& fx = mixer[(size_t) t.a].effects;
            if (t.b < 0 || t.b >= (int) fx.size() || fx[(size_t) t.b].kind == 4 || t.c < 0 || t.c > 191)
                return 0.5f;
            return fx[(size_t) t.b].params[(size_t) t.c];
        }
        case AutomationTarget::tempo:
            return (float) ((bpm - 10.0) / 512.0);
        case AutomationTarget::effectMix:
        {
            if (! insertOk || t.b < 0 || t.b >= (int) mixer[(size_t) t.a].effects.size())
                return -1.0f;
            return mixer[(size_t) t.a].effects[(size_t) t.b].mix;
        }
        case AutomationTarget::mixerSend:
        {
            if (! insertOk || t.a == 0)
                return -1.0f;
            const float* level = sendLevelOf (mixer[(size_t) t.a], t.b);
            if (level == nullptr)
                return -1.0f;
            return *level <= 0.0f ? 0.0f : gainToFader (*level);
        }
        default:
            return -1.0f;
    }
}

bool Song::setValue (const AutomationTarget& t, float value)
{
    const float x = std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    const bool channelOk = t.a >= 0 && t.a < (int) channels.size();
    const bool insertOk = t.a >= 0 && t.a < (int) mixer.size();

    switch (t.type)
    {
        case AutomationTarget::channelVolume:
            if (! channelOk)
                return false;
            channels[(size_t) t.a].volume = x;
            return true;
        case AutomationTarget::channelPan:
            if (! channelOk)
                return false;
            channels[(size_t) t.a].pan = 2.0f * x - 1.0f;
            return true;
        case AutomationTarget::channelParam:
            return channelOk && setChannelParam (channels[(size_t) t.a], t.c, x);
        case AutomationTarget::mixerVolume:
            if (! insertOk)
                return false;
            mixer[(size_t) t.a].volume = x;
            return true;
        case AutomationTarget::mixerPan:
            if (! insertOk)
                return false;
            mixer[(size_t) t.a].pan = 2.0f * x - 1.0f;
            return true;
        case AutomationTarget::effectParam:
        {
            if (! insertOk)
                return false;
            auto& fx = mixer[(size_t) t.a].effects;
            if (t.b < 0 || t.b >= (int) fx.size() || fx[(size_t) t.b].kind == 4 || t.c < 0 || t.c > 191)
                return false;
            fx[(size_t) t.b].params[(size_t) t.c] = x;
            return true;
        }
        case AutomationTarget::tempo:
            bpm = 10.0 + 512.0 * x;
            return true;
        case AutomationTarget::effectMix:
            if (! insertOk || t.b < 0 || t.b >= (int) mixer[(size_t) t.a].effects.size())
                return false;
            mixer[(size_t) t.a].effects[(size_t) t.b].mix = x;
            return true;
        case AutomationTarget::mixerSend:
        {
            if (! insertOk || t.a < 1)
                return false;
            auto& ins = mixer[(size_t) t.a];
            if (sendLevelOf (ins, t.b) == nullptr)
                return false;
            const float level = std::clamp (faderToGain (x), 0.0f, 1.9031f);
            if (t.b == 0)
                ins.masterLevel = level;
            else
                for (auto& s : ins.sends)
                    if (s.target == t.b)
                        s.level = level;
            return true;
        }
        default:
            return false;
    }
}

int Song::initialValueIndex (const AutomationTarget& target) const noexcept
{
    for (size_t i = 0; i < initialValues.size(); ++i)
        if (initialValues[i].target == target)
            return (int) i;
    return -1;
}

void Song::setInitialValue (const AutomationTarget& target, float x)
{
    if (target.type == AutomationTarget::none)
        return;
    const float v = std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    if (const int i = initialValueIndex (target); i >= 0)
        initialValues[(size_t) i].value = v;
    else
        initialValues.push_back ({ target, v });
}

void Song::removeInitialValue (const AutomationTarget& target)
{
    initialValues.erase (std::remove_if (initialValues.begin(), initialValues.end(),
                                         [&] (const InitialValue& v) { return v.target == target; }),
                         initialValues.end());
}

void Song::applyInitialValues (const std::function<void (const AutomationTarget&, float)>& notSongData)
{
    const auto entries = initialValues; // setValue may not touch the list, but keep the walk safe
    for (auto& e : entries)
        if (! setValue (e.target, e.value) && notSongData)
            notSongData (e.target, e.value);
}

//==============================================================================
float Automation::valueAt (double t) const noexcept
{
    if (points.empty())
        return 0.5f;
    if (t <= (double) points.front().tick)
        return points.front().value;
    auto next = std::upper_bound (points.begin(), points.end(), t,
                                  [] (double time, const AutomationPoint& p) { return time < (double) p.tick; });
    if (next == points.end())
        return points.back().value;
    const auto& l = *(next - 1);
    const auto& p = *next;
    const double d = (double) (p.tick - l.tick);
    double u = d < 2.0 ? 1.0 : (t - (double) l.tick) / d;
    if (l.tension != 0.0f)
        u = std::pow (u, std::pow (2.0, 3.0 * (double) l.tension));
    return (float) (l.value + (p.value - l.value) * u);
}

std::int64_t Automation::lastTick() const noexcept
{
    return points.empty() ? 1 : std::max<std::int64_t> (points.back().tick, 1);
}

float Automation::mapThroughCurve (float x) const noexcept
{
    const float v = std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    const int n = (int) curve.size();
    if (n < 2)
        return v;
    const double p = (double) v * (n - 1);
    const int i = std::min (n - 2, (int) std::floor (p));
    const double r = curve[(size_t) i] + (curve[(size_t) i + 1] - curve[(size_t) i]) * (p - i);
    return (float) std::clamp (r, 0.0, 1.0);
}

float PatternEvents::valueAt (double t) const noexcept
{
    if (points.empty())
        return 0.5f;
    auto next = std::upper_bound (points.begin(), points.end(), t,
                                  [] (double time, const EventPoint& p) { return time < (double) p.tick; });
    if (next == points.begin())
        return points.front().value;
    return (next - 1)->value;
}

//==============================================================================
float Song::automationValueAt (int n, double tick) const noexcept
{
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    if (n < 0 || n >= (int) automations.size())
        return none;

    // Walks the clips once in place of sorting them: the first clip by start, the earliest
    // clip playing at the tick, and the last clip that started before it.
    const Clip* first = nullptr;
    const Clip* inside = nullptr;
    const Clip* before = nullptr;
    for (auto& c : playlist)
    {
        if (c.kind != Clip::automationClip || c.automation != n || c.length <= 0 || c.muted)
            continue;
        if (c.track >= 0 && c.track < (int) playlistTracks.size() && playlistTracks[(size_t) c.track].muted)
            continue;
        if (first == nullptr || c.start < first->start)
            first = &c;
        const double s = (double) c.start;
        if (s <= tick)
        {
            if (tick < s + (double) c.length && (inside == nullptr || c.start < inside->start))
                inside = &c;
            if (before == nullptr || c.start >= before->start)
                before = &c;
        }
    }
    if (first == nullptr)
        return none;

    double time;
    if (inside != nullptr)
        time = (double) inside->offset + (tick - (double) inside->start);
    else if (before == nullptr)
        time = (double) first->offset;
    else
        time = (double) (before->offset + before->length);
    return automations[(size_t) n].valueAt (time);
}

double Song::tempoAt (double tick) const noexcept
{
    if (mode != 1)
        return bpm;
    for (int i = (int) automations.size() - 1; i >= 0; --i)
    {
        if (automations[(size_t) i].target.type != AutomationTarget::tempo)
            continue;
        const float v = automationValueAt (i, tick);
        if (! std::isnan (v))
            return 10.0 + 512.0 * v;
    }
    return bpm;
}

double Song::secondsAt (std::int64_t tick) const noexcept
{
    const bool tempoAutomated = mode == 1
                                && std::any_of (automations.begin(), automations.end(), [] (const Automation& a)
                                                { return a.target.type == AutomationTarget::tempo; });
    if (! tempoAutomated)
        return (double) tick * 60.0 / (std::max (bpm, 1.0) * 960.0);
    if (tick <= 0)
        return 0.0;
    double seconds = 0.0;
    for (std::int64_t stepStart = 0; stepStart < tick; stepStart += 240)
    {
        const auto span = std::min<std::int64_t> (tick - stepStart, 240);
        seconds += (double) span * 60.0 / (std::max (tempoAt ((double) stepStart), 1.0) * 960.0);
    }
    return seconds;
}

void Song::removeAutomation (int n)
{
    if (n < 0 || n >= (int) automations.size())
        return;
    automations.erase (automations.begin() + n);
    forEachClipList ([n] (std::vector<Clip>& clips)
    {
        clips.erase (std::remove_if (clips.begin(), clips.end(), [n] (const Clip& c)
                                     { return c.kind == Clip::automationClip && c.automation == n; }),
                     clips.end());
        for (auto& c : clips)
            if (c.kind == Clip::automationClip && c.automation > n)
                --c.automation;
    });
}

Clip splitClip (Clip& clip, std::int64_t tick)
{
    Clip right = clip;
    const auto total = clip.length;
    const auto maxLeft = total < 3 ? std::int64_t (1) : total - 1;
    const auto left = tick <= clip.start ? std::int64_t (1) : std::min (tick - clip.start, maxLeft);
    clip.length = left;
    right.start += left;
    right.offset += left;
    right.length = total - left;
    return right;
}
} // namespace kelv
