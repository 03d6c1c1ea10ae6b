#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace kelv
{
namespace workspace
{
enum Panel
{
    playlist = 0,
    channelDeck = 1,
    pianoRoll = 2,
    mixer = 3,
    browser = 4
};
constexpr int panelCount = 5;
} // namespace workspace

/** The panel workspace: the five docked views, each in a frame with a title bar. This is its
    least form: a fixed docked arrangement in which panels show, hide, focus and maximise. */
class Workspace : public juce::Component
{
public:
    Workspace();
    ~Workspace() override;

    static constexpr int titleHeight = 26;

    void addPanel (int panel, juce::Component* content, const juce::String& name, int icon);
    void setPanelTitle (int panel, const juce::String& text);
    void addPanelHeaderItem (int panel, juce::Component* item, int width);
    void setRememberLayout (bool remember) { rememberLayout = remember; }
    /** Writes the layout file; only while the layout is remembered (least form: nothing to write yet). */
    void saveLayoutFile() {}

    bool isPanelVisible (int panel) const;
    bool isPanelDetached (int) const { return false; }
    bool isPanelMaximised (int panel) const;
    bool togglePanel (int panel);
    void showPanel (int panel);
    void hidePanel (int panel);
    void toggleMaximised (int panel);
    void resetLayout();

    /** Writes the current layout to the layouts folder as name + ".txt"; false when it could not. */
    bool saveNamedLayout (const juce::String& name);
    /** Reads a layout file and applies it; false when it is no layout. In this docked form the
        panels take the file's shown, maximised and focus states; their places stay docked. */
    bool loadNamedLayout (const juce::File& file);
    /** The layout text of what shows now. */
    std::string currentLayoutText() const;

    /** The panel frame's bounds in the workspace (empty while hidden). */
    juce::Rectangle<int> panelBounds (int panel) const;
    /** The panel's content area in the workspace. */
    juce::Rectangle<int> contentBounds (int panel) const;

    int focusedPanel = -1;

    std::function<void (int panel, juce::PopupMenu&)> onPanelMenuItems;
    std::function<void (int panel)> onPanelActivated;
    std::function<bool (const juce::KeyPress&)> onDetachedKey;
    std::function<void (int panel, const juce::MouseEvent&, const juce::MouseWheelDetails&)> onTitleWheel;
    std::function<void (int panel, const juce::MouseEvent&)> onTitleRightClick;
    std::function<void()> onLayoutReset;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    class Frame;
    struct PanelState
    {
        bool visible = true;
        bool maximised = false;
    };

    void layoutPanels();
    juce::Rectangle<int> dockedBounds (int panel) const;

    std::array<std::unique_ptr<Frame>, workspace::panelCount> frames;
    std::array<PanelState, workspace::panelCount> state;
    bool rememberLayout = false;
};
} // namespace kelv
