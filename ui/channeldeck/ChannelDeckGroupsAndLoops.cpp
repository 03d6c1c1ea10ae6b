// Channel filter groups and channel looping of the channel deck.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/widgets/MenuHeader.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{

/** The "Filter group name" window; done gets the trimmed, non-empty name. */
void askGroupName (const juce::String& preset, std::function<void (const juce::String&)> done)
{
    auto* window = new juce::AlertWindow (tr ("Filter group name"), {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", preset, {});
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, done] (int result) {
        const auto name = window->getTextEditorContents ("name").trim();
        if (result == 1 && name.isNotEmpty())
            done (name);
    }), true);
}
} // namespace

//==============================================================================
juce::PopupMenu ChannelDeckComponent::makeFilterMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    const auto setTo = [safe] (int group) {
        return [safe, group] {
            if (safe != nullptr)
                safe->setFilter (group);
        };
    };
    menu.addItem (tr ("All"), true, filterGroup == -1, setTo (-1));
    menu.addItem (tr ("Unsorted"), true, filterGroup == -3, setTo (-3));
    menu.addItem (tr ("Audio clips"), true, filterGroup == -2, setTo (-2));
    const auto& groups = engine.getSong().channelGroups;
    bool separated = false;
    for (int i = 0; i < (int) groups.size(); ++i)
    {
        const auto& name = groups[(size_t) i];
        if (name == "Audio clips" || name == "Unsorted")
            continue;
        if (! separated)
            menu.addSeparator();
        separated = true;
        menu.addItem (juce::String::fromUTF8 (name.c_str()), true, filterGroup == i, setTo (i));
    }
    menu.addSeparator();
    menu.addItem (tr ("Group selected...") + "\tAlt+G", [safe] {
        if (safe != nullptr)
            safe->groupSelected();
    });
    juce::PopupMenu moveTo;
    const auto moveItem = [safe] (int group) {
        return [safe, group] {
            if (safe != nullptr)
                safe->moveSelectedToGroup (group);
        };
    };
    moveTo.addItem (tr ("(no group)"), moveItem (-1));
    for (int i = 0; i < (int) groups.size(); ++i)
        moveTo.addItem (juce::String::fromUTF8 (groups[(size_t) i].c_str()), moveItem (i));
    menu.addSubMenu (tr ("Move selected channels to"), moveTo, ! engine.getSelectedChannels().empty());
    const bool isGroup = filterGroup >= 0;
    menu.addItem (tr ("Rename this group..."), isGroup, false, [safe] {
        if (safe == nullptr)
            return;
        const int g = safe->filterGroup;
        askGroupName (safe->filterName(), [safe, g] (const juce::String& name) {
            if (safe != nullptr)
                safe->renameGroup (g, name);
        });
    });
    menu.addItem (tr ("Delete this group (keeps its channels)"), isGroup, false, [safe] {
        if (safe != nullptr)
            safe->deleteGroup (safe->filterGroup);
    });
    return menu;
}

void ChannelDeckComponent::showFilterMenu (juce::Component* target)
{
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);
    makeFilterMenu().showMenuAsync (options);
}

void ChannelDeckComponent::groupSelected()
{
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    const auto preset = trArgs ("Group {0}", { juce::String ((int) engine.getSong().channelGroups.size() + 1) });
    askGroupName (preset, [safe] (const juce::String& name) {
        if (safe != nullptr)
            safe->createGroup (name);
    });
}

void ChannelDeckComponent::createGroup (const juce::String& name)
{
    const int n = (int) engine.getSong().channelGroups.size();
    const auto selection = engine.getSelectedChannels();
    engine.edit ([selection, text = name.toStdString()] (Song& s) {
        s.channelGroups.push_back (text);
        const int group = (int) s.channelGroups.size() - 1;
        for (const int c : selection)
            if (c >= 0 && c < (int) s.channels.size())
                s.channels[(size_t) c].group = group;
    }, true);
    setFilter (n);
}

