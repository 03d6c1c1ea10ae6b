#include "ui/channeldeck/TextCache.h"

#include <unordered_map>

namespace kelv::textcache
{
namespace
{
constexpr size_t maxEntries = 2048;

struct Key
{
    juce::String text, font;
    int w, h, flags, lines, scale;
    bool fitted, ellipsis;

    bool operator== (const Key& o) const
    {
        return w == o.w && h == o.h && flags == o.flags && lines == o.lines && scale == o.scale && fitted == o.fitted
               && ellipsis == o.ellipsis && text == o.text && font == o.font;
    }
};

struct KeyHash
{
    size_t operator() (const Key& k) const
    {
        return (size_t) k.text.hashCode64() ^ ((size_t) k.font.hashCode64() * 31u) ^ ((size_t) k.w << 20)
               ^ ((size_t) k.h << 8) ^ (size_t) k.flags ^ ((size_t) k.lines << 4) ^ (k.fitted ? 0x5555u : 0u);
    }
};

std::unordered_map<Key, juce::GlyphArrangement, KeyHash>& cache()
{
    static std::unordered_map<Key, juce::GlyphArrangement, KeyHash> entries;
    return entries;
}

// Laid out at the origin; drawn translated to the area.
const juce::GlyphArrangement& layout (const Key& key, const juce::Font& font, float w, float h, float minScale)
{
    auto& entries = cache();
    if (const auto found = entries.find (key); found != entries.end())
        return found->second;
    if (entries.size() >= maxEntries)
        entries.clear();
    juce::GlyphArrangement glyphs;
    const juce::Justification justification (key.flags);
    if (key.fitted)
        glyphs.addFittedText (font, key.text, 0.0f, 0.0f, w, h, justification, key.lines, minScale);
    else
        glyphs.addCurtailedLineOfText (font, key.text, 0.0f, 0.0f, w, key.ellipsis),
            glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), 0.0f, 0.0f, w, h, justification);
    return entries.emplace (key, std::move (glyphs)).first->second;
}
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool ellipsis)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    const auto font = g.getCurrentFont();
    const Key key { text, font.toString(), (int) std::ceil (area.getWidth()), (int) std::ceil (area.getHeight()),
                    justification.getFlags(), 1, 0, false, ellipsis };
    layout (key, font, area.getWidth(), area.getHeight(), 1.0f)
        .draw (g, juce::AffineTransform::translation (area.getX(), area.getY()));
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maxLines, float minScale)
{
    if (text.isEmpty() || area.isEmpty())
        return;
    const auto font = g.getCurrentFont();
    const Key key { text, font.toString(), area.getWidth(), area.getHeight(), justification.getFlags(),
                    maxLines, juce::roundToInt (minScale * 1000.0f), true, false };
    layout (key, font, (float) area.getWidth(), (float) area.getHeight(), minScale)
        .draw (g, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
}

int cachedCount() { return (int) cache().size(); }
} // namespace kelv::textcache
