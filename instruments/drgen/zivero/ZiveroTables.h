#pragma once

// The Zivero data tables, read out of the generator's engine file of a DO Rodive installation.
// The file is only read as data, recognised by its digest; nothing in it is executed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
/** Loaded tables, shared read-only between the engines that use one engine file. */
struct Tables
{
    std::array<float, 2171> lfoShape {}; // one LFO cycle of 2170 samples, then entry 0 again
    std::vector<std::int16_t> noise;      // 682,245 samples
    std::vector<float> steps;             // band-limited step: 1025 rows of 16 taps, each row twice
    bool oxu = false;                     // the Dareri Zor engine file
};

/** The digests of the engine file releases the tables are read from. */
struct ZiveroEngineDigests
{
    std::string zivero, oxu;
};

/** The digests of the supported releases, given by the build configuration. */
const ZiveroEngineDigests& ziveroReleaseDigests();

constexpr int ziveroNoiseLength = 682245;

/** The tables of an engine file, shared while anyone holds them; empty when the file is missing,
    too short, not one of the given releases, or a block lies outside it. */
std::shared_ptr<const Tables> loadZiveroTables (const std::string& path);
std::shared_ptr<const Tables> loadZiveroTables (const std::string& path, const ZiveroEngineDigests& accepted);

bool ziveroTablesAvailable (const std::string& path);
bool isZiveroOxuEngine (const std::string& path);

/** Powers as the engine file computes them, with its exponent tables once an engine file has
    loaded; before that the standard library's. */
float vendorPow (float base, float x) noexcept;
double vendorPowD (double base, double x) noexcept;

/** Whether the processor and the system offer fused multiply-adds on AVX state. */
bool cpuHasFma() noexcept;
extern const bool ziveroUseFma;

/** The band-limited step table of the tables (the same for every file). */
std::vector<float> buildZiveroStepTable();
} // namespace kelv
