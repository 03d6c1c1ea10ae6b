#include "io/ForeignPluginText.h"

#include "io/ProjectJson.h"
#include "app/platform/Utf8Text.h"

#include <cstring>

namespace kelv
{
namespace
{
    struct Writer
    {
        std::vector<std::uint8_t> bytes;

        void u32 (std::uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((std::uint8_t) (v >> (8 * i)));
        }
        void u8 (std::uint8_t v) { bytes.push_back (v); }
        void blob (const void* data, size_t size)
        {
            u32 ((std::uint32_t) size);
            const auto* p = static_cast<const std::uint8_t*> (data);
            bytes.insert (bytes.end(), p, p + size);
        }
        void text (const std::string& s) { blob (s.data(), s.size()); }
    };

    struct Reader
    {
        const std::vector<std::uint8_t>& bytes;
        size_t pos = 0;

        bool u32 (std::uint32_t& v)
        {
            if (bytes.size() - pos < 4)
                return false;
            v = 0;
            for (int i = 0; i < 4; ++i)
                v |= (std::uint32_t) bytes[pos + (size_t) i] << (8 * i);
            pos += 4;
            return true;
        }
        bool i32 (std::int32_t& v)
        {
            std::uint32_t u = 0;
            if (! u32 (u))
                return false;
            std::memcpy (&v, &u, 4);
            return true;
        }
        bool u8 (std::uint8_t& v)
        {
            if (pos >= bytes.size())
                return false;
            v = bytes[pos++];
            return true;
        }
        bool raw (std::uint8_t* out, size_t n)
        {
            if (bytes.size() - pos < n)
                return false;
            std::memcpy (out, bytes.data() + pos, n);
            pos += n;
            return true;
        }
        template <typename Container>
        bool blob (Container& out)
        {
            std::uint32_t n = 0;
            const size_t save = pos;
            if (! u32 (n) || bytes.size() - pos < n)
            {
                pos = save;
                return false;
            }
            out.assign (bytes.begin() + (std::ptrdiff_t) pos, bytes.begin() + (std::ptrdiff_t) (pos + n));
            pos += n;
            return true;
        }
    };
} // namespace

std::string encodeForeignPlugin (const ForeignPlugin& p)
{
    Writer w;
    w.bytes = { 'K', 'O', 'F', '1' };
    w.u32 (p.format);
    w.u32 ((std::uint32_t) p.uniqueId);
    w.bytes.insert (w.bytes.end(), p.classId.begin(), p.classId.end());
    w.u32 (p.flags);
    w.text (p.name);
    w.text (p.vendor);
    w.text (p.file);
    w.blob (p.state.data(), p.state.size());
    w.u32 (p.wrapperVersion);
    w.u32 (p.flags2);
    // the rest of the record
    w.text (p.pluginId);
    w.u8 (p.hasClassId ? 1 : 0);
    w.u8 (p.hasFlags ? 1 : 0);
    w.u8 (p.hasFlags3 ? 1 : 0);
    w.u32 (p.flags3);
    w.u32 ((std::uint32_t) p.midiInPort);
    w.u32 ((std::uint32_t) p.midiOutPort);
    w.u32 ((std::uint32_t) p.bendRange);
    return pjson::base64Encode (w.bytes);
}

bool decodeForeignPlugin (const std::string& text, ForeignPlugin& plugin)
{
    auto bytes = pjson::base64Decode (text);
    if (! bytes || bytes->size() < 4 || std::memcmp (bytes->data(), "KOF1", 4) != 0)
        return false;

    Reader r { *bytes, 4 };
    ForeignPlugin p;
    std::uint32_t format = 0;
    if (r.u32 (format) && format > 4)
        return false;
    p.format = (std::uint8_t) format;

    std::uint8_t flag = 0;
    (void) (r.i32 (p.uniqueId) && r.raw (p.classId.data(), 16) && r.u32 (p.flags) && r.blob (p.name)
            && r.blob (p.vendor) && r.blob (p.file) && r.blob (p.state) && r.u32 (p.wrapperVersion)
            && r.u32 (p.flags2) && r.blob (p.pluginId) && r.u8 (flag) && ((p.hasClassId = flag != 0), r.u8 (flag))
            && ((p.hasFlags = flag != 0), r.u8 (flag)) && ((p.hasFlags3 = flag != 0), r.u32 (p.flags3))
            && r.i32 (p.midiInPort) && r.i32 (p.midiOutPort) && r.i32 (p.bendRange));
    // The blob comes from a project file: its texts reach JUCE, so they must be valid UTF-8.
    for (auto* text : { &p.name, &p.vendor, &p.file, &p.pluginId })
        *text = validUtf8 (*text);
    plugin = std::move (p);
    return true;
}
} // namespace kelv
