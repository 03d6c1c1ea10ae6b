#include "presets/files/Vst2Preset.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
namespace
{
    constexpr std::uint32_t magic (const char (&text)[5])
    {
        return ((std::uint32_t) (std::uint8_t) text[0] << 24) | ((std::uint32_t) (std::uint8_t) text[1] << 16)
               | ((std::uint32_t) (std::uint8_t) text[2] << 8) | (std::uint32_t) (std::uint8_t) text[3];
    }

    constexpr std::uint32_t chunkMagic = magic ("CcnK");
    constexpr std::uint32_t paramsProgram = magic ("FxCk");
    constexpr std::uint32_t chunkProgram = magic ("FPCh");
    constexpr std::uint32_t paramsBank = magic ("FxBk");
    constexpr std::uint32_t chunkBank = magic ("FBCh");
    constexpr std::uint32_t maxParams = 65536;
    constexpr std::uint32_t maxPrograms = 16384;
    constexpr size_t bankHeaderSize = 156;

    void putBigEndian32 (std::vector<std::uint8_t>& out, size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + (size_t) i] = (std::uint8_t) (value >> (24 - 8 * i));
    }

    std::uint32_t bitsOf (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, 4);
        return bits;
    }

    float floatOf (std::uint32_t bits)
    {
        float v;
        std::memcpy (&v, &bits, 4);
        return v;
    }
} // namespace

std::uint32_t FxpReader::read32()
{
    if (remaining() < 4)
    {
        ok = false;
        return 0;
    }
    const auto* p = bytes.data() + pos;
    pos += 4;
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3];
}

std::vector<std::uint8_t> readFxpBytes (FxpReader& reader, std::uint64_t count)
{
    if (count == 0)
        return {};
    if (reader.remaining() < count)
    {
        reader.ok = false;
        return {};
    }
    const auto* from = reader.bytes.data() + reader.pos;
    reader.pos += count;
    return std::vector<std::uint8_t> (from, from + count);
}

std::optional<std::pair<std::int32_t, Vst2Program>> readFxpProgram (FxpReader& reader, Vst2Preset& preset)
{
    if (reader.remaining() < 4)
    {
        reader.ok = false;
        return std::nullopt;
    }
    if (reader.read32() != chunkMagic)
        return std::nullopt;
    reader.read32(); // byte size
    const std::uint32_t recordMagic = reader.read32();
    reader.read32(); // format version
    preset.fxId = (std::int32_t) reader.read32();
    preset.fxVersion = (std::int32_t) reader.read32();
    const std::uint32_t numParams = reader.read32();

    Vst2Program program;
    if (reader.remaining() >= 28)
    {
        const auto* field = reader.bytes.data() + reader.pos;
        program.name.assign ((const char*) field, (size_t) (std::find (field, field + 28, 0) - field));
        reader.pos += 28;
    }
    else
        reader.ok = false;
    if (numParams > maxParams || ! reader.ok)
        return std::nullopt;

    if (recordMagic == chunkProgram)
    {
        if (reader.remaining() < 4)
        {
            reader.ok = false;
            return std::nullopt;
        }
        const std::uint32_t size = reader.read32();
        if ((size & 0x80000000u) != 0)
            return std::nullopt;
        preset.chunk = readFxpBytes (reader, size);
        if (! reader.ok)
            return std::nullopt;
        return std::make_pair (1, std::move (program));
    }
    if (recordMagic == paramsProgram)
    {
        // the count is bounded above; never reserve more than the bytes could hold
        program.params.reserve (std::min<std::uint64_t> (numParams, reader.remaining() / 4));
        for (std::uint32_t i = 0; i < numParams && reader.ok; ++i)
            program.params.push_back (floatOf (reader.read32()));
        if (! reader.ok)
            return std::nullopt;
        return std::make_pair (0, std::move (program));
    }
    return std::nullopt;
}

