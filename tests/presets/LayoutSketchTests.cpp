#include "presets/natives/layouts/InstrumentLayouts.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace kelv
{
namespace
{
constexpr float scale = 2.0f;
const juce::Colour background (0xff202428);

/** A plain picture of every control of a layout, by kind, so that a person can look at how the
    controls sit against each other and against their labels. */
juce::Image sketch (const PluginLayout& layout, int page)
{
    juce::Image image (juce::Image::RGB, (int) (layout.width * scale), (int) (layout.height * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (9.0f);
    const auto textOf = [] (const char* t) { return juce::String::fromUTF8 (t != nullptr ? t : ""); };
    for (const auto& c : layout.controls)
    {
        if (c.page >= 0 && c.page != page)
            continue;
        const juce::Rectangle<float> r (c.x, c.y, c.w, c.h);
        const bool labelled = c.label != nullptr && (c.flags & LayoutControl::NoCaption) == 0;
        switch (c.kind)
        {
            case LayoutControl::Section:
                g.setColour (juce::Colour (0xff2c3238));
                g.fillRoundedRectangle (r, 4.0f);
                g.setColour (juce::Colour (0xff4a535c));
                g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
                if (c.label != nullptr && (c.flags & LayoutControl::Boxed) == 0)
                {
                    g.setColour (juce::Colours::lightgrey);
                    g.drawText (textOf (c.label), r.withHeight (14.0f).reduced (4.0f, 0.0f), juce::Justification::centredLeft);
                }
                break;
            case LayoutControl::Text:
                g.setColour ((c.flags & LayoutControl::Emphasis) != 0 ? juce::Colours::grey : juce::Colours::white);
                g.setFont (c.h > 30 ? 20.0f : 9.0f);
                g.drawFittedText (textOf (c.label), r.toNearestInt(),
                                  (c.flags & LayoutControl::AlignLeft) != 0 ? juce::Justification::centredLeft : juce::Justification::centred, 2);
                g.setFont (9.0f);
                break;
            case LayoutControl::Knob:
            {
                const auto body = labelled ? r.withTrimmedBottom (r.getHeight() - r.getWidth()) : r;
                g.setColour (juce::Colour (0xff5fa8d3));
                g.fillEllipse (body.reduced (2.0f));
                if (labelled)
                {
                    g.setColour (juce::Colours::lightgrey);
                    g.drawText (textOf (c.label), r.withTrimmedTop (body.getHeight()), juce::Justification::centred);
                }
                break;
            }
            case LayoutControl::HSlider:
            case LayoutControl::VSlider:
            {
                const auto body = labelled ? r.withTrimmedBottom (14.0f) : r;
                g.setColour (juce::Colour (0xff3b4650));
                g.fillRect (body.reduced (body.getWidth() * 0.3f, 0.0f));
                g.setColour (juce::Colour (0xff5fa8d3));
                g.fillRect (body.withTrimmedTop (body.getHeight() * 0.5f).withHeight (4.0f));
                if (labelled)
                {
                    g.setColour (juce::Colours::lightgrey);
                    g.drawText (textOf (c.label), r.withTrimmedTop (body.getHeight()), juce::Justification::centred);
                }
                break;
            }
            case LayoutControl::OptionList:
            case LayoutControl::OptionSwitch:
            {
                const auto options = juce::StringArray::fromTokens (textOf (c.options), "|", "");
                const bool row = c.kind == LayoutControl::OptionSwitch;
                for (int i = 0; i < options.size(); ++i)
                {
                    const float step = (row ? r.getWidth() : r.getHeight()) / (float) options.size();
                    const auto cell = row ? juce::Rectangle<float> (r.getX() + step * (float) i, r.getY(), step, r.getHeight())
                                          : juce::Rectangle<float> (r.getX(), r.getY() + step * (float) i, r.getWidth(), step);
                    const int lit = (c.flags & LayoutControl::PageSelect) != 0 ? page : 0;
                    g.setColour (i == lit ? juce::Colour (0xff5fa8d3) : juce::Colour (0xff3b4650));
                    g.fillRect (cell.reduced (0.5f));
                    g.setColour (juce::Colours::white);
                    g.drawFittedText (options[i], cell.toNearestInt(), juce::Justification::centred, 1, 0.6f);
                }
                break;
            }
            case LayoutControl::Toggle:
                g.setColour (juce::Colour (0xff3b4650));
                g.fillRect (r);
                g.setColour (juce::Colour (0xffe0a030));
                g.fillEllipse (r.getX() + 2.0f, r.getCentreY() - 3.0f, 6.0f, 6.0f);
                g.setColour (juce::Colours::white);
                g.drawFittedText (textOf (c.label), r.withTrimmedLeft (10.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
                break;
            case LayoutControl::Stepper:
            case LayoutControl::MenuBox:
            case LayoutControl::ValueText:
            {
                const float strip = labelled ? (c.kind == LayoutControl::Stepper ? 12.0f : 13.0f) : 0.0f;
                if (labelled)
                {
                    g.setColour (juce::Colours::lightgrey);
                    g.drawText (textOf (c.label), r.withHeight (strip), juce::Justification::centred);
                }
                const auto box = r.withTrimmedTop (strip);
                g.setColour (juce::Colour (0xff14181c));
                g.fillRect (box);
                g.setColour (juce::Colour (0xff5fa8d3));
                g.drawRect (box, 1.0f);
                g.setColour (juce::Colours::white);
                const auto options = juce::StringArray::fromTokens (textOf (c.options), "|", "");
                g.drawFittedText (options.isEmpty() ? juce::String ("0") : options[0], box.toNearestInt(), juce::Justification::centred, 1, 0.6f);
                break;
            }
            case LayoutControl::Display:
                g.setColour (juce::Colour (0xff10361f));
                g.fillRect (r);
                g.setColour (juce::Colours::lightgreen);
                g.drawRect (r, 1.0f);
                g.drawFittedText (textOf (c.display), r.toNearestInt(), juce::Justification::centred, 1, 0.6f);
                break;
            default:
                break;
        }
    }
    return image;
}

/** True when every control shown on the page changed at least one pixel of its rectangle. */
bool everyControlLeavesAMark (const PluginLayout& layout, int page, const juce::Image& image)
{
    bool all = true;
    for (const auto& c : layout.controls)
    {
        if ((c.page >= 0 && c.page != page) || c.kind == LayoutControl::Section || c.w < 1.0f || c.h < 1.0f)
            continue;
        bool painted = false;
        for (float y = c.y; y < c.y + c.h && ! painted; y += 0.5f)
            for (float x = c.x; x < c.x + c.w && ! painted; x += 0.5f)
            {
                const auto pixel = image.getPixelAt ((int) (x * scale), (int) (y * scale));
                painted = pixel != background && pixel != juce::Colour (0xff2c3238);
            }
        EXPECT_TRUE (painted) << (c.param != nullptr ? c.param : (c.label != nullptr ? c.label : "control")) << " on page " << page;
        all = all && painted;
    }
    return all;
}

TEST (InstrumentLayoutSketch, EveryLayoutPaintsEachOfItsControls)
{
    // Pictures are written to the folder named by KELV_LAYOUT_SHOTS, for a person to look at.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KELV_LAYOUT_SHOTS", {});
    for (int k = 0; k < numInstrumentKinds; ++k)
    {
        const auto* layout = instrumentLayout ((InstrumentKind) k);
        if (layout == nullptr)
            continue;
        SCOPED_TRACE (layout->title);
        for (int page = 0; page < std::max (1, (int) layout->pages.size()); ++page)
        {
            const auto image = sketch (*layout, page);
            EXPECT_TRUE (everyControlLeavesAMark (*layout, page, image));
            if (folder.isNotEmpty())
            {
                juce::FileOutputStream out (juce::File (folder).getChildFile (juce::String (k) + "-" + juce::String (page) + ".png"));
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
        }
    }
}
} // namespace
} // namespace kelv
