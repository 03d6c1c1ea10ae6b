#include "ui/theme/EditorGlobals.h"

#include "app/Translation.h"

namespace kelv
{
EditorGlobals& EditorGlobals::instance()
{
    static EditorGlobals globals;
    return globals;
}

bool EditorGlobals::followFor (int editor) const
{
    return editor >= 0 && editor < (int) follow.size() && follow[(size_t) editor];
}

void EditorGlobals::setFollowFor (int editor, bool on, bool notify)
{
    if (editor < 0 || editor >= (int) follow.size() || follow[(size_t) editor] == on)
        return;
    follow[(size_t) editor] = on;
    sendChangeMessage();
    if (notify && onFollowChanged)
        onFollowChanged();
}

void EditorGlobals::setFollow (bool pianoRoll, bool on, bool notify)
{
    follow[pianoRoll ? (size_t) pianoRollEditor : (size_t) playlistEditor] = on;
    sendChangeMessage();
    if (notify && onFollowChanged)
        onFollowChanged();
}

void EditorGlobals::changed (bool notify)
{
    sendChangeMessage();
    if (notify && onChange)
        onChange();
}

void EditorGlobals::setSnap (int index, bool notify)
{
    index = juce::jlimit (0, (int) snapOptions().size() - 1, index);
    if (index == snap)
        return;
    snap = index;
    if (index != 0)
        snapBeforeOff = index;
    changed (notify);
}

void EditorGlobals::toggleSnap()
{
    setSnap (snap != 0 ? 0 : (snapBeforeOff != 0 ? snapBeforeOff : 1), true);
}

const std::array<SnapOption, 12>& snapOptions()
{
    static const std::array<SnapOption, 12> table { {
        { "(none)", SnapOption::none, 0 },
        { "Line", SnapOption::line, 0 },
        { "Cell", SnapOption::cell, 0 },
        { "Events (edges)", SnapOption::edges, 0 },
        { "Bar", SnapOption::bar, 0 },
        { "Beat", SnapOption::fixed, 960 },
        { "1/2 beat", SnapOption::fixed, 480 },
        { "1/3 beat", SnapOption::fixed, 320 },
        { "1/4 beat (step)", SnapOption::fixed, 240 },
        { "1/6 beat", SnapOption::fixed, 160 },
        { "1/8 beat", SnapOption::fixed, 120 },
        { "1/16 beat", SnapOption::fixed, 60 },
    } };
    return table;
}

std::int64_t snapStepTicks (int snapIndex, int beatsPerBar)
{
    const auto& table = snapOptions();
    if (snapIndex < 0 || snapIndex >= (int) table.size())
        return 0;
    const auto& option = table[(size_t) snapIndex];
    if (option.kind == SnapOption::bar)
        return (std::int64_t) std::max (beatsPerBar, 1) * 960;
    return option.kind == SnapOption::fixed ? option.ticks : 0;
}

GlobalGridBox::GlobalGridBox() : juce::ComboBox ("gridBox")
{
    const auto& table = snapOptions();
    for (int i = 0; i < (int) table.size(); ++i)
        addItem (tr (table[(size_t) i].name), i + 1);
    setTooltip (tr ("Snap: the grid every editor snaps to"));
    onChange = [this] {
        if (getSelectedId() > 0)
            EditorGlobals::instance().setSnap (getSelectedId() - 1, true);
    };
    EditorGlobals::instance().addChangeListener (this);
    showGlobalSnap();
}

GlobalGridBox::~GlobalGridBox()
{
    EditorGlobals::instance().removeChangeListener (this);
}

void GlobalGridBox::showGlobalSnap()
{
    setSelectedId (EditorGlobals::instance().snap + 1, juce::dontSendNotification);
}

void GlobalGridBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showGlobalSnap();
}

void GlobalGridBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! wheelStepping || wheel.deltaY == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    const int step = wheel.deltaY > 0.0f ? -1 : 1;
    const int next = juce::jlimit (0, getNumItems() - 1, getSelectedItemIndex() + step);
    setSelectedItemIndex (next, juce::sendNotificationSync);
}

namespace SnapBox
{
void toggleSnap (EditorGlobals& globals)
{
    globals.toggleSnap();
}
} // namespace SnapBox
} // namespace kelv
