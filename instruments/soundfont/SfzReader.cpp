#include "instruments/soundfont/SfzReader.h"

namespace kelv::sfz
{
std::shared_ptr<sf::Font> loadFont (const std::string&, std::string* errorText)
{
    if (errorText != nullptr)
        *errorText = "SFZ instruments cannot be read";
    return nullptr;
}

sf::FontInfo scanFile (const std::string&) { return {}; }
} // namespace kelv::sfz
