#include "script/nfx/ScriptInfo.h"

#include "instruments/nfx/NoteEffectState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kelv::nfx::script
{
const char* const tooManyScripts = "Too many NFX Scripts are running (Tavlen runs 15 at most).";

namespace
{
constexpr double savedScale = 262144.0; // knob positions are saved in steps of 2^-18

/** The number at the start of the text, as a C library reads it; none when it does not start with
    one. */
bool readNumber (const std::string& text, double& number)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    number = std::strtod (begin, &end);
    return end != begin;
}

std::string wholeNumberText (double x)
{
    if (! std::isfinite (x))
        x = 0.0;
    x = std::clamp (std::round (x), -9.0e18, 9.0e18);
    return std::to_string ((long long) x);
}

double positionIn (double number, double min, double max)
{
    const double n = min < max ? (number - min) / (max - min) : 0.0;
    return std::isfinite (n) ? std::clamp (n, 0.0, 1.0) : 0.0;
}
} // namespace

int Info::indexOf (const std::string& name) const
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].name == name)
            return (int) i;
    return -1;
}

std::string normaliseSource (const std::string& source)
{
    std::string out;
    out.reserve (source.size() + 1);
    const size_t start = source.compare (0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < source.size(); ++i)
    {
        const char c = source[i];
        if (c == '\r')
        {
            out += '\n';
            if (i + 1 < source.size() && source[i + 1] == '\n')
                ++i;
        }
        else if (c == '\v' || c == '\f')
            out += ' ';
        else
            out += c;
    }
    out += '\n';
    return out;
}

double clampValue (const Control& control, double value)
{
    if (! std::isfinite (value))
        value = std::isfinite (control.defaultValue) ? control.defaultValue : 0.0;
    const double lo = std::min (control.min, control.max), hi = std::max (control.min, control.max);
    switch (control.kind)
    {
        case ControlKind::knob: return std::clamp (value, lo, hi);
        case ControlKind::knobInt:
        case ControlKind::combo: return std::clamp (std::round (value), lo, hi);
        case ControlKind::checkbox: return value >= 0.5 ? 1.0 : 0.0;
        case ControlKind::text: return 0.0;
        case ControlKind::input:
        case ControlKind::surface: return std::clamp (value, 0.0, 1.0);
    }
    return value;
}

double fromNormalized (const Control& control, double v)
{
    v = std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0;
    switch (control.kind)
    {
        case ControlKind::knob: return control.min + (control.max - control.min) * v;
        case ControlKind::knobInt:
        case ControlKind::combo: return std::round (control.min + (control.max - control.min) * v);
        case ControlKind::checkbox: return v >= 0.5 ? 1.0 : 0.0;
        case ControlKind::text: return 0.0;
        case ControlKind::input:
        case ControlKind::surface: return v;
    }
    return v;
}

Values defaultValues (const Info& info)
{
    Values v;
    for (const auto& c : info.controls)
    {
        const bool isText = c.kind == ControlKind::text;
        v.values.push_back (isText ? 0.0 : clampValue (c, c.defaultValue));
        v.texts.push_back (isText ? c.defaultText : std::string());
    }
    return v;
}

Values valuesFromPreset (const Info& info, const std::string& presetText)
{
    auto v = defaultValues (info);
    const auto saved = scriptParameters (presetText);
    for (size_t i = 0; i < info.controls.size(); ++i)
    {
        const auto& c = info.controls[i];
        const auto pair = std::find_if (saved.begin(), saved.end(), [&] (const auto& p) { return p.first == c.name; });
        if (pair == saved.end())
            continue;
        if (c.kind == ControlKind::text)
            v.texts[i] = pair->second;
        else
            v.values[i] = parseSavedValue (c, pair->second);
    }
    return v;
}

Info withSurfaceControls (const Info& info, const std::string& presetText)
{
    Info extended = info;
    if (! findSurfaceSection (presetText))
        return extended;
    for (const auto& [key, value] : scriptParameters (presetText))
    {
        if (extended.indexOf (key) >= 0)
            continue;
        Control c;
        c.kind = ControlKind::surface;
        c.name = c.label = key;
        c.group = "Surface";
        c.max = 1.0;
        extended.controls.push_back (std::move (c));
    }
    return extended;
}

void writeValues (std::string& presetText, const Info& info, const Values& values)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const size_t n = std::min (info.controls.size(), values.values.size());
    for (size_t i = 0; i < n; ++i)
        pairs.emplace_back (info.controls[i].name,
                            formatSavedValue (info.controls[i], values.values[i], i < values.texts.size() ? values.texts[i] : std::string()));
    for (auto& old : scriptParameters (presetText))
        if (info.indexOf (old.first) < 0)
            pairs.push_back (std::move (old));
    setScriptParameters (presetText, pairs);
}

double parseSavedValue (const Control& control, const std::string& text)
{
    double saved = 0.0;
    const bool readable = readNumber (text, saved);
    switch (control.kind)
    {
        case ControlKind::knob:
        case ControlKind::input:
        {
            if (! readable || ! std::isfinite (saved))
                return clampValue (control, control.defaultValue);
            const bool isInput = control.kind == ControlKind::input;
            const double min = isInput ? 0.0 : control.min, max = isInput ? 1.0 : control.max;
            return clampValue (control, min + (max - min) * saved / savedScale);
        }
        case ControlKind::surface:
        {
            if (! readable || ! std::isfinite (saved))
                return 0.0;
            const auto whole = (std::int64_t) std::clamp (std::trunc (saved), -9.0e18, 9.0e18);
            const auto bits = (std::uint32_t) ((std::uint64_t) whole & 0xFFFFFFFFu);
            float f = 0.0f;
            std::memcpy (&f, &bits, sizeof (f));
            return std::isfinite (f) && f > 0.0f ? std::min ((double) f, 1.0) : 0.0;
        }
        case ControlKind::text: return 0.0;
        default: return clampValue (control, readable && std::isfinite (saved) ? saved : control.defaultValue);
    }
}

std::string formatSavedValue (const Control& control, double number, const std::string& text)
{
    switch (control.kind)
    {
        case ControlKind::knob: return wholeNumberText (positionIn (number, control.min, control.max) * savedScale);
        case ControlKind::input: return wholeNumberText (positionIn (number, 0.0, 1.0) * savedScale);
        case ControlKind::text: return text;
        case ControlKind::surface:
        {
            const float f = std::isfinite (number) ? (float) std::clamp (number, 0.0, 1.0) : 0.0f;
            std::uint32_t bits = 0;
            std::memcpy (&bits, &f, sizeof (bits));
            return std::to_string (bits);
        }
        default: return wholeNumberText (number);
    }
}
} // namespace kelv::nfx::script
