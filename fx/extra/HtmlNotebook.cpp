#include "fx/extra/HtmlNotebook.h"

#include "io/drp/DrpReader.h"

#include <algorithm>
#include <cctype>

namespace kelv::drextra
{
namespace
{
std::string lowered (std::string s)
{
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);
    return s;
}

bool collapsible (char c) noexcept
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool attributeSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::uint32_t namedEntity (const std::string& name)
{
    static const std::pair<const char*, std::uint32_t> table[] = {
        { "amp", 38 },     { "lt", 60 },     { "gt", 62 },      { "quot", 34 },    { "apos", 39 },
        { "nbsp", 160 },   { "copy", 169 },  { "reg", 174 },    { "trade", 8482 }, { "mdash", 8212 },
        { "ndash", 8211 }, { "hellip", 8230 }, { "laquo", 171 }, { "raquo", 187 }, { "bull", 8226 },
    };
    for (const auto& [n, cp] : table)
        if (name == n)
            return cp;
    return 0;
}

class Reader
{
public:
    HtmlPage run (const std::string& html);

private:
    void addText (std::string text);
    void endBlock();

    HtmlPage page;
    HtmlBlock block;
    bool bold = false, italic = false, inTitle = false, inPre = false;
    std::string link;
};

void Reader::addText (std::string text)
{
    if (text.empty())
        return;
    if (inTitle)
    {
        page.title += decodeHtmlEntities (text);
        return;
    }
    if (! inPre)
    {
        std::string collapsed;
        for (const char c : text)
            if (collapsible (c))
            {
                if (collapsed.empty() || collapsed.back() != ' ')
                    collapsed += ' ';
            }
            else
                collapsed += c;
        if (! collapsed.empty() && collapsed.front() == ' '
            && (block.runs.empty() || (! block.runs.back().text.empty() && block.runs.back().text.back() == ' ')))
            collapsed.erase (0, 1);
        if (collapsed.empty())
            return;
        text = std::move (collapsed);
    }
    text = decodeHtmlEntities (text);
    if (! block.runs.empty() && block.runs.back().bold == bold && block.runs.back().italic == italic && block.runs.back().href == link)
        block.runs.back().text += text;
    else
        block.runs.push_back ({ text, bold, italic, link });
}

void Reader::endBlock()
{
    if (! inPre)
    {
        while (! block.runs.empty() && (block.runs.front().text.empty() || block.runs.front().text == " "))
            block.runs.erase (block.runs.begin());
        if (! block.runs.empty() && block.runs.front().text.front() == ' ')
            block.runs.front().text.erase (0, 1);
        while (! block.runs.empty() && ! block.runs.back().text.empty() && block.runs.back().text.back() == ' ')
            block.runs.back().text.pop_back();
    }
    if (! block.runs.empty() || block.kind == HtmlBlockKind::rule)
        page.blocks.push_back (std::move (block));
    block = {};
}

HtmlPage Reader::run (const std::string& html)
{
    std::size_t p = 0;
    while (p < html.size())
    {
        const auto open = html.find ('<', p);
        addText (html.substr (p, open == std::string::npos ? std::string::npos : open - p));
        if (open == std::string::npos)
            break;
        if (html.compare (open, 4, "<!--") == 0)
        {
            const auto close = html.find ("-->", open + 4);
            if (close == std::string::npos)
                break;
            p = close + 3;
            continue;
        }
        const auto close = html.find ('>', open + 1);
        if (close == std::string::npos)
            break;
        const auto tagText = html.substr (open + 1, close - open - 1);
        const bool closing = ! tagText.empty() && tagText.front() == '/';
        auto name = lowered (closing ? tagText.substr (1) : tagText);
        name = name.substr (0, name.find_first_of ("\t\n\r /"));
        const bool opening = ! closing;
        p = close + 1;

        if (name == "b" || name == "strong")
            bold = opening;
        else if (name == "i" || name == "em")
            italic = opening;
        else if (name == "title")
            inTitle = opening;
        else if (name == "style" || name == "script" || name == "noscript")
        {
            if (opening)
            {
                const auto lower = lowered (html);
                const auto end = lower.find ("</" + name, p);
                if (end == std::string::npos)
                    break;
                const auto after = html.find ('>', end);
                p = after == std::string::npos ? html.size() : after + 1;
            }
        }
        else if (name == "a")
            link = opening ? htmlAttribute (tagText, "href") : std::string();
        else if (name == "br")
        {
            if (inPre)
                addText ("\n");
            else
                endBlock();
        }
        else if (name == "hr")
        {
            endBlock();
            block.kind = HtmlBlockKind::rule;
            endBlock();
        }
        else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
        {
            endBlock();
            if (opening)
                block.kind = name[1] == '1' ? HtmlBlockKind::heading1 : (name[1] == '2' ? HtmlBlockKind::heading2 : HtmlBlockKind::heading3);
        }
        else if (name == "li")
        {
            endBlock();
            if (opening)
                block.kind = HtmlBlockKind::listItem;
        }
        else if (name == "pre")
        {
            endBlock();
            inPre = opening;
            if (opening)
                block.kind = HtmlBlockKind::preformatted;
        }
        else if (name == "p" || name == "div" || name == "ul" || name == "ol" || name == "table" || name == "tr"
                 || name == "blockquote" || name == "body" || name == "section" || name == "article" || name == "header"
                 || name == "footer" || name == "center" || name == "dd" || name == "dt")
            endBlock();
        else if (name == "td" || name == "th")
            addText (" ");
        else if (name == "img" && opening)
        {
            const auto alt = htmlAttribute (tagText, "alt");
            if (! alt.empty())
                addText ("[" + alt + "]");
        }
    }
    endBlock();
    return std::move (page);
}
} // namespace

