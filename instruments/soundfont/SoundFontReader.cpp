// Reads SoundFont 2/3 banks into the sample-font model. Runs on loader, scan and message
// threads at once: keeps no state between calls.
#include "instruments/soundfont/SampleFont.h"
#include "instruments/soundfont/SfzReader.h"

#include "io/codecs/OggVorbisDecoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace kelv::sf
{
namespace
{
std::uint16_t le16 (const std::uint8_t* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }
std::uint32_t le32 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}
bool isId (const std::uint8_t* p, const char* id) { return std::memcmp (p, id, 4) == 0; }

void fail (std::string* errorText, const char* message)
{
    if (errorText != nullptr)
        *errorText = message;
}

std::string cutAtZero (const std::uint8_t* p, std::size_t size, std::size_t maxBytes)
{
    if (p == nullptr)
        return {};
    const std::size_t n = std::min (size, maxBytes);
    std::size_t len = 0;
    while (len < n && p[len] != 0)
        ++len;
    return std::string ((const char*) p, len);
}

ChunkIndex::Span* subChunkSlot (ChunkIndex& index, const std::uint8_t* listType, const std::uint8_t* id)
{
    struct Entry
    {
        const char* list;
        const char* id;
        ChunkIndex::Span ChunkIndex::*slot;
    };
    static const Entry entries[] = {
        { "INFO", "INAM", &ChunkIndex::name }, { "sdta", "smpl", &ChunkIndex::smpl }, { "sdta", "sm24", &ChunkIndex::sm24 },
        { "pdta", "phdr", &ChunkIndex::phdr }, { "pdta", "pbag", &ChunkIndex::pbag }, { "pdta", "pmod", &ChunkIndex::pmod },
        { "pdta", "pgen", &ChunkIndex::pgen }, { "pdta", "inst", &ChunkIndex::inst }, { "pdta", "ibag", &ChunkIndex::ibag },
        { "pdta", "imod", &ChunkIndex::imod }, { "pdta", "igen", &ChunkIndex::igen }, { "pdta", "shdr", &ChunkIndex::shdr },
    };
    for (const auto& e : entries)
        if (isId (listType, e.list) && isId (id, e.id))
            return &(index.*(e.slot));
    return nullptr;
}

void walkList (ChunkIndex& index, const std::uint8_t* bytes, std::size_t listStart, std::size_t listEnd, bool clampSample)
{
    const std::uint8_t* type = bytes + listStart;
    std::size_t pos = listStart + 4;
    while (pos + 8 <= listEnd)
    {
        const std::uint8_t* id = bytes + pos;
        const std::uint64_t declared = le32 (bytes + pos + 4);
        const std::size_t body = pos + 8;
        const bool runsPast = body + declared > listEnd;
        const std::size_t taken = runsPast ? listEnd - body : (std::size_t) declared;
        if (isId (type, "INFO") && isId (id, "ifil") && taken >= 2)
            index.majorVersion = le16 (bytes + body);
        if (auto* slot = subChunkSlot (index, type, id))
        {
            slot->data = bytes + body;
            slot->size = taken;
            if (slot == &index.smpl && ! clampSample)
                slot->size = (std::size_t) declared;
        }
        if (runsPast)
            return;
        pos = body + (std::size_t) declared + (declared & 1);
    }
}

/** Generator amounts of one level, indexed by generator number; the ranges apart. */
struct Values
{
    std::array<std::int64_t, 61> g {};
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
};

Values presetStart() { return {}; }

Values instrumentStart()
{
    Values v;
    v.g[58] = -1;
    v.g[56] = 100;
    v.g[8] = 13500;
    for (int gen : { 25, 26, 27, 28, 30, 33, 34, 35, 36, 38, 21, 23 })
        v.g[(size_t) gen] = -12000;
    return v;
}

bool isIgnoredGenerator (int gen)
{
    switch (gen)
    {
        case 14: case 18: case 19: case 20: case 42: case 46: case 47: case 49: case 55: return true;
        default: return gen > 58;
    }
}

void applyGenerator (Values& v, int gen, const std::uint8_t* amount)
{
    const auto s = (std::int16_t) le16 (amount);
    switch (gen)
    {
        case 0: case 1: case 2: case 3: v.g[(size_t) gen] += s; return;
        case 4: v.g[0] += (std::int64_t) s * 32768; return;
        case 12: v.g[1] += (std::int64_t) s * 32768; return;
        case 45: v.g[2] += (std::int64_t) s * 32768; return;
        case 50: v.g[3] += (std::int64_t) s * 32768; return;
        case 43: v.keyLo = amount[0]; v.keyHi = amount[1]; return;
        case 44: v.velLo = amount[0]; v.velHi = amount[1]; return;
        case 54: { const int m = amount[0] & 3; v.g[54] = m == 1 ? 1 : (m == 3 ? 2 : 0); return; }
        case 57: v.g[57] = le16 (amount); return;
        default: break;
    }
    if (! isIgnoredGenerator (gen) && gen != 41 && gen != 53)
        v.g[(size_t) gen] = s;
}

struct SampleHeader
{
    std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, rate = 0;
    std::uint8_t pitch = 60;
    std::int8_t correction = 0;
    std::uint16_t type = 0;
    bool compressed() const { return (type & 0x30) != 0; }
};

struct Records
{
    struct Header
    {
        const std::uint8_t* name;
        int program, bank, firstBag;
    };
    struct Gen
    {
        int oper;
        std::array<std::uint8_t, 2> amount;
    };
    std::vector<Header> presets;        // terminal included
    std::vector<int> presetBags;        // first generator of each "pbag"
    std::vector<Gen> presetGens;
    std::vector<int> instruments;       // first "ibag" of each "inst", terminal included
    std::vector<int> instrumentBags;
    std::vector<Gen> instrumentGens;
    std::vector<SampleHeader> samples;  // terminal included
};

std::vector<Records::Gen> readGens (const ChunkIndex::Span& span)
{
    std::vector<Records::Gen> gens (span.size / 4);
    for (std::size_t i = 0; i < gens.size(); ++i)
    {
        const auto* p = span.data + i * 4;
        gens[i] = { le16 (p), { p[2], p[3] } };
    }
    return gens;
}

std::vector<int> readBags (const ChunkIndex::Span& span)
{
    std::vector<int> bags (span.size / 4);
    for (std::size_t i = 0; i < bags.size(); ++i)
        bags[i] = le16 (span.data + i * 4);
    return bags;
}

Records readRecords (const ChunkIndex& index)
{
    Records r;
    for (std::size_t i = 0; i < index.phdr.size / 38; ++i)
    {
        const auto* p = index.phdr.data + i * 38;
        r.presets.push_back ({ p, le16 (p + 20), le16 (p + 22), le16 (p + 24) });
    }
    r.presetBags = readBags (index.pbag);
    r.presetGens = readGens (index.pgen);
    for (std::size_t i = 0; i < index.inst.size / 22; ++i)
        r.instruments.push_back (le16 (index.inst.data + i * 22 + 20));
    r.instrumentBags = readBags (index.ibag);
    r.instrumentGens = readGens (index.igen);
    for (std::size_t i = 0; i < index.shdr.size / 46; ++i)
    {
        const auto* p = index.shdr.data + i * 46;
        SampleHeader h;
        h.start = le32 (p + 20);
        h.end = le32 (p + 24);
        h.loopStart = le32 (p + 28);
        h.loopEnd = le32 (p + 32);
        h.rate = le32 (p + 36);
        h.pitch = p[40];
        h.correction = (std::int8_t) p[41];
        h.type = le16 (p + 44);
        r.samples.push_back (h);
    }
    // References to terminal records play nothing.
    const auto instLimit = (int) r.instruments.size() - 1;
    for (auto& g : r.presetGens)
        if (g.oper == 41 && le16 (g.amount.data()) >= instLimit)
            g.oper = 14;
    const auto sampleLimit = (int) r.samples.size() - 1;
    for (auto& g : r.instrumentGens)
        if (g.oper == 53 && le16 (g.amount.data()) >= sampleLimit)
            g.oper = 14;
    return r;
}

float clampf (double v, double lo, double hi) { return (float) std::clamp (v, lo, hi); }
std::int32_t clampi (std::int64_t v, std::int64_t lo, std::int64_t hi) { return (std::int32_t) std::clamp (v, lo, hi); }

float timecentsToSeconds (double t) { return t < -11950.0 ? 0.0f : (float) std::pow (2.0, t / 1200.0); }

void makeEnvelope (Envelope& env, const Values& i, const Values& p, int first, double sustainMax)
{
    const auto sum = [&] (int gen) { return (double) (i.g[(size_t) gen] + p.g[(size_t) gen]); };
    const double delay = std::clamp (sum (first), -12000.0, 5000.0);
    const double attack = std::clamp (sum (first + 1), -12000.0, 8000.0);
    const double hold = std::clamp (sum (first + 2), -12000.0, 5000.0);
    const double decay = std::clamp (sum (first + 3), -12000.0, 8000.0);
    const double sustain = std::clamp (sum (first + 4), 0.0, sustainMax);
    const double release = std::clamp (sum (first + 5), -12000.0, 8000.0);
    env.keyToHold = clampf (sum (first + 6), -1200.0, 1200.0);
    env.keyToDecay = clampf (sum (first + 7), -1200.0, 1200.0);
    env.delay = timecentsToSeconds (delay);
    env.attack = timecentsToSeconds (attack);
    env.release = timecentsToSeconds (release);
    env.hold = env.keyToHold == 0.0f ? timecentsToSeconds (hold) : (float) hold;
    env.decay = env.keyToDecay == 0.0f ? timecentsToSeconds (decay) : (float) decay;
    if (sustainMax > 1000.0) // the volume envelope: centibels of attenuation
        env.sustain = sustain < 1000.0 ? (float) std::pow (10.0, -sustain / 200.0) : 0.0f;
    else
        env.sustain = (float) (1.0 - sustain / 1000.0);
    env.sustain = std::max (env.sustain, 0.0f);
    for (float* f : { &env.delay, &env.attack, &env.hold, &env.decay, &env.sustain, &env.release })
        if (! std::isfinite (*f))
            *f = 0.0f;
}

/** The zone a sample generator makes from the instrument and preset values, if any. */
bool makeZone (Zone& z, Values i, const Values& p, const SampleHeader& h, std::int64_t poolFrames)
{
    // An emptied header (a compressed stream that could not be used) has no frames to play,
    // rather than the whole pool.
    if (h.end <= h.start)
        return false;
    if (i.keyHi < p.keyLo || p.keyHi < i.keyLo || i.velHi < p.velLo || p.velHi < i.velLo)
        return false;
    i.keyLo = std::max (i.keyLo, p.keyLo);
    i.keyHi = std::min (i.keyHi, p.keyHi);
    i.velLo = std::max (i.velLo, p.velLo);
    i.velHi = std::min (i.velHi, p.velHi);
    if (i.keyHi < i.keyLo || i.velHi < i.velLo)
        return false;

    const auto sum = [&] (int gen) { return i.g[(size_t) gen] + p.g[(size_t) gen]; };
    std::int64_t start = sum (0) + h.start;
    std::int64_t endOffset = sum (1);
    std::int64_t loopStart = sum (2) + h.loopStart;
    std::int64_t loopEnd = sum (3);
    if (h.loopEnd != 0)
        loopEnd += (std::int64_t) h.loopEnd - 1;
    loopEnd = std::min (loopEnd, poolFrames);
    const std::int64_t e = endOffset + h.end;
    std::int64_t end = (e != 0 && e < poolFrames) ? e + 1 : poolFrames;

    std::int64_t rootKey = i.g[58] == -1 ? (std::int64_t) h.pitch : i.g[58];
    std::int64_t tune = sum (52) + h.correction;

    start = std::clamp (start, (std::int64_t) 0, poolFrames);
    end = std::min (poolFrames, std::max (start, end));
    if (! (start + 1 < end))
        return false;

    z.loKey = (std::uint8_t) i.keyLo;
    z.hiKey = (std::uint8_t) i.keyHi;
    z.loVel = (std::uint8_t) i.velLo;
    z.hiVel = (std::uint8_t) i.velHi;
    z.start = (std::uint32_t) start;
    z.end = (std::uint32_t) end;
    const std::int64_t l = loopEnd + 1;
    if (l < loopStart + 2 || loopStart < start || end < l)
    {
        z.loopMode = 0;
        z.loopStart = z.start;
        z.loopEnd = z.end;
    }
    else
    {
        z.loopStart = (std::uint32_t) loopStart;
        z.loopEnd = (std::uint32_t) l;
        z.loopMode = (std::uint8_t) ((i.g[54] == 1 || i.g[54] == 2) ? i.g[54] : 0);
    }
    z.exclusiveClass = (std::int32_t) i.g[57];
    z.sampleRate = (h.rate >= 400 && h.rate <= 400000) ? (std::int32_t) h.rate : 44100;
    z.rootKey = clampi (rootKey, 0, 127);
    z.keyTrack = clampi (sum (56), 0, 1200);
    z.transpose = clampi (sum (51), -120, 120);
    z.tune = clampi (tune, -9999, 9999);
    z.attenuation = clampf ((double) sum (48), 0.0, 1440.0);
    z.pan = clampf ((double) sum (17) * 0.001, -0.5, 0.5);
    makeEnvelope (z.volEnv, i, p, 33, 1440.0);
    makeEnvelope (z.modEnv, i, p, 25, 1000.0);
    z.filterCutoff = clampi (sum (8), 1500, 13500);
    z.filterQ = clampi (sum (9), 0, 960);
    z.modEnvToPitch = clampi (sum (7), -12000, 12000);
    z.modEnvToCutoff = clampi (sum (11), -12000, 12000);
    z.modLfoToCutoff = clampi (sum (10), -12000, 12000);
    z.modLfoToVolume = clampi (sum (13), -960, 960);
    z.modLfoToPitch = clampi (sum (5), -12000, 12000);
    z.vibLfoToPitch = clampi (sum (6), -12000, 12000);
    z.modLfoDelay = timecentsToSeconds (std::clamp ((double) sum (21), -12000.0, 5000.0));
    z.vibLfoDelay = timecentsToSeconds (std::clamp ((double) sum (23), -12000.0, 5000.0));
    if (! std::isfinite (z.modLfoDelay))
        z.modLfoDelay = 0.0f;
    if (! std::isfinite (z.vibLfoDelay))
        z.vibLfoDelay = 0.0f;
    z.modLfoFreq = clampi (sum (22), -16000, 4500);
    z.vibLfoFreq = clampi (sum (24), -16000, 4500);
    z.chorusSend = clampf (std::clamp ((double) sum (15), 0.0, 1000.0) / 1000.0, 0.0, 1.0);
    z.reverbSend = clampf (std::clamp ((double) sum (16), 0.0, 1000.0) / 1000.0, 0.0, 1.0);
    return true;
}

void expandInstrument (const Records& r, int inst, const Values& presetValues, std::int64_t poolFrames, Preset& out)
{
    const int firstBag = r.instruments[(size_t) inst];
    const int lastBag = r.instruments[(size_t) inst + 1];
    Values global = instrumentStart();
    for (int bag = firstBag; bag < lastBag; ++bag)
    {
        Values v = global;
        bool usedSample = false;
        const int g0 = r.instrumentBags[(size_t) bag];
        const int g1 = r.instrumentBags[(size_t) bag + 1];
        for (int g = g0; g < g1; ++g)
        {
            const auto& gen = r.instrumentGens[(size_t) g];
            if (gen.oper == 53)
            {
                usedSample = true;
                Zone z;
                if (makeZone (z, v, presetValues, r.samples[le16 (gen.amount.data())], poolFrames))
                    out.zones.push_back (z);
            }
            else if (gen.oper <= 58)
                applyGenerator (v, gen.oper, gen.amount.data());
        }
        if (bag == firstBag && ! usedSample)
            global = v;
    }
}

Preset buildPreset (const Records& r, std::size_t index, std::int64_t poolFrames)
{
    const auto& header = r.presets[index];
    Preset preset;
    preset.name = presetName ((const char*) header.name, 19);
    preset.bank = header.bank;
    preset.program = header.program;
    const int firstBag = header.firstBag;
    const int lastBag = r.presets[index + 1].firstBag;
    Values global = presetStart();
    for (int bag = firstBag; bag < lastBag; ++bag)
    {
        Values v = global;
        bool usedInstrument = false;
        const int g0 = r.presetBags[(size_t) bag];
        const int g1 = r.presetBags[(size_t) bag + 1];
        for (int g = g0; g < g1; ++g)
        {
            const auto& gen = r.presetGens[(size_t) g];
            if (gen.oper == 41)
            {
                usedInstrument = true;
                expandInstrument (r, le16 (gen.amount.data()), v, poolFrames, preset);
            }
            else if (gen.oper <= 58)
                applyGenerator (v, gen.oper, gen.amount.data());
        }
        if (bag == firstBag && ! usedInstrument)
            global = v;
    }
    return preset;
}

/** Decodes the compressed samples into one pool, moving every header onto its new frames. */
bool buildCompressedPool (const ChunkIndex& index, std::vector<SampleHeader>& headers, std::vector<std::int16_t>& pool)
{
    const std::size_t smplBytes = index.smpl.size;
    const std::size_t smplFrames = smplBytes / 2;
    for (auto& h : headers)
        if (h.compressed() && (h.end < h.start || h.end > smplBytes))
            h.start = h.end = h.loopStart = h.loopEnd = 0;

    std::vector<float> buffer;
    std::size_t firstStep = smplBytes >= 1048577 ? smplBytes / 1048576 * 1048576 : 65536;
    std::size_t r = 0;
    const auto makeRoom = [&] (std::size_t frames)
    {
        if (r + frames <= buffer.capacity())
            return;
        std::size_t capacity = buffer.capacity();
        if (capacity == 0)
            capacity = firstStep;
        while (capacity < r + frames)
            capacity += std::min<std::size_t> (capacity, 1048576);
        buffer.reserve (capacity);
    };

    bool compressedSeen = false;
    for (auto& h : headers)
    {
        if (h.compressed())
        {
            if (h.end - h.start < 4 || std::memcmp (index.smpl.data + h.start, "OggS", 4) != 0)
            {
                h.start = h.end = h.loopStart = h.loopEnd = 0;
                continue;
            }
            OggVorbisDecoded decoded;
            if (! decodeOggVorbis (index.smpl.data + h.start, h.end - h.start, decoded) || decoded.data.empty())
                return false;
            h.start = (std::uint32_t) r;
            h.loopStart += (std::uint32_t) r;
            h.loopEnd += (std::uint32_t) r;
            const auto& first = decoded.data[0];
            makeRoom (first.size());
            buffer.insert (buffer.end(), first.begin(), first.end());
            r = buffer.size();
            h.end = (std::uint32_t) r;
            compressedSeen = true;
            continue;
        }
        std::int64_t source = (std::int64_t) r;
        if (compressedSeen)
        {
            source = h.start;
            const std::int64_t d = (std::int64_t) r - h.start;
            h.start = (std::uint32_t) r;
            h.end = (std::uint32_t) (h.end + d);
            h.loopStart = (std::uint32_t) (h.loopStart + d);
            h.loopEnd = (std::uint32_t) (h.loopEnd + d);
        }
        const std::int64_t until = std::max<std::int64_t> (h.end, h.loopEnd);
        std::int64_t count = until - (std::int64_t) r;
        count = std::min (count, (std::int64_t) smplFrames - source);
        if (count <= 0 || source < 0)
            continue;
        makeRoom ((std::size_t) count);
        for (std::int64_t f = 0; f < count; ++f)
            buffer.push_back ((float) ((std::int16_t) le16 (index.smpl.data + (size_t) (source + f) * 2) / 32767.0));
        r = buffer.size();
    }
    if (r == 0)
        return false;
    buffer.shrink_to_fit();
    pool.resize (r + 8, 0);
    for (std::size_t i = 0; i < r; ++i)
        pool[i] = (std::int16_t) std::lround (std::clamp (buffer[i], -1.0f, 1.0f) * 32767.0f);
    return true;
}

std::shared_ptr<Font> build (const std::vector<std::uint8_t>& bytes, std::string* errorText)
{
    const auto index = indexChunks (bytes.data(), bytes.size(), true);
    if (! index.valid)
    {
        fail (errorText, index.error.c_str());
        return nullptr;
    }
    Records records = readRecords (index);
    auto font = std::make_shared<Font>();
    font->name = cutAtZero (index.name.data, index.name.size, 256);

    bool anyCompressed = false;
    for (std::size_t i = 0; i + 1 < records.samples.size(); ++i)
        anyCompressed = anyCompressed || records.samples[i].compressed();
    if (anyCompressed)
    {
        if (! buildCompressedPool (index, records.samples, font->samples))
        {
            fail (errorText, "could not decode the SF3 samples");
            return nullptr;
        }
    }
    else
    {
        const std::size_t frames = index.smpl.size / 2;
        font->samples.resize (frames + 8, 0);
        for (std::size_t i = 0; i < frames; ++i)
            font->samples[i] = (std::int16_t) le16 (index.smpl.data + i * 2);
    }
    const auto poolFrames = (std::int64_t) font->samples.size() - 8;

    std::vector<std::size_t> order (records.presets.size() - 1);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort (order.begin(), order.end(), [&] (std::size_t a, std::size_t b) {
        const auto& x = records.presets[a];
        const auto& y = records.presets[b];
        return x.bank != y.bank ? x.bank < y.bank : x.program < y.program;
    });
    for (auto i : order)
        font->presets.push_back (buildPreset (records, i, poolFrames));
    if (font->presets.empty())
    {
        fail (errorText, "SoundFont without presets");
        return nullptr;
    }
    return font;
}

std::FILE* openRead (const std::string& path) { return std::fopen (path.c_str(), "rb"); }

struct FileCloser
{
    std::FILE* file;
    ~FileCloser() { std::fclose (file); }
};
} // namespace

