#include "engine/samples/TakeJournal.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelv::takes
{
namespace
{
std::string number (double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.17g", v);
    return buffer;
}

bool readDouble (const std::string& text, double& out)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod (start, &end);
    // "nan" and "inf" are not numbers a journal writes.
    if (end == start || errno == ERANGE || ! std::isfinite (v))
        return false;
    out = v;
    return true;
}

bool readInt (const std::string& text, int32_t& out)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll (start, &end, 10);
    if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    out = (int32_t) v;
    return true;
}
} // namespace

std::string formatJournal (const Journal& j)
{
    std::string text = "kelvrec=1\n";
    text += "wav=" + j.wav + "\n";
    text += "firstTick=" + number (j.firstTick) + "\n";
    text += "ticksPerSample=" + number (j.ticksPerSample) + "\n";
    text += "sampleRate=" + number (j.sampleRate) + "\n";
    text += "latency=" + std::to_string (j.latency) + "\n";
    text += "insert=" + std::to_string (j.insert) + "\n";
    text += "playlistTrack=" + std::to_string (j.playlistTrack) + "\n";
    text += "project=" + j.project + "\n";
    return text;
}

bool parseJournal (const std::string& text, Journal& out)
{
    bool marked = false;
    size_t pos = 0;
    while (pos <= text.size())
    {
        auto end = text.find ('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr (pos, end - pos);
        pos = end + 1;
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const auto eq = line.find ('=');
        if (eq == std::string::npos)
            continue;
        const auto key = line.substr (0, eq);
        const auto value = line.substr (eq + 1);
        bool ok = true;
        if (key == "kelvrec")
            marked = true;
        else if (key == "wav")
            out.wav = value;
        else if (key == "project")
            out.project = value;
        else if (key == "firstTick")
            ok = readDouble (value, out.firstTick);
        else if (key == "ticksPerSample")
            ok = readDouble (value, out.ticksPerSample);
        else if (key == "sampleRate")
            ok = readDouble (value, out.sampleRate);
        else if (key == "latency")
            ok = readInt (value, out.latency);
        else if (key == "insert")
            ok = readInt (value, out.insert);
        else if (key == "playlistTrack")
            ok = readInt (value, out.playlistTrack);
        if (! ok)
            return false;
    }
    return marked && ! out.wav.empty() && out.ticksPerSample > 0.0;
}
} // namespace kelv::takes
