#pragma once

#include "model/Song.h"

#include <string>
#include <vector>

namespace kelv
{
/** One rendered audio file to be placed on the playlist. */
struct RenderedFile
{
    std::string path;
    double lengthSamples = 0.0;
    double sampleRate = 0.0;
};
} // namespace kelv
