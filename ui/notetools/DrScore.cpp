#include "ui/notetools/DrScore.h"

#include "io/drp/DrpBytes.h"
#include "io/drp/DrpReader.h"
#include "io/drp/DrpWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kelv
{
namespace
{
constexpr std::uint32_t idVersion = 199, idPattern = 65, idNotes = 224;

bool inVersions (std::uint32_t v, std::uint32_t last) { return v >= 1 && v <= last; }

DrScoreNote noteFromRecord (const std::uint8_t* r, bool shortRecord, std::uint32_t version, double ppq)
{
    using namespace drp::le;
    DrScoreNote n;
    n.position = (std::int64_t) std::nearbyint (u32At (r) * 960.0 / ppq);
    n.length = (std::int64_t) std::nearbyint (u32At (r + 8) * 960.0 / ppq);
    n.slide = (u16At (r + 4) & 15) == 8;
    // The short layout of old files moves the byte fields up and has no group or release.
    const int key = shortRecord ? r[12] : u16At (r + 12);
    const int fine = shortRecord ? r[13] : r[16];
    const int colourByte = shortRecord ? r[15] : r[19];
    const int pan = shortRecord ? r[16] : r[20];
    const int velocity = shortRecord ? r[17] : r[21];
    const int modX = shortRecord ? r[18] : r[22];
    const int modY = shortRecord ? r[19] : r[23];
    n.key = key;
    n.group = shortRecord ? 0 : u16At (r + 14);
    n.colour = inVersions (version, 5002999) ? (colourByte & 3) * 4 : colourByte & 15;
    n.porta = (colourByte & 16) != 0;
    n.muted = (colourByte & 32) != 0;
    n.velocity = (float) velocity / 128.0f;
    n.pan = std::clamp (((float) pan - 64.0f) / 64.0f, -1.0f, 1.0f);
    n.release = (shortRecord || inVersions (version, 6004999)) ? 0.5f : (float) r[18] / 128.0f;
    n.finePitch = inVersions (version, 3001005) ? 0.0f : (float) (std::min (fine, 240) - 120);
    n.modX = (float) modX / 255.0f;
    n.modY = (float) modY / 255.0f;
    return n;
}

void putU32At (std::vector<std::uint8_t>& out, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + (size_t) i] = (std::uint8_t) (v >> (8 * i));
}

std::uint8_t byteOf (double value, int high)
{
    return std::isfinite (value) ? (std::uint8_t) std::clamp (std::lround (std::clamp (value, -1.0, (double) high + 1.0)), 0L, (long) high) : 0;
}
} // namespace

std::optional<DrScore> readDrScore (const void* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    try
    {
        drp::Reader reader (drp::Bytes (static_cast<const std::uint8_t*> (data), size));
        const double ppq = reader.ppq == 0 ? 1.0 : (double) reader.ppq;
        std::uint32_t version = 0;
        DrScore score;
        drp::Event e;
        while (reader.next (e))
        {
            if (e.id == idVersion && e.data != nullptr)
            {
                const auto* text = reinterpret_cast<const char*> (e.data);
                version = drp::versionNumber (std::string (text, std::find (text, text + e.length, '\0')));
            }
            else if (e.id == idNotes && score.notes.empty() && e.data != nullptr)
            {
                const bool shortRecord = inVersions (version, 4999999);
                const std::uint64_t recordSize = shortRecord ? 20 : 24;
                if (e.length < recordSize || e.length % recordSize != 0)
                    continue;
                score.notes.reserve ((size_t) (e.length / recordSize));
                for (std::uint64_t at = 0; at < e.length; at += recordSize)
                    score.notes.push_back (noteFromRecord (e.data + at, shortRecord, version, ppq));
            }
        }
        if (score.notes.empty())
            return std::nullopt;
        std::stable_sort (score.notes.begin(), score.notes.end(),
                          [] (const DrScoreNote& a, const DrScoreNote& b) { return a.position < b.position; });
        return score;
    }
    catch (const drp::Error&)
    {
        return std::nullopt;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

std::vector<Note> scoreNotesFor (const DrScore& score, int channel)
{
    std::vector<Note> out;
    out.reserve (score.notes.size());
    for (const auto& s : score.notes)
    {
        Note n;
        n.position = std::max<std::int64_t> (s.position, 0);
        n.length = s.length <= 0 ? 240 : s.length;
        n.channel = channel;
        n.key = std::clamp (s.key, 0, 127);
        n.velocity = std::clamp (s.velocity, 0.0f, 1.0f);
        n.pan = std::clamp (s.pan, -1.0f, 1.0f);
        n.releaseVelocity = std::clamp (s.release, 0.0f, 1.0f);
        n.finePitch = std::clamp (s.finePitch, -120.0f, 120.0f);
        n.modX = std::clamp (s.modX, 0.0f, 1.0f);
        n.modY = std::clamp (s.modY, 0.0f, 1.0f);
        n.colourGroup = std::clamp (s.colour, 0, 15);
        n.muted = s.muted;
        n.slide = s.slide;
        n.porta = s.porta;
        n.noteTag = s.group;
        out.push_back (n);
    }
    return out;
}

std::vector<std::uint8_t> writeDrScore (const std::vector<Note>& notes)
{
    using namespace drpexport;
    ByteVector out { 'D', 'R', 'h', 'd' };
    putU32 (out, 6);
    putU16 (out, 16);
    putU16 (out, 1);
    putU16 (out, 960);
    out.insert (out.end(), { 'D', 'R', 'd', 't' });
    const size_t lengthAt = out.size();
    putU32 (out, 0);

    putDataEvent (out, (int) idVersion, ByteVector { '2', '0', '.', '9', '.', '0', 0 });
    putWordEvent (out, (int) idPattern, 0);

    auto sorted = notes;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });
    ByteVector records;
    records.reserve (sorted.size() * 24);
    for (const auto& n : sorted)
    {
        putU32 (records, (std::uint32_t) std::clamp<std::int64_t> (n.position, 0, 0xffffffffLL));
        putU16 (records, 0x4000 | (n.slide ? 8 : 0));
        putU16 (records, 0);
        putU32 (records, (std::uint32_t) std::clamp<std::int64_t> (n.length, 1, 0xffffffffLL));
        putU16 (records, std::clamp (n.key, 0, 127));
        putU16 (records, std::clamp (n.noteTag, 0, 65535));
        records.push_back (byteOf (n.finePitch + 120.0, 240));
        records.push_back (0);
        records.push_back (byteOf (n.releaseVelocity * 128.0, 128));
        records.push_back ((std::uint8_t) ((n.porta ? 16 : 0) | (n.muted ? 32 : 0) | std::clamp (n.colourGroup, 0, 15)));
        records.push_back (byteOf (n.pan * 64.0 + 64.0, 128));
        records.push_back (byteOf (n.velocity * 128.0, 128));
        records.push_back (byteOf (n.modX * 255.0, 255));
        records.push_back (byteOf (n.modY * 255.0, 255));
    }
    putDataEvent (out, (int) idNotes, records);
    putU32At (out, lengthAt, (std::uint32_t) (out.size() - lengthAt - 4));
    return out;
}
} // namespace kelv
