// The notebook's page reader and slot state: tables of small pages, and random and cut input.
#include "fx/extra/HtmlNotebook.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
using namespace drextra;

namespace
{
std::string describe (const HtmlPage& page)
{
    // kind:run|run;kind:... with * for bold, / for italic and @href for links
    std::string out;
    for (const auto& block : page.blocks)
    {
        out += std::to_string ((int) block.kind) + ":";
        for (size_t i = 0; i < block.runs.size(); ++i)
        {
            const auto& r = block.runs[i];
            out += (i > 0 ? "|" : "") + std::string (r.bold ? "*" : "") + (r.italic ? "/" : "") + r.text + (r.href.empty() ? "" : "@" + r.href);
        }
        out += ";";
    }
    return out;
}
} // namespace

TEST (HtmlReader, PagesFromSmallTexts)
{
    const struct { const char* html; const char* blocks; } cases[] = {
        { "", "" },
        { "x <b>y</b>z", "3:x |*y|z;" },
        { "<p>  </p>  <p> \n </p>", "" },
        { "<hr>", "6:;" },
        { "<p></p>", "" },
        { "<pre>  a\n  b<br>c</pre>d<br>e", "5:  a\n  b\nc;3:d;3:e;" },
        { "<h1>Title</h1>text", "0:Title;3:text;" },
        { "<H2>Two</H2><h5>Five</h5>", "1:Two;2:Five;" },
        { "a<br/>b", "3:a;3:b;" },
        { "&amp;lt; <img alt=\"&amp;lt;\">", "3:&lt; [<];" },
        { "&#65;&#x41;a&nbsp;b &nosuch; &abcdefghijk;", "3:AAa b &nosuch; &abcdefghijk;;" },
        { "<a href='x.html'>one</a><a HREF=y.html>two</a>", "3:one@x.html|two@y.html;" },
        { "<a data-href=x>no</a> <a href = x>sp</a>", "3:no sp;" },
        { "before<script>hidden", "3:before;" },
        { "before<!-- hidden", "3:before;" },
        { "a<!-- c -->b<style>p{}</STYLE>c", "3:abc;" },
        { "<a href=x>link to the end<p>next", "3:link to the end@x;3:next@x;" },
        { "<a href=x>one<a name=y>two</a>", "3:one@x|two;" },
        { "<ul><li>one</li><li><i>two</i></li></ul>", "4:one;4:/two;" },
        { "<table><tr><td>a</td><td>b</td></tr></table>", "3:a b;" },
        { "<title>My &amp; page</title>body", "3:body;" },
        { "unfinished <b", "3:unfinished;" },
        { "&#0;&#;&#x110000;&#xD800;", "3:&#0;&#;\xEF\xBF\xBD\xEF\xBF\xBD;" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (parseHtml (c.html)), c.blocks) << c.html;
    EXPECT_EQ (parseHtml ("<title>My &amp; page</title>").title, "My & page");
    EXPECT_EQ (htmlAttribute ("a href=\"q.html#top\" class=x", "href"), "q.html#top");
    EXPECT_EQ (htmlAttribute ("a href=", "href"), "");
    EXPECT_EQ (htmlAttribute ("a href=\"unclosed", "href"), "unclosed");
}

TEST (HtmlReader, TextStateAndAddresses)
{
    EXPECT_EQ (decodeTextState ({ 1, 0, 0, 0, 0 }), "");
    EXPECT_EQ (decodeTextState ({ 1, 0, 0, 0, 3 }), "");
    EXPECT_EQ (decodeTextState ({ 7, 0, 0, 0, 2, 'a', 'b', 'c' }), "ab");
    EXPECT_EQ (decodeTextState ({ 1, 0, 0, 0 }), "");
    const std::string longAddress (300, 'p');
    const auto state = encodeTextState (longAddress);
    EXPECT_EQ (state[4], 255);
    EXPECT_EQ (decodeTextState (state), longAddress.substr (0, 255));
    const struct { const char* address; bool web; } addresses[] = {
        { "HTTP://example.test", true }, { "https://a", true }, { "Www.example.test", true },
        { " http://a", false },          { "ftp://a", false },  { "/home/u/notes.html", false }, { "", false },
    };
    for (const auto& a : addresses)
        EXPECT_EQ (isWebAddress (a.address), a.web) << a.address;
}

TEST (HtmlReader, RandomAndCutInputGivesAWellFormedPage)
{
    const std::string seed = "<html><head><title>t &amp; u</title><style>x</style></head><body><h1>Head</h1>"
                             "<p>Some <b>bold <i>both</i></b> &#x263A; text <a href='n.html'>link</a></p><pre> a\n b</pre>"
                             "<ul><li>one<li>two</ul><!-- note --><img alt='&lt;pic&gt;'><hr><script>x</script>end</body></html>";
    std::mt19937 random (3);
    const char pieces[] = "<>/&;#x\"' =abhilprt\n";
    for (int round = 0; round < 4000; ++round)
    {
        std::string text = seed.substr (0, random() % (seed.size() + 1));
        const int edits = (int) (random() % 12);
        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const auto at = random() % text.size();
            if (random() % 2 == 0)
                text[at] = pieces[random() % (sizeof (pieces) - 1)];
            else
                text.insert (at, 1, (char) (random() % 256));
        }
        const auto page = parseHtml (text);
        for (const auto& block : page.blocks)
        {
            if (block.kind == HtmlBlockKind::rule)
                ASSERT_TRUE (block.runs.empty());
            else
                ASSERT_FALSE (block.runs.empty());
            for (size_t i = 1; i < block.runs.size(); ++i)
                ASSERT_FALSE (block.runs[i].bold == block.runs[i - 1].bold && block.runs[i].italic == block.runs[i - 1].italic
                              && block.runs[i].href == block.runs[i - 1].href);
        }
        decodeHtmlEntities (text);
        decodeTextState (std::vector<std::uint8_t> (text.begin(), text.end()));
    }
}
} // namespace kelv
