#pragma once

#include "ui/workspace/Workspace.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

/** Where the workspace's panels are and how they show, as one plain value, and the line-oriented
    text ("kelv-layout 1") a layout is stored in. Pure computation, no window system. */
namespace kelv::workspace
{
struct PanelState
{
    juce::Rectangle<int> bounds;
    bool visible = false;
    bool maximised = false;
    bool detached = false;
    juce::Rectangle<int> windowBounds;
};

struct Layout
{
    std::array<PanelState, panelCount> panels;
    std::vector<int> order; // back to front
    int focus = channelDeck;
    int width = 1, height = 1;
};

/** "playlist", "channelDeck", "pianoRoll", "mixer", "browser". */
const char* panelId (int panel);
std::optional<int> panelFromId (const std::string& id);

Layout defaultLayout (int width, int height);
juce::Rectangle<int> clampToArea (juce::Rectangle<int> rect, int width, int height);

std::string formatLayout (const Layout& layout);
/** The layout of a text for a workspace of width x height; empty for a text that is not a layout. */
std::optional<Layout> parseLayout (const std::string& text, int width, int height);
} // namespace kelv::workspace

namespace kelv
{
/** The "layouts" folder inside the settings folder, where named layouts are kept. */
juce::File layoutsFolder();
} // namespace kelv
