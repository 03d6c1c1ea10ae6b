#include "ui/extrafx/HtmlNotebookEditor.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "model/EffectSlot.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FileChoosers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kelv::drextra
{
namespace
{
bool startsWithIgnoringCase (const std::string& text, const char* prefix)
{
    return juce::String::fromUTF8 (text.c_str()).startsWithIgnoreCase (prefix);
}

juce::String utf8 (const std::string& text)
{
    return platform::toText (text);
}
} // namespace

//==============================================================================
void PageView::setPage (HtmlPage newPage, const juce::String& newMessage)
{
    page = std::move (newPage);
    message = newMessage;
}

void PageView::layout (int width)
{
    const int w = std::max (width, 120);
    laid.clear();
    float y = 10.0f;
    if (message.isNotEmpty())
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::left);
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (message, juce::Font (13.0f), theme::textDim);
        LaidBlock block;
        block.layout.createLayout (text, (float) (w - 24));
        block.y = 10.0f;
        y = 10.0f + block.layout.getHeight() + 10.0f;
        laid.push_back (std::move (block));
    }
    for (const auto& source : page.blocks)
    {
        LaidBlock block;
        block.kind = source.kind;
        block.y = y;
        if (source.kind == HtmlBlockKind::rule)
        {
            laid.push_back (std::move (block));
            y += 14.0f;
            continue;
        }
        const float size = source.kind == HtmlBlockKind::heading1 ? 22.0f
                           : source.kind == HtmlBlockKind::heading2 ? 18.0f
                           : source.kind == HtmlBlockKind::heading3 ? 15.0f
                                                                    : 13.0f;
        block.indent = source.kind == HtmlBlockKind::listItem ? 16.0f : 0.0f;
        const bool pre = source.kind == HtmlBlockKind::preformatted;
        juce::AttributedString text;
        text.setJustification (juce::Justification::left);
        text.setWordWrap (pre ? juce::AttributedString::none : juce::AttributedString::byWord);
        for (const auto& run : source.runs)
        {
            juce::Font font = pre ? juce::Font (juce::Font::getDefaultMonospacedFontName(), size, juce::Font::plain)
                                  : juce::Font (size, size > 13.0f || run.bold ? juce::Font::bold : juce::Font::plain);
            if (run.italic)
                font = font.italicised();
            const auto colour = ! run.href.empty() ? theme::blue : (size > 13.0f ? theme::text : theme::textDim);
            const int start = text.getText().length();
            const auto runText = utf8 (run.text);
            text.append (runText, font, colour);
            if (! run.href.empty())
                block.links.push_back ({ start, start + runText.length(), run.href });
        }
        block.layout.createLayout (text, (float) w - 24.0f - block.indent);
        y += block.layout.getHeight() + (size > 13.0f ? 10.0f : 7.0f);
        laid.push_back (std::move (block));
    }
    setSize (w, (int) std::ceil (y + 10.0f));
    repaint();
}

std::string PageView::linkAt (juce::Point<float> position) const
{
    for (const auto& block : laid)
    {
        if (block.links.empty() || position.y < block.y || position.y > block.y + block.layout.getHeight())
            continue;
        const float x = position.x - (block.indent + 12.0f);
        const float y = position.y - block.y;
        for (int l = 0; l < block.layout.getNumLines(); ++l)
        {
            const auto& line = block.layout.getLine (l);
            const float top = line.lineOrigin.y - line.ascent + line.leading;
            const float bottom = line.lineOrigin.y + line.descent + line.leading;
            if (y < top || y > bottom)
                continue;
            for (int r = 0; r < line.runs.size(); ++r)
            {
                const auto* run = line.runs.getUnchecked (r);
                const auto extent = run->getRunBoundsX();
                if (x < extent.getStart() + line.lineOrigin.x || x > extent.getEnd() + line.lineOrigin.x)
                    continue;
                for (const auto& span : block.links)
                    if (span.start < run->stringRange.getEnd() && run->stringRange.getStart() < span.end)
                        return span.href;
            }
        }
    }
    return {};
}

