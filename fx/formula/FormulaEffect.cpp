#include "fx/formula/FormulaEffect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace kelv::formula
{
namespace
{
std::atomic<double> mouseX { 0.0 };
std::atomic<double> mouseY { 0.0 };

std::int32_t readInt (const std::uint8_t* p)
{
    return (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24));
}

void writeInt (std::vector<std::uint8_t>& out, std::int32_t v)
{
    for (int b = 0; b < 4; ++b)
        out.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * b)));
}

float knobOf (std::int32_t stored) { return std::clamp ((float) stored * (1.0f / 65536.0f), 0.0f, 1.0f); }

std::int32_t storedKnob (float v)
{
    const float clamped = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
    return (std::int32_t) std::lround ((double) clamped * 65536.0);
}

/** Local date and time in days since 30 December 1899. */
double localDate() noexcept
{
    const std::time_t t = std::time (nullptr);
    std::tm broken {};
    double local = (double) t;
    if (gmtime_r (&t, &broken) != nullptr)
    {
        broken.tm_isdst = -1;
        const std::time_t m = std::mktime (&broken);
        if (m != (std::time_t) -1)
            local = (double) t + ((double) t - (double) m);
    }
    return local / 86400.0 + 25569.0;
}
} // namespace

std::optional<FormulaState> readState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 17 || (std::uint32_t) readInt (bytes.data()) >= 65)
        return std::nullopt;
    const size_t n = bytes[16];
    if (17 + n > bytes.size())
        return std::nullopt;
    FormulaState s;
    s.version = readInt (bytes.data());
    s.a = knobOf (readInt (bytes.data() + 4));
    s.b = knobOf (readInt (bytes.data() + 8));
    s.c = knobOf (readInt (bytes.data() + 12));
    s.text.assign ((const char*) bytes.data() + 17, n);
    return s;
}

std::vector<std::uint8_t> writeState (const FormulaState& state)
{
    std::vector<std::uint8_t> out;
    writeInt (out, 2);
    writeInt (out, storedKnob (state.a));
    writeInt (out, storedKnob (state.b));
    writeInt (out, storedKnob (state.c));
    const size_t n = std::min<size_t> (state.text.size(), 255);
    out.push_back ((std::uint8_t) n);
    out.insert (out.end(), state.text.begin(), state.text.begin() + (long) n);
    writeInt (out, 0);
    return out;
}

std::string formulaText (const std::vector<std::uint8_t>& bytes)
{
    const auto state = readState (bytes);
    return state ? state->text : std::string ("a+b+c");
}

void setMousePosition (double x, double y) noexcept
{
    mouseX.store (x, std::memory_order_relaxed);
    mouseY.store (y, std::memory_order_relaxed);
}

FormulaEffect::FormulaEffect (std::shared_ptr<const Program> compiled) : program (std::move (compiled)) {}

void FormulaEffect::process (float*, float*, int, const float* params, double tempo) noexcept
{
    if (program == nullptr)
    {
        output.store (0.0f, std::memory_order_relaxed);
        return;
    }
    Context c;
    if (params != nullptr)
    {
        c.a = params[0];
        c.b = params[1];
        c.c = params[2];
    }
    c.songTime = std::floor (position) / 960.0;
    c.tempo = tempo;
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    c.time = (double) (nanos / 1000000);
    c.date = program->usesDate ? localDate() : 0.0;
    c.mouseX = mouseX.load (std::memory_order_relaxed);
    c.mouseY = mouseY.load (std::memory_order_relaxed);
    c.randomState = &randomState;
    const double result = program->evaluate (c);
    output.store (std::isfinite (result) ? (float) std::clamp (result, 0.0, 1.0) : 0.0f, std::memory_order_relaxed);
}

std::unique_ptr<Effect> createFormulaEffect (const std::vector<std::uint8_t>& state)
{
    return std::make_unique<FormulaEffect> (compile (formulaText (state), nullptr));
}
} // namespace kelv::formula
