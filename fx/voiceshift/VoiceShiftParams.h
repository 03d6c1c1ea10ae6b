#pragma once

#include "fx/EffectDescriptors.h"

#include <string>

// The Voice Shift laws: what its seven normalised values mean, their texts, the drive curve and
// the latency at a rate. Stateless; safe on any thread.
namespace kelv::voiceshift
{
enum Param
{
    pitchParam = 0, formantParam, linkParam, modeParam, driveParam, mixParam, midiParam
};

enum Mode
{
    transposeMode = 0, quantizeMode = 1, robotMode = 2
};

const EffectDescriptor& describe() noexcept;
std::string formatParam (int index, float value);

double paramToPitch (float value) noexcept;
double paramToFormant (float value) noexcept;
float semitonesToParam (double semitones) noexcept;
int paramToMode (float value) noexcept;
double paramToDrive (float value) noexcept;
/** The zero-based note-source channel, or -1 when off. */
int paramToMidiChannel (float value) noexcept;
float midiChannelToParam (int channelIndex) noexcept;
/** Two periods of 70 Hz, rounded up, plus 4 samples. */
int latencyForRate (double sampleRate) noexcept;
/** The drive stage for one sample; a drive of 0 or less leaves it unchanged. */
float applyDrive (float sample, double drive) noexcept;

/** Input and output gains of the drive stage at a drive above 0. */
struct DriveGains
{
    float pre = 1.0f, post = 1.0f, blend = 0.0f;
};
DriveGains driveGains (double drive) noexcept;
/** The saturated sample at gains g (before the DC blocker). */
float driveSample (float sample, const DriveGains& g) noexcept;
} // namespace kelv::voiceshift