std::vector<std::uint8_t> encodeTextState (const std::string& text)
{
    const auto n = std::min<std::size_t> (text.size(), 255);
    std::vector<std::uint8_t> out { 1, 0, 0, 0, (std::uint8_t) n };
    out.insert (out.end(), text.begin(), text.begin() + (long) n);
    return out;
}

std::string decodeTextState (const std::vector<std::uint8_t>& state)
{
    if (state.size() <= 4)
        return {};
    const std::size_t n = state[4];
    if (state.size() < 5 + n)
        return {};
    return std::string (state.begin() + 5, state.begin() + 5 + (long) n);
}

bool isWebAddress (const std::string& address)
{
    const auto lower = lowered (address.substr (0, 8));
    return lower.rfind ("http://", 0) == 0 || lower.rfind ("https://", 0) == 0 || lower.rfind ("www.", 0) == 0;
}

HtmlPage parseHtml (const std::string& html)
{
    return Reader().run (html);
}

std::string htmlAttribute (const std::string& tagText, const std::string& name)
{
    const auto lower = lowered (tagText);
    const auto key = lowered (name) + "=";
    std::size_t at = 0;
    while ((at = lower.find (key, at)) != std::string::npos)
    {
        if (at == 0 || attributeSpace (lower[at - 1]))
            break;
        ++at;
    }
    if (at == std::string::npos)
        return {};
    auto start = at + key.size();
    if (start >= tagText.size())
        return {};
    std::size_t end;
    if (tagText[start] == '"' || tagText[start] == '\'')
    {
        const char quote = tagText[start];
        ++start;
        end = tagText.find (quote, start);
        if (end == std::string::npos)
            end = tagText.size();
    }
    else
    {
        end = start;
        while (end < tagText.size() && ! attributeSpace (tagText[end]) && tagText[end] != '>')
            ++end;
    }
    return decodeHtmlEntities (tagText.substr (start, end - start));
}

std::string decodeHtmlEntities (const std::string& text)
{
    std::string out;
    out.reserve (text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        if (text[i] != '&')
        {
            out += text[i++];
            continue;
        }
        const auto j = text.find (';', i + 1);
        if (j == std::string::npos || j - i >= 11)
        {
            out += '&';
            ++i;
            continue;
        }
        const auto name = text.substr (i + 1, j - i - 1);
        std::uint32_t cp = 0;
        if (! name.empty() && name[0] == '#')
        {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            // At most eight characters: the value always fits, and large ones turn into U+FFFD.
            for (std::size_t k = hex ? 2 : 1; k < name.size(); ++k)
            {
                const char c = name[k];
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    break;
                cp = cp * (hex ? 16u : 10u) + (std::uint32_t) digit;
            }
        }
        else
            cp = namedEntity (name);
        if (cp == 0)
        {
            out += '&';
            ++i;
            continue;
        }
        drp::appendUtf8 (out, cp == 160 ? 32 : cp); // never an ill-formed sequence
        i = j + 1;
    }
    return out;
}
} // namespace kelv::drextra
