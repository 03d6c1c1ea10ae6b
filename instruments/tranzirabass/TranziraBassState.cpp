// Reading and editing the Darazadevo Zide state blob, and the wave lists of its engine file.
#include "instruments/tranzirabass/TranziraBassState.h"

#include "instruments/vendorfile/VendorFile.h"
#include "io/drp/DrPaths.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace kelv::tranzirabass
{
namespace
{
/** Sequential little-endian reads; a read past the end gives 0 and marks the reader bad. */
struct BlobReader
{
    const std::vector<std::uint8_t>& bytes;
    size_t pos = 0;
    bool bad = false;

    bool fits (size_t n) const noexcept { return ! bad && n <= bytes.size() && pos <= bytes.size() - n; }

    std::uint64_t readRaw (size_t n) noexcept
    {
        if (! fits (n))
        {
            bad = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= (std::uint64_t) bytes[pos + i] << (8 * i);
        pos += n;
        return v;
    }
    std::uint8_t u8() noexcept { return (std::uint8_t) readRaw (1); }
    std::int16_t i16() noexcept { return (std::int16_t) (std::uint16_t) readRaw (2); }
    std::uint32_t u32() noexcept { return (std::uint32_t) readRaw (4); }
    std::int32_t i32() noexcept { return (std::int32_t) u32(); }
    std::uint64_t u64() noexcept { return readRaw (8); }
    float f32() noexcept
    {
        const auto raw = u32();
        float f;
        std::memcpy (&f, &raw, 4);
        return f;
    }
    double f64() noexcept
    {
        const auto raw = u64();
        double d;
        std::memcpy (&d, &raw, 8);
        return d;
    }
    bool flag() noexcept { return (std::int8_t) u8() > 0; }
    void skip (size_t n) noexcept
    {
        if (! fits (n))
            bad = true;
        else
            pos += n;
    }
    /** Skips a string; a negative length is not skipped and fails. */
    void skipString() noexcept
    {
        const auto n = i32();
        if (n < 0)
            bad = true;
        else
            skip ((size_t) n);
    }
};

void readStep (BlobReader& r, Step& s, StepPositions& p)
{
    p.version = (std::uint32_t) r.pos;
    const auto version = r.i16();
    p.slide = (std::uint32_t) r.pos;
    s.slide = r.flag();
    p.note = (std::uint32_t) r.pos;
    s.note = r.i32();
    p.gate = (std::uint32_t) r.pos;
    s.gate = r.flag();
    s.unused = r.f64();
    s.velocity = r.f32();
    p.accent = 0;
    if (version == 1)
    {
        p.accent = (std::uint32_t) r.pos;
        s.accent = r.flag();
    }
    p.end = (std::uint32_t) r.pos;
}

void readPattern (BlobReader& r, Pattern& p)
{
    const auto version = r.i16();
    r.skipString();
    r.skip (2);
    p.lengthPosition = (std::uint32_t) r.pos;
    p.length = r.i32();
    for (int s = 0; s < stepCount && ! r.bad; ++s)
        readStep (r, p.steps[(size_t) s], p.positions[(size_t) s]);
    p.tempo = r.f64();
    p.tempoFlag = r.flag();
    p.swing = r.f64();
    if (version > 0)
        p.gateLength = r.f64();
}

bool parseRecord (BlobReader& r, size_t chunkEnd, DrState& st)
{
    r.u32();
    const auto innerSize = r.u64();
    if (r.bad || innerSize != chunkEnd - r.pos)
        return false;
    st.version = r.i16();
    if (st.version < 1 || st.version > 5)
        return false;
    st.programWordPosition = (std::uint32_t) r.pos;
    st.playingProgram = r.i32();
    st.editedProgram = r.i32();
    st.editFollowsPlay = r.u8() != 0;
    if ((std::uint32_t) st.playingProgram >= programCount || (std::uint32_t) st.editedProgram >= programCount)
        return false;
    for (auto& prog : st.programs)
    {
        r.skip (2);
        r.skipString();
        prog.patternIndex = r.i32();
        prog.soundIndex = r.i32();
        prog.noteOffset = r.i32();
        if (r.bad || (std::uint32_t) prog.patternIndex >= programCount || (std::uint32_t) prog.soundIndex >= programCount)
            return false;
    }
    for (int s = 0; s < programCount && ! r.bad; ++s)
    {
        r.skipString();
        r.skip (4 * soundValueCount);
        r.skipString();
        st.soundOffsets[(size_t) s] = (std::uint32_t) r.pos;
        for (int i = 0; i < soundValueCount; ++i)
            st.soundValues[(size_t) (s * soundValueCount + i)] = r.f32();
    }
    for (auto& pattern : st.patterns)
    {
        if (r.bad)
            break;
        readPattern (r, pattern);
    }
    st.sequencerWordPosition = (std::uint32_t) r.pos;
    st.sequencerOn = r.u32() != 0 ? 4 : 0;
    if (st.version >= 2)
    {
        st.transpose = (float) r.i32();
        r.skip (12);
    }
    if (st.version >= 3)
        st.versionThreeWord = r.i32();
    if (st.version >= 5)
        st.engineModel = r.i32();
    return ! r.bad && r.pos == chunkEnd;
}

void putLe (std::vector<std::uint8_t>& blob, size_t pos, std::uint64_t v, size_t n)
{
    if (pos == 0 || n > blob.size() || pos > blob.size() - n)
        return; // does not fit: skipped
    for (size_t i = 0; i < n; ++i)
        blob[pos + i] = (std::uint8_t) (v >> (8 * i));
}

std::uint64_t getLe (const std::vector<std::uint8_t>& blob, size_t pos, size_t n)
{
    std::uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= (std::uint64_t) blob[pos + i] << (8 * i);
    return v;
}

int roundHalfAway (float v) noexcept
{
    const double r = std::round ((double) v);
    return (int) std::clamp (r, -2147483648.0, 2147483647.0);
}

/** Step index (0..15) and field (0 note, 1 octave, 2 gate, 3 slide, 4 accent) of a step parameter. */
bool stepField (int number, int& step, int& field) noexcept
{
    if (number < 110 || number > 189)
        return false;
    step = (number - 110) / 5;
    field = (number - 110) % 5;
    return true;
}

int octaveNote (int oldNote, int octave) noexcept
{
    const int base = oldNote < 0 ? 0 : (oldNote > 131 ? 11 : oldNote);
    return base % 12 + 12 * std::clamp (octave, 0, 10);
}
} // namespace

DrState parseDrState (const std::vector<std::uint8_t>& blob)
{
    DrState st;
    if (blob.size() < 16)
        return st;
    BlobReader r { blob };
    const auto format = r.u32();
    if (format != 1 && format != 2)
        return st;
    size_t chunkPos = 0, chunkSize = 0;
    bool found = false;
    while (blob.size() - r.pos >= 12)
    {
        const auto id = r.i32();
        const auto size = r.u64();
        if (size > blob.size() - r.pos)
            return st;
        if (id == 2)
        {
            chunkPos = r.pos;
            chunkSize = (size_t) size;
            found = true;
        }
        r.pos += (size_t) size;
    }
    if (! found)
        return st;
    BlobReader record { blob, chunkPos };
    st.payloadPosition = (std::uint32_t) chunkPos;
    st.valid = parseRecord (record, chunkPos + chunkSize, st);
    return st;
}

bool isValidDrState (const std::vector<std::uint8_t>& blob) { return parseDrState (blob).valid; }

natives::NativeParams nativeParams()
{
    natives::NativeParams entry;
    entry.specs = &paramSpecs();
    entry.read = [] (const ChannelDef& channel, const natives::ParamSpec& spec) { return readParam (channel.pluginState, spec.number); };
    entry.write = [] (ChannelDef& channel, const natives::ParamSpec& spec, float value) {
        return writeParam (channel.pluginState, spec.number, value);
    };
    return entry;
}

std::optional<float> DrState::sequencerParam (int number) const
{
    if (number != 100 && number != 101 && (number < 110 || number > 189))
        return std::nullopt;
    if (! valid)
        return 0.0f;
    const auto& p = editedPattern();
    if (number == 100)
        return (float) std::clamp (p.length, 1, 16);
    if (number == 101)
        return sequencerOn != 0 ? 1.0f : 0.0f;
    int step = 0, field = 0;
    stepField (number, step, field);
    const auto& s = p.steps[(size_t) step];
    switch (field)
    {
        case 0: return (float) std::clamp (s.note, 0, 131);
        case 1: return s.note < -11 ? 0.0f : (float) std::clamp (s.note / 12, 0, 10);
        case 2: return s.gate ? 1.0f : 0.0f;
        case 3: return s.slide ? 1.0f : 0.0f;
        default: return s.accent ? 1.0f : 0.0f;
    }
}

const std::vector<natives::ParamSpec>& paramSpecs()
{
    static const std::vector<natives::ParamSpec> specs = [] {
        static const char* const sound[soundParamCount] = {
            "Tuning", "Waveform", "Cutoff", "Key follow", "Resonance", "Env mod", "Decay", "Accent", "Volume", "High-pass",
            "Min decay", "Pulse width", "LFO rate", "LFO to PW", "Reverb on", "Reverb low cut", "Reverb high cut",
            "Reverb predelay", "Reverb predelay feedback", "Reverb size", "Reverb diffusion", "Reverb decay", "Reverb damping",
            "Reverb width", "Reverb dry", "Reverb early", "Reverb wet", "Distortion on", "Distortion HP", "Drive",
            "Distortion tone", "Distortion volume", "Delay on", "Delay sync", "Delay amount", "Delay time", "Delay right tap",
            "Delay feedback", "Delay tone", "Delay stereo", "Clicks", "303 pulse"
        };
        std::vector<natives::ParamSpec> v;
        for (int i = 0; i < soundParamCount; ++i)
            v.push_back ({ i, sound[i], 0.0f, 1.0f, false });
        v.push_back ({ 100, "Sequence length", 1.0f, 16.0f, true });
        v.push_back ({ 101, "Sequencer", 0.0f, 1.0f, true });
        static const char* const suffix[5] = { "note", "octave", "gate", "slide", "accent" };
        static const float top[5] = { 131.0f, 10.0f, 1.0f, 1.0f, 1.0f };
        for (int s = 1; s <= 16; ++s)
            for (int f = 0; f < 5; ++f)
                v.push_back ({ 110 + 5 * (s - 1) + f, "Step " + std::to_string (s) + " " + suffix[f], 0.0f, top[f], true });
        return v;
    }();
    return specs;
}

const natives::ParamSpec* findParam (int number) noexcept
{
    const auto& specs = paramSpecs();
    const auto it = std::lower_bound (specs.begin(), specs.end(), number, [] (const natives::ParamSpec& p, int n) { return p.number < n; });
    return it != specs.end() && it->number == number ? &*it : nullptr;
}

unsigned soundParamOffset (const std::vector<std::uint8_t>& blob, unsigned index)
{
    if (index >= (unsigned) soundParamCount)
        return ~0u;
    const auto st = parseDrState (blob);
    if (! st.valid)
        return ~0u;
    return st.soundOffsets[(size_t) st.programs[(size_t) st.editedProgram].soundIndex] + 4 * index;
}

std::optional<float> readParam (const std::vector<std::uint8_t>& blob, int number)
{
    const auto st = parseDrState (blob);
    if (! st.valid)
        return std::nullopt;
    if (number >= 0 && number < soundParamCount)
    {
        const float v = st.sound (st.programs[(size_t) st.editedProgram].soundIndex)[number];
        return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
    }
    return st.sequencerParam (number);
}

bool writeSequencerParam (std::vector<std::uint8_t>& blob, const DrState& st, int number, float value)
{
    if (! std::isfinite (value) || ! st.valid)
        return false;
    const int v = roundHalfAway (value);
    const auto& p = st.editedPattern();
    if (number == 101)
    {
        putLe (blob, st.sequencerWordPosition, v != 0 ? 1u : 0u, 4);
        return true;
    }
    if (number == 100)
    {
        putLe (blob, p.lengthPosition, (std::uint32_t) std::clamp (v, 1, 16), 4);
        return true;
    }
    int step = 0, field = 0;
    if (! stepField (number, step, field))
        return false;
    const auto& pos = p.positions[(size_t) step];
    const auto& s = p.steps[(size_t) step];
    switch (field)
    {
        case 0: putLe (blob, pos.note, (std::uint32_t) std::clamp (v, 0, 131), 4); return true;
        case 1:
            putLe (blob, pos.note, (std::uint32_t) (v < 0 ? octaveNote (s.note, 0) % 12 : octaveNote (s.note, v)), 4);
            return true;
        case 2: putLe (blob, pos.gate, v != 0 ? 1u : 0u, 1); return true;
        case 3: putLe (blob, pos.slide, v != 0 ? 1u : 0u, 1); return true;
        default:
            if (pos.accent == 0)
                return false;
            putLe (blob, pos.accent, v != 0 ? 1u : 0u, 1);
            return true;
    }
}

bool writeParam (std::vector<std::uint8_t>& blob, int number, float value)
{
    const auto st = parseDrState (blob);
    if (! st.valid || ! std::isfinite (value))
        return false;
    if (number >= 0 && number < soundParamCount)
    {
        std::uint32_t raw;
        std::memcpy (&raw, &value, 4);
        putLe (blob, st.soundOffsets[(size_t) st.programs[(size_t) st.editedProgram].soundIndex] + 4u * (unsigned) number, raw, 4);
        return true;
    }
    if (writeSequencerParam (blob, st, number, value))
        return true;
    int step = 0, field = 0;
    if (! stepField (number, step, field) || field != 4)
        return false;
    const auto& pos = st.editedPattern().positions[(size_t) step];
    if (pos.accent != 0 || pos.end == 0 || st.payloadPosition < 8 || pos.end > blob.size())
        return false;
    blob.insert (blob.begin() + pos.end, (std::uint8_t) (value >= 0.5f ? 1 : 0));
    putLe (blob, pos.version, 1u, 2);
    putLe (blob, st.payloadPosition - 8, getLe (blob, st.payloadPosition - 8, 8) + 1, 8);
    putLe (blob, st.payloadPosition + 4, getLe (blob, st.payloadPosition + 4, 8) + 1, 8);
    return true;
}

bool selectProgram (std::vector<std::uint8_t>& blob, unsigned program)
{
    if (program >= (unsigned) programCount)
        return false;
    const auto st = parseDrState (blob);
    if (! st.valid)
        return false;
    putLe (blob, st.programWordPosition, program, 4);
    putLe (blob, st.programWordPosition + 4, program, 4);
    return true;
}

PatternView readPatternView (const std::vector<std::uint8_t>& blob)
{
    PatternView view;
    const auto st = parseDrState (blob);
    if (! st.valid)
        return view;
    const auto& prog = st.programs[(size_t) st.editedProgram];
    const auto& p = st.editedPattern();
    view.editedProgram = st.editedProgram;
    view.noteOffset = prog.noteOffset;
    view.length = p.length;
    view.sequencerOn = st.sequencerOn != 0;
    for (int s = 0; s < stepCount; ++s)
    {
        const auto& step = p.steps[(size_t) s];
        view.steps[(size_t) s] = { step.note, (std::uint8_t) step.gate, (std::uint8_t) step.slide, (std::uint8_t) step.accent };
    }
    view.valid = true;
    return view;
}

bool clearPattern (std::vector<std::uint8_t>& blob)
{
    const auto st = parseDrState (blob);
    if (! st.valid)
        return false;
    for (int s = 0; s < 16; ++s)
    {
        const int n = 110 + 5 * s;
        writeSequencerParam (blob, st, n, 60.0f);
        writeSequencerParam (blob, st, n + 2, 0.0f);
        writeSequencerParam (blob, st, n + 3, 0.0f);
        writeSequencerParam (blob, st, n + 4, 0.0f);
    }
    return true;
}

bool shiftPatternOctaves (std::vector<std::uint8_t>& blob, int octaves)
{
    const auto st = parseDrState (blob);
    if (! st.valid)
        return false;
    for (int s = 0; s < 16; ++s)
    {
        long long note = std::clamp (st.editedPattern().steps[(size_t) s].note, 0, 131) + 12LL * std::clamp (octaves, -20, 20);
        while (note > 131)
            note -= 12;
        while (note < 0)
            note += 12;
        writeSequencerParam (blob, st, 110 + 5 * s, (float) note);
    }
    return true;
}

bool extractWaves (const std::vector<std::uint8_t>& bytes, std::uint32_t count, std::vector<Wave>& list)
{
    const size_t size = bytes.size();
    const auto at = [&] (size_t p, const char* tag) { return p + 4 <= size && std::memcmp (bytes.data() + p, tag, 4) == 0; };
    const auto u32At = [&] (size_t p) { return (std::uint32_t) getLe (bytes, p, 4); };
    const auto u16At = [&] (size_t p) { return (std::uint16_t) getLe (bytes, p, 2); };
    struct Found
    {
        size_t data = 0, samples = 0;
    };
    std::vector<Found> found;
    for (size_t p = 0; p + 16 <= size; p += 4)
    {
        if (u32At (p) != count || ! at (p + 8, "RIFF"))
            continue;
        // Every entry is checked before any is converted, so a damaged table costs little.
        found.clear();
        size_t e = p + 4;
        for (std::uint32_t n = 0; n < count; ++n)
        {
            if (e + 4 > size)
                break;
            const size_t length = u32At (e);
            const size_t start = e + 4;
            if (length == 0 || length > size - start || length < 12 || ! at (start, "RIFF") || (length >= 20 && ! at (start + 8, "WAVE")))
                break;
            const size_t end = start + length;
            int channels = 0, bits = 0;
            size_t dataPos = 0, dataSize = 0;
            for (size_t c = start + 12; c + 8 <= end;)
            {
                const size_t chunkSize = u32At (c + 4);
                if (chunkSize > end - (c + 8))
                    break;
                if (at (c, "fmt ") && chunkSize >= 16)
                {
                    channels = u16At (c + 8 + 2);
                    bits = u16At (c + 8 + 14);
                }
                if (at (c, "data"))
                {
                    dataPos = c + 8;
                    dataSize = chunkSize;
                    break;
                }
                c += 8 + chunkSize + (chunkSize & 1);
            }
            if (channels != 1 || bits != 16 || dataPos == 0 || dataSize / 2 == 0)
                break;
            found.push_back ({ dataPos, dataSize / 2 });
            e = end;
        }
        if (found.size() != count)
            continue;
        list.clear();
        for (const auto& f : found)
        {
            Wave w;
            w.samples.resize (f.samples);
            float sum = 0.0f;
            for (size_t i = 0; i < f.samples; ++i)
            {
                float x = (float) (std::int16_t) u16At (f.data + 2 * i) / 32768.0f;
                x = (float) ((double) x - 0.63) * (120.0f / 19.0f);
                w.samples[i] = x;
                sum += x;
            }
            const float mean = sum / (float) f.samples;
            for (auto& x : w.samples)
                x -= mean;
            w.samples.push_back (w.samples.front());
            w.length = (std::int32_t) f.samples;
            list.push_back (std::move (w));
        }
        return true;
    }
    list.clear();
    return false;
}

std::shared_ptr<const DllData> dllDataFromBytes (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 4096 || bytes[0] != 'M' || bytes[1] != 'Z')
        return nullptr;
    auto data = std::make_shared<DllData>();
    if (! extractWaves (bytes, 57, data->first) || ! extractWaves (bytes, 55, data->second))
        return nullptr;
    return data;
}

namespace
{
/** The whole engine file, trying the path with forward slashes when it fails as given. */
std::vector<std::uint8_t> readEngineFile (const std::string& path)
{
    std::vector<char> bytes;
    if (! readVendorFile (path, bytes))
        return {};
    return { bytes.begin(), bytes.end() };
}
} // namespace

std::shared_ptr<const DllData> loadDllData (const std::string& path)
{
    static std::mutex cacheLock;
    static std::map<std::string, std::weak_ptr<const DllData>> cache;
    const std::lock_guard<std::mutex> lock (cacheLock);
    if (const auto it = cache.find (path); it != cache.end())
    {
        if (auto live = it->second.lock())
            return live;
        cache.erase (it);
    }
    if (path.empty())
        return nullptr;
    auto data = dllDataFromBytes (readEngineFile (path));
    if (data != nullptr)
        cache[path] = data;
    return data;
}

std::string engineFilePath (const DrpImportOptions& folders)
{
    return expandDrPathVariables ("%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Darazadevo Zide\\engine_x64.dll", folders);
}
} // namespace kelv::tranzirabass

namespace kelv
{
bool tranziraBassDataAvailable (const std::string& path) { return tranzirabass::loadDllData (path) != nullptr; }
} // namespace kelv