void PageView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (linkAt (e.position).empty() ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void PageView::mouseUp (const juce::MouseEvent& e)
{
    const auto href = linkAt (e.position);
    if (! href.empty() && onLink)
        onLink (href);
}

void PageView::paint (juce::Graphics& g)
{
    g.fillAll (theme::darkest);
    for (const auto& block : laid)
    {
        if (block.kind == HtmlBlockKind::listItem)
        {
            g.setColour (theme::textFaint);
            g.fillEllipse (16.0f, block.y + 6.0f, 4.0f, 4.0f);
        }
        if (block.kind == HtmlBlockKind::rule)
        {
            g.setColour (theme::border);
            g.fillRect (12, (int) block.y + 6, std::max (getWidth() - 24, 0), 1);
            continue;
        }
        block.layout.draw (g, { block.indent + 12.0f, block.y, (float) getWidth() - 24.0f - block.indent, block.layout.getHeight() });
    }
}

//==============================================================================
bool safeToOpen (const juce::File& file)
{
    // A link in a page is outside input and may name any file: nothing that can run is started.
    if (! file.existsAsFile()
        || file.hasFileExtension ("exe;bat;cmd;com;msi;scr;lnk;sh;bash;zsh;desktop;run;bin;appimage;jar;py;pl;rb;js;vbs;ps1;app;command"))
        return false;
    std::error_code error;
    const auto permissions = std::filesystem::status (file.getFullPathName().toStdString(), error).permissions();
    if (error)
        return false;
    using std::filesystem::perms;
    return (permissions & (perms::owner_exec | perms::group_exec | perms::others_exec)) == perms::none;
}

void openAddress (const std::string& address)
{
    if (address.empty())
        return;
    if (isWebAddress (address))
    {
        auto url = utf8 (address);
        if (url.startsWithIgnoreCase ("www."))
            url = "https://" + url;
        juce::URL (url).launchInDefaultBrowser();
        return;
    }
    if (startsWithIgnoringCase (address, "mailto:"))
    {
        juce::URL (utf8 (address)).launchInDefaultBrowser();
        return;
    }
    const juce::File file (utf8 (address));
    if (juce::File::isAbsolutePath (utf8 (address)) && safeToOpen (file))
        file.startAsProcess();
}
} // namespace kelv::drextra