std::string presetName (const char* field, std::size_t maxBytes)
{
    std::string name;
    for (std::size_t i = 0; i < maxBytes && i < 20 && field[i] != 0; ++i)
    {
        const auto c = (unsigned char) field[i];
        name += (c >= 32 && c <= 126) ? (char) c : '?';
    }
    while (! name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

ChunkIndex indexChunks (const std::uint8_t* bytes, std::size_t length, bool clampSampleChunk)
{
    ChunkIndex index;
    if (bytes == nullptr || length < 12 || ! isId (bytes, "RIFF") || ! isId (bytes + 8, "sfbk"))
    {
        index.error = "not a SoundFont (no RIFF sfbk header)";
        return index;
    }
    const std::size_t walkEnd = (std::size_t) std::min<std::uint64_t> ((std::uint64_t) le32 (bytes + 4) + 8, length);
    std::size_t pos = 12;
    while (pos + 8 <= walkEnd)
    {
        const std::uint64_t size = le32 (bytes + pos + 4);
        const std::uint64_t end = pos + 8 + size;
        if (isId (bytes + pos, "LIST") && size > 3)
            walkList (index, bytes, pos + 8, (std::size_t) std::min<std::uint64_t> (end, walkEnd), clampSampleChunk);
        if (end > walkEnd)
            break;
        pos = (std::size_t) (end + (size & 1));
    }

    const auto sizeOk = [] (const ChunkIndex::Span& s, std::size_t least, std::size_t record)
    { return s.size >= least && s.size % record == 0; };
    if (! sizeOk (index.phdr, 76, 38) || ! sizeOk (index.pbag, 4, 4) || ! sizeOk (index.pgen, 4, 4) || ! sizeOk (index.ibag, 4, 4)
        || ! sizeOk (index.igen, 4, 4) || ! sizeOk (index.inst, 44, 22) || ! sizeOk (index.shdr, 92, 46))
    {
        index.error = "incomplete SoundFont (preset data missing)";
        return index;
    }
    if (index.smpl.data == nullptr || index.smpl.size < 2)
    {
        index.error = "SoundFont without sample data";
        return index;
    }
    const auto ordered = [] (const ChunkIndex::Span& s, std::size_t record, std::size_t offset, std::size_t limit)
    {
        std::size_t previous = 0;
        for (std::size_t i = 0; i < s.size / record; ++i)
        {
            const std::size_t v = le16 (s.data + i * record + offset);
            if (v < previous || v > limit)
                return false;
            previous = v;
        }
        return true;
    };
    if (! ordered (index.phdr, 38, 24, index.pbag.size / 4 - 1) || ! ordered (index.pbag, 4, 0, index.pgen.size / 4)
        || ! ordered (index.inst, 22, 20, index.ibag.size / 4 - 1) || ! ordered (index.ibag, 4, 0, index.igen.size / 4))
    {
        index.error = "damaged SoundFont (preset data out of range)";
        return index;
    }
    index.valid = true;
    return index;
}

FontInfo listPresets (const ChunkIndex& index)
{
    FontInfo info;
    if (! index.valid)
        return info;
    info.name = cutAtZero (index.name.data, index.name.size, 256);
    for (std::size_t i = 0; i + 1 < index.phdr.size / 38; ++i)
    {
        const auto* p = index.phdr.data + i * 38;
        info.presets.push_back ({ presetName ((const char*) p), le16 (p + 22), le16 (p + 20) });
    }
    info.valid = true;
    return info;
}

FontInfo readPresetList (const std::string& path)
{
    if (sfz::isSfzPath (path))
        return sfz::scanFile (path);
    FontInfo invalid;
    std::FILE* file = openRead (path);
    if (file == nullptr)
        return invalid;
    const FileCloser closer { file };

    std::fseek (file, 0, SEEK_END);
    const long fileLength = std::ftell (file);
    std::fseek (file, 0, SEEK_SET);
    if (fileLength < 12)
        return invalid;
    const auto length = (std::uint64_t) fileLength;
    std::vector<std::uint8_t> copy (12);
    if (std::fread (copy.data(), 1, 12, file) != 12 || ! isId (copy.data(), "RIFF") || ! isId (copy.data() + 8, "sfbk"))
        return invalid;

    const auto readAt = [&] (std::uint64_t offset, std::uint8_t* out, std::size_t n)
    { return std::fseek (file, (long) offset, SEEK_SET) == 0 && std::fread (out, 1, n, file) == n; };

    std::uint64_t pos = 12;
    try
    {
        while (length >= 24 && pos + 12 <= length)
        {
            if (copy.size() > 67108863)
                break;
            std::uint8_t head[12];
            if (! readAt (pos, head, 12))
                break;
            const std::uint64_t size = le32 (head + 4);
            if (isId (head, "LIST") && isId (head + 8, "sdta"))
            {
                const std::size_t listAt = copy.size();
                copy.insert (copy.end(), head, head + 12);
                const std::uint64_t listEnd = std::min (pos + 8 + size, length);
                std::uint64_t sub = pos + 12;
                std::uint32_t copied = 0;
                while (sub + 8 <= listEnd)
                {
                    std::uint8_t subHead[8];
                    if (! readAt (sub, subHead, 8))
                        break;
                    copy.insert (copy.end(), subHead, subHead + 8);
                    copied += 8;
                    const std::uint64_t subSize = le32 (subHead + 4);
                    sub += 8 + subSize + (subSize & 1);
                }
                const std::uint32_t listSize = 4 + copied;
                for (int b = 0; b < 4; ++b)
                    copy[listAt + 4 + (size_t) b] = (std::uint8_t) (listSize >> (8 * b));
            }
            else
            {
                const std::uint64_t available = std::min<std::uint64_t> (size, length - pos - 8);
                if (available > 67108864)
                    break;
                const std::size_t at = copy.size();
                copy.resize (at + 8 + (size_t) available);
                if (! readAt (pos, copy.data() + at, 8 + (size_t) available))
                    break;
                if (available & 1)
                    copy.push_back (0);
            }
            pos += 8 + size + (size & 1);
        }
    }
    catch (const std::bad_alloc&)
    {
        return invalid;
    }
    const auto riffSize = (std::uint32_t) (copy.size() - 8);
    for (int b = 0; b < 4; ++b)
        copy[4 + (size_t) b] = (std::uint8_t) (riffSize >> (8 * b));
    return listPresets (indexChunks (copy.data(), copy.size(), false));
}

std::shared_ptr<Font> loadFromMemory (const std::vector<std::uint8_t>& bytes, std::string* errorText)
{
    try
    {
        return build (bytes, errorText);
    }
    catch (const std::bad_alloc&)
    {
        fail (errorText, "out of memory");
        return nullptr;
    }
}

std::shared_ptr<Font> loadFile (const std::string& path, std::string* errorText)
{
    if (sfz::isSfzPath (path))
        return sfz::loadFile (path, errorText, nullptr);
    std::FILE* file = openRead (path);
    if (file == nullptr)
    {
        fail (errorText, "file not found");
        return nullptr;
    }
    const FileCloser closer { file };
    std::fseek (file, 0, SEEK_END);
    const long length = std::ftell (file);
    std::fseek (file, 0, SEEK_SET);
    if (length < 0)
    {
        fail (errorText, "could not read the file");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    try
    {
        bytes.resize ((std::size_t) length);
    }
    catch (const std::bad_alloc&)
    {
        fail (errorText, "out of memory");
        return nullptr;
    }
    if (std::fread (bytes.data(), 1, bytes.size(), file) != bytes.size())
    {
        fail (errorText, "could not read the file");
        return nullptr;
    }
    auto font = loadFromMemory (bytes, errorText);
    if (font == nullptr)
        return nullptr;
    font->path = path;
    if (font->name.empty())
    {
        auto name = path.substr (path.find_last_of ('/') == std::string::npos ? 0 : path.find_last_of ('/') + 1);
        if (const auto dot = name.find_last_of ('.'); dot != std::string::npos && dot > 0)
            name.resize (dot);
        font->name = name;
    }
    return font;
}
} // namespace kelv::sf
