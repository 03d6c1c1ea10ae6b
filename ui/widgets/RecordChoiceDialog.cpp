#include "ui/widgets/SmallDialogs.h"

#include "app/Translation.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

namespace kelv
{
/** A large button with a title and a line of description. */
class RecordChoiceButton final : public juce::Button
{
public:
    RecordChoiceButton (const juce::String& title, juce::String descriptionText)
        : juce::Button ({}), description (std::move (descriptionText)) // unnamed: alert windows caption named components
    {
        setButtonText (title);
        setSize (380, 46);
    }

    ~RecordChoiceButton() override = default;

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        const auto b = getLocalBounds().toFloat();
        const float w = b.getWidth(), h = b.getHeight();

        g.setColour (down ? theme::controlDown : over ? theme::controlHover : theme::controlFill);
        g.fillRoundedRectangle (b.getX() + 1.0f, b.getY() + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 4.0f);
        g.setColour (over ? theme::accent : theme::controlOutline);
        g.drawRoundedRectangle (b.getX() + 1.5f, b.getY() + 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f), 4.0f,
                                1.0f);

        const int x = getLocalBounds().getX(), y = getLocalBounds().getY(), tw = std::max (getWidth() - 24, 0);
        g.setColour (theme::text);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (getButtonText(), x + 12, y + 5, tw, 18, juce::Justification::centredLeft, true);
        g.setColour (theme::textDim);
        g.setFont (juce::Font (12.0f));
        g.drawText (description, x + 12, y + 24, tw, 16, juce::Justification::centredLeft, true);
    }

    const juce::String description;
};

class RecordChoiceWindow final : public juce::AlertWindow
{
public:
    RecordChoiceWindow()
        : juce::AlertWindow (tr ("Recording"), tr ("What would you like to record?"), juce::MessageBoxIconType::NoIcon)
    {
        const std::pair<const char*, const char*> choices[] = {
            { "Audio, into the Playlist as an audio clip",
              "Arms the selected mixer insert; choose its audio input (microphone) if it has none" },
            { "Notes and automation", "Notes played on a MIDI keyboard or the PC keyboard, and the controls you move" },
            { "Everything", "Notes, automation, and audio from the armed inserts" },
            { "Audio, into the audio editor", "Records the audio input into a new audio editor while the song plays" },
        };

        for (int i = 0; i < 4; ++i)
        {
            auto& button = buttons.emplace_back (std::make_unique<RecordChoiceButton> (tr (choices[i].first), tr (choices[i].second)));
            button->onClick = [this, result = i + 1] { exitModalState (result); };
            addCustomComponent (button.get());
        }

        dontAskAgain.setButtonText (tr ("Don't ask again (right-click the record button for the recording filter)"));
        dontAskAgain.setSize (380, 24);
        addCustomComponent (&dontAskAgain);
        addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    ~RecordChoiceWindow() override = default;

    std::vector<std::unique_ptr<RecordChoiceButton>> buttons;
    juce::ToggleButton dontAskAgain;
};

std::unique_ptr<juce::AlertWindow> makeRecordChoiceWindow()
{
    return std::make_unique<RecordChoiceWindow>();
}

void finishRecordChoice (juce::AlertWindow& window, int result, const std::function<void (int, bool)>& onChoice)
{
    auto* choice = dynamic_cast<RecordChoiceWindow*> (&window);
    if (result <= 0 || choice == nullptr || ! onChoice)
        return;
    onChoice (result, choice->dontAskAgain.getToggleState());
}

void showRecordChoiceDialog (std::function<void (int choice, bool dontAskAgain)> onChoice)
{
    showModalDialog (makeRecordChoiceWindow(), [onChoice] (juce::AlertWindow& window, int result) {
        finishRecordChoice (window, result, onChoice);
    });
}
} // namespace kelv
