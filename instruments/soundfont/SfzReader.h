#pragma once

#include "instruments/soundfont/SampleFont.h"

namespace kelv::sfz
{
/** Reads an SFZ instrument and its samples into one sample font; empty on failure, with the
    reason in errorText when one is given. */
std::shared_ptr<sf::Font> loadFont (const std::string& path, std::string* errorText);

/** The single preset of an SFZ file, reading no samples. */
sf::FontInfo scanFile (const std::string& path);
} // namespace kelv::sfz
