#include "instruments/surface/DrSurfaceImport.h"

#include "fx/drmap/DrBytes.h"
#include "instruments/surface/ControlSurface.h"

#include <algorithm>
#include <cmath>

namespace kelv::surface
{
namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using namespace drbytes;

    const char* const kindNames[] = { "Knob", "Slider", "Button", "Check box", "XY" };

    bool hasVisible (const std::string& s)
    {
        return std::any_of (s.begin(), s.end(), [] (char c) { return c != ' '; });
    }

    std::string generatedCaption (int kind, int counter) { return std::string (kindNames[kind]) + " " + std::to_string (counter); }

    struct ControlWalk
    {
        const Bytes& st;
        DrControl current;
        std::vector<DrControl> kept;

        void walk (size_t begin, size_t end, int depth)
        {
            size_t at = begin;
            while (end - at >= 12)
            {
                const auto id = u32 (st, at);
                const auto size = u64 (st, at + 4);
                const size_t data = at + 12;
                if (size > end - data)
                    return;
                apply (id, data, (size_t) size, depth);
                at = data + (size_t) size;
            }
        }

        void apply (std::uint32_t id, size_t data, size_t size, int depth)
        {
            switch (id)
            {
                case 0:
                    if (depth <= 7) // a container deeper down is skipped with all it holds
                        walk (data, data + size, depth + 1);
                    return;
                case 2100:
                    if (size < 4)
                        return;
                    current = {};
                    current.type = i32 (st, data);
                    return;
                case 2101:
                    if (! current.values.empty())
                        kept.push_back (current);
                    current = {};
                    return;
                case 2102:
                {
                    if (size < 12)
                        return;
                    float v = f32 (st, data);
                    v = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
                    current.values.push_back ({ i32 (st, data + 8), v });
                    return;
                }
                case 2103:
                {
                    std::string name;
                    for (size_t u = 0; u < size / 2; ++u)
                    {
                        const unsigned unit = u8 (st, data + 2 * u) | (unsigned) u8 (st, data + 2 * u + 1) << 8;
                        if (unit != 0)
                            name += unit >= 128 ? '?' : (char) unit;
                    }
                    current.name = std::move (name);
                    return;
                }
                case 2104:
                    if (size < 16)
                        return;
                    current.x = f32 (st, data);
                    current.y = f32 (st, data + 4);
                    current.w = f32 (st, data + 8);
                    current.h = f32 (st, data + 12);
                    return;
                default: return;
            }
        }
    };

    /** Sequential, bounds-checked reading of a DR Dashboard state; any miss fails the whole read. */
    struct Reader
    {
        const Bytes& st;
        size_t at = 0;
        bool ok = true;

        bool need (size_t n)
        {
            ok = ok && at <= st.size() && st.size() - at >= n;
            return ok;
        }
        std::int32_t int32()
        {
            if (! need (4))
                return 0;
            at += 4;
            return i32 (st, at - 4);
        }
        void skip (size_t n)
        {
            if (need (n))
                at += n;
        }
        std::string shortString()
        {
            if (! need (1))
                return {};
            const size_t n = st[at++];
            if (! need (n))
                return {};
            std::string s (st.begin() + (std::ptrdiff_t) at, st.begin() + (std::ptrdiff_t) (at + n));
            at += n;
            return s;
        }
    };

    struct DashboardControl
    {
        int type;
        std::string caption;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };

    /** The caption and geometry inside a control's data; what is missing stays empty or 0. */
    DashboardControl readControlData (const Bytes& st, size_t data, size_t length, int type)
    {
        DashboardControl c { type, {} };
        const size_t end = data + length;
        if (length == 0 || (size_t) u8 (st, data) > length - 1)
            return c;
        const size_t captionLength = u8 (st, data);
        c.caption.assign (st.begin() + (std::ptrdiff_t) data + 1, st.begin() + (std::ptrdiff_t) (data + 1 + captionLength));
        size_t at = data + 1 + captionLength;
        if (at >= end || (size_t) u8 (st, at) > end - at - 1)
            return c;
        at += 1 + u8 (st, at);
        for (auto* field : { &c.x, &c.y, &c.w, &c.h })
        {
            if (end - at < 4)
                break;
            *field = i32 (st, at);
            at += 4;
        }
        return c;
    }
} // namespace