namespace kelv::drextra
{
HtmlNotebookEditor::HtmlNotebookEditor (const VisualTarget& t, bool thumbnail) : target (t), forThumbnail (thumbnail)
{
    addAndMakeVisible (addressBox);
    addressBox.setFont (juce::Font (13.0f));
    addressBox.setColour (juce::TextEditor::backgroundColourId, theme::darkest);
    addressBox.setColour (juce::TextEditor::textColourId, theme::text);
    addressBox.setColour (juce::TextEditor::outlineColourId, theme::outline);
    addressBox.setTextToShowWhenEmpty (tr ("Page: a .html file or a web address"), theme::textFaint);
    addressBox.onReturnKey = [this] { commitAddress (true); };
    addressBox.onFocusLost = [this] { commitAddress (false); };

    browseButton.setButtonText (tr ("Browse"));
    openButton.setButtonText (tr ("Open in browser"));
    reloadButton.setButtonText (tr ("Reload"));
    browseButton.setTooltip (tr ("Choose the .html page to show"));
    openButton.setTooltip (tr ("Open the page in your web browser"));
    reloadButton.setTooltip (tr ("Read the page again"));
    browseButton.onClick = [this] { choose(); };
    openButton.onClick = [this] { openAddress (storedAddress()); };
    reloadButton.onClick = [this] { refresh(); };
    for (auto* button : { &browseButton, &openButton, &reloadButton })
        addAndMakeVisible (*button);

    viewport.setViewedComponent (&pageView, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    pageView.onLink = [this] (const std::string& href) { followLink (href); };

    setSize (560, 460);
    refresh();
}

HtmlNotebookEditor::~HtmlNotebookEditor() = default;

std::string HtmlNotebookEditor::storedAddress() const
{
    const auto* slot = target.currentSlot();
    return slot != nullptr ? decodeTextState (slot->state) : std::string();
}

void HtmlNotebookEditor::setAddress (const std::string& address)
{
    target.edit ([state = encodeTextState (address)] (EffectSlot& s) { s.state = state; }, true);
    refresh();
}

void HtmlNotebookEditor::commitAddress (bool always)
{
    const auto typed = addressBox.getText().trim().toStdString();
    if (always || typed != storedAddress())
        setAddress (typed);
}

void HtmlNotebookEditor::refresh()
{
    const auto address = storedAddress();
    const bool web = isWebAddress (address);
    const auto full = utf8 (address);
    addressBox.setText (forThumbnail && ! web ? juce::File (full).getFileName() : full, juce::dontSendNotification);
    addressBox.setReadOnly (forThumbnail);
    openButton.setEnabled (! address.empty());

    HtmlPage page;
    juce::String message;
    if (address.empty())
        message = tr ("No page. Choose a .html file with Browse, or type a web address and press Enter.");
    else if (web)
        message = tr ("A web page: Tavlen does not load web pages itself. Use \"Open in browser\".");
    else
    {
        const juce::File file (juce::File::isAbsolutePath (full) ? full : juce::File::getCurrentWorkingDirectory().getChildFile (full).getFullPathName());
        if (file.existsAsFile())
        {
            page = parseHtml (platform::readTextFile (file).toStdString());
            if (page.blocks.empty())
                message = tr ("The page has no text to show.");
        }
        else
            message = trArgs ("The page was not found: {0}", { file.getFullPathName() });
    }
    pageView.setPage (std::move (page), message);
    pageView.layout (pageView.getWidth());
    pageView.layout (viewport.getMaximumVisibleWidth());
}

void HtmlNotebookEditor::choose()
{
    const auto address = utf8 (storedAddress());
    const auto start = juce::File::isAbsolutePath (address) ? juce::File (address)
                                                             : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ui::makeChooser (chooser, tr ("Choose the .html page to show"), start, "*.html;*.htm");
    juce::Component::SafePointer<HtmlNotebookEditor> safe (this);
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [safe] (const juce::FileChooser& fc) {
                           if (safe != nullptr && fc.getResult() != juce::File())
                               safe->setAddress (fc.getResult().getFullPathName().toStdString());
                       });
}

void HtmlNotebookEditor::followLink (const std::string& href)
{
    if (isWebAddress (href) || startsWithIgnoringCase (href, "mailto:"))
        return openAddress (href);
    if (href.empty() || href[0] == '#')
        return;
    const auto path = utf8 (href).upToFirstOccurrenceOf ("#", false, false);
    const auto folder = juce::File (utf8 (storedAddress())).getParentDirectory();
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : folder.getChildFile (path);
    if (! file.existsAsFile())
        return;
    if (file.hasFileExtension ("html;htm"))
        setAddress (file.getFullPathName().toStdString());
    else if (safeToOpen (file))
        file.startAsProcess();
}

void HtmlNotebookEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
}

void HtmlNotebookEditor::resized()
{
    auto area = getLocalBounds().reduced (6);
    auto row = area.removeFromTop (26);
    const auto take = [&row] (bool right, int width) {
        width = std::min (width, row.getWidth());
        return right ? row.removeFromRight (width) : row.removeFromLeft (width);
    };
    reloadButton.setBounds (take (true, 64));
    take (true, 4);
    openButton.setBounds (take (true, 110));
    take (true, 4);
    browseButton.setBounds (take (false, 80));
    take (false, 4);
    addressBox.setBounds (row);
    area.removeFromTop (6);
    viewport.setBounds (area);
    pageView.layout (viewport.getMaximumVisibleWidth());
}
} // namespace kelv::drextra
