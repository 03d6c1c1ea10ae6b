// Editing an automation clip's curve in place: adding, moving and bending points, and the point menu.
#include "ui/playlist/PlaylistComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/EditHelpers.h"
#include "ui/automation/AutomationValueText.h"

#include <cmath>

namespace kelv
{
namespace
{
float valueAtY (juce::Rectangle<float> area, float y)
{
    return juce::jlimit (0.0f, 1.0f, (area.getBottom() - y) / juce::jmax (area.getHeight(), 1.0f));
}

/** The automation of an automation clip, or null (const or not with the song). */
template <typename SongType>
auto editableAutomation (SongType& song, int clip) -> decltype (&song.automations[0])
{
    if (! edithelpers::validIndex (song.playlist, clip))
        return nullptr;
    const auto& c = song.playlist[(size_t) clip];
    if (c.kind != Clip::automationClip || ! edithelpers::validIndex (song.automations, c.automation))
        return nullptr;
    return &song.automations[(size_t) c.automation];
}
} // namespace

void PlaylistComponent::beginPointDrag (int clip, int point)
{
    setSelectedClips ({});
    pointClip = clip;
    pointIndex = point;
    dragMode = dragAutomationPoint;
}

bool PlaylistComponent::pressAutomationLeft (const juce::MouseEvent& e, int k)
{
    const auto p = e.getPosition();
    if (const int point = automationPointAt (k, p); point >= 0)
    {
        beginPointDrag (k, point);
        return true;
    }
    if (const int segment = tensionHandleAt (k, p); segment >= 0)
    {
        const auto& points = song().automations[(size_t) song().playlist[(size_t) k].automation].points;
        setSelectedClips ({});
        pointClip = k;
        pointIndex = segment;
        tensionStart = points[(size_t) segment].tension;
        tensionSign = points[(size_t) segment].value <= points[(size_t) segment + 1].value ? -1.0f : 1.0f;
        dragMode = dragAutomationSegment;
        return true;
    }
    if (! isOnAutomationCurve (k, p))
        return false;
    const auto clip = song().playlist[(size_t) k];
    const auto tick = juce::jmax ((std::int64_t) 0, snapAt (xToTick (e.x), e.mods) - clip.start + clip.offset);
    const float value = valueAtY (automationArea (clip), (float) e.y);
    engine.edit (
        [k, tick, value] (Song& s) {
            if (auto* a = editableAutomation (s, k))
            {
                a->points.push_back ({ tick, value, 0.0f });
                std::stable_sort (a->points.begin(), a->points.end(), [] (const AutomationPoint& x, const AutomationPoint& y) { return x.tick < y.tick; });
            }
        },
        true);
    if (const int point = automationPointAt (k, p); point >= 0)
    {
        beginPointDrag (k, point);
        return true;
    }
    return false;
}

bool PlaylistComponent::pressAutomationRight (const juce::MouseEvent& e, int k)
{
    const auto& s = song();
    if (k < 0 || s.playlist[(size_t) k].kind != Clip::automationClip || ! edithelpers::validIndex (s.automations, s.playlist[(size_t) k].automation))
        return false;
    const auto p = e.getPosition();
    if (const int point = automationPointAt (k, p); point >= 0)
    {
        showAutomationPointMenu (k, point);
        return true;
    }
    if (const int segment = tensionHandleAt (k, p); segment >= 0)
    {
        engine.edit (
            [k, segment] (Song& song) {
                if (auto* a = editableAutomation (song, k); a != nullptr && segment < (int) a->points.size())
                    a->points[(size_t) segment].tension = 0.0f;
            },
            true);
        return true;
    }
    const auto clip = s.playlist[(size_t) k];
    if (! canEditAutomation (k) || ! automationArea (clip).contains (e.position))
        return false;
    const auto tick = juce::jlimit (clip.offset, clip.offset + clip.length, snapAt (xToTick (e.x), e.mods) - clip.start + clip.offset);
    const float value = e.mods.isShiftDown() ? s.automations[(size_t) clip.automation].valueAt ((double) tick)
                                             : valueAtY (automationArea (clip), (float) e.y);
    int added = -1;
    engine.edit (
        [k, tick, value, &added] (Song& song) {
            if (auto* a = editableAutomation (song, k))
            {
                const auto at = std::upper_bound (a->points.begin(), a->points.end(), tick,
                                                  [] (std::int64_t t, const AutomationPoint& point) { return t < point.tick; });
                added = (int) (at - a->points.begin());
                a->points.insert (at, { tick, value, 0.0f });
            }
        },
        true);
    beginPointDrag (k, added);
    return true;
}

void PlaylistComponent::dragAutomationPointStep (const juce::MouseEvent& e)
{
    const auto* automation = editableAutomation (song(), pointClip);
    if (automation == nullptr || ! edithelpers::validIndex (automation->points, pointIndex))
        return;
    const auto clip = song().playlist[(size_t) pointClip];
    const auto& points = automation->points;
    const auto low = pointIndex > 0 ? points[(size_t) pointIndex - 1].tick : (std::int64_t) 0;
    auto tick = juce::jmax (low, snapAt (xToTick (e.x), e.mods) - clip.start + clip.offset);
    if (pointIndex + 1 < (int) points.size())
        tick = juce::jmin (tick, points[(size_t) pointIndex + 1].tick);
    float value = valueAtY (automationArea (clip), (float) e.y);
    if (e.mods.isShiftDown() && ! pressMods.isShiftDown())
        tick = points[(size_t) pointIndex].tick;
    if (e.mods.isCtrlDown() && ! pressMods.isCtrlDown())
        value = points[(size_t) pointIndex].value;
    engine.edit (
        [clipIndex = pointClip, index = pointIndex, tick, value] (Song& s) {
            if (auto* a = editableAutomation (s, clipIndex); a != nullptr && edithelpers::validIndex (a->points, index))
            {
                a->points[(size_t) index].tick = tick;
                a->points[(size_t) index].value = value;
            }
        },
        true);
}

void PlaylistComponent::dragAutomationSegmentStep (const juce::MouseEvent& e)
{
    const auto* automation = editableAutomation (song(), pointClip);
    if (automation == nullptr || pointIndex < 0 || pointIndex + 1 >= (int) automation->points.size())
        return;
    const float h = juce::jmax (automationArea (song().playlist[(size_t) pointClip]).getHeight(), 30.0f);
    const float f = e.mods.isCtrlDown() ? 4.0f : 1.0f;
    const float dy = (float) (e.y - pressPos.y);
    const float tension = juce::jlimit (-1.0f, 1.0f, tensionStart - dy / (h * f) * tensionSign);
    engine.edit (
        [clipIndex = pointClip, index = pointIndex, tension] (Song& s) {
            if (auto* a = editableAutomation (s, clipIndex); a != nullptr && edithelpers::validIndex (a->points, index))
                a->points[(size_t) index].tension = tension;
        },
        true);
}

juce::PopupMenu PlaylistComponent::buildAutomationPointMenu (int clip, int point)
{
    juce::PopupMenu menu;
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clip) || s.playlist[(size_t) clip].kind != Clip::automationClip)
        return menu;
    const int a = s.playlist[(size_t) clip].automation;
    if (! edithelpers::validIndex (s.automations, a) || ! edithelpers::validIndex (s.automations[(size_t) a].points, point))
        return menu;
    const auto& points = s.automations[(size_t) a].points;
    const float value = points[(size_t) point].value;
    const auto editPoints = [this, a] (std::function<void (std::vector<AutomationPoint>&)> fn) {
        return menuEdit ([a, fn] (Song& song) {
            if (edithelpers::validIndex (song.automations, a))
                fn (song.automations[(size_t) a].points);
        });
    };
    menu.addSectionHeader (automationValueText (s.automations[(size_t) a].target, value));
    menu.addItem (tr ("Delete"), points.size() >= 2, false, editPoints ([point] (std::vector<AutomationPoint>& list) {
                      if (list.size() >= 2 && point < (int) list.size())
                          list.erase (list.begin() + point);
                  }));
    menu.addSeparator();
    menu.addItem (tr ("Copy value"), [value] { copiedAutomationValue() = value; });
    menu.addItem (tr ("Paste value"), copiedAutomationValue() >= 0.0f, false, editPoints ([point] (std::vector<AutomationPoint>& list) {
                      if (point < (int) list.size() && copiedAutomationValue() >= 0.0f)
                          list[(size_t) point].value = copiedAutomationValue();
                  }));
    menu.addItem (tr ("Straight segment (reset the curve)"), point + 1 < (int) points.size(), false,
                  editPoints ([point] (std::vector<AutomationPoint>& list) {
                      if (point < (int) list.size())
                          list[(size_t) point].tension = 0.0f;
                  }));
    return menu;
}

void PlaylistComponent::showAutomationPointMenu (int clip, int point)
{
    auto menu = buildAutomationPointMenu (clip, point);
    if (menu.getNumItems() > 0)
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}
} // namespace kelv
