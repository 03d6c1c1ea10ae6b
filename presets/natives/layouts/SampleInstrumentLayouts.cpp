#include "presets/natives/layouts/InstrumentLayouts.h"

#include "presets/natives/layouts/LayoutBuilder.h"

namespace kelv
{
void zevaDezLayout (PluginLayout& layout)
{
    layout.title = "ZevaDez";
    layout.width = 380;
    layout.height = 176;
    LayoutBuilder b (layout);

    b.place (LayoutControl::Knob, 7, 15, 40, 56, "Frequency", "Freq");
    b.place (LayoutControl::Knob, 59, 15, 40, 56, "Length", "Length");
    b.placeOptions (LayoutControl::MenuBox, 117, 18, 98, 32, "Scale", "Scale", "Log|Linear|Harmonics");
    b.place (LayoutControl::Toggle, 228, 20, 68, 14, "Use blue", "Use blue");
    b.place (LayoutControl::Toggle, 301, 20, 72, 14, "Grainy", "Grainy");
    b.place (LayoutControl::Toggle, 228, 40, 68, 14, "Loop", "Loop");
    b.place (LayoutControl::Toggle, 301, 40, 72, 14, "Widen", "Widen");
    b.place (LayoutControl::Display, 6, 82, 230, 34).display = "zevadezfile";
    b.place (LayoutControl::Text, 244, 88, 88, 22, nullptr, "ZEVA \xc2\xb7 DEZ", LayoutBuilder::secondaryText);
    b.place (LayoutControl::Stepper, 336, 80, 38, 36, "Max height", "Rows");
    b.place (LayoutControl::Display, 6, 124, 368, 46).display = "zevadezimage";
}

void zizuzurozaLayout (PluginLayout& layout)
{
    layout.title = "Rurodi Zizuzuroza";
    layout.width = 392;
    layout.height = 429;
    LayoutBuilder b (layout);
    const auto knob = [&b] (float x, float y, const char* param, const char* label, std::uint16_t flags = 0) {
        b.place (LayoutControl::Knob, x, y, 46, 62, param, label, flags);
    };

    b.place (LayoutControl::Section, 6, 6, 380, 99, nullptr, "Grains");
    knob (24, 35, "Grain attack", "Attack");
    knob (88, 35, "Grain hold", "Hold");
    knob (154, 35, "Grain spacing", "Gr. spacing");
    knob (223, 35, "Wave spacing", "Wave spacing", LayoutControl::Bipolar);
    b.place (LayoutControl::Display, 305, 27, 71, 66).display = "zizuzurozagrains";

    b.place (LayoutControl::Section, 6, 112, 380, 99, nullptr, "Effects");
    knob (24, 141, "Stereo separation", "Pan");
    knob (88, 141, "Effect depth", "Depth");
    knob (154, 141, "Effect speed", "Speed");
    knob (223, 141, "Randomness", "Rand");

    b.place (LayoutControl::Section, 6, 218, 184, 99, nullptr, "Transients");
    knob (24, 247, "Transient hold", "Hold");
    b.placeOptions (LayoutControl::OptionList, 100, 240, 84, 60, "Transients source", nullptr, "Off|Markers|Auto slice");

    b.place (LayoutControl::Section, 196, 218, 190, 99, nullptr, "Time");
    knob (213, 247, "Sample start", "Start");
    b.place (LayoutControl::Toggle, 270, 252, 40, 14, "Loop", "Loop");
    b.place (LayoutControl::Toggle, 316, 252, 62, 20, "Hold", "Hold", LayoutControl::Boxed);
    b.place (LayoutControl::Toggle, 270, 234, 112, 14, "Tempo locked", "Tempo locked");
    b.placeOptions (LayoutControl::MenuBox, 306, 278, 74, 34, "Key to", "Key to", "Pitch|Percent|Step|Transient");

    b.place (LayoutControl::Display, 6, 324, 380, 99).display = "zizuzurozawave";
}

void vespLayout (PluginLayout& layout)
{
    layout.title = "Vida";
    layout.width = 356;
    layout.height = 201;
    LayoutBuilder b (layout);

    b.place (LayoutControl::Text, 5, 40, 346, 24, nullptr, "Vida");
    b.place (LayoutControl::Text, 5, 72, 346, 16, nullptr, "This plugin has no 64-bit version: it makes no sound.");
    b.place (LayoutControl::Text, 5, 92, 346, 16, nullptr, "Its settings are kept in the project.", LayoutBuilder::secondaryText);
    b.place (LayoutControl::Text, 5, 112, 346, 16, nullptr, "Open the project in 32-bit DO Rodive to play it.", LayoutBuilder::secondaryText);
}
} // namespace kelv
