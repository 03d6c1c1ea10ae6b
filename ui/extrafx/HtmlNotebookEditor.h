#pragma once

#include "fx/extra/HtmlNotebook.h"
#include "ui/visual/VisualTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelv::drextra
{
/** Draws a parsed page: headings, paragraphs, bulleted items, unwrapped preformatted text,
    rules and links that react to the mouse, below an optional message. */
class PageView final : public juce::Component
{
public:
    std::function<void (const std::string& href)> onLink;

    void setPage (HtmlPage newPage, const juce::String& newMessage);
    void layout (int width);
    std::string linkAt (juce::Point<float> position) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    struct LinkSpan
    {
        int start = 0, end = 0;
        std::string href;
    };
    struct LaidBlock
    {
        juce::TextLayout layout;
        float y = 0.0f, indent = 0.0f;
        HtmlBlockKind kind = HtmlBlockKind::paragraph;
        std::vector<LinkSpan> links;
    };
    const std::vector<LaidBlock>& laidBlocks() const noexcept { return laid; }

private:
    HtmlPage page;
    juce::String message;
    std::vector<LaidBlock> laid;
};

/** Opens an address outside the program: web addresses in the browser, other files with their
    default handler, never a program file. */
void openAddress (const std::string& address);
/** True for files the notebook hands to the system: existing files that are not programs or scripts. */
bool safeToOpen (const juce::File& file);

/** The notebook's editor: the page address with Browse, Open in browser and Reload, and the local
    page drawn below. Web pages are never fetched. */
class HtmlNotebookEditor final : public juce::Component
{
public:
    HtmlNotebookEditor (const VisualTarget& target, bool forThumbnail);
    ~HtmlNotebookEditor() override;

    void setAddress (const std::string& address);
    void refresh();
    void choose();
    void followLink (const std::string& href);
    std::string storedAddress() const;

    juce::TextEditor addressBox;
    juce::TextButton browseButton, openButton, reloadButton;
    PageView pageView;
    juce::Viewport viewport;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void commitAddress (bool always);

    VisualTarget target;
    const bool forThumbnail;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace kelv::drextra
