#pragma once

#include "fx/pitch/EditModel.h"

#include <memory>

namespace kelv
{
struct SampleData;
}

// Resynthesis of an edited recording: pitch-synchronous overlap-add of grains taken around one mark
// per source period, only where a note is edited or glides into an edited neighbour; everything
// else is copied dry.
namespace kelv::tonovofx
{
struct PitchMark
{
    double position = 0.0; // source sample
    double period = 0.0;   // samples
    double pitch = 0.0;    // semitones, 0 for unvoiced marks
    bool voiced = false;
};

/** The source with every note at its new pitch, place, length, formant and volume; empty when
    nothing is edited, the source is empty or the model is a timeline warp. */
std::shared_ptr<SampleData> renderPitchEdit (const SampleData& source, const EditModel& model);
} // namespace kelv::tonovofx
