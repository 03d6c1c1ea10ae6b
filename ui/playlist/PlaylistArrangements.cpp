// The arrangement box and the pattern-blocks mode of the playlist.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"

namespace kelv
{
namespace
{
enum ArrangementCommand
{
    newArrangement = 1001,
    cloneArrangement = 1002,
    renameCommand = 1003,
    removeArrangement = 1004,
    arrangementsPanel = 1005
};

/** The clips that a block list stands for, one track per pattern. */
std::vector<Clip> clipsOfBlocks (Song& song, std::vector<PatternBlock>& list)
{
    std::swap (song.blocks, list);
    auto clips = song.patternBlockClips();
    std::swap (song.blocks, list);
    for (auto& clip : clips)
        clip.track = clip.pattern;
    return clips;
}

bool anyBlocks (const Song& song)
{
    if (! song.blocks.empty())
        return true;
    for (size_t i = 0; i < song.arrangements.size(); ++i)
        if ((int) i != song.currentArrangement && ! song.arrangements[i].blocks.empty())
            return true;
    return false;
}
} // namespace

void PlaylistComponent::refreshArrangementBox()
{
    const auto& s = song();
    const int n = (int) s.arrangements.size();
    bool same = arrangementBox.getNumItems() == n + 5;
    for (int i = 0; same && i < n; ++i)
        same = arrangementBox.getItemText (i) == platform::toText (s.arrangements[(size_t) i].name)
               && arrangementBox.getItemId (i) == i + 1;
    same = same && arrangementBox.isItemEnabled (removeArrangement) == (n > 1);
    if (! same)
    {
        arrangementBox.clear (juce::dontSendNotification);
        for (int i = 0; i < n; ++i)
            arrangementBox.addItem (platform::toText (s.arrangements[(size_t) i].name), i + 1);
        arrangementBox.addSeparator();
        arrangementBox.addItem (TRANS ("New arrangement"), newArrangement);
        arrangementBox.addItem (TRANS ("Clone this one"), cloneArrangement);
        arrangementBox.addItem (TRANS ("Rename..."), renameCommand);
        arrangementBox.addItem (TRANS ("Remove this one"), removeArrangement);
        arrangementBox.setItemEnabled (removeArrangement, n > 1);
        arrangementBox.addSeparator();
        arrangementBox.addItem (TRANS ("Arrangements and merging..."), arrangementsPanel);
    }
    arrangementBox.setSelectedId (s.currentArrangement + 1, juce::dontSendNotification);
}

void PlaylistComponent::arrangementChosen()
{
    const int id = arrangementBox.getSelectedId();
    const auto& s = song();
    setSelectedClips ({});
    if (id >= 1 && id <= (int) s.arrangements.size())
    {
        if (id - 1 != s.currentArrangement)
            engine.edit ([id] (Song& song) { song.switchArrangement (id - 1); }, false);
        return;
    }
    switch (id)
    {
        case newArrangement:
        {
            const auto name = "Arrangement " + std::to_string (s.arrangements.size() + 1);
            engine.edit ([name] (Song& song) { song.addArrangement (name, false); }, true);
            break;
        }
        case cloneArrangement:
        {
            const auto name = s.arrangements[(size_t) s.currentArrangement].name + " (copy)";
            engine.edit ([name] (Song& song) { song.addArrangement (name, true); }, true);
            break;
        }
        case renameCommand: renameArrangement(); break;
        case removeArrangement:
        {
            const int current = s.currentArrangement;
            engine.edit ([current] (Song& song) { song.removeArrangement (current); }, true);
            break;
        }
        default: break; // the arrangements panel belongs to the workspace, not built yet
    }
    refreshArrangementBox();
}

void PlaylistComponent::renameArrangement()
{
    const int index = song().currentArrangement;
    auto* window = new juce::AlertWindow (TRANS ("Rename arrangement"), {}, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", platform::toText (song().arrangements[(size_t) index].name));
    window->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<PlaylistComponent> self (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([self, window, index] (int result) {
        const auto name = window->getTextEditorContents ("name").trim();
        if (result != 1 || self == nullptr || name.isEmpty())
            return;
        auto& engine = self->engine;
        if (! juce::isPositiveAndBelow (index, (int) engine.getSong().arrangements.size()))
            return;
        engine.edit ([index, text = name.toStdString()] (Song& s) { s.arrangements[(size_t) index].name = text; }, true);
    }),
                             true);
}

void PlaylistComponent::togglePatternBlocks()
{
    const auto& s = song();
    if (! s.patternBlocks)
    {
        engine.edit ([] (Song& song) { song.patternBlocks = true; }, true);
        return;
    }
    if (! anyBlocks (s))
    {
        engine.edit ([] (Song& song) { song.patternBlocks = false; }, true);
        return;
    }
    juce::Component::SafePointer<PlaylistComponent> self (this);
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (TRANS ("Pattern blocks"))
                       .withMessage (TRANS ("This project has pattern blocks. Turn them into clips (one track per pattern) so they keep playing, or delete them?"))
                       .withButton (TRANS ("Turn them into clips"))
                       .withButton (TRANS ("Delete them"))
                       .withButton (TRANS ("Cancel"));
    juce::AlertWindow::showAsync (options, [self] (int result) {
        if (self == nullptr || result == 0)
            return;
        const bool keep = result == 1;
        self->engine.edit (
            [keep] (Song& s) {
                if (keep)
                {
                    for (size_t i = 0; i < s.arrangements.size(); ++i)
                    {
                        const bool current = (int) i == s.currentArrangement;
                        auto clips = clipsOfBlocks (s, current ? s.blocks : s.arrangements[i].blocks);
                        auto& target = current ? s.playlist : s.arrangements[i].clips;
                        target.insert (target.end(), clips.begin(), clips.end());
                        std::stable_sort (target.begin(), target.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
                    }
                }
                s.blocks.clear();
                for (auto& arrangement : s.arrangements)
                    arrangement.blocks.clear();
                s.patternBlocks = false;
            },
            true);
    });
}

void PlaylistComponent::turnBlocksIntoClips()
{
    if (song().blocks.empty())
    {
        ui::setTransientHint ({ TRANS ("No pattern blocks to turn into clips"), {}, false, false }, 3000);
        return;
    }
    setSelectedClips ({});
    engine.edit (
        [] (Song& s) {
            auto clips = clipsOfBlocks (s, s.blocks);
            s.playlist.insert (s.playlist.end(), clips.begin(), clips.end());
            std::stable_sort (s.playlist.begin(), s.playlist.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
            s.blocks.clear();
        },
        true);
}
} // namespace kelv