std::optional<Vst2Preset> readFxpPreset (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 12)
        return std::nullopt;
    FxpReader reader (bytes);
    const std::uint32_t kindMagic = ((std::uint32_t) bytes[8] << 24) | ((std::uint32_t) bytes[9] << 16) | ((std::uint32_t) bytes[10] << 8)
                                    | (std::uint32_t) bytes[11];
    Vst2Preset preset;
    if (kindMagic == paramsProgram || kindMagic == chunkProgram)
    {
        auto program = readFxpProgram (reader, preset);
        if (! program)
            return std::nullopt;
        if (program->first == 0)
        {
            preset.type = Vst2Preset::programParams;
            preset.programs.push_back (std::move (program->second));
        }
        else
        {
            preset.type = Vst2Preset::programChunk;
            preset.name = std::move (program->second.name);
        }
        return preset;
    }
    if (kindMagic != paramsBank && kindMagic != chunkBank)
        return std::nullopt;
    if (bytes.size() < bankHeaderSize || reader.read32() != chunkMagic)
        return std::nullopt;
    reader.read32(); // byte size
    reader.read32(); // bank magic
    const auto version = (std::int32_t) reader.read32();
    preset.fxId = (std::int32_t) reader.read32();
    preset.fxVersion = (std::int32_t) reader.read32();
    const std::uint32_t count = reader.read32();
    if (count > maxPrograms)
        return std::nullopt;
    const auto current = (std::int32_t) reader.read32();
    preset.currentProgram = version >= 2 ? current : 0;
    reader.pos = bankHeaderSize;
    if (kindMagic == chunkBank)
    {
        preset.type = Vst2Preset::bankChunk;
        preset.numPrograms = (std::int32_t) count;
        if (reader.remaining() < 4)
            return std::nullopt;
        const std::uint32_t size = reader.read32();
        if ((size & 0x80000000u) != 0 || reader.remaining() < size)
            return std::nullopt;
        preset.chunk = readFxpBytes (reader, size);
        return preset;
    }
    preset.type = Vst2Preset::bankParams;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Vst2Preset scratch; // a program's own id and version never replace the bank's
        auto program = readFxpProgram (reader, scratch);
        if (! program || program->first != 0)
            return std::nullopt;
        preset.programs.push_back (std::move (program->second));
    }
    return preset;
}

void appendBigEndian32 (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (value >> (24 - 8 * i)));
}

void writeFxpProgram (std::vector<std::uint8_t>& out, const Vst2Preset& preset, const Vst2Program& program, bool chunkForm)
{
    appendBigEndian32 (out, chunkMagic);
    const size_t sizeAt = out.size();
    appendBigEndian32 (out, 0);
    appendBigEndian32 (out, chunkForm ? chunkProgram : paramsProgram);
    appendBigEndian32 (out, 1);
    appendBigEndian32 (out, (std::uint32_t) preset.fxId);
    appendBigEndian32 (out, (std::uint32_t) preset.fxVersion);
    appendBigEndian32 (out, (std::uint32_t) program.params.size());
    for (size_t i = 0; i < 28; ++i)
        out.push_back (i < 27 && i < program.name.size() ? (std::uint8_t) program.name[i] : 0);
    if (chunkForm)
    {
        appendBigEndian32 (out, (std::uint32_t) preset.chunk.size());
        out.insert (out.end(), preset.chunk.begin(), preset.chunk.end());
    }
    else
        for (float v : program.params)
            appendBigEndian32 (out, bitsOf (v));
    putBigEndian32 (out, sizeAt, (std::uint32_t) (out.size() - sizeAt - 4));
}

std::vector<std::uint8_t> writeFxpPreset (const Vst2Preset& preset)
{
    std::vector<std::uint8_t> out;
    switch (preset.type)
    {
        case Vst2Preset::bankParams:
        case Vst2Preset::bankChunk:
        {
            const bool chunk = preset.type == Vst2Preset::bankChunk;
            appendBigEndian32 (out, chunkMagic);
            const size_t sizeAt = out.size();
            appendBigEndian32 (out, 0);
            appendBigEndian32 (out, chunk ? chunkBank : paramsBank);
            appendBigEndian32 (out, 2);
            appendBigEndian32 (out, (std::uint32_t) preset.fxId);
            appendBigEndian32 (out, (std::uint32_t) preset.fxVersion);
            appendBigEndian32 (out, chunk ? (std::uint32_t) std::max (preset.numPrograms, 1) : (std::uint32_t) preset.programs.size());
            appendBigEndian32 (out, (std::uint32_t) preset.currentProgram);
            out.resize (out.size() + 124, 0);
            if (chunk)
            {
                appendBigEndian32 (out, (std::uint32_t) preset.chunk.size());
                out.insert (out.end(), preset.chunk.begin(), preset.chunk.end());
            }
            else
                for (const auto& program : preset.programs)
                    writeFxpProgram (out, preset, program, false);
            putBigEndian32 (out, sizeAt, (std::uint32_t) (out.size() - sizeAt - 4));
            break;
        }
        case Vst2Preset::programChunk:
        {
            Vst2Program named;
            named.name = preset.name;
            writeFxpProgram (out, preset, named, true);
            break;
        }
        case Vst2Preset::programParams:
            writeFxpProgram (out, preset, preset.programs.empty() ? Vst2Program() : preset.programs.front(), false);
            break;
        default: break;
    }
    return out;
}
} // namespace kelv
