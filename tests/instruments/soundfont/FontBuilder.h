#pragma once

// Writes small SoundFont files byte by byte for the tests.
#include "instruments/soundfont/FontCache.h"
#include "instruments/soundfont/SampleFont.h"

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelv::sftest
{
struct Gen
{
    std::uint16_t oper;
    std::uint16_t amount;
};

inline Gen keyRange (int lo, int hi) { return { 43, (std::uint16_t) (lo | (hi << 8)) }; }
inline Gen velRange (int lo, int hi) { return { 44, (std::uint16_t) (lo | (hi << 8)) }; }
inline Gen amount (int oper, int value) { return { (std::uint16_t) oper, (std::uint16_t) (std::int16_t) value }; }
inline Gen useInstrument (int i) { return { 41, (std::uint16_t) i }; }
inline Gen useSample (int i) { return { 53, (std::uint16_t) i }; }
/** Timecents of a time in seconds. */
inline int timecents (double seconds) { return (int) std::lround (1200.0 * std::log2 (seconds)); }

struct TestSample
{
    std::vector<std::int16_t> frames;
    std::uint32_t loopStart = 0, loopEnd = 0; // relative to the sample's first frame
    std::uint32_t rate = 44100;
    std::uint8_t pitch = 69;
    std::int8_t correction = 0;
    std::vector<std::uint8_t> ogg; // when set, the sample is stored compressed
    bool rawHeader = false;        // start/end/loops below are written as they are
    std::uint32_t start = 0, end = 0;
};

struct TestPreset
{
    std::string name;
    int program = 0, bank = 0;
    std::vector<std::vector<Gen>> zones;
};

struct FontPlan
{
    std::string name = "Test Font";
    std::vector<TestSample> samples;
    std::vector<std::vector<std::vector<Gen>>> instruments; // zones of generators
    std::vector<TestPreset> presets;
    bool withModulators = true;
    std::vector<std::string> leaveOut; // chunk ids not written
};

class Writer
{
public:
    std::vector<std::uint8_t> bytes;
    void id (const char* s) { bytes.insert (bytes.end(), s, s + 4); }
    void u8 (std::uint8_t v) { bytes.push_back (v); }
    void u16 (std::uint16_t v) { u8 ((std::uint8_t) v); u8 ((std::uint8_t) (v >> 8)); }
    void u32 (std::uint32_t v) { u16 ((std::uint16_t) v); u16 ((std::uint16_t) (v >> 16)); }
    void name20 (const std::string& s)
    {
        char field[20] {};
        std::memcpy (field, s.data(), std::min<size_t> (20, s.size()));
        bytes.insert (bytes.end(), field, field + 20);
    }
    void append (const std::vector<std::uint8_t>& more) { bytes.insert (bytes.end(), more.begin(), more.end()); }
};

inline std::vector<std::uint8_t> chunk (const char* id, const std::vector<std::uint8_t>& data)
{
    Writer w;
    w.id (id);
    w.u32 ((std::uint32_t) data.size());
    w.append (data);
    if (data.size() & 1)
        w.u8 (0);
    return w.bytes;
}

inline std::vector<std::uint8_t> list (const char* type, const std::vector<std::vector<std::uint8_t>>& chunks)
{
    Writer body;
    body.id (type);
    for (const auto& c : chunks)
        body.append (c);
    return chunk ("LIST", body.bytes);
}

inline std::vector<std::uint8_t> buildFont (const FontPlan& plan)
{
    const auto wanted = [&] (const char* id)
    {
        for (const auto& s : plan.leaveOut)
            if (s == id)
                return false;
        return true;
    };
    // Sample data: each sample followed by 46 zero frames; compressed ones as Ogg bytes.
    Writer smpl, shdr;
    for (const auto& s : plan.samples)
    {
        std::uint32_t start, end;
        std::uint16_t type = 1;
        if (! s.ogg.empty())
        {
            start = (std::uint32_t) smpl.bytes.size();
            smpl.append (s.ogg);
            end = (std::uint32_t) smpl.bytes.size();
            type = 0x11;
        }
        else
        {
            if (smpl.bytes.size() & 1)
                smpl.u8 (0);
            start = (std::uint32_t) (smpl.bytes.size() / 2);
            for (auto f : s.frames)
                smpl.u16 ((std::uint16_t) f);
            end = (std::uint32_t) (smpl.bytes.size() / 2);
            for (int i = 0; i < 46; ++i)
                smpl.u16 (0);
        }
        if (s.rawHeader)
            start = s.start, end = s.end;
        shdr.name20 ("sample");
        const std::uint32_t base = s.ogg.empty() && ! s.rawHeader ? start : 0;
        shdr.u32 (start);
        shdr.u32 (end);
        shdr.u32 (base + s.loopStart);
        shdr.u32 (base + s.loopEnd);
        shdr.u32 (s.rate);
        shdr.u8 (s.pitch);
        shdr.u8 ((std::uint8_t) s.correction);
        shdr.u16 (0);
        shdr.u16 (type);
    }
    if (smpl.bytes.size() & 1)
        smpl.u8 (0);
    shdr.name20 ("EOS");
    for (int i = 0; i < 26; ++i)
        shdr.u8 (0);

    Writer inst, ibag, igen;
    for (const auto& instrument : plan.instruments)
    {
        inst.name20 ("inst");
        inst.u16 ((std::uint16_t) (ibag.bytes.size() / 4));
        for (const auto& zone : instrument)
        {
            ibag.u16 ((std::uint16_t) (igen.bytes.size() / 4));
            ibag.u16 (0);
            for (const auto& g : zone)
            {
                igen.u16 (g.oper);
                igen.u16 (g.amount);
            }
        }
    }
    inst.name20 ("EOI");
    inst.u16 ((std::uint16_t) (ibag.bytes.size() / 4));
    ibag.u16 ((std::uint16_t) (igen.bytes.size() / 4));
    ibag.u16 (0);
    igen.u32 (0);

    Writer phdr, pbag, pgen;
    for (const auto& p : plan.presets)
    {
        phdr.name20 (p.name);
        phdr.u16 ((std::uint16_t) p.program);
        phdr.u16 ((std::uint16_t) p.bank);
        phdr.u16 ((std::uint16_t) (pbag.bytes.size() / 4));
        phdr.u32 (0);
        phdr.u32 (0);
        phdr.u32 (0);
        for (const auto& zone : p.zones)
        {
            pbag.u16 ((std::uint16_t) (pgen.bytes.size() / 4));
            pbag.u16 (0);
            for (const auto& g : zone)
            {
                pgen.u16 (g.oper);
                pgen.u16 (g.amount);
            }
        }
    }
    phdr.name20 ("EOP");
    phdr.u16 (0);
    phdr.u16 (0);
    phdr.u16 ((std::uint16_t) (pbag.bytes.size() / 4));
    phdr.u32 (0);
    phdr.u32 (0);
    phdr.u32 (0);
    pbag.u16 ((std::uint16_t) (pgen.bytes.size() / 4));
    pbag.u16 (0);
    pgen.u32 (0);

    std::vector<std::vector<std::uint8_t>> info;
    info.push_back (chunk ("ifil", { 2, 0, 1, 0 }));
    if (! plan.name.empty())
    {
        std::vector<std::uint8_t> text (plan.name.begin(), plan.name.end());
        text.push_back (0);
        info.push_back (chunk ("INAM", text));
    }
    std::vector<std::vector<std::uint8_t>> sdta;
    if (wanted ("smpl"))
        sdta.push_back (chunk ("smpl", smpl.bytes));
    std::vector<std::vector<std::uint8_t>> pdta;
    const auto add = [&] (const char* id, const std::vector<std::uint8_t>& data)
    {
        if (wanted (id))
            pdta.push_back (chunk (id, data));
    };
    add ("phdr", phdr.bytes);
    add ("pbag", pbag.bytes);
    if (plan.withModulators)
        add ("pmod", std::vector<std::uint8_t> (10, 0));
    add ("pgen", pgen.bytes);
    add ("inst", inst.bytes);
    add ("ibag", ibag.bytes);
    if (plan.withModulators)
        add ("imod", std::vector<std::uint8_t> (10, 0));
    add ("igen", igen.bytes);
    add ("shdr", shdr.bytes);

    Writer body;
    body.id ("sfbk");
    body.append (list ("INFO", info));
    body.append (list ("sdta", sdta));
    body.append (list ("pdta", pdta));
    return chunk ("RIFF", body.bytes);
}

/** A sine of the given frequency at the sample's rate, looped over whole cycles. */
inline TestSample sineSample (double hz, std::uint32_t rate = 44100, int cycles = 400, double level = 0.5)
{
    TestSample s;
    s.rate = rate;
    const auto frames = (size_t) std::lround (cycles * rate / hz);
    for (size_t i = 0; i < frames; ++i)
        s.frames.push_back ((std::int16_t) std::lround (32767.0 * level * std::sin (2.0 * M_PI * hz * (double) i / rate)));
    // A loop over the last 100 cycles, ending where a cycle ends.
    s.loopStart = (std::uint32_t) std::lround ((cycles - 100) * rate / hz);
    s.loopEnd = (std::uint32_t) frames;
    return s;
}

/** One preset (bank 0, program 0) playing a 440 Hz sine rooted at key 69 over every key, with
    the instrument zone's extra generators placed before the sample. */
inline FontPlan sineFont (std::vector<Gen> zoneGens = {}, bool looped = true, std::uint32_t rate = 44100)
{
    FontPlan plan;
    plan.samples.push_back (sineSample (440.0, rate));
    if (looped)
        zoneGens.push_back (amount (54, 1));
    zoneGens.push_back (useSample (0));
    plan.instruments.push_back ({ zoneGens });
    plan.presets.push_back ({ "Sine", 0, 0, { { useInstrument (0) } } });
    return plan;
}

/** A folder of its own below the temporary folder, removed with the object. */
struct ScratchFolder
{
    std::filesystem::path root;
    explicit ScratchFolder (const std::string& kind)
    {
        static int count = 0;
        root = std::filesystem::temp_directory_path() / (kind + "-" + std::to_string (::getpid()) + "-" + std::to_string (count++));
        std::filesystem::create_directories (root);
    }
    ~ScratchFolder() { std::filesystem::remove_all (root); }
};

/** A ready handle holding a font. */
inline std::shared_ptr<sf::FontHandle> handleOf (std::shared_ptr<sf::Font> font)
{
    auto handle = std::make_shared<sf::FontHandle>();
    handle->publish (std::move (font), {});
    return handle;
}

inline std::shared_ptr<sf::FontHandle> handleOf (const FontPlan& plan)
{
    std::string error;
    auto font = sf::loadFromMemory (buildFont (plan), &error);
    return handleOf (std::move (font));
}
} // namespace kelv::sftest
