#include "ui/peqview/PeqBandColours.h"

namespace kelv::peqview
{
juce::Colour bandColour (int index)
{
    static constexpr juce::uint32 colours[7] { 0xfff2767b, 0xfff2a46b, 0xffe8cf6a, 0xff86d993, 0xff62cfd0, 0xff7aa9f5, 0xffb59af2 };
    return juce::Colour (colours[((index % 7) + 7) % 7]);
}
} // namespace kelv::peqview
