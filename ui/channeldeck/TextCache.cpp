#include "ui/channeldeck/TextCache.h"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace kelv::textcache
{
namespace
{
struct KeyHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
};

using Table = std::unordered_map<juce::String, juce::GlyphArrangement, KeyHash>;

Table& table()
{
    static Table t = [] {
        Table made;
        made.max_load_factor (1.0f);
        return made;
    }();
    return t;
}

constexpr size_t maxEntries = 6000;

juce::String fixed (double value, int decimals) { return juce::String (value, decimals); }

int clampToInt (double v)
{
    if (! (v > (double) std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (! (v < (double) std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return (int) v;
}

bool meetsClip (const juce::Graphics& g, juce::Rectangle<float> box)
{
    const int x0 = clampToInt (std::floor (box.getX())), y0 = clampToInt (std::floor (box.getY()));
    const int x1 = clampToInt (std::ceil (box.getRight())), y1 = clampToInt (std::ceil (box.getBottom()));
    return g.clipRegionIntersects (juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1));
}
} // namespace

juce::String fontKey (const juce::Font& font)
{
    auto key = font.getTypefaceName() + "|" + font.getTypefaceStyle() + "|" + fixed (font.getHeight(), 3) + "|"
               + fixed (font.getHorizontalScale(), 3);
    if (font.isUnderlined())
        key << "u";
    return key;
}

juce::GlyphArrangement& lookup (const juce::String& key, const std::function<void (juce::GlyphArrangement&)>& build)
{
    auto& t = table();
    if (auto found = t.find (key); found != t.end())
        return found->second;
    if (t.size() > maxEntries)
        t.clear();
    auto& made = t[key];
    build (made);
    return made;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification just,
               bool ellipsis)
{
    if (text.isEmpty() || box.getWidth() <= 0.0f || box.getHeight() <= 0.0f || ! meetsClip (g, box))
        return;

    const auto font = g.getCurrentFont();
    juce::String key;
    key << "t" << fixed (box.getWidth(), 2) << "x" << fixed (box.getHeight(), 2) << "|" << just.getFlags()
        << (ellipsis ? "e|" : "|") << fontKey (font) << "|" << text;
    const float w = box.getWidth(), h = box.getHeight();
    auto& glyphs = lookup (key, [&] (juce::GlyphArrangement& a) {
        a.addCurtailedLineOfText (font, text, 0.0f, 0.0f, w, ellipsis);
        a.justifyGlyphs (0, a.getNumGlyphs(), 0.0f, 0.0f, w, h, just);
    });
    glyphs.draw (g, juce::AffineTransform::translation (box.getX(), box.getY()));
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification just,
                     int maxLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || box.isEmpty() || ! g.clipRegionIntersects (box))
        return;

    const auto font = g.getCurrentFont();
    juce::String key;
    key << "f" << box.getWidth() << "x" << box.getHeight() << "|" << just.getFlags() << "|" << maxLines << "|"
        << fixed (minimumHorizontalScale, 3) << "|" << fontKey (font) << "|" << text;
    const float w = (float) box.getWidth(), h = (float) box.getHeight();
    auto& glyphs = lookup (key, [&] (juce::GlyphArrangement& a) {
        a.addFittedText (font, text, 0.0f, 0.0f, w, h, just, maxLines, minimumHorizontalScale);
    });
    glyphs.draw (g, juce::AffineTransform::translation ((float) box.getX(), (float) box.getY()));
}

size_t size() { return table().size(); }
void clear() { table().clear(); }
} // namespace kelv::textcache
