#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace kelv::wave
{
/** Min, max and RMS of both channels and the RMS of three bands of the mono mix, quantised. */
struct Bin
{
    int16_t min[2] {};
    int16_t max[2] {};
    uint16_t rms[2] {};
    uint16_t low = 0, mid = 0, high = 0;

    bool operator== (const Bin& o) const noexcept
    {
        return min[0] == o.min[0] && min[1] == o.min[1] && max[0] == o.max[0] && max[1] == o.max[1] && rms[0] == o.rms[0]
               && rms[1] == o.rms[1] && low == o.low && mid == o.mid && high == o.high;
    }
};

/** What a frame range shows: signed peaks, RMS and band levels in sample units. */
struct Column
{
    float min = 0, max = 0, rms = 0, low = 0, mid = 0, high = 0;
    bool valid = false;
};

/** Multi-resolution waveform summary of one piece of audio; immutable once built. */
struct Summary
{
    double sampleRate = 44100.0;
    uint64_t length = 0;
    int32_t channels = 1;
    uint64_t blockSize = 64;
    float scale = 1.0f;
    float peak = 0.0f;
    std::vector<std::vector<Bin>> levels;

    /** One column for frames start .. end; channel -1 combines both channels. */
    Column column (double start, double end, int channel) const noexcept;

    bool operator== (const Summary& o) const noexcept
    {
        return sampleRate == o.sampleRate && length == o.length && channels == o.channels && blockSize == o.blockSize
               && scale == o.scale && peak == o.peak && levels == o.levels;
    }
};

/** Analyses audio; right may be null or equal to left (mono). Polls `cancel` every 256 bins. */
Summary summarise (const float* left, const float* right, uint64_t frames, double sampleRate, const std::atomic<bool>* cancel);

/** The "KEWV" byte form (the body of waveform cache files). */
std::vector<uint8_t> serialise (const Summary& summary);
/** False (out untouched) for anything but a well-formed summary. */
bool deserialise (const void* data, size_t size, Summary& out);
} // namespace kelv::wave
