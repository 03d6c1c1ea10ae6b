#include "ui/theme/Skin.h"

#include <map>

namespace kelv::skin
{
namespace
{
struct State
{
    int style = -1;
    std::map<int, int> overrides;
    bool reduced = false;
    bool motion = true;
    std::function<void()> repaintArt;
};

State& state()
{
    static State s;
    return s;
}

void repaintArt()
{
    if (state().repaintArt)
        state().repaintArt();
}
} // namespace

void setPluginStyle (int style)
{
    state().style = (style >= 0 && style <= 4) ? style : -1;
    repaintArt();
}

int pluginStyle() { return state().style; }

const char* styleName (int style)
{
    switch (style)
    {
        case 1: return "Neon";
        case 2: return "Hardware";
        case 3: return "Vivid";
        case 4: return "Themed";
        default: return "Glow";
    }
}

int styleFromName (const juce::String& name)
{
    const auto t = name.trim();
    for (int style = 0; style <= 4; ++style)
        if (t.equalsIgnoreCase (styleName (style)))
            return style;
    return 0;
}

juce::String styleOverridesText()
{
    juce::StringArray entries;
    for (const auto& [key, style] : state().overrides)
        entries.add (juce::String (key) + ":" + styleName (style >= 1 && style <= 4 ? style : 0));
    return entries.joinIntoString (",");
}

void setStyleOverridesText (const juce::String& text)
{
    auto& map = state().overrides;
    map.clear();
    for (const auto& piece : juce::StringArray::fromTokens (text, ",", ""))
    {
        const int colon = piece.indexOfChar (':');
        if (colon < 0)
            continue;
        map[piece.substring (0, colon).getIntValue()] = styleFromName (piece.substring (colon + 1));
    }
}

int styleOverride (int key)
{
    const auto found = state().overrides.find (key);
    return found != state().overrides.end() ? found->second : -1;
}

void setReducedEffects (bool on) { state().reduced = on; repaintArt(); }
bool reducedEffects() { return state().reduced; }
void setArtMotion (bool on) { state().motion = on; repaintArt(); }
bool artMotion() { return state().motion; }
void setRepaintArtHook (std::function<void()> hook) { state().repaintArt = std::move (hook); }
} // namespace kelv::skin

namespace kelv
{
namespace
{
int& toolIconSize()
{
    static int size = 1;
    return size;
}
} // namespace

void ToolStrip::setIconSizeOption (int size) { toolIconSize() = juce::jlimit (0, 2, size); }
int ToolStrip::iconSizeOption() { return toolIconSize(); }
} // namespace kelv
