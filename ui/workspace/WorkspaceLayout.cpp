#include "ui/workspace/WorkspaceLayout.h"

#include "app/platform/Folders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace kelv::workspace
{
namespace
{
int roundHalfAway (double v) { return (int) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5)); }

std::vector<std::string> words (const std::string& line)
{
    std::istringstream in (line);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back (word);
    return result;
}

bool readInt (const std::string& word, int& out)
{
    char* end = nullptr;
    const long value = std::strtol (word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0')
        return false;
    out = (int) value;
    return true;
}

bool readDouble (const std::string& word, double& out)
{
    // The C locale reads a full stop; commas were turned into full stops before.
    std::istringstream in (word);
    in.imbue (std::locale::classic());
    return (bool) (in >> out) && in.peek() == std::char_traits<char>::eof();
}
} // namespace

const char* panelId (int panel)
{
    static const char* const ids[] = { "playlist", "channelDeck", "pianoRoll", "mixer", "browser" };
    return panel >= 0 && panel < panelCount ? ids[panel] : "";
}

std::optional<int> panelFromId (const std::string& id)
{
    for (int p = 0; p < panelCount; ++p)
        if (id == panelId (p))
            return p;
    return std::nullopt;
}

juce::Rectangle<int> clampToArea (juce::Rectangle<int> rect, int width, int height)
{
    const int w = std::max (width, 1), h = std::max (height, 1);
    const int minW = std::min (w, 220), minH = std::min (h, 120);
    const int newW = rect.getWidth() < minW ? minW : std::min (rect.getWidth(), w);
    const int newH = rect.getHeight() < minH ? minH : std::min (rect.getHeight(), h);
    const int x = rect.getX() < 0 ? 0 : std::min (rect.getX(), std::max (0, width - newW));
    const int y = rect.getY() < 0 ? 0 : std::min (rect.getY(), std::max (0, height - newH));
    return { x, y, newW, newH };
}

Layout defaultLayout (int width, int height)
{
    const int W = std::max (width, 1), H = std::max (height, 1);
    Layout layout;
    const int B = width < 1295 ? 220 : width > 1535 ? 260 : W * 17 / 100;
    layout.panels[browser].bounds = { 0, 0, B, H };
    layout.panels[playlist].bounds = { B, 0, W - B, H };

    const int A = W - 16 - (B + 260);
    const int CW = A >= 420 ? std::min (A, 720) : (W - B >= 453 ? 420 : W - B - 32);
    const int CH0 = std::min (height < 439 ? 240 : H * 55 / 100, H - 32);
    const int CY = std::min (H / 10, 40);
    const int CX = std::max (std::min (W - 16 - CW, B + 260), B + 16);
    layout.panels[channelDeck].bounds = { CX, CY, CW, std::min (H - CY - 16, CH0) };

    const int MH = std::min (height < 892 ? 400 : H * 45 / 100, H - 32);
    layout.panels[mixer].bounds = { B + 8, H - MH - 8, W - B - 16, MH };
    const int PH = H - MH >= 348 ? H - MH - 48 : std::max (H * 58 / 100, 120);
    layout.panels[pianoRoll].bounds = { B + 32, 32, W - B - 64, PH };

    for (int p : { browser, playlist, channelDeck })
        layout.panels[(size_t) p].visible = true;
    for (auto& panel : layout.panels)
        panel.bounds = clampToArea (panel.bounds, W, H);
    layout.order = { playlist, browser, mixer, pianoRoll, channelDeck };
    layout.focus = channelDeck;
    layout.width = W;
    layout.height = H;
    return layout;
}

