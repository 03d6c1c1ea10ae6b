#pragma once

#include <juce_graphics/juce_graphics.h>

/** The named colours every painter reads at paint time. The theme replaces them at run time
    (message thread, through setPaletteColours in Palette.h for those that stand for palette
    entries), so painters read them when they paint and never keep copies. */
namespace kelv::theme
{
inline juce::Colour accent { 0xffe5383b };
inline juce::Colour accentBright { 0xfff2545a };
inline juce::Colour accentDark { 0xffc12a30 };
inline juce::Colour accentDeep { 0xff5c1f24 };
inline juce::Colour accentLight { 0xfff2545a };
inline juce::Colour accentWash { 0x2ee5383b };
inline juce::Colour amber { 0xfff5b942 };
inline juce::Colour background { 0xff15161a };
inline juce::Colour blue { 0xff6ea8fe };
inline juce::Colour border { 0xff2a2d34 };
inline juce::Colour boxFill { 0xff1b1d22 };
inline juce::Colour controlDown { 0xff363a43 };
inline juce::Colour controlFill { 0xff23262c };
inline juce::Colour controlHover { 0xff2c2f37 };
inline juce::Colour controlOn { 0xff434852 };
inline juce::Colour controlOutline { 0xff2a2d34 };
inline juce::Colour darkest { 0xff0e0f12 };
inline juce::Colour gridBar { 0xff3a3e47 };
inline juce::Colour gridBeat { 0xff262930 };
inline juce::Colour gridStep { 0xff1d1f24 };
inline juce::Colour keyBlack { 0xff17181c };
inline juce::Colour keyWhite { 0xffd9dbe0 };
inline juce::Colour labelText { 0xff60656f };
inline juce::Colour lightGreen { 0xff3ddc84 };
inline juce::Colour lassoOutline { 0xffe5383b };
inline juce::Colour meterClip { 0xffff3b3f };
inline juce::Colour meterLow { 0xff3ddc84 };
inline juce::Colour meterMid { 0xfff5c542 };
inline juce::Colour muteOff { 0xff3ddc84 };
inline juce::Colour badge { 0xfff5b942 };
inline juce::Colour noteHigh { 0xffff6b6e };
inline juce::Colour noteLow { 0xffb3545a };
inline juce::Colour noteMuted { 0xff4a4e57 };
inline juce::Colour outline { 0xff3b3f48 };
inline juce::Colour playhead { 0xffe5383b };
inline juce::Colour recordRed { 0xffff3b3f };
inline juce::Colour rowBlack { 0xff16171b };
inline juce::Colour rowWhite { 0xff1c1e23 };
inline juce::Colour text { 0xffeceef2 };
inline juce::Colour textDim { 0xffa1a6b0 };
inline juce::Colour textFaint { 0xff60656f };
inline juce::Colour textOnAccent { 0xffffffff };
inline juce::Colour valueLight { 0xffc5c9d1 };
inline juce::Colour white { 0xffffffff };
} // namespace kelv::theme
