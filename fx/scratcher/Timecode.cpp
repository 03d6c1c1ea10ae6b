#include "fx/scratcher/Timecode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <thread>

namespace kelv::scratcher
{
namespace
{
constexpr TimecodeFormat formats[5] = {
    { 20, 0xA5411, 0xA786C, 710000, 1000, 25.7, 0x00 },
    { 20, 0xD76C6, 0x9B0F2, 940000, 1000, 8.5, 0x00 },
    { 20, 0x30AEF, 0x34D54, 982000, 1000, 0.0, 0x00 },
    { 23, 0x759C41, 0x410410, 1500001, 2000, 0.0, 0x70 },
    { 23, 0x53E4F7, 0x410410, 2109993, 2000, 0.0, 0x70 },
};

// Tables are published once and kept for the life of the process.
std::array<std::atomic<const std::vector<std::uint64_t>*>, 8> tables {};
std::array<std::atomic<bool>, 8> started {};

std::uint32_t parity (std::uint32_t v) noexcept
{
    return (std::uint32_t) std::popcount (v) & 1u;
}

void buildTimecodeTable (int type)
{
    const auto& f = formats[type - 1];
    auto table = new std::vector<std::uint64_t>();
    table->reserve (f.length);
    std::uint32_t code = f.seed;
    for (std::uint32_t index = 0; index < f.length; ++index)
    {
        table->push_back (((std::uint64_t) code << 32) | index);
        code = lfsrNext (code, f);
    }
    std::sort (table->begin(), table->end());
    tables[(size_t) type].store (table, std::memory_order_release);
}
} // namespace

const TimecodeFormat* timecodeFormat (int type) noexcept
{
    return type >= 1 && type <= 5 ? &formats[type - 1] : nullptr;
}

bool isTimecodeDecoded (int type) noexcept
{
    return type >= 1 && type <= 5;
}

std::uint32_t lfsrNext (std::uint32_t code, const TimecodeFormat& f) noexcept
{
    const std::uint32_t mask = (1u << f.bits) - 1u;
    return ((code << 1) & mask) | parity (code & f.taps);
}

const std::vector<std::uint64_t>* timecodeTable (int type) noexcept
{
    return type >= 0 && type < 8 ? tables[(size_t) type].load (std::memory_order_acquire) : nullptr;
}

void ensureTimecodeTable (int type, bool wait)
{
    if (! isTimecodeDecoded (type) || timecodeTable (type) != nullptr)
        return;
    if (! started[(size_t) type].exchange (true))
    {
        if (wait)
            buildTimecodeTable (type);
        else
            std::thread ([type] { buildTimecodeTable (type); }).detach();
    }
    if (wait)
        while (timecodeTable (type) == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

void TimecodeDecoder::init (int newType, double rate) noexcept
{
    type = newType;
    format = timecodeFormat (newType);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    dt = 1.0 / sampleRate;
    zeroAlpha = (float) (1.0 - std::exp (-900.0 / sampleRate));
    primary = {};
    secondary = {};
    forwards = true;
    bitstream = 0;
    valid = 0;
    pitchX = pitchV = position = 0.0;
    refLevel = 1.0f;
}

void TimecodeDecoder::submit (float left, float right) noexcept
{
    if (format == nullptr)
        return;
    const bool leftPrimary = (format->flags & 0x40) != 0;
    const float p = leftPrimary ? left : right;
    const float s = leftPrimary ? right : left;
    const auto track = [this] (ZeroCrossing& z, float sample) {
        z.swapped = false;
        if (z.positive && sample < z.zero - 0.004f)
        {
            z.positive = false;
            z.swapped = true;
        }
        else if (! z.positive && sample > z.zero + 0.004f)
        {
            z.positive = true;
            z.swapped = true;
        }
        z.zero += zeroAlpha * (sample - z.zero);
    };
    track (primary, p);
    track (secondary, s);

    double dx = 0.0;
    if (primary.swapped || secondary.swapped)
    {
        bool fwd = primary.swapped ? primary.positive != secondary.positive : primary.positive == secondary.positive;
        if ((format->flags & 0x10) != 0)
            fwd = ! fwd;
        if (fwd != forwards)
        {
            forwards = fwd;
            valid = 0;
        }
        dx = 0.25 / format->resolution * (forwards ? 1.0 : -1.0);
    }

    const double predicted = pitchX + pitchV * dt;
    const double residual = dx - predicted;
    pitchX = predicted + 0.001953121185 * residual - dx;
    pitchV += residual * 7.62937963e-6 / dt;

    if (secondary.swapped && primary.positive != ((format->flags & 0x20) != 0))
    {
        const float m = std::abs (p - primary.zero);
        pushBit (m > refLevel);
        refLevel += (m - refLevel) / 48.0f;
    }
    position += pitchV / sampleRate;
}

void TimecodeDecoder::pushBit (bool bit) noexcept
{
    const auto& f = *format;
    const std::uint32_t mask = (1u << f.bits) - 1u;
    std::uint32_t predicted;
    if (forwards)
    {
        predicted = ((bitstream << 1) & mask) | parity (bitstream & f.taps);
        bitstream = ((bitstream << 1) & mask) | (bit ? 1u : 0u);
    }
    else
    {
        predicted = (parity (bitstream & (((f.taps << 1) & mask) | 1u)) << (f.bits - 1)) | (bitstream >> 1);
        bitstream = ((bit ? 1u : 0u) << (f.bits - 1)) | (bitstream >> 1);
    }
    if (predicted != bitstream)
    {
        valid = 0;
        return;
    }
    if (valid++ < 24)
        return;
    const auto* table = timecodeTable (type);
    if (table == nullptr || table->empty())
        return;
    const auto found = std::lower_bound (table->begin(), table->end(), (std::uint64_t) bitstream << 32);
    if (found == table->end() || (std::uint32_t) (*found >> 32) != bitstream)
        return;
    const double t = (double) (std::uint32_t) (*found & 0xFFFFFFFFu) / f.resolution - f.offset;
    if (std::abs (t - position) > 0.1)
        position = t;
}
} // namespace kelv::scratcher
