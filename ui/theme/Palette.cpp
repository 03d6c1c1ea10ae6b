#include "ui/theme/Palette.h"

#include <mutex>

namespace kelv::theme
{
namespace
{
Palette defaults()
{
    Palette p;
    p.fill (juce::Colour (0xff1a1c21));
    p[0] = juce::Colour (0xff0e0f12);
    p[7] = juce::Colour (0xff2a2d34);
    p[10] = juce::Colour (0xffa1a6b0);
    p[11] = juce::Colour (0xff60656f);
    p[12] = juce::Colour (0xffe5383b);
    p[24] = juce::Colour (0xff262930);
    return p;
}

std::mutex lock;
Palette current = defaults();
} // namespace

Palette paletteSnapshot()
{
    std::lock_guard<std::mutex> guard (lock);
    return current;
}

void setPalette (const Palette& palette)
{
    std::lock_guard<std::mutex> guard (lock);
    current = palette;
}
} // namespace kelv::theme