std::string formatLayout (const Layout& layout)
{
    const double W = std::max (layout.width, 1), H = std::max (layout.height, 1);
    std::string text = "kelv-layout 1\n";
    for (int p = 0; p < panelCount; ++p)
    {
        const auto& s = layout.panels[(size_t) p];
        char line[256];
        std::snprintf (line, sizeof (line), "panel %s %d %d %d %.5f %.5f %.5f %.5f %d %d %d %d", panelId (p), s.visible ? 1 : 0,
                       s.maximised ? 1 : 0, s.detached ? 1 : 0, s.bounds.getX() / W, s.bounds.getY() / H, s.bounds.getWidth() / W,
                       s.bounds.getHeight() / H, s.windowBounds.getX(), s.windowBounds.getY(), s.windowBounds.getWidth(),
                       s.windowBounds.getHeight());
        std::string formatted (line);
        std::replace (formatted.begin(), formatted.end(), ',', '.'); // a decimal comma of the locale never reaches the text
        text += formatted + "\n";
    }
    text += "order";
    for (int p : layout.order)
        text += std::string (" ") + panelId (p);
    text += std::string ("\nfocus ") + panelId (layout.focus) + "\n";
    return text;
}

std::optional<Layout> parseLayout (const std::string& text, int width, int height)
{
    auto layout = defaultLayout (width, height);
    const int W = layout.width, H = layout.height;

    std::istringstream in (text);
    std::string header;
    int version = 0;
    if (! (in >> header) || header != "kelv-layout" || ! (in >> version) || version != 1)
        return std::nullopt;

    int accepted = 0;
    for (std::string line; std::getline (in, line);)
    {
        std::replace (line.begin(), line.end(), ',', '.');
        const auto w = words (line);
        if (w.empty())
            continue;
        if (w[0] == "panel")
        {
            int flags[3], window[4];
            double fraction[4];
            if (w.size() < 13)
                return std::nullopt;
            const auto panel = panelFromId (w[1]);
            bool ok = panel.has_value();
            for (int i = 0; i < 3 && ok; ++i)
                ok = readInt (w[(size_t) (2 + i)], flags[i]);
            for (int i = 0; i < 4 && ok; ++i)
                ok = readDouble (w[(size_t) (5 + i)], fraction[i]);
            for (int i = 0; i < 4 && ok; ++i)
                ok = readInt (w[(size_t) (9 + i)], window[i]);
            if (! ok || ! std::isfinite (fraction[0] + fraction[1] + fraction[2] + fraction[3]))
                return std::nullopt;
            auto& s = layout.panels[(size_t) *panel];
            s.visible = flags[0] != 0;
            s.maximised = flags[1] != 0;
            s.detached = flags[2] != 0;
            s.windowBounds = { window[0], window[1], window[2], window[3] };
            s.bounds = clampToArea ({ roundHalfAway (fraction[0] * W), roundHalfAway (fraction[1] * H), roundHalfAway (fraction[2] * W),
                                      roundHalfAway (fraction[3] * H) },
                                    W, H);
            ++accepted;
        }
        else if (w[0] == "order")
        {
            std::vector<int> order;
            for (size_t i = 1; i < w.size(); ++i)
                if (const auto p = panelFromId (w[i]); p && std::find (order.begin(), order.end(), *p) == order.end())
                    order.push_back (*p);
            for (int p = 0; p < panelCount; ++p)
                if (std::find (order.begin(), order.end(), p) == order.end())
                    order.insert (order.begin(), p);
            layout.order = order;
        }
        else if (w[0] == "focus" && w.size() > 1)
        {
            if (const auto p = panelFromId (w[1]))
                layout.focus = *p;
        }
    }
    if (accepted == 0)
        return std::nullopt;

    auto& b = layout.panels[browser].bounds;
    auto& pl = layout.panels[playlist].bounds;
    if (b.getX() == 0 && pl.getX() > 0 && pl.getX() < b.getWidth() && pl.getRight() >= W && b.getWidth() <= W - 220)
        pl = { b.getWidth(), pl.getY(), W - b.getWidth(), pl.getHeight() };
    return layout;
}
} // namespace kelv::workspace

namespace kelv
{
juce::File layoutsFolder()
{
    return dataFolder().getChildFile ("layouts");
}
} // namespace kelv
