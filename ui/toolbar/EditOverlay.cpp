#include "ui/toolbar/EditOverlay.h"

#include "app/Translation.h"
#include "ui/theme/Theme.h"

namespace kelv::toolbar
{
using toolbarlayout::Layout;

namespace
{
const char* presetNames[] = { "Default (everything)", "Compact", "Minimal", "Mixing", "Custom" };

int entryIndex (const Layout& layout, int group)
{
    for (size_t i = 0; i < layout.groups.size(); ++i)
        if ((int) layout.groups[i].group == group)
            return (int) i;
    return -1;
}
} // namespace

EditOverlay::EditOverlay (Host h, int height) : host (std::move (h)), toolbarHeight (height)
{
    setWantsKeyboardFocus (true);
    for (int i = 0; i < 5; ++i)
        presetBox.addItem (tr (presetNames[i]), i + 1);
    presetBox.setItemEnabled (5, false);
    presetBox.onChange = [this] {
        const int kind = presetBox.getSelectedId() - 1;
        if (kind >= 0 && kind < 4 && host.getLayout && host.setLayout)
        {
            auto layout = toolbarlayout::preset (host.getLayout(), kind);
            layout.visible = true;
            host.setLayout (layout);
        }
    };
    resetButton.setButtonText (tr ("Reset"));
    resetButton.onClick = [this] {
        if (host.getLayout && host.setLayout)
        {
            auto layout = host.getLayout();
            layout.groups = Layout::defaultGroups();
            host.setLayout (layout);
        }
    };
    doneButton.setButtonText (tr ("Done"));
    doneButton.onClick = [this] { done(); };
    for (auto* c : std::initializer_list<juce::Component*> { &presetBox, &resetButton, &doneButton })
    {
        c->setWantsKeyboardFocus (false);
        addAndMakeVisible (c);
    }
    syncPresetBox();
}

void EditOverlay::done()
{
    if (host.onDone)
        host.onDone();
}

void EditOverlay::syncPresetBox()
{
    if (! host.getLayout)
        return;
    const int kind = toolbarlayout::matchingPreset (host.getLayout());
    if (kind < 4)
        presetBox.setSelectedId (kind + 1, juce::dontSendNotification);
    else
        presetBox.setSelectedId (0, juce::dontSendNotification);
    presetBox.setTextWhenNothingSelected (tr ("Custom"));
    repaint();
}

void EditOverlay::setToolbarHeight (int height)
{
    toolbarHeight = height;
    resized();
    repaint();
}

void EditOverlay::resized()
{
    auto row = juce::Rectangle<int> (8, toolbarHeight + 58, getWidth() - 16, 26);
    presetBox.setBounds (row.removeFromLeft (220));
    row.removeFromLeft (8);
    resetButton.setBounds (row.removeFromLeft (80));
    row.removeFromLeft (8);
    doneButton.setBounds (row.removeFromLeft (80));
}

std::vector<std::pair<int, juce::Rectangle<int>>> EditOverlay::removedGroupChips() const
{
    std::vector<std::pair<int, juce::Rectangle<int>>> chips;
    if (! host.getLayout)
        return chips;
    const juce::Font font (12.0f, juce::Font::bold);
    int x = 8;
    for (const auto& entry : host.getLayout().groups)
        if (! entry.shown)
        {
            const int w = font.getStringWidth ("+ " + tr (toolbarlayout::groupName (entry.group))) + 16;
            chips.push_back ({ (int) entry.group, { x, toolbarHeight + 26, w, 24 } });
            x += w + 6;
        }
    return chips;
}

int EditOverlay::groupAt (juce::Point<int> point) const
{
    if (! host.groupBounds)
        return -1;
    const auto bounds = host.groupBounds();
    for (int g = 0; g < toolbarlayout::groupCount; ++g)
        if (bounds[(size_t) g].contains (point))
            return g;
    return -1;
}

Layout EditOverlay::layoutAfterDrop (const Layout& layout, int group, juce::Point<int> point) const
{
    Layout result = layout;
    const int from = entryIndex (layout, group);
    if (from < 0)
        return result;
    if (point.y >= toolbarHeight)
    {
        // Dropped into the band: removed, except the transport, which always stays.
        if (group != 0 && point.y < toolbarHeight + bandHeight)
            result.groups[(size_t) from].shown = false;
        return result;
    }
    if (! host.groupBounds)
        return result;
    const auto bounds = host.groupBounds();
    auto entry = result.groups[(size_t) from];
    entry.shown = true;
    result.groups.erase (result.groups.begin() + from);
    // Before the first shown group whose centre lies right of the drop point.
    size_t at = result.groups.size();
    for (size_t i = 0; i < result.groups.size(); ++i)
    {
        const auto cell = bounds[(size_t) result.groups[i].group];
        if (result.groups[i].shown && ! cell.isEmpty() && cell.getCentreX() > point.x)
        {
            at = i;
            break;
        }
    }
    result.groups.insert (result.groups.begin() + (long) at, entry);
    return result;
}

ui::Hint EditOverlay::getHint (juce::Point<int> position)
{
    ui::Hint hint;
    if (position.y < toolbarHeight)
        hint.text = tr ("Editing the toolbar: drag a panel to move it, drag it down to remove it  [Esc] done");
    else
        hint.text = tr ("Click a removed panel to add it back; choose a preset, Reset or Done");
    return hint;
}

void EditOverlay::paint (juce::Graphics& g)
{
    g.setColour (theme::darkest.withAlpha (0.35f));
    g.fillRect (0, 0, getWidth(), toolbarHeight);
    if (host.groupBounds)
        for (const auto& cell : host.groupBounds())
            if (! cell.isEmpty())
            {
                g.setColour (theme::accent.withAlpha (0.8f));
                g.drawRoundedRectangle (cell.toFloat().reduced (1.5f), 6.0f, 1.5f);
            }
    auto band = juce::Rectangle<int> (0, toolbarHeight, getWidth(), bandHeight);
    g.setColour (theme::boxFill);
    g.fillRect (band);
    g.setColour (theme::controlOutline);
    g.fillRect (band.removeFromBottom (1));
    g.setColour (theme::textDim);
    g.setFont (12.0f);
    g.drawText (tr ("Removed panels (click to add back; drag a panel here to remove it):"), 8, toolbarHeight + 4, getWidth() - 16,
                20, juce::Justification::centredLeft);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    for (const auto& [group, chip] : removedGroupChips())
    {
        g.setColour (theme::controlHover);
        g.fillRoundedRectangle (chip.toFloat(), 4.0f);
        g.setColour (theme::text);
        g.drawText ("+ " + tr (toolbarlayout::groupName ((toolbarlayout::Group) group)), chip, juce::Justification::centred);
    }
}

void EditOverlay::paintOverChildren (juce::Graphics& g)
{
    if (draggedGroup < 0 || ! dragImage.isValid())
        return;
    g.setOpacity (0.75f);
    g.drawImageAt (dragImage, dragPoint.x - dragOffset.x, dragPoint.y - dragOffset.y);
}

void EditOverlay::mouseDown (const juce::MouseEvent& e)
{
    draggedGroup = -1;
    for (const auto& [group, chip] : removedGroupChips())
        if (chip.contains (e.getPosition()) && host.getLayout && host.setLayout)
        {
            auto layout = host.getLayout();
            for (auto& entry : layout.groups)
                if ((int) entry.group == group)
                    entry.shown = true;
            host.setLayout (layout);
            return;
        }
    const int group = groupAt (e.getPosition());
    if (group < 0)
        return;
    draggedGroup = group;
    const auto cell = host.groupBounds()[(size_t) group];
    dragOffset = e.getPosition() - cell.getPosition();
    dragPoint = e.getPosition();
    dragImage = host.snapshot ? host.snapshot (cell) : juce::Image();
}

void EditOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedGroup < 0)
        return;
    dragPoint = e.getPosition();
    repaint();
}

void EditOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (draggedGroup < 0)
        return;
    const int group = draggedGroup;
    draggedGroup = -1;
    dragImage = {};
    repaint();
    if (e.getDistanceFromDragStart() < 4 || ! host.getLayout || ! host.setLayout)
        return;
    const auto before = host.getLayout();
    const auto after = layoutAfterDrop (before, group, e.getPosition());
    if (! (after == before))
        host.setLayout (after);
}

bool EditOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
    {
        done();
        return true;
    }
    return false;
}

//==============================================================================
CustomizePanel::CustomizePanel (const Layout& initial) : layout (initial)
{
    upButton.setButtonText (tr ("Move up"));
    downButton.setButtonText (tr ("Move down"));
    resetButton.setButtonText (tr ("Reset to default"));
    upButton.onClick = [this] { moveSelected (-1); };
    downButton.onClick = [this] { moveSelected (1); };
    resetButton.onClick = [this] { resetToDefault(); };
    iconBox.addItem (tr ("Small icons"), 1);
    iconBox.addItem (tr ("Medium icons"), 2);
    iconBox.addItem (tr ("Large icons"), 3);
    iconBox.onChange = [this] { setIconSize (iconBox.getSelectedId() - 1); };
    for (int i = 0; i < 9; ++i)
        scaleBox.addItem (juce::String (uiScales[i]) + "%", i + 1);
    scaleBox.onChange = [this] {
        const int i = scaleBox.getSelectedId() - 1;
        if (i >= 0 && i < 9)
            setUiScale (uiScales[i]);
    };
    for (int row = 0; row < toolbarlayout::groupCount; ++row)
    {
        auto* toggle = toggles.add (new juce::ToggleButton());
        toggle->onClick = [this, row] {
            selectRow (row);
            toggleRow (row);
        };
        addAndMakeVisible (toggle);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &upButton, &downButton, &resetButton, &iconBox, &scaleBox })
        addAndMakeVisible (c);
    refreshControls();
    setSize (420, 40 + toolbarlayout::groupCount * 28 + 110);
}

