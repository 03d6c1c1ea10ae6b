#include "fx/pitch/TonovoDrState.h"

#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kelv::tonovofx
{
namespace
{
std::string xmlOfChunk (const std::vector<std::uint8_t>& bytes, size_t start, std::uint64_t size)
{
    const auto* data = bytes.data() + start;
    for (std::uint64_t offset = 0; offset + 8 <= size; ++offset)
        if (std::memcmp (data + offset, "VC2!", 4) == 0)
        {
            const std::uint64_t length = std::min<std::uint64_t> (drbytes::u32 (bytes, start + offset + 4), size - offset - 8);
            std::string text ((const char*) data + offset + 8, (size_t) length);
            while (! text.empty() && text.back() == '\0')
                text.pop_back();
            return text;
        }
    return {};
}

bool differs (double a, double b) noexcept { return std::abs (a - b) > std::max (std::abs (b), 1.0) * 1e-6; }
bool offNeutral (double value, double neutral) noexcept { return std::abs (value - neutral) > 1e-6; }

std::int64_t truncated (double v) noexcept
{
    if (! std::isfinite (v))
        return 0;
    return (std::int64_t) std::clamp (v, -9.0e18, 9.0e18);
}

bool globalsEdited (const std::string& x, size_t at)
{
    if (offNeutral (readNumber (x, at, "GlobalTune", 0.0), 0.0) || offNeutral (readNumber (x, at, "GlobalDrift", 1.0), 1.0)
        || offNeutral (readNumber (x, at, "GlobalFormantShift", 1.0), 1.0) || offNeutral (readNumber (x, at, "GlobalTimeVariation", 0.0), 0.0)
        || offNeutral (readNumber (x, at, "GlobalTimeQuantize", 0.0), 0.0))
        return true;
    if (const double tempo = readNumber (x, at, "EnableTempoAdaption", std::nan ("")); std::isfinite (tempo) && tempo != 0.0)
        return true;
    return offNeutral (readNumber (x, at, "PlaybackOffset", 0.0), 0.0);
}

bool noteElementEdited (const std::string& x, size_t at)
{
    const auto num = [&] (const char* name, double fallback) { return readNumber (x, at, name, fallback); };
    if (differs (num ("fCurPitch", 0.0), num ("fOrigPitch", 0.0)) || differs (num ("iCurLength", 0.0), num ("iOrigLength", 0.0))
        || differs (num ("iCurStartSamplePos", 0.0), num ("iOrigStartSamplePos", 0.0)))
        return true;
    for (const char* name : { "fCurVolume", "fCurFormantFactor", "fDrift", "fCurInvStretchFactor" })
        if (offNeutral (num (name, 1.0), 1.0))
            return true;
    for (const char* name : { "fCurrentPitchOffset", "fAdditionalPitchOffset", "fTremAmp", "fVibAmpStart", "fTimeVariationOffset", "fRampIn", "fRampOut" })
        if (offNeutral (num (name, 0.0), 0.0))
            return true;
    return num ("bIsEnabled", 1.0) == 0.0;
}

Note readNote (const std::string& x, size_t at)
{
    const auto num = [&] (const char* name, double fallback) { return readNumber (x, at, name, fallback); };
    Note n;
    n.origStart = truncated (num ("iOrigStartSamplePos", 0.0));
    n.origEnd = truncated (num ("iOrigEndSamplePos", (double) n.origStart));
    n.start = truncated (num ("iCurStartSamplePos", (double) n.origStart));
    n.end = truncated (num ("iCurEndSamplePos", (double) n.origEnd));
    n.pitch = num ("fOrigPitch", 0.0);
    n.pitchOffset = num ("fCurrentPitchOffset", 0.0) + num ("fAdditionalPitchOffset", 0.0);
    n.stretch = num ("fCurInvStretchFactor", 1.0);
    if (! (n.stretch > 0.0) || ! std::isfinite (n.stretch))
        n.stretch = 1.0;
    n.volume = num ("fCurVolume", 1.0);
    n.formant = num ("fCurFormantFactor", 1.0);
    n.variation = num ("fDrift", 1.0);
    n.transitionIn = num ("fPitchSmoothInTime", 0.0);
    n.transitionOut = num ("fPitchSmoothOutTime", 0.0);
    n.baseTransitionIn = num ("fOrigPitchSmoothInTime", n.transitionIn);
    n.baseTransitionOut = num ("fOrigPitchSmoothOutTime", n.transitionOut);
    n.fadeInLength = num ("fVolumeFadeInTime", 0.0);
    n.fadeOutLength = num ("fVolumeFadeOutTime", 0.0);
    n.fadeInGain = num ("fVolumeFadeInGain", 1.0);
    n.fadeOutGain = num ("fVolumeFadeOutGain", 1.0);
    n.vibratoPeriod = num ("fVibFreq", 0.0);
    n.vibratoStart = num ("fVibAmpStart", 0.0);
    n.vibratoEnd = num ("fVibAmpEnd", 0.0);
    n.tremolo = num ("fTremAmp", 0.0);
    n.rampIn = num ("fRampIn", 0.0);
    n.rampOut = num ("fRampOut", 0.0);
    n.on = num ("bIsEnabled", 1.0) != 0.0;
    return n;
}

EditModel readTrack (const std::string& x, size_t at, size_t regionEnd, int index)
{
    EditModel track;
    track.trackNum = (std::int32_t) std::clamp (readNumber (x, at, "TrackNum", (double) index), -2147483648.0, 2147483647.0);
    if (const auto type = readAttribute (x, at, "Type"))
        track.timeWarp = type->find ("TimelineWarp") != std::string::npos;
    track.filePath = readAttribute (x, at, "FilePath").value_or ("");
    const auto audio = x.find ("<AudioObject", at);
    if (audio != std::string::npos && audio < regionEnd)
    {
        track.length = truncated (readNumber (x, audio, "OriginalFileLength", 0.0));
        track.bpm = readNumber (x, audio, "SelfBPM", 0.0);
        track.formant = readNumber (x, audio, "GlobalFormantShift", 1.0);
        track.edited = globalsEdited (x, audio);
        for (const auto noteAt : findElements (x, "Pitch_", audio, regionEnd))
        {
            track.notes.push_back (readNote (x, noteAt));
            if (! track.edited)
                track.edited = noteElementEdited (x, noteAt);
        }
    }
    track.noteCount = (std::int32_t) track.notes.size();
    return track;
}
} // namespace

std::vector<size_t> findElements (const std::string& text, const std::string& name, size_t from, size_t to)
{
    std::vector<size_t> offsets;
    const std::string needle = "<" + name;
    for (auto hit = text.find (needle, from); hit != std::string::npos && hit < to; hit = text.find (needle, hit + 1))
    {
        const auto after = hit + needle.size();
        if (after < text.size() && text[after] >= '0' && text[after] <= '9')
            offsets.push_back (hit);
    }
    return offsets;
}

std::optional<std::string> readAttribute (const std::string& text, size_t offset, const std::string& name)
{
    const auto close = text.find ('>', offset);
    if (close == std::string::npos)
        return std::nullopt;
    const auto at = text.find (name + "=\"", offset);
    if (at == std::string::npos || at > close)
        return std::nullopt;
    const auto valueStart = at + name.size() + 2;
    const auto valueEnd = text.find ('"', valueStart);
    if (valueEnd == std::string::npos)
        return std::nullopt;
    static const std::pair<const char*, char> entities[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' } };
    std::string value;
    for (auto i = valueStart; i < valueEnd;)
    {
        bool replaced = false;
        if (text[i] == '&')
            for (const auto& [entity, ch] : entities)
                if (text.compare (i, std::strlen (entity), entity) == 0 && i + std::strlen (entity) <= valueEnd)
                {
                    value += ch;
                    i += std::strlen (entity);
                    replaced = true;
                    break;
                }
        if (! replaced)
            value += text[i++];
    }
    return value;
}

double readNumber (const std::string& text, size_t offset, const std::string& name, double fallback)
{
    const auto value = readAttribute (text, offset, name);
    if (! value)
        return fallback;
    const char* begin = value->c_str();
    char* end = nullptr;
    const double v = std::strtod (begin, &end);
    // strtod also reads hexadecimal, infinities and NaN; only plain decimal numbers count here.
    size_t i = 0;
    while (begin[i] == ' ' || begin[i] == '\t' || begin[i] == '\n' || begin[i] == '\r')
        ++i;
    if (begin[i] == '+' || begin[i] == '-')
        ++i;
    const bool digitFirst = (begin[i] >= '0' && begin[i] <= '9') || (begin[i] == '.' && begin[i + 1] >= '0' && begin[i + 1] <= '9');
    if (end == begin || ! digitFirst || (begin[i] == '0' && (begin[i + 1] == 'x' || begin[i + 1] == 'X')))
        return fallback;
    return v;
}

DrState parseDrState (const std::vector<std::uint8_t>& bytes)
{
    DrState state;
    if (bytes.size() < 4)
        return {};
    const auto version = drbytes::i32 (bytes, 0);
    if (version > 1 || bytes.size() < 16)
        return {};
    state.version = version;
    bool header = false;
    std::uint64_t offset = 4, lastEnd = 4;
    const std::uint64_t total = bytes.size();
    while (offset + 12 <= total)
    {
        const auto type = drbytes::i32 (bytes, offset);
        const auto size = (std::int64_t) drbytes::u64 (bytes, offset + 4);
        if (size < 0 || (std::uint64_t) size > total - offset - 12)
            return {};
        const auto* data = bytes.data() + offset + 12;
        if (type == 1 && size >= 12)
        {
            for (int w = 0; w < 3; ++w)
                state.headerWords[(size_t) w] = drbytes::i32 (bytes, offset + 12 + 4 * (size_t) w);
            header = true;
        }
        else if (type == 2)
            state.xml = xmlOfChunk (bytes, offset + 12, (std::uint64_t) size);
        else if (type == 3)
            state.sourcePath.assign ((const char*) data, (size_t) size);
        offset += 12 + (std::uint64_t) size;
        lastEnd = offset;
    }
    if (lastEnd != total || ! header)
        return {};

    if (const auto tracksAt = state.xml.find ("<Tracks"); tracksAt != std::string::npos)
    {
        const auto trackOffsets = findElements (state.xml, "Trk_", tracksAt, state.xml.size());
        for (size_t t = 0; t < trackOffsets.size(); ++t)
        {
            const auto regionEnd = t + 1 < trackOffsets.size() ? trackOffsets[t + 1] : state.xml.size();
            state.tracks.push_back (readTrack (state.xml, trackOffsets[t], regionEnd, (int) t));
        }
    }
    state.ok = true;
    return state;
}

void paramsFromDrState (const DrState& state, float* params) { params[0] = (state.headerWords[2] & 4) != 0 ? 1.0f : 0.0f; }
} // namespace kelv::tonovofx
