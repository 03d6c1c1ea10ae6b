#include "fx/pitch/EditState.h"

#include "fx/drmap/DrBytes.h"
#include "fx/pitch/TonovoDrState.h"

#include <cstring>

namespace kelv::tonovofx
{
namespace
{
constexpr std::int32_t maxCount = 100000;

struct Writer
{
    std::vector<std::uint8_t> bytes;

    void raw (const void* p, size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*> (p);
        bytes.insert (bytes.end(), b, b + n);
    }
    void u64 (std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back ((std::uint8_t) (v >> (8 * i)));
    }
    void i32 (std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * i)));
    }
    void i64 (std::int64_t v) { u64 ((std::uint64_t) v); }
    void f64 (double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        u64 (bits);
    }
};

/** Reads little-endian fields; a read past the end leaves `failed` set and answers 0. */
struct Reader
{
    const std::vector<std::uint8_t>& bytes;
    size_t at = 0;
    bool failed = false;

    /** The offset of the next n bytes, moved past them; sets `failed` when they are not all there. */
    size_t take (size_t n)
    {
        const auto here = at;
        if (failed || bytes.size() - at < n)
            failed = true;
        else
            at += n;
        return here;
    }
    std::int32_t i32() { return drbytes::i32 (bytes, take (4)); }
    std::int64_t i64() { return (std::int64_t) drbytes::u64 (bytes, take (8)); }
    double f64() { return drbytes::f64 (bytes, take (8)); }
    bool u8() { return drbytes::u8 (bytes, take (1)) != 0; }
    bool atEnd() const { return ! failed && at == bytes.size(); }
};

bool hasTag (const std::vector<std::uint8_t>& bytes, const char* tag) { return bytes.size() >= 8 && std::memcmp (bytes.data(), tag, 4) == 0; }
} // namespace

std::vector<std::uint8_t> encodeEditState (const EditModel& model)
{
    Writer w;
    w.raw ("KVTO", 4);
    w.i32 (2);
    w.i64 (model.length);
    w.f64 (model.formant);
    w.f64 (model.center);
    w.f64 (model.variation);
    w.f64 (model.transition);
    w.i32 ((std::int32_t) model.notes.size());
    for (const auto& n : model.notes)
    {
        w.i64 (n.origStart);
        w.i64 (n.origEnd);
        w.i64 (n.start);
        w.i64 (n.end);
        for (const double v : { n.pitch, n.pitchOffset, n.stretch, n.volume, n.formant, n.variation, n.transitionIn, n.transitionOut,
                                n.fadeInLength, n.fadeOutLength, n.fadeInGain, n.fadeOutGain, n.vibratoPeriod, n.vibratoStart, n.vibratoEnd,
                                n.tremolo })
            w.f64 (v);
        w.bytes.push_back (n.on ? 1 : 0);
        for (const double v : { n.rampIn, n.rampOut, n.baseTransitionIn, n.baseTransitionOut })
            w.f64 (v);
    }
    return std::move (w.bytes);
}

std::optional<EditModel> decodeEditState (const std::vector<std::uint8_t>& bytes)
{
    if (! hasTag (bytes, "KVTO"))
        return std::nullopt;
    Reader r { bytes, 4 };
    const auto version = r.i32();
    if (version != 1 && version != 2)
        return std::nullopt;
    EditModel m;
    m.length = r.i64();
    m.formant = r.f64();
    if (version == 2)
    {
        m.center = r.f64();
        m.variation = r.f64();
        m.transition = r.f64();
    }
    const auto count = r.i32();
    if (r.failed || count < 0 || count > maxCount)
        return std::nullopt;
    for (std::int32_t i = 0; i < count && ! r.failed; ++i)
    {
        Note n;
        n.origStart = r.i64();
        n.origEnd = r.i64();
        n.start = r.i64();
        n.end = r.i64();
        for (double* v : { &n.pitch, &n.pitchOffset, &n.stretch, &n.volume, &n.formant, &n.variation, &n.transitionIn, &n.transitionOut,
                           &n.fadeInLength, &n.fadeOutLength, &n.fadeInGain, &n.fadeOutGain, &n.vibratoPeriod, &n.vibratoStart, &n.vibratoEnd,
                           &n.tremolo })
            *v = r.f64();
        n.on = r.u8();
        if (version == 2)
            for (double* v : { &n.rampIn, &n.rampOut, &n.baseTransitionIn, &n.baseTransitionOut })
                *v = r.f64();
        else
        {
            n.baseTransitionIn = n.transitionIn;
            n.baseTransitionOut = n.transitionOut;
        }
        if (! r.failed)
            m.notes.push_back (n);
    }
    if (! r.atEnd())
        return std::nullopt;
    m.refresh();
    return m;
}

std::vector<std::uint8_t> encodeWarpState (const WarpModel& model)
{
    Writer w;
    w.raw ("KVZZ", 4);
    w.i32 (1);
    w.i64 (model.length);
    w.i32 ((std::int32_t) model.markers.size());
    for (const auto& m : model.markers)
    {
        w.i64 (m.source);
        w.i64 (m.target);
    }
    return std::move (w.bytes);
}

std::optional<WarpModel> decodeWarpState (const std::vector<std::uint8_t>& bytes)
{
    if (! hasTag (bytes, "KVZZ"))
        return std::nullopt;
    Reader r { bytes, 4 };
    if (r.i32() != 1)
        return std::nullopt;
    WarpModel m;
    m.length = r.i64();
    const auto count = r.i32();
    if (r.failed || count < 0 || count > maxCount)
        return std::nullopt;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto source = r.i64(), target = r.i64();
        if (r.failed || source < 1 || target < 1)
            return std::nullopt;
        if (! m.markers.empty() && (source <= m.markers.back().source || target <= m.markers.back().target))
            return std::nullopt;
        m.markers.push_back ({ source, target });
    }
    if (! r.atEnd())
        return std::nullopt;
    return m;
}

std::optional<WarpModel> warpFromTrack (const EditModel& track)
{
    if (! track.timeWarp || track.notes.empty())
        return std::nullopt;
    WarpModel m;
    m.length = track.length > 0 ? track.length : track.notes.back().origEnd;
    for (const auto& n : track.notes)
        m.appendMarker (n.origStart, n.start);
    m.appendMarker (track.notes.back().origEnd, track.notes.back().end);
    return m;
}

std::optional<EditModel> loadEditModel (const std::vector<std::uint8_t>& bytes)
{
    if (auto own = decodeEditState (bytes))
        return own;
    const auto dr = parseDrState (bytes);
    if (dr.ok && ! dr.tracks.empty() && ! dr.tracks.front().timeWarp)
        return dr.tracks.front();
    return std::nullopt;
}

std::optional<WarpModel> loadWarpModel (const std::vector<std::uint8_t>& bytes)
{
    if (auto own = decodeWarpState (bytes))
        return own;
    const auto dr = parseDrState (bytes);
    if (! dr.ok)
        return std::nullopt;
    for (const auto& track : dr.tracks)
        if (track.timeWarp)
            return warpFromTrack (track);
    return std::nullopt;
}
} // namespace kelv::tonovofx
