#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** A breakpoint curve of up to 64 points; times never decrease. */
struct ControllerCurve
{
    std::int32_t count = 0;
    std::array<float, 64> times {}, values {}, tensions {};
    std::int32_t sustainPoint = -1;
};

/** One output of an envelope controller: envelope, LFO and five input maps. */
struct ControllerArticulator
{
    bool bipolar = false;
    bool envelopeOn = true;
    bool envelopeInBeats = false;
    float base = 0.0f;
    float envelopeAmount = 1.0f;
    std::int32_t sustainPoint = 2;
    std::int32_t lowKey = 0, highKey = 256;
    std::int32_t pointCount = 4;
    std::array<float, 64> times {}, values {}, tensions {};
    std::int32_t attack = 128, decay = 128, sustain = 0, release = 128;
    std::int32_t attackEndPoint = 1;
    bool lfoOn = false, lfoInBeats = false, lfoGlobal = false;
    float lfoAmount = 0.5f;
    std::int32_t lfoSpeed = 40000;
    std::int32_t lfoTension = 0, lfoSkew = 0, lfoPulseWidth = 0;
    std::int32_t lfoPhase = 0;
    ControllerCurve lfoCurve;
    std::array<ControllerCurve, 5> maps {}; // key, velocity, Mod X, Mod Y, random

    ControllerArticulator();

    /** The envelope alone at a time (held at the sustain point while releaseTime is below 0):
        amount × value (less 0.5 when bipolar) + offset, clamped to 0..1; the offset when off or empty. */
    float envelopeValue (double time, double releaseTime) const noexcept;
};

struct EnvelopeControllerData
{
    std::array<ControllerArticulator, 8> articulators {};
    float modX = 0.5f, modY = 0.5f;
    bool continuousOutput = false;
};

struct KeyboardControllerData
{
    std::array<float, 132> values {};
    float noteOffValue = 0.0f;
    bool autoRelease = false;
};

/** What the controller keeps per sounding note. */
struct ControllerNote
{
    float key = 60.0f, velocity = 0.78125f, modX = 0.5f, modY = 0.5f, random = 0.5f;
};

/** Reads the program's own "KEEC" form (versions 1 and 2); empty when it does not parse completely. */
std::optional<EnvelopeControllerData> readEnvelopeControllerState (const std::vector<std::uint8_t>& bytes);
/** Writes the program's own form, version 2. */
std::vector<std::uint8_t> writeEnvelopeControllerState (const EnvelopeControllerData& data);
/** Reads a keyboard controller state (at least 553 bytes, version 2 or 3). */
std::optional<KeyboardControllerData> readKeyboardControllerState (const std::vector<std::uint8_t>& bytes);
/** Writes the data into a channel's blob, first made a fresh version 3 state when it does not read. */
std::vector<std::uint8_t> writeKeyboardControllerState (const KeyboardControllerData& data, std::vector<std::uint8_t> blob);

float curveValueAt (const ControllerCurve& curve, double t, double releaseTime, float fallback) noexcept;
/** LFO speed in cycles per second (per beat when the LFO is tempo-synced), 0..16. */
double lfoPeriodSeconds (const ControllerArticulator& a) noexcept;
float lfoShapeValue (const ControllerArticulator& a, double phase) noexcept;
double lfoStartPhase (const ControllerArticulator& a) noexcept;
float mapValue (const ControllerArticulator& a, unsigned map, float x) noexcept;
float articulatorValue (const ControllerArticulator& a, double t, double releaseTime, double lfoPhase, const ControllerNote& note,
                        float modX, float modY) noexcept;
float articulatorIdleValue (const ControllerArticulator& a, float modX, float modY) noexcept;
ControllerArticulator stretchedArticulator (const ControllerArticulator& a) noexcept;
bool envelopeFinished (const ControllerArticulator& a, double t, double releaseTime) noexcept;
} // namespace kelv
