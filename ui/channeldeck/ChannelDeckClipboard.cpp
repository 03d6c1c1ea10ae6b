// The rack clipboard, fill and rotate: what the selected channels play in the current pattern.
#include "ui/channeldeck/ChannelDeckComponent.h"

#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"

namespace kelv
{
std::vector<RackClipRow> rackClipboard;

void ChannelDeckComponent::copySelected()
{
    const auto& song = engine.getSong();
    const auto* pattern = currentPatternOf (song);
    if (pattern == nullptr)
        return;
    rackClipboard = pattern->copyChannelNotes (engine.getSelectedChannels(), (int) song.channels.size());
}

void ChannelDeckComponent::cutSelected()
{
    copySelected();
    const auto* pattern = currentPatternOf (engine.getSong());
    if (pattern == nullptr)
        return;
    const auto selection = engine.getSelectedChannels();
    auto trial = *pattern;
    if (! trial.removeChannelNotes (selection))
        return;
    engine.edit ([selection] (Song& s) {
        if (auto* p = currentPatternOf (s))
            p->removeChannelNotes (selection);
    }, true);
}

void ChannelDeckComponent::pasteSelected()
{
    const auto selection = engine.getSelectedChannels();
    if (rackClipboard.empty() || selection.empty() || currentPatternOf (engine.getSong()) == nullptr)
        return;
    engine.edit ([clip = rackClipboard, selection] (Song& s) {
        if (auto* p = currentPatternOf (s))
        {
            p->pasteChannelNotes (clip, selection, (int) s.channels.size());
            p->sortNotes();
        }
    }, true);
}

void ChannelDeckComponent::fillSelected (int every)
{
    const auto selection = engine.getSelectedChannels();
    if (currentPatternOf (engine.getSong()) == nullptr)
        return;
    engine.edit ([selection, every] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr)
            return;
        const int span = s.patternSteps (*p);
        for (const int c : selection)
            if (c >= 0 && c < (int) s.channels.size() && s.channels[(size_t) c].instrument != (int) InstrumentKind::audioClip)
                p->fillChannelSteps (c, every, span, 0);
        p->sortNotes();
    }, true);
}

void ChannelDeckComponent::rotateSelected (int steps)
{
    const auto selection = engine.getSelectedChannels();
    if (currentPatternOf (engine.getSong()) == nullptr)
        return;
    engine.edit ([selection, steps] (Song& s) {
        auto* p = currentPatternOf (s);
        if (p == nullptr)
            return;
        const int span = s.patternSteps (*p);
        for (const int c : selection)
            p->rotateChannelSteps (c, steps, span);
        p->sortNotes();
    }, true);
}
} // namespace kelv