std::vector<DrControl> readDrControls (const Bytes& state)
{
    if (state.size() < 16)
        return {};
    ControlWalk walk { state, {}, {} };
    walk.walk (4, state.size(), 0);
    std::stable_sort (walk.kept.begin(), walk.kept.end(),
                      [] (const DrControl& a, const DrControl& b) { return a.values[0].id < b.values[0].id; });
    return std::move (walk.kept);
}

std::optional<std::vector<SurfaceControl>> controlsFromDrState (const Bytes& state)
{
    const auto read = readDrControls (state);
    if (read.empty())
        return std::nullopt;
    float minX = 1.0e9f, minY = 1.0e9f;
    for (const auto& c : read)
    {
        minX = std::min (minX, c.x);
        minY = std::min (minY, c.y);
    }
    std::vector<SurfaceControl> out;
    int counters[5] {};
    int used = 0;
    for (const auto& c : read)
    {
        const bool pad = c.values.size() >= 2;
        const int kind = pad ? 4 : c.type == 2 ? 1 : c.type == 3 ? 2 : 0;
        if (used + (pad ? 2 : 1) > maxSlotValues)
            break;
        used += pad ? 2 : 1;
        SurfaceControl s;
        s.kind = (std::uint8_t) kind;
        ++counters[kind];
        s.name = hasVisible (c.name) ? c.name : generatedCaption (kind, counters[kind]);
        s.value = c.values[0].value;
        s.value2 = pad ? c.values[1].value : 0.5f;
        s.x = std::round ((c.x - minX) / 10.0f) * 10.0f + 20.0f;
        s.y = std::round ((c.y - minY) / 10.0f) * 10.0f + 20.0f;
        s.size = kind == 0 && c.w > 0.0f ? std::clamp (c.w / 56.0f, 0.5f, 3.0f) : 1.0f;
        out.push_back (std::move (s));
    }
    return out;
}

std::optional<int> drSurfaceValueIndex (const Bytes& state, int drId)
{
    int s = 0;
    for (const auto& c : readDrControls (state))
    {
        for (size_t a = 0; a < std::min<size_t> (c.values.size(), 2); ++a)
            if (c.values[a].id == drId)
            {
                if (s + (int) a < maxSlotValues)
                    return s + (int) a;
                return std::nullopt;
            }
        s += c.values.size() >= 2 ? 2 : 1;
    }
    return std::nullopt;
}

