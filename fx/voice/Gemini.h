#pragma once

// The doubler's laws, shared by its engine, its editor and the parameter texts.

namespace kelv::dyn
{
/** A shelf gain in dB: 100x − 88 under the measured law (wide), else 42x − 30. */
double dbFromParam (float x, bool wide) noexcept;
float paramFromDb (double db, bool wide) noexcept;
} // namespace kelv::dyn

namespace kelv::voicetools::gemini
{
double panDegrees (float x) noexcept;
bool eqLawMeasured (const float* params) noexcept;
double freqHz (float x) noexcept;
float paramFromFreq (double hz) noexcept;
/** One shelf's response in dB at f, designed for 48 kHz, as the editor draws it. */
double shelfResponseDb (double f, double shelfHz, double gainDb, bool high, bool measured) noexcept;
} // namespace kelv::voicetools::gemini