void CustomizePanel::changed()
{
    refreshControls();
    if (onChange)
        onChange (layout);
}

void CustomizePanel::refreshControls()
{
    for (int row = 0; row < toggles.size(); ++row)
    {
        auto* toggle = toggles[row];
        const bool present = row < (int) layout.groups.size();
        toggle->setVisible (present);
        if (! present)
            continue;
        const auto& entry = layout.groups[(size_t) row];
        toggle->setButtonText ((row == selected ? juce::String ("> ") : juce::String ()) + tr (toolbarlayout::groupName (entry.group)));
        toggle->setToggleState (entry.shown, juce::dontSendNotification);
        toggle->setEnabled (entry.group != toolbarlayout::Group::transport);
    }
    upButton.setEnabled (selected > 0);
    downButton.setEnabled (selected + 1 < (int) layout.groups.size());
    resetButton.setEnabled (! toolbarlayout::isDefault (layout));
    iconBox.setSelectedId (layout.iconSize + 1, juce::dontSendNotification);
    int scaleId = 0;
    for (int i = 0; i < 9; ++i)
        if (uiScales[i] == layout.uiScale)
            scaleId = i + 1;
    scaleBox.setSelectedId (scaleId, juce::dontSendNotification);
    repaint();
}

void CustomizePanel::selectRow (int row)
{
    selected = juce::jlimit (0, juce::jmax (0, (int) layout.groups.size() - 1), row);
    refreshControls();
}

void CustomizePanel::moveSelected (int direction)
{
    const int other = selected + (direction < 0 ? -1 : 1);
    if (other < 0 || other >= (int) layout.groups.size())
        return;
    std::swap (layout.groups[(size_t) selected], layout.groups[(size_t) other]);
    selected = other;
    changed();
}

void CustomizePanel::toggleRow (int row)
{
    if (row < 0 || row >= (int) layout.groups.size() || layout.groups[(size_t) row].group == toolbarlayout::Group::transport)
        return;
    layout.groups[(size_t) row].shown = ! layout.groups[(size_t) row].shown;
    changed();
}

void CustomizePanel::resetToDefault()
{
    layout = Layout();
    selected = 0;
    changed();
}

void CustomizePanel::setIconSize (int size)
{
    if (size < 0 || size > 2 || size == layout.iconSize)
        return;
    layout.iconSize = size;
    changed();
}

void CustomizePanel::setUiScale (int percent)
{
    if (percent == layout.uiScale)
        return;
    layout.uiScale = percent;
    changed();
}

void CustomizePanel::resized()
{
    auto area = getLocalBounds().reduced (12);
    area.removeFromTop (24);
    auto list = area.removeFromLeft (240);
    for (auto* toggle : toggles)
        toggle->setBounds (list.removeFromTop (28));
    auto side = area.withTrimmedLeft (12);
    upButton.setBounds (side.removeFromTop (26));
    side.removeFromTop (6);
    downButton.setBounds (side.removeFromTop (26));
    auto bottom = getLocalBounds().reduced (12).removeFromBottom (64);
    auto row = bottom.removeFromTop (28);
    iconBox.setBounds (row.removeFromLeft (150));
    row.removeFromLeft (8);
    scaleBox.setBounds (row.removeFromLeft (90));
    bottom.removeFromTop (8);
    resetButton.setBounds (bottom.removeFromLeft (150));
}

void CustomizePanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    g.setColour (theme::textDim);
    g.setFont (12.0f);
    g.drawText (tr ("Toolbar panels, in order (tick to show):"), 12, 10, getWidth() - 24, 20, juce::Justification::centredLeft);
}
} // namespace kelv::toolbar