std::optional<DashboardImport> importDrState (const Bytes& st)
{
    if (st.size() < 32 || u32 (st, 0) != 2)
        return std::nullopt;
    const auto n = u32 (st, 28);
    if (n > 4096 || st.size() - 32 < (size_t) n * 4)
        return std::nullopt;
    Reader r { st, 32 + (size_t) n * 4 };
    const auto m = (std::uint32_t) r.int32();
    if (! r.ok || m > 4096 || ! r.need ((size_t) m * 81))
        return std::nullopt;
    const size_t records = r.at;
    r.at += (size_t) m * 81;

    const auto layoutVersion = r.int32();
    r.skip (4);
    r.shortString();
    r.shortString();
    r.skip (2 + 4 + 8);
    const auto extra = r.int32();
    if (! r.ok || extra < 0)
        return std::nullopt;
    r.skip ((size_t) extra);
    if (layoutVersion >= 3)
    {
        r.shortString();
        r.shortString();
    }
    if (layoutVersion >= 4)
    {
        const auto k = (std::uint32_t) r.int32();
        if (! r.ok || k > 4096)
            return std::nullopt;
        for (std::uint32_t i = 0; i < k && r.ok; ++i)
            r.shortString();
        r.skip (4);
    }
    r.skip (64);
    const auto count = (std::uint32_t) r.int32();
    if (! r.ok || count > 4096)
        return std::nullopt;
    std::vector<DashboardControl> controls;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (! r.need (1))
            return std::nullopt;
        const int type = st[r.at++];
        r.shortString();
        const auto length = r.int32();
        if (! r.ok || length < 0 || ! r.need ((size_t) length + 16))
            return std::nullopt;
        const auto c = readControlData (st, r.at, (size_t) length, type);
        r.at += (size_t) length + 16;
        if (type <= 4 || type == 7)
            controls.push_back (c);
    }

    DashboardImport result;
    int counters[5] {};
    for (size_t i = 0; i < controls.size() && i < (size_t) maxDashboardValues; ++i)
    {
        const auto& c = controls[i];
        const int kind = c.type == 1 ? 1 : c.type == 4 ? 3 : 0;
        ++counters[kind];
        const bool hasRecord = i < m;
        const size_t rec = records + i * 81;
        std::string recordCaption;
        if (hasRecord)
        {
            const size_t length = std::min<size_t> (u8 (st, rec), 47);
            recordCaption.assign (st.begin() + (std::ptrdiff_t) rec + 1, st.begin() + (std::ptrdiff_t) (rec + 1 + length));
        }
        SurfaceControl s;
        s.kind = (std::uint8_t) kind;
        s.name = hasVisible (recordCaption) ? recordCaption : hasVisible (c.caption) ? c.caption : generatedCaption (kind, counters[kind]);
        const std::int32_t number = hasRecord ? i32 (st, rec + 64) : -1;
        const std::int32_t midiKind = hasRecord ? i32 (st, rec + 68) : -1;
        const std::int32_t low = hasRecord ? i32 (st, rec + 72) : 0, high = hasRecord ? i32 (st, rec + 76) : 0;
        if (hasRecord && i + 1 < n && high != low)
        {
            const auto value = i32 (st, 32 + 4 * (i + 1));
            const float v = (float) (std::int32_t) ((std::uint32_t) value - (std::uint32_t) low)
                            / (float) (std::int32_t) ((std::uint32_t) high - (std::uint32_t) low);
            s.value = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
        }
        s.value2 = 0.0f;
        s.size = kind == 1 ? std::clamp (c.h / 140.0f, 0.5f, 3.0f) : kind == 0 ? std::clamp (c.w / 56.0f, 0.5f, 3.0f) : 0.5f;
        if (hasRecord && number >= 0 && (midiKind >= 0 && midiKind <= 5 && midiKind != 4))
        {
            s.midiType = (std::uint8_t) midiKind;
            s.midiNumber = number & 0x3FFF;
            s.midiLow = std::clamp (low, 0, 16383);
            s.midiHigh = std::clamp (high, 0, 16383);
        }
        result.controls.push_back (std::move (s));
        result.linkIds.push_back (hasRecord && midiKind == 4 && number != -1 ? (std::int32_t) ((std::uint32_t) number & 0x3FFFFFFFu) : -1);
    }

    if (! result.controls.empty())
    {
        auto footprint = [] (const SurfaceControl& s)
        {
            const float k = std::max (s.size, 0.5f);
            if (s.kind == 3)
                return std::make_pair (110.0f * k, 24.0f);
            if (s.kind == 1)
                return std::make_pair (40.0f, 140.0f * k);
            return std::make_pair (56.0f * k, 56.0f * k + 14.0f);
        };
        float scale = 1.0f;
        std::int32_t minX = 1 << 30, minY = 1 << 30;
        for (size_t i = 0; i < result.controls.size(); ++i)
        {
            const auto [fw, fh] = footprint (result.controls[i]);
            const float w = controls[i].w < 2 ? 1.0f : (float) controls[i].w;
            const float h = controls[i].h < 2 ? 1.0f : (float) controls[i].h;
            scale = std::max ({ scale, fw / w, fh / h });
            minX = std::min (minX, controls[i].x);
            minY = std::min (minY, controls[i].y);
        }
        scale = std::min (scale, 3.0f);
        for (size_t i = 0; i < result.controls.size(); ++i)
        {
            result.controls[i].x = std::round ((float) ((double) controls[i].x - minX) * scale / 10.0f) * 10.0f + 20.0f;
            result.controls[i].y = std::round ((float) ((double) controls[i].y - minY) * scale / 10.0f) * 10.0f + 20.0f;
        }
    }
    return result;
}

std::optional<int> drDashboardValueIndex (const Bytes& state, int drId)
{
    const auto imported = importDrState (state);
    if (! imported)
        return std::nullopt;
    for (size_t i = 0; i < imported->linkIds.size(); ++i)
        if (imported->linkIds[i] == drId)
            return (int) i;
    return std::nullopt;
}
} // namespace kelv::surface
