#include "ui/workspace/Workspace.h"

#include "ui/workspace/WorkspaceLayout.h"

#include "app/Translation.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

namespace kelv
{
class Workspace::Frame : public juce::Component
{
public:
    Frame (Workspace& w, int p) : owner (w), panel (p) {}

    juce::Component* content = nullptr;
    juce::String name, title;
    int icon = 0;
    std::vector<std::pair<juce::Component*, int>> headerItems;

    juce::Rectangle<int> titleBar() const { return getLocalBounds().removeFromTop (titleHeight); }

    void resized() override
    {
        auto bar = titleBar().reduced (4, 2);
        bar.removeFromLeft (22 + juce::Font (13.0f, juce::Font::bold).getStringWidth (name) + 12);
        for (auto& [item, width] : headerItems)
            item->setBounds (bar.removeFromLeft (juce::jmin (width, bar.getWidth())));
        if (content != nullptr)
            content->setBounds (getLocalBounds().withTrimmedTop (titleHeight).reduced (1, 0).withTrimmedBottom (1));
    }

    void paint (juce::Graphics& g) override
    {
        const bool focused = owner.focusedPanel == panel;
        g.setColour (theme::boxFill);
        g.fillRect (getLocalBounds());
        auto bar = titleBar();
        g.setColour (focused ? theme::controlHover : theme::controlFill);
        g.fillRect (bar);
        g.setColour (focused ? theme::accent : theme::controlOutline);
        g.drawRect (getLocalBounds(), 1);
        bar.reduce (6, 0);
        drawIcon (g, icon, bar.removeFromLeft (16).toFloat().withSizeKeepingCentre (16.0f, 16.0f),
                  focused ? theme::text : theme::textDim);
        bar.removeFromLeft (6);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (focused ? theme::text : theme::textDim);
        const int nameWidth = g.getCurrentFont().getStringWidth (name);
        g.drawText (name, bar.removeFromLeft (nameWidth + 4), juce::Justification::centredLeft);
        int itemsWidth = 0;
        for (auto& item : headerItems)
            itemsWidth += item.second;
        bar.removeFromLeft (itemsWidth + 12);
        if (title.isNotEmpty() && bar.getWidth() > 60)
        {
            g.setFont (11.0f);
            g.setColour (theme::labelText);
            g.drawText (title, bar, juce::Justification::centredRight, true);
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        owner.focusedPanel = panel;
        owner.repaint();
        if (e.mods.isPopupMenu() && titleBar().contains (e.getPosition()) && owner.onTitleRightClick)
            owner.onTitleRightClick (panel, e);
        else if (owner.onPanelActivated)
            owner.onPanelActivated (panel);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (titleBar().contains (e.getPosition()))
            owner.toggleMaximised (panel);
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (titleBar().contains (e.getPosition()) && owner.onTitleWheel)
            owner.onTitleWheel (panel, e, wheel);
    }

private:
    Workspace& owner;
    int panel;
};

Workspace::Workspace()
{
    setOpaque (true);
    for (int p = 0; p < workspace::panelCount; ++p)
    {
        frames[(size_t) p] = std::make_unique<Frame> (*this, p);
        addChildComponent (*frames[(size_t) p]);
    }
}

Workspace::~Workspace() = default;

void Workspace::addPanel (int panel, juce::Component* content, const juce::String& name, int icon)
{
    if (panel < 0 || panel >= workspace::panelCount)
        return;
    auto& frame = *frames[(size_t) panel];
    if (frame.content != nullptr)
        frame.removeChildComponent (frame.content);
    frame.content = content;
    frame.name = tr (name.toRawUTF8());
    frame.icon = icon;
    if (content != nullptr)
        frame.addAndMakeVisible (content);
    layoutPanels();
}

void Workspace::setPanelTitle (int panel, const juce::String& text)
{
    if (panel < 0 || panel >= workspace::panelCount)
        return;
    frames[(size_t) panel]->title = text;
    frames[(size_t) panel]->repaint();
}

void Workspace::addPanelHeaderItem (int panel, juce::Component* item, int width)
{
    if (panel < 0 || panel >= workspace::panelCount || item == nullptr)
        return;
    auto& frame = *frames[(size_t) panel];
    frame.headerItems.push_back ({ item, width });
    frame.addAndMakeVisible (item);
    frame.resized();
}

bool Workspace::isPanelVisible (int panel) const
{
    return panel >= 0 && panel < workspace::panelCount && state[(size_t) panel].visible;
}

bool Workspace::isPanelMaximised (int panel) const
{
    return panel >= 0 && panel < workspace::panelCount && state[(size_t) panel].maximised;
}

bool Workspace::togglePanel (int panel)
{
    if (panel < 0 || panel >= workspace::panelCount)
        return false;
    if (state[(size_t) panel].visible && focusedPanel == panel)
        hidePanel (panel);
    else
        showPanel (panel);
    return state[(size_t) panel].visible;
}

void Workspace::showPanel (int panel)
{
    if (panel < 0 || panel >= workspace::panelCount)
        return;
    state[(size_t) panel].visible = true;
    focusedPanel = panel;
    layoutPanels();
    frames[(size_t) panel]->toFront (false);
    repaint();
}

void Workspace::hidePanel (int panel)
{
    if (panel < 0 || panel >= workspace::panelCount)
        return;
    state[(size_t) panel].visible = false;
    state[(size_t) panel].maximised = false;
    if (focusedPanel == panel)
        focusedPanel = -1;
    layoutPanels();
    repaint();
}

void Workspace::toggleMaximised (int panel)
{
    if (panel < 0 || panel >= workspace::panelCount)
        return;
    const bool on = ! state[(size_t) panel].maximised;
    for (auto& s : state)
        s.maximised = false;
    state[(size_t) panel].maximised = on;
    if (on)
        state[(size_t) panel].visible = true;
    focusedPanel = panel;
    layoutPanels();
    frames[(size_t) panel]->toFront (false);
}

void Workspace::resetLayout()
{
    for (auto& s : state)
        s = {};
    layoutPanels();
    if (onLayoutReset)
        onLayoutReset();
}

std::string Workspace::currentLayoutText() const
{
    auto layout = workspace::defaultLayout (getWidth(), getHeight());
    for (int p = 0; p < workspace::panelCount; ++p)
    {
        auto& panel = layout.panels[(size_t) p];
        panel.visible = state[(size_t) p].visible;
        panel.maximised = state[(size_t) p].maximised;
        panel.bounds = workspace::clampToArea (dockedBounds (p), layout.width, layout.height);
    }
    if (focusedPanel >= 0)
    {
        layout.focus = focusedPanel;
        std::erase (layout.order, focusedPanel);
        layout.order.push_back (focusedPanel);
    }
    return workspace::formatLayout (layout);
}

bool Workspace::saveNamedLayout (const juce::String& name)
{
    const auto folder = layoutsFolder();
    if (! folder.createDirectory())
        return false;
    const auto file = folder.getChildFile (juce::File::createLegalFileName (name.trim()) + ".txt");
    return file.replaceWithText (juce::String (currentLayoutText()), false, false, "\r\n");
}

bool Workspace::loadNamedLayout (const juce::File& file)
{
    const auto layout = workspace::parseLayout (file.loadFileAsString().toStdString(), getWidth(), getHeight());
    if (! layout)
        return false;
    int maximised = -1;
    for (int p = 0; p < workspace::panelCount; ++p)
    {
        state[(size_t) p].visible = layout->panels[(size_t) p].visible;
        state[(size_t) p].maximised = maximised < 0 && layout->panels[(size_t) p].maximised;
        if (state[(size_t) p].maximised)
            maximised = p;
    }
    focusedPanel = layout->focus;
    layoutPanels();
    if (focusedPanel >= 0)
        frames[(size_t) focusedPanel]->toFront (false);
    repaint();
    return true;
}

juce::Rectangle<int> Workspace::dockedBounds (int panel) const
{
    // Browser down the left; playlist and channel deck above, piano roll and mixer below.
    auto area = getLocalBounds();
    const int browserWidth = juce::jlimit (180, 300, area.getWidth() / 6);
    const auto browser = area.removeFromLeft (browserWidth);
    auto top = area.removeFromTop (area.getHeight() * 11 / 20);
    const auto playlist = top.removeFromLeft (top.getWidth() * 3 / 5);
    const auto deck = top;
    const auto roll = area.removeFromLeft (area.getWidth() * 3 / 5);
    const auto mixer = area;
    const juce::Rectangle<int> cells[workspace::panelCount] = { playlist, deck, roll, mixer, browser };
    return cells[panel];
}

juce::Rectangle<int> Workspace::panelBounds (int panel) const
{
    if (panel < 0 || panel >= workspace::panelCount || ! state[(size_t) panel].visible)
        return {};
    return frames[(size_t) panel]->getBounds();
}

juce::Rectangle<int> Workspace::contentBounds (int panel) const
{
    const auto frame = panelBounds (panel);
    return frame.isEmpty() ? frame : frame.withTrimmedTop (titleHeight).reduced (1, 0).withTrimmedBottom (1);
}

void Workspace::layoutPanels()
{
    int maximised = -1;
    for (int p = 0; p < workspace::panelCount; ++p)
        if (state[(size_t) p].maximised)
            maximised = p;
    for (int p = 0; p < workspace::panelCount; ++p)
    {
        auto& frame = *frames[(size_t) p];
        const bool show = state[(size_t) p].visible && (maximised < 0 || maximised == p);
        frame.setVisible (show);
        if (show)
            frame.setBounds (maximised == p ? getLocalBounds() : dockedBounds (p).reduced (2));
    }
}

void Workspace::resized()
{
    layoutPanels();
}

void Workspace::paint (juce::Graphics& g)
{
    g.fillAll (theme::darkest);
}
} // namespace kelv