void ChannelDeckComponent::renameGroup (int group, const juce::String& name)
{
    engine.edit ([group, text = name.toStdString()] (Song& s) {
        if (group >= 0 && group < (int) s.channelGroups.size())
            s.channelGroups[(size_t) group] = text;
    }, true);
    layoutChanged();
}

void ChannelDeckComponent::deleteGroup (int group)
{
    if (filterGroup != -1)
        setFilter (-1);
    engine.edit ([group] (Song& s) {
        if (group < 0 || group >= (int) s.channelGroups.size())
            return;
        s.channelGroups.erase (s.channelGroups.begin() + group);
        for (auto& c : s.channels)
        {
            if (c.group == group)
                c.group = -1;
            else if (c.group > group)
                --c.group;
        }
    }, true);
    refreshFilter();
}

void ChannelDeckComponent::moveSelectedToGroup (int group)
{
    const auto selection = engine.getSelectedChannels();
    engine.edit ([selection, group] (Song& s) {
        const int value = group >= 0 && group < (int) s.channelGroups.size() ? group : -1;
        for (const int c : selection)
            if (c >= 0 && c < (int) s.channels.size())
                s.channels[(size_t) c].group = value;
    }, true);
    refreshFilter();
    repaint();
}

//==============================================================================
juce::PopupMenu ChannelDeckComponent::makeLoopMenu()
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (song.currentPattern < 0 || song.currentPattern >= (int) song.patterns.size())
        return menu;
    const auto& pattern = song.patterns[(size_t) song.currentPattern];
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    menu.addItem (tr ("Looping on"), true, pattern.loopOn, [safe] {
        if (safe != nullptr)
            safe->toggleLooping();
    });
    menu.addSectionHeader (tr ("Loop type"));
    const char* types[] = { "Loop step channels", "Loop all channels", "Advanced looping" };
    for (int type = 1; type <= 3; ++type)
        menu.addItem (tr (types[type - 1]), true, pattern.loopMode == type, [safe, type] {
            if (safe != nullptr)
                safe->setLoopType (type);
        });
    const bool anyLooping = ! pattern.channelLoopChoices (song.beatsPerBar).empty();
    menu.addSectionHeader (tr ("Burn to pattern"));
    menu.addItem (tr ("Burn selected channels"), anyLooping, false, [safe] {
        if (safe != nullptr)
            safe->burnLoops (true);
    });
    menu.addItem (tr ("Burn all looping channels"), anyLooping, false, [safe] {
        if (safe != nullptr)
            safe->burnLoops (false);
    });
    return menu;
}

void ChannelDeckComponent::showLoopMenu (juce::Component* target)
{
    auto menu = makeLoopMenu();
    if (menu.getNumItems() == 0)
        return;
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);
    menu.showMenuAsync (options);
}

void ChannelDeckComponent::setLoopType (int type)
{
    engine.edit ([type] (Song& s) {
        if (auto* p = currentPatternOf (s))
        {
            p->loopMode = (std::uint8_t) type;
            p->loopOn = true;
        }
    }, true);
    refreshFilter();
    repaint();
    layoutChanged();
}

