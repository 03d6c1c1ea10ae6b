#include "ui/prefs/MidiPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace kelv::prefs
{
namespace
{
std::string trim (const std::string& s)
{
    const auto a = s.find_first_not_of (" \t\r\n");
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of (" \t\r\n");
    return s.substr (a, b - a + 1);
}

/** The value split at its first n - 1 bars; the last field takes the rest. */
std::optional<std::vector<std::string>> fields (const std::string& value, size_t n)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const auto bar = value.find ('|', from);
        if (bar == std::string::npos)
            return std::nullopt;
        out.push_back (trim (value.substr (from, bar - from)));
        from = bar + 1;
    }
    out.push_back (trim (value.substr (from)));
    return out;
}

std::optional<long> number (const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    const long v = std::strtol (s.c_str(), &end, 10);
    if (end == s.c_str())
        return std::nullopt;
    return v;
}
} // namespace

MidiSettings parseMidiSettings (const std::string& text)
{
    MidiSettings s;
    std::istringstream in (text);
    std::string line;
    while (std::getline (in, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find ('=');
        if (eq == std::string::npos)
            continue;
        const auto key = trim (line.substr (0, eq));
        const auto value = trim (line.substr (eq + 1));
        if (key == "velocity")
            s.velocityCurve = value == "soft" ? 1 : value == "hard" ? 2 : value == "fixed" ? 3 : 0;
        else if (key == "pickup")
            s.pickup = value == "1";
        else if (key == "songMarkerJump" || key == "performanceChannel")
        {
            const int v = (int) std::clamp<long> (number (value).value_or (0), 0, 16);
            (key == "songMarkerJump" ? s.songMarkerJump : s.performanceChannel) = v;
        }
        else if (key == "input")
        {
            if (auto f = fields (value, 4); f && ! (*f)[3].empty())
            {
                MidiInputPrefs p;
                p.enabled = (*f)[0] != "0";
                const auto ch = number ((*f)[1]).value_or (0);
                p.channel = ch > 0 ? (int) std::min<long> (ch, 16) : 0;
                const auto t = number ((*f)[2]).value_or (-1);
                p.target = t < 0 ? -1 : (int) t;
                p.name = (*f)[3];
                setInputPrefs (s, p);
            }
        }
        else if (key == "output")
        {
            if (auto f = fields (value, 5); f && ! (*f)[4].empty())
            {
                MidiOutputPrefs p;
                p.sendSync = (*f)[0] == "1";
                p.syncKind = (*f)[1];
                p.offsetMs = (int) std::clamp<long> (number ((*f)[2]).value_or (0), -1000, 1000);
                p.sendNotesOff = (*f)[3] == "1";
                p.name = (*f)[4];
                setOutputPrefs (s, p);
            }
        }
        else if (key == "clockin")
        {
            if (auto f = fields (value, 2))
            {
                s.clockInOffsetMs = (int) std::clamp<long> (number ((*f)[0]).value_or (0), -1000, 1000);
                s.clockInDevice = (*f)[1];
            }
        }
        else if (key == "link")
        {
            if (auto f = fields (value, 6))
            {
                MidiLink link;
                const auto c = number ((*f)[0]).value_or (0);
                link.controller = c > 0 ? (int) std::min<long> (c, 127) : 0;
                const auto ch = number ((*f)[1]).value_or (-1);
                link.channel = ch < 0 ? -1 : (int) std::min<long> (ch, 15);
                const auto kind = std::max<long> (number ((*f)[2]).value_or (0), 0);
                link.type = (std::uint8_t) std::min<long> (kind, 255);
                link.a = (int) number ((*f)[3]).value_or (0);
                link.b = (int) number ((*f)[4]).value_or (0);
                link.c = (int) number ((*f)[5]).value_or (0);
                if (kind >= 1 && kind <= 8)
                    s.links.push_back (link);
            }
        }
    }
    return s;
}

std::string formatMidiSettings (const MidiSettings& s)
{
    static const char* curves[] = { "linear", "soft", "hard", "fixed" };
    std::ostringstream out;
    out << "velocity=" << curves[std::clamp (s.velocityCurve, 0, 3)] << "\n";
    out << "pickup=" << (s.pickup ? "1" : "0") << "\n";
    if (s.songMarkerJump > 0)
        out << "songMarkerJump=" << s.songMarkerJump << "\n";
    if (s.performanceChannel != 0)
        out << "performanceChannel=" << s.performanceChannel << "\n";
    for (const auto& i : s.inputs)
        out << "input=" << (i.enabled ? "1" : "0") << "|" << i.channel << "|" << i.target << "|" << i.name << "\n";
    for (const auto& o : s.outputs)
        out << "output=" << (o.sendSync ? "1" : "0") << "|" << o.syncKind << "|" << o.offsetMs << "|" << (o.sendNotesOff ? "1" : "0")
            << "|" << o.name << "\n";
    if (! s.clockInDevice.empty() || s.clockInOffsetMs != 0)
        out << "clockin=" << s.clockInOffsetMs << "|" << s.clockInDevice << "\n";
    for (const auto& l : s.links)
        out << "link=" << l.controller << "|" << l.channel << "|" << (int) l.type << "|" << l.a << "|" << l.b << "|" << l.c << "\n";
    return out.str();
}

MidiInputPrefs findMidiInputPrefs (const MidiSettings& s, const std::string& deviceName)
{
    for (const auto& i : s.inputs)
        if (i.name == deviceName)
            return i;
    MidiInputPrefs p;
    p.name = deviceName;
    return p;
}

void setInputPrefs (MidiSettings& s, const MidiInputPrefs& entry)
{
    s.inputs.erase (std::remove_if (s.inputs.begin(), s.inputs.end(), [&] (auto& i) { return i.name == entry.name; }), s.inputs.end());
    MidiInputPrefs def;
    def.name = entry.name;
    if (! (entry == def))
        s.inputs.push_back (entry);
}

void setOutputPrefs (MidiSettings& s, const MidiOutputPrefs& entry)
{
    s.outputs.erase (std::remove_if (s.outputs.begin(), s.outputs.end(), [&] (auto& o) { return o.name == entry.name; }), s.outputs.end());
    MidiOutputPrefs def;
    def.name = entry.name;
    if (! (entry == def))
        s.outputs.push_back (entry);
}

float velocityCurve (float v, int curve)
{
    v = std::clamp (v, 0.0f, 1.0f);
    if (v == 0.0f)
        return 0.0f;
    switch (curve)
    {
        case 1: return std::pow (v, 0.6f);
        case 2: return std::pow (v, 1.7f);
        case 3: return 1.0f;
        default: return v;
    }
}

MidiInputPlan resolveMidiInputs (const MidiSettings& s, const std::vector<std::pair<std::string, std::string>>& available,
                                 const std::vector<std::string>& known, const std::vector<std::string>& enabled)
{
    MidiInputPlan plan;
    auto has = [] (const std::vector<std::string>& v, const std::string& x) { return std::find (v.begin(), v.end(), x) != v.end(); };
    for (const auto& [id, name] : available)
    {
        const bool wanted = findMidiInputPrefs (s, name).enabled;
        const bool on = has (enabled, id);
        if (wanted && ! on)
            plan.enable.push_back (id);
        else if (wanted && on && ! has (known, id))
            plan.reopen.push_back (id);
        else if (! wanted && on)
            plan.disable.push_back (id);
    }
    return plan;
}

int chooseBufferSize (const juce::Array<int>& sizes, int current, double rate)
{
    const int floor = rate <= 50000.0 ? 512 : rate <= 100000.0 ? 1024 : 2048;
    if (current >= floor)
        return current;
    if (sizes.isEmpty())
        return std::max (current, 0);
    int best = -1, largest = 0;
    for (auto s : sizes)
    {
        if (s >= floor && (best < 0 || s < best))
            best = s;
        largest = std::max (largest, s);
    }
    return best > 0 ? best : std::max (current, largest);
}

bool pickupAllows (PickupState& state, float current, float hardware, float tolerance)
{
    if (! state.engaged || std::abs (state.lastApplied - current) > tolerance)
    {
        const bool crossed = state.lastHardware >= 0.0f
                             && ((state.lastHardware < current && hardware > current) || (state.lastHardware > current && hardware < current));
        state.engaged = std::abs (hardware - current) <= tolerance || crossed;
    }
    state.lastHardware = hardware;
    if (state.engaged)
        state.lastApplied = hardware;
    return state.engaged;
}

int clampUndoLevels (int levels) { return std::clamp (levels, 10, 1000); }

double samplesToMs (int samples, double rate) { return rate > 0.0 ? samples * 1000.0 / rate : 0.0; }
} // namespace kelv::prefs
