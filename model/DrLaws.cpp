#include "model/NoteEcho.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace kelv
{
double drEnvelopeTime (int knob) noexcept
{
    if (knob <= 0)
        return 0.0;
    return (std::pow (27.0, knob / 1024.0) - 1.0) * 48.0 / 26.0 / 192.0;
}

int drEnvelopeKnob (double beats) noexcept
{
    if (! (beats > 0.0))
        return 0;
    return (int) std::round (std::log (beats * 192.0 * 26.0 / 48.0 + 1.0) * 1024.0 / std::log (27.0));
}

std::vector<int> drChordIntervals (const std::string& tableText, int chord)
{
    if (chord <= 0)
        return {};
    std::istringstream lines (tableText);
    std::string line;
    for (int i = 0; i <= chord; ++i)
        if (! std::getline (lines, line))
            return {};
    if (! line.empty() && line.back() == '\r')
        line.pop_back();

    std::vector<int> result { 0 };
    std::istringstream fields (line);
    std::string field;
    int index = 0;
    while (std::getline (fields, field, ','))
    {
        if (index++ < 2)
            continue;
        size_t pos = 0;
        while (pos < field.size() && field[pos] == ' ')
            ++pos;
        size_t end = field.size();
        while (end > pos && (field[end - 1] == ' ' || field[end - 1] == '\t'))
            --end;
        const std::string text = field.substr (pos, end - pos);
        if (text.empty())
            return {};
        int value = 0;
        const auto parsed = std::from_chars (text.data(), text.data() + text.size(), value);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
            return {};
        result.push_back (result.back() + value);
    }
    if (result.size() <= 1)
        return {};
    return result;
}
} // namespace kelv
