#pragma once

#include "io/EnvelopeControllerData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace kelv::ctlui
{
/** The graph of one controller curve: add, move, delete and bend points; marks the sustain
    point and the output's live value. Holds no copy of the curve. */
class CurveGraph : public juce::Component
{
public:
    std::function<ControllerCurve()> getCurve;
    std::function<void (const ControllerCurve&)> setCurve;
    std::function<float()> getLiveValue;
    std::function<bool()> isActive;
    std::function<juce::String()> getInactiveText;
    std::function<float (float)> lfoValueAt;
    int axisMode = 0; // 0 time, 1 key, 2 unit
    bool timeInBeats = false;
    bool sustainAllowed = true;
    float referenceLevel = -1.0f;
    float minSpan = 1.0f;
    bool drawLfo = false;
    int dragIndex = -1;
    int bendIndex = -1;
    float bendStartY = 0.0f;
    float bendStartValue = 0.0f;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::PopupMenu makePointMenu (int index);
    void pointMenu (int index);
    int pointAt (juce::Point<float> position) const;
    int addPointAt (juce::Point<float> position);
    void deletePoint (int index);
    float timeSpan (const ControllerCurve& curve) const;

    // Plot geometry.
    float plotLeft() const { return 10.0f; }
    float plotWidth() const { return std::max ((float) getWidth() - 20.0f, 0.0f); }
    float plotTop() const { return 16.0f; }
    float plotHeight() const { return std::max (std::max ((float) getHeight() - 16.0f, 0.0f) - 8.0f, 0.0f); }
    float plotBottom() const { return plotTop() + plotHeight(); }
    float xOf (float t, float span) const { return plotLeft() + t * plotWidth() / span; }
    float yOf (float v) const { return plotBottom() - v * plotHeight(); }

private:
    ControllerCurve curve() const { return getCurve ? getCurve() : ControllerCurve {}; }
    void store (const ControllerCurve& c) const
    {
        if (setCurve)
            setCurve (c);
    }
    float levelAt (float y) const;
    float timeAt (float x, float span) const;
};

/** A keyboard strip (notes 24 to 108): shows and sets an output's key range, lights held keys. */
class KeyStrip : public juce::Component
{
public:
    std::function<std::pair<int, int>()> getRange;
    std::function<void (int, int)> setRange;
    std::function<std::vector<int>()> getHeldKeys;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /** The note under a point of the strip. */
    int keyAt (juce::Point<float> position) const;
};

/** An x-y pad for the Mod X / Mod Y pair (both 0..1, y up). */
class ModPad : public juce::Component
{
public:
    std::function<juce::Point<float>()> getPosition;
    std::function<void (juce::Point<float>)> setPosition;

    void mouseDown (const juce::MouseEvent& e) override { setFromMouse (e); }
    void mouseDrag (const juce::MouseEvent& e) override { setFromMouse (e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void setFromMouse (const juce::MouseEvent& e);
};
} // namespace kelv::ctlui
