#pragma once

#include "fx/delays/Delay3Engine.h"
#include "fx/dsp/HalfbandStage.h"
#include "fx/roderizizo/AmpCabUnit.h"
#include "fx/roderizizo/DistortionUnit.h"
#include "fx/roderizizo/FilterUnit.h"
#include "fx/roderizizo/RoderizizoState.h"

#include <string>
#include <vector>

// One module of a Roderizizo chain: its record, the units of every category and the block frame
// around them (oversampling, input level, dry/wet mix, output level, low cut). configure runs from
// the effect's prepare and reset and allocates; process allocates only while its buffers grow to
// the largest block.
namespace kelv::roderizizo
{
class ModuleProcessor
{
public:
    ModuleRecord record;
    double sampleRate = 44100.0;

    /** Rebuilds every unit from the record and the rate. */
    void configure();

    /** frames <= 512 interleaved stereo frames, in place. */
    void process (float* interleaved, int frames) noexcept;

    /** Clears every memory as a fresh configure would, keeping the buffers, the decoded impulse
        and the chorus engine, so that it allocates nothing. */
    void clearMemory() noexcept;

    const AmpCabUnit& cabinet() const noexcept { return ampCab; }

private:
    void loadImpulse();
    void setupChorus();
    /** Chorus settings from the record, on an existing engine. */
    void applyChorusSettings() noexcept;
    void runChorus (const float* input, float* work, int frames) noexcept;

    DistortionUnit distortion;
    FilterUnit filter;
    AmpCabUnit ampCab;
    std::unique_ptr<drdelay::Delay3Engine> chorus;
    std::vector<float> chorusLeft, chorusRight;
    float lowCutCoef = 0.0f, lowCutDamping = 0.96f;
    double lowCut[2][2] {}; // channel: position, velocity
    std::vector<dsp::HalfbandStage> upStages, downStages;
    std::vector<float> osBufferA, osBufferB, input, dry;
};

/** The folder that holds the cabinet impulse files of the table; empty at start. */
void setImpulseFolder (const std::string& folder);
} // namespace kelv::roderizizo
