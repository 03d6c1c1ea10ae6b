#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace kelv
{
/** A thin bar showing a whole timeline with the visible part framed; dragging the frame scrolls,
    double-clicking shows everything. The owner paints the content. */
class OverviewBar : public juce::Component
{
public:
    std::function<void (juce::Graphics&, juce::Rectangle<float>, double total)> paintContent;
    std::function<void (double start, double length)> onViewChanged;
    std::function<void()> onShowAll;

    /** Repaints only when something changed. */
    void setView (std::int64_t total, double start, double visible);
    void setSmallestSpan (double ticks) { smallestSpan = ticks; }
    double getSmallestSpan() const noexcept { return smallestSpan; }

    double getTotal() const noexcept { return total; }
    double getStart() const noexcept { return start; }
    double getVisible() const noexcept { return visible; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    double tickAt (float x) const;

    double total = 1.0, start = 0.0, visible = 1.0, smallestSpan = 1.0;
    double pressStart = 0.0;
};
} // namespace kelv
