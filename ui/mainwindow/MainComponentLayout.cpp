#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/mainwindow/UiTrace.h"
#include "ui/theme/Icons.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Skin.h"
#include "ui/theme/Theme.h"

namespace kelv
{
namespace
{
juce::Font labelFont()
{
    return juce::Font (10.0f, juce::Font::bold);
}
} // namespace

void MainComponent::setToolbarIconSize (int size)
{
    size = juce::jlimit (0, 2, size);
    appliedIconSize = size;
    const int b = size == 0 ? 26 : (size == 1 ? 31 : 37);
    const float largest = size == 0 ? 15.0f : (size == 1 ? 19.0f : 22.0f);
    buttonSize = b;
    toolbarHeight = toolbarLayout.visible ? 2 * b + 12 : b + 6;

    IconButton* small[] = { &newButton,        &openButton,       &saveButton,         &exportButton,   &undoButton,
                            &redoButton,       &recordMenuButton, &newPatternButton,   &patternMenuButton,
                            &pluginPickerButton, &metronomeButton, &typingPianoButton, &countInButton,
                            &waitInputButton,  &snapToggle,       &blendButton,        &tapTempoButton,
                            &loopRecordButton, &stepEditButton,   &punchButton };
    for (auto* button : small)
        button->setIconSize (0.62f, largest);
    for (auto& button : panelButtons)
        button.setIconSize (0.62f, largest);
    for (auto* button : { &playButton, &stopButton, &recordButton })
        button->setIconSize (0.42f, largest + 2.0f);

    ToolStrip::setIconSizeOption (size);
    pianoRoll.resized();
    playlist.resized();
}

void MainComponent::placeTweakReadout (juce::Rectangle<int>& row)
{
    const int w = row.getWidth();
    const int rw = w < 425 ? 170 : juce::jmin (2 * w / 5, 280);
    if (tweakReadout.parameterName.isNotEmpty() && w - rw >= 226)
    {
        const int width = juce::jmin (rw, w);
        tweakReadout.setVisible (true);
        tweakReadout.setBounds (row.getRight() - width, row.getY(), width, row.getHeight());
        row.removeFromRight (width);
        row.removeFromRight (juce::jmin (6, row.getWidth()));
    }
    else
    {
        tweakReadout.setVisible (false);
        tweakReadout.setBounds ({});
    }
    hintBar.setVisible (true);
    hintBar.setBounds (row);
}

void MainComponent::resized()
{
    const int width = getWidth();
    const int effectiveIconSize = (toolbarLayout.iconSize == 1 && width >= 2400) ? 2 : toolbarLayout.iconSize;
    if (effectiveIconSize != appliedIconSize)
        setToolbarIconSize (effectiveIconSize);

    const int b = buttonSize, T = toolbarHeight;
    const int visible = toolbarLayout.visible ? 1 : 0;
    separatorXs.clear();
    const int avail = juce::jmax (width - 16, 0);

    // Menu bar width, tight when the names need more than 390 pixels.
    auto& lf = getLookAndFeel();
    auto measureMenus = [&] {
        int sum = 0;
        for (const auto& name : getMenuBarNames())
            sum += lf.getMenuBarItemWidth (menuBar, 0, name);
        return sum;
    };
    menuBar.getProperties().set ("kelvTightMenuBar", false);
    int menuSum = measureMenus();
    if (menuSum > 390)
    {
        menuBar.getProperties().set ("kelvTightMenuBar", true);
        menuSum = measureMenus();
    }
    int menuReserve = juce::jmax (menuSum + 8, 320);

    const int modeW = juce::jmax (patternModeButton.preferredWidth (b - 2), songModeButton.preferredWidth (b - 2));
    const auto font = labelFont();
    const int labelW = juce::jlimit (30, 80, juce::roundToInt (juce::jmax (font.getStringWidthFloat (tr ("SNAP")),
                                                                            font.getStringWidthFloat (tr ("PATTERN")))));

    int widths[toolbarlayout::groupCount] = { 5 * b + juce::roundToInt (0.8 * b) + modeW + 246,
                                              2 * b + 56,
                                              5 * b + 8,
                                              b + 157 + labelW,
                                              3 * b + 4,
                                              3 * b + 4,
                                              118,
                                              2 * b + 54 };
    int tempoW = b + 65, timeW = b + 109, s = b + 14, d = b + 14, lc = b + 9 + labelW;
    const int hintMax = avail >= 3000 ? 1000 : 620;

    int gap = 17;
    auto shown = toolbarlayout::fitGroups (toolbarLayout, widths, gap, avail, menuReserve);
    recordGroupCompact = recordGroupMinimal = false;

    const bool recordWanted = [this] {
        for (const auto& entry : toolbarLayout.groups)
            if (entry.group == toolbarlayout::Group::record)
                return entry.shown;
        return false;
    }();
    if (toolbarLayout.visible && recordWanted && ! shown[2])
    {
        recordGroupCompact = true;
        widths[0] -= 78, widths[1] = 92, widths[2] = 4 * b + 6, widths[3] -= 16;
        gap = 13;
        shown = toolbarlayout::fitGroups (toolbarLayout, widths, gap, avail, menuReserve);
        if (shown[2])
        {
            tempoW = b + 53, timeW = b + 73;
        }
        else
        {
            widths[3] = widths[3] - labelW - 5;
            widths[0] -= 14;
            lc = b + 4;
            menuReserve = menuSum + 8;
            gap = 11;
            shown = toolbarlayout::fitGroups (toolbarLayout, widths, gap, avail, menuReserve);
            tempoW = b + 47, timeW = b + 65;
            if (! shown[2])
            {
                recordGroupMinimal = true;
                widths[3] -= 24;
                gap = 8;
                shown = toolbarlayout::fitGroups (toolbarLayout, widths, gap, avail, menuReserve);
                if (! shown[2])
                {
                    auto withoutWindows = toolbarLayout;
                    for (auto& entry : withoutWindows.groups)
                        if (entry.group == toolbarlayout::Group::windows)
                            entry.shown = false;
                    shown = toolbarlayout::fitGroups (withoutWindows, widths, gap, avail, menuReserve);
                }
            }
        }
        s = b + 4, d = b + 6;
    }

    // Share out the spare width.
    int used = 0, shownCount = 0;
    for (int g = 0; g < toolbarlayout::groupCount; ++g)
        if (shown[(size_t) g])
            used += widths[g] + gap, ++shownCount;
    const int rest = avail - used;
    const int a = juce::jmin (juce::jmax (rest, 160), menuReserve);
    int areaW = rest < a ? a : juce::jmin (rest, hintMax);
    int spare = juce::jmax (rest - areaW, 0);
    if (shown[7])
    {
        const int extra = juce::jmin (spare * 40 / 100, 900);
        widths[7] += extra, spare -= extra;
    }
    if (shown[3])
    {
        const int extra = juce::jmin (juce::jmax (spare / 5, 0), 220);
        widths[3] += extra, spare -= extra;
    }
    {
        const int t = juce::jmin (juce::jmax (spare * 15 / 100, 0), 120);
        if (spare > 6)
            timeW += t, widths[0] += t;
        spare -= t;
    }
    const int q = juce::jmin (juce::jmax (spare / 4, 0), 500);
    areaW += q;
    const int u = spare - q;
    const int e = (u > 0 && shownCount > 0) ? juce::jmin (u / shownCount, gap) : 0;
    {
        const int remainder = u - shownCount * e;
        if (remainder > 0)
        {
            const int toOutput = shown[7] ? remainder / 2 : 0;
            widths[7] += toOutput;
            areaW += remainder - toOutput;
        }
    }
    const int before = gap / 2 + e / 2, after = gap - gap / 2 + e - e / 2;

    // Menu and hint area.
    const int r1 = 2 * visible + 3;
    int x = 0;
    if (toolbarLayout.visible)
    {
        areaW = juce::jmin (areaW, avail);
        const int mw = juce::jmin (menuSum + 8, areaW);
        menuBar.setVisible (true);
        menuBar.setBounds (8, r1, mw, b);
        titleArea = { mw + 20, r1, juce::jmax (areaW - mw - 16, 0), b };
        if (titleArea.getWidth() < 60)
            titleArea = {};
        juce::Rectangle<int> row (8, b + 2 * visible + 6, areaW, b - 2);
        placeTweakReadout (row);
        menuHintArea = { 4, 0, areaW + 8, T };
        x = areaW + 8;
    }
    else
    {
        const int mw = juce::jlimit (0, avail, menuSum + 8);
        menuBar.setVisible (true);
        menuBar.setBounds (8, r1, mw, b);
        titleArea = {};
        juce::Rectangle<int> row (mw + 20, r1 + 1, juce::jmax (juce::jmin (avail - mw, 912), 12) - 12, b - 2);
        placeTweakReadout (row);
        menuHintArea = { 0, 0, width, T };
        shown.fill (false);
    }
    const int right = 8 + avail;

    for (auto& rect : groupRects)
        rect = {};
    modeBox = transportBox = snapLabelArea = patternLabelArea = {};

    const int r1m = r1 + 1, r2 = b + 2 * visible + 5, r2m = b + 2 * visible + 6;
    auto hide = [] (std::initializer_list<juce::Component*> controls) {
        for (auto* c : controls)
        {
            c->setVisible (false);
            c->setBounds ({});
        }
    };
    auto place = [] (juce::Component& c, int cx, int cy, int cw, int ch) {
        c.setVisible (true);
        c.setBounds (cx, cy, juce::jmax (cw, 0), juce::jmax (ch, 0));
    };

    for (const auto& entry : toolbarLayout.groups)
    {
        const int id = (int) entry.group;
        if (id < 0 || id >= toolbarlayout::groupCount)
            continue;
        if (! shown[(size_t) id])
        {
            switch (id)
            {
                case 0: hide ({ &patternModeButton, &songModeButton, &playButton, &stopButton, &recordButton, &tempoDisplay,
                                &tapTempoButton, &timeDisplay, &songPosition }); break;
                case 1: hide ({ &masterVolumeKnob, &masterPitchKnob }); break;
                case 2: hide ({ &metronomeButton, &waitInputButton, &countInButton, &blendButton, &typingPianoButton,
                                &loopRecordButton, &stepEditButton, &punchButton, &recordMenuButton, &midiLight }); break;
                case 3: hide ({ &snapToggle, &gridBox, &patternMenuButton, &newPatternButton, &patternBox }); break;
                case 4: hide ({ &panelButtons[0], &panelButtons[1], &panelButtons[2], &panelButtons[3], &panelButtons[4],
                                &pluginPickerButton }); break;
                case 5: hide ({ &newButton, &openButton, &saveButton, &exportButton, &undoButton, &redoButton }); break;
                case 6: hide ({ &performanceMeter }); break;
                case 7: hide ({ &outputMonitor }); break;
                default: break;
            }
            continue;
        }

        x += juce::jmin (before, juce::jmax (right - x, 0));
        separatorXs.push_back (x);
        x += juce::jmin (after, juce::jmax (right - x, 0));
        const int w = juce::jmin (widths[id], juce::jmax (right - x, 0));
        groupRects[(size_t) id] = { x - 5, 0, w + 10, T };
        const int gx = x;
        auto cells = [&] (std::initializer_list<juce::Component*> controls, int cy, int startX) {
            int cx = startX;
            for (auto* c : controls)
            {
                place (*c, cx, cy, juce::jmin (b, juce::jmax (gx + w - cx, 0)), b);
                cx += b + 2;
            }
        };

        switch (id)
        {
            case 0:
            {
                const int mw = juce::jmin (w, modeW);
                modeBox = { gx - 3, r1 - 2, mw + 6, 2 * b + 6 };
                place (patternModeButton, gx, r1m, mw, b - 2);
                place (songModeButton, gx, r2m, mw, b - 2);
                const int px = gx + mw + juce::jmin (w - mw, 8);
                const int cy = juce::jmax (T - 4 * visible - 6, 0) / 2 + r1 - d / 2;
                transportBox = { px, cy, 3 * s + 8, d };
                // The three buttons sit 2 pixels apart inside their box; the tempo display
                // follows 4 pixels after it, which is what the group's width allows for.
                int bx = px + 2;
                for (auto* button : { &playButton, &stopButton, &recordButton })
                {
                    place (*button, bx, cy + 3, juce::jmin (s, juce::jmax (gx + w - bx, 0)), d - 6);
                    bx += s + 2;
                }
                const int tx = juce::jmin (px + 3 * s + 12, gx + w);
                const int tapW = juce::roundToInt (0.8 * b);
                place (tempoDisplay, tx, r1 + 3, tempoW, 2 * b - 16);
                place (tapTempoButton, tx + tempoW + 2, r1 + 3, tapW, 2 * b - 16);
                place (timeDisplay, tx + tempoW + tapW + 6, r1 + 3, timeW, 2 * b - 16);
                place (songPosition, tx, r1 + 2 * b - 12, tempoW + tapW + timeW + 6, 9);
                break;
            }
            case 1:
                if (recordGroupCompact)
                {
                    place (masterVolumeKnob, gx, r1m, w, b - 2);
                    place (masterPitchKnob, gx, r2m, w, b - 2);
                }
                else
                {
                    place (masterVolumeKnob, gx, r1, juce::jmax (w / 2, 2) - 2, 2 * b + 2);
                    place (masterPitchKnob, gx + w / 2 + 2, r1, w - w / 2 - 2, 2 * b + 2);
                }
                break;
            case 2:
                if (recordGroupCompact)
                {
                    hide ({ &typingPianoButton, &midiLight });
                    cells ({ &metronomeButton, &waitInputButton, &countInButton, &blendButton }, r1, gx);
                    cells ({ &loopRecordButton, &stepEditButton, &punchButton, &recordMenuButton }, r2, gx);
                }
                else
                {
                    cells ({ &metronomeButton, &waitInputButton, &countInButton, &blendButton, &typingPianoButton }, r1, gx);
                    cells ({ &loopRecordButton, &stepEditButton, &punchButton, &recordMenuButton, &midiLight }, r2, gx);
                }
                break;
            case 3:
            {
                const int lw = juce::jmin (w, lc);
                snapLabelArea = { gx, r1, lw, b };
                place (snapToggle, gx, r1, b, b);
                place (gridBox, gx + lw, r1m, w - lw, b - 2);
                patternLabelArea = { gx, r2, lw, b };
                const int p = juce::jmin (w - lw, b);
                place (patternMenuButton, gx + w - p, r2, p, b);
                int boxRight = gx + w - p;
                if (recordGroupMinimal)
                {
                    place (newPatternButton, gx, r2, b, b);
                    patternLabelArea = {};
                }
                else
                {
                    const int nw = juce::jmin (b, juce::jmax (boxRight - (gx + lw), 0));
                    place (newPatternButton, boxRight - nw, r2, nw, b);
                    boxRight -= nw;
                    boxRight -= juce::jmin (2, juce::jmax (boxRight - (gx + lw), 0));
                }
                place (patternBox, gx + lw, r2m, boxRight - (gx + lw), b - 2);
                break;
            }
            case 4:
                cells ({ &panelButtons[0], &panelButtons[1], &panelButtons[2] }, r1, gx);
                cells ({ &panelButtons[3], &panelButtons[4], &pluginPickerButton }, r2, gx);
                break;
            case 5:
                cells ({ &newButton, &openButton, &saveButton }, r1, gx);
                cells ({ &exportButton, &undoButton, &redoButton }, r2, gx);
                break;
            case 6: place (performanceMeter, gx, r1, w, 2 * b + 2); break;
            case 7: place (outputMonitor, gx, r1, w, 2 * b + 2); break;
            default: break;
        }
        x = gx + w;
    }

    int top = T + (editOverlay != nullptr ? toolbar::EditOverlay::bandHeight : 0);
    if (editOverlay != nullptr)
    {
        editOverlay->setBounds (0, 0, width, T + toolbar::EditOverlay::bandHeight);
        editOverlay->setToolbarHeight (T);
        editOverlay->toFront (false);
    }
    workspace.setBounds (0, top, width, juce::jmax (getHeight() - top, 0));
    if (setupWizard != nullptr)
    {
        setupWizard->setBounds (getLocalBounds());
        setupWizard->toFront (false);
    }
}

void MainComponent::paint (juce::Graphics& g)
{
    const uitrace::Scope scope ("MainComponent paint");
    const int width = getWidth(), T = toolbarHeight, b = buttonSize;

    g.fillAll (theme::background);
    g.setColour (theme::controlFill);
    g.fillRect (0, 0, width, T);
    g.setColour (theme::controlOutline);
    g.fillRect (0, T - 1, width, 1);

    if (toolbarLayout.separators)
    {
        for (const auto& cell : groupRects)
        {
            if (cell.isEmpty())
                continue;
            const auto box = juce::Rectangle<float> ((float) cell.getX() + 1.0f, (float) cell.getY() + 2.0f,
                                                     (float) cell.getWidth() - 2.0f, (float) cell.getHeight() - 4.0f);
            theme::fillRounded (g, box, 6.0f, theme::background.withAlpha (0.55f));
            g.setColour (theme::controlOutline);
            g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
        }
    }
    else
    {
        g.setColour (theme::controlOutline.brighter (0.08f));
        for (int x : separatorXs)
            g.fillRect (x, 12, 1, T - 24);
    }

    if (! modeBox.isEmpty())
    {
        theme::fillRounded (g, modeBox.toFloat(), 6.0f, theme::boxFill);
        g.setColour (theme::outline);
        g.drawRoundedRectangle (modeBox.toFloat().reduced (0.5f), 6.0f, 1.0f);
    }
    if (! transportBox.isEmpty())
    {
        theme::fillRounded (g, transportBox.toFloat(), 6.0f, theme::boxFill);
        g.setColour (theme::controlOutline);
        g.drawRoundedRectangle (transportBox.toFloat().reduced (0.5f), 6.0f, 1.0f);
    }
    if (! hintBar.getBounds().isEmpty())
        theme::fillRounded (g, hintBar.getBounds().toFloat(), 4.0f, theme::background);

    if (! titleArea.isEmpty() && titleArea.getWidth() >= 50)
    {
        const auto name = (engine.songModified ? juce::String ("* ") : juce::String())
                          + (projectName.isEmpty() ? tr ("Untitled") : projectName);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.setColour (theme::textDim);
        g.drawFittedText (name, titleArea, juce::Justification::centredRight, 1, 0.8f);
    }

    g.setFont (labelFont());
    g.setColour (theme::labelText);
    if (! snapLabelArea.isEmpty() && snapLabelArea.getWidth() > b + 20)
        g.drawText (tr ("SNAP"), snapLabelArea.withTrimmedLeft (b + 1), juce::Justification::centredLeft, true);
    if (! patternLabelArea.isEmpty())
    {
        const auto cell = patternLabelArea.withWidth (b).toFloat();
        drawIcon (g, 12, juce::Rectangle<float> (14.0f, 14.0f).withCentre (cell.getCentre()), theme::labelText);
        if (patternLabelArea.getWidth() > b + 20)
        {
            g.setColour (theme::labelText);
            g.drawText (tr ("PATTERN"), patternLabelArea.withTrimmedLeft (b + 1), juce::Justification::centredLeft, true);
        }
    }
}

ui::Hint MainComponent::getHint (juce::Point<int> position)
{
    if (position.y >= toolbarHeight)
        return {};
    ui::Hint hint;
    hint.text = tr ("Toolbar: [RMB] toolbar menu (edit the panels: move, add, remove; presets; hide with Ctrl+F11)");
    hint.hasMenu = true;
    return hint;
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && e.y < toolbarHeight)
        showToolbarMenu();
}
} // namespace kelv
