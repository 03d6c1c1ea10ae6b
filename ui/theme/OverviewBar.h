#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace kelv
{
/** A thin bar over an editor that shows its whole content and the visible window: dragging the
    window scrolls, dragging its edges zooms, a double click shows everything. */
class OverviewBar : public juce::Component
{
public:
    /** Paints the content over the whole span (graphics, bounds, total ticks). */
    std::function<void (juce::Graphics&, juce::Rectangle<float>, double)> paintContent;
    /** The user chose a new view (start, length in ticks). */
    std::function<void (double, double)> onViewChanged;
    std::function<void()> onShowEverything;
    /** The shortest span the window can be squeezed to. */
    double smallestVisible = 1.0;

    /** Repaints only on a change. */
    void setView (std::int64_t total, double start, double visible);
    double getTotal() const noexcept { return total; }
    double getStart() const noexcept { return start; }
    double getVisible() const noexcept { return visible; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    juce::Rectangle<float> windowRect() const;
    double pixelsPerTick() const;

    double total = 1.0, start = 0.0, visible = 1.0;
    int dragKind = 0; // 1 move, 2 left edge, 3 right edge
    double pressStart = 0.0, pressVisible = 0.0;
};
} // namespace kelv