juce::PopupMenu ChannelDeckComponent::makeLoopPointMenu (int channel)
{
    juce::PopupMenu menu;
    const auto& song = engine.getSong();
    if (channel < 0 || channel >= (int) song.channels.size() || song.currentPattern < 0
        || song.currentPattern >= (int) song.patterns.size())
        return menu;
    const int k = song.patterns[(size_t) song.currentPattern].channelLoop (channel);
    juce::Component::SafePointer<ChannelDeckComponent> safe (this);
    const auto set = [safe, channel] (int value) {
        return [safe, channel, value] {
            if (safe != nullptr)
                safe->setLoopPoint (channel, value);
        };
    };
    ui::addMenuHeader (menu, tr ("Loop point"), juce::String::fromUTF8 (song.channels[(size_t) channel].name.c_str()), 0, {});
    menu.addItem (tr ("Don't loop"), true, k == 0, set (0));
    menu.addSeparator();
    menu.addItem (tr ("Step") + " - " + tr ("loop at the next step"), true, k == -1, set (-1));
    menu.addItem (tr ("Beat") + " - " + tr ("loop at the next beat"), true, k == -2, set (-2));
    menu.addItem (tr ("Bar") + " - " + tr ("loop at the next bar"), true, k == -3, set (-3));
    menu.addSeparator();
    menu.addItem (tr ("Set to next beat"), set (998));
    menu.addItem (tr ("Set to next bar"), set (997));
    if (k > 0)
        menu.addItem (trArgs ("Every {0} steps", { juce::String (k) }), false, true, [] {});
    menu.addSectionHeader (tr ("Tools"));
    menu.addItem (tr ("Burn to pattern"), loopSteps (channel) > 0, false, [safe, channel] {
        if (safe != nullptr)
            safe->burnLoopOf (channel);
    });
    return menu;
}

void ChannelDeckComponent::showLoopPointMenu (int channel)
{
    auto menu = makeLoopPointMenu (channel);
    if (menu.getNumItems() == 0)
        return;
    const int right = visibleRight();
    const juce::Rectangle<int> box (right - 41, rowTop (channel) + 5, 36, 20);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (box)));
}

void ChannelDeckComponent::setLoopPoint (int channel, int value)
{
    const auto& song = engine.getSong();
    if (channel < 0 || channel >= (int) song.channels.size() || song.patterns.empty())
        return;
    engine.edit ([channel, value] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr)
            return;
        int code = value;
        if (value == 998 || value == 997)
        {
            const std::int64_t unit = value == 998 ? 960 : (std::int64_t) std::max (1, s.beatsPerBar) * 960;
            const auto last = std::max<std::int64_t> (p->channelLastTick (channel), 0);
            code = (int) (unit * (last / unit + 1) / Song::ticksPerStep);
        }
        p->setChannelLoop (channel, code);
        if (code != 0 && ! p->loopOn)
        {
            p->loopOn = true;
            p->loopMode = 3;
        }
    }, true);
    refreshFilter();
    repaint();
}

int ChannelDeckComponent::loopStartSteps (int channel) const
{
    const auto& song = engine.getSong();
    const int code = song.patterns[(size_t) song.currentPattern].channelLoop (channel);
    if (code >= 1)
        return code;
    const int steps = loopSteps (channel);
    return steps > 0 ? steps : stepCount();
}

void ChannelDeckComponent::pressLoopBox (const juce::MouseEvent& e, int channel)
{
    if (e.mods.isRightButtonDown())
    {
        showLoopPointMenu (channel);
        return;
    }
    loopDragChannel = channel;
    loopDragStartSteps = loopStartSteps (channel);
    loopDragStartY = (float) e.y;
    repaint();
}

void ChannelDeckComponent::dragLoopBox (const juce::MouseEvent& e)
{
    const auto& song = engine.getSong();
    if (song.currentPattern < 0 || song.currentPattern >= (int) song.patterns.size())
        return;
    const int steps = std::clamp (loopDragStartSteps + (int) std::lround ((loopDragStartY - (float) e.y) / 6.0f), 1, stepCount());
    if (steps != song.patterns[(size_t) song.currentPattern].channelLoopCode (loopDragChannel))
        setLoopPoint (loopDragChannel, steps);
}

void ChannelDeckComponent::wheelLoopBox (int channel, const juce::MouseWheelDetails& wheel)
{
    const bool up = wheel.deltaY != 0.0f ? wheel.deltaY > 0.0f : wheel.deltaX < 0.0f;
    const int value = loopStartSteps (channel) + (up ? 1 : -1);
    setLoopPoint (channel, std::clamp (value, 1, stepCount()));
}
} // namespace kelv
