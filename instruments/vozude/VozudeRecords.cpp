#include "instruments/vozude/VozudeRecords.h"

#include <cstring>

namespace kelv::vozude
{
std::int32_t DrStateReader::readI32() noexcept
{
    if (! fits (4))
    {
        ok = false;
        return 0;
    }
    std::uint32_t v = (std::uint32_t) data[position] | (std::uint32_t) data[position + 1] << 8 | (std::uint32_t) data[position + 2] << 16
                      | (std::uint32_t) data[position + 3] << 24;
    position += 4;
    return (std::int32_t) v;
}

float DrStateReader::readF32() noexcept
{
    const auto bits = readU32();
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

double DrStateReader::readF64() noexcept
{
    if (! fits (8))
    {
        ok = false;
        return 0.0;
    }
    const std::uint64_t low = readU32(), high = readU32();
    const std::uint64_t bits = low | high << 32;
    double d;
    std::memcpy (&d, &bits, 8);
    return d;
}

std::uint8_t DrStateReader::readU8() noexcept
{
    if (! fits (1))
    {
        ok = false;
        return 0;
    }
    return data[position++];
}

bool DrStateReader::skip (std::size_t bytes) noexcept
{
    if (! fits (bytes))
    {
        ok = false;
        return false;
    }
    position += bytes;
    return true;
}

bool DrStateReader::readEnvelope (DrEnvelope& e)
{
    e.kind = readI32();
    e.format = ok ? readI32() : 0;
    if (! ok)
    {
        e.kind = 0;
        return false;
    }
    const auto count = readU32();
    if (! ok || (std::uint32_t) e.format >= 4 || count >= 5000)
        return false;
    e.points.assign (count, {});
    const bool wideTime = e.format >= 2 || e.kind == 6;
    for (auto& p : e.points)
    {
        p.time = toFloat (wideTime ? readF64() : (double) readF32());
        p.value = toFloat (e.format >= 2 ? readF64() : (double) readF32());
        p.tension = (float) readF32();
        if (e.format >= 1)
        {
            p.type = readU8();
            p.extra = readU8();
            skip (2);
        }
        if (! ok)
            return false;
    }
    e.flags = readI32();
    e.enabled = readI32();
    e.section3Point = readI32();
    e.loopStart = readI32();
    e.loopEnd = readI32();
    return ok;
}

bool DrStateReader::readModulation (DrModulation& m)
{
    skip (4);
    for (auto& h : m.header)
        h = readI32();
    std::memcpy (&m.amountA, &m.header[1], 4);
    std::memcpy (&m.amountB, &m.header[2], 4);
    if (! ok || ! readEnvelope (m.envelope))
        return false;
    for (auto& s : m.envelopeScales)
        s = readI32();
    if (! ok || ! readEnvelope (m.lfo))
        return false;
    for (int i = 0; i < 4; ++i)
        m.lfoSettings[(size_t) i] = readI32();
    m.lfoSettings[4] = m.lfo.format > 2 ? readI32() : 0;
    for (auto& input : m.inputs)
        if (! ok || ! readEnvelope (input))
            return false;
    return ok;
}

void DrStateWriter::writeI32 (std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * i)));
}

void DrStateWriter::writeF32 (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    writeI32 ((std::int32_t) bits);
}

void DrStateWriter::writeF64 (double v)
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, 8);
    writeI32 ((std::int32_t) (std::uint32_t) bits);
    writeI32 ((std::int32_t) (std::uint32_t) (bits >> 32));
}

void DrStateWriter::writeEnvelope (int kind, const std::vector<std::array<double, 2>>& points, const std::array<std::int32_t, 5>& trailing)
{
    writeI32 (kind);
    writeI32 (3);
    writeI32 ((std::int32_t) points.size());
    for (const auto& p : points)
    {
        writeF64 (p[0]);
        writeF64 (p[1]);
        writeI32 (0);
        writeI32 (0);
    }
    for (auto t : trailing)
        writeI32 (t);
}
} // namespace kelv::vozude
