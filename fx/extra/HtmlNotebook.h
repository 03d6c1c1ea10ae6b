#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The HTML Notebook's slot state (the address of its page) and the page model its reader builds:
// a title and blocks of styled runs, read from HTML text without a browser engine.
namespace kelv::drextra
{
enum class HtmlBlockKind : std::uint32_t
{
    heading1 = 0,
    heading2 = 1,
    heading3 = 2,
    paragraph = 3,
    listItem = 4,
    preformatted = 5,
    rule = 6
};

struct HtmlRun
{
    std::string text;
    bool bold = false, italic = false;
    std::string href;
};

struct HtmlBlock
{
    HtmlBlockKind kind = HtmlBlockKind::paragraph;
    std::vector<HtmlRun> runs;
};

struct HtmlPage
{
    std::string title;
    std::vector<HtmlBlock> blocks;
};

/** Version 1, a length byte (at most 255) and the address bytes. */
std::vector<std::uint8_t> encodeTextState (const std::string& text);
/** The address of a state; empty for short or damaged states. */
std::string decodeTextState (const std::vector<std::uint8_t>& state);
/** Begins with "http://", "https://" or "www.", letter case ignored. */
bool isWebAddress (const std::string& address);

/** Any text gives a page: a fixed set of tags is understood, others vanish and leave their text,
    comments and script-like elements are skipped, nothing is ever run or fetched. */
HtmlPage parseHtml (const std::string& html);
std::string htmlAttribute (const std::string& tagText, const std::string& name);
std::string decodeHtmlEntities (const std::string& text);
} // namespace kelv::drextra
