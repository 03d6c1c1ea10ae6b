#include "ui/widgets/SmallDialogs.h"

#include "app/Translation.h"
#include "model/edit/PatternOps.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ColourPicker.h"

namespace kelv
{
/** "None" and the twelve colour choices in one row. */
class Swatches final : public juce::Component
{
public:
    Swatches() { setComponentID ("swatches"); } // alert windows caption custom components by name
    ~Swatches() override = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        const float x = e.position.x, y = e.position.y;
        if (y < 1.0f || y > 24.0f)
            return;

        if (x >= 1.0f && x <= 24.0f)
            colour = 0;
        else if (const int i = cellAt (x); i >= 0)
            colour = colourChoices()[i];
        else
            return;

        repaint();
        if (onChange)
            onChange();
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (theme::controlHover);
        g.fillRoundedRectangle (2.0f, 2.0f, 22.0f, 22.0f, 3.0f);
        g.setColour (theme::textDim);
        g.drawLine (7.0f, 19.0f, 19.0f, 7.0f, 1.2f);
        if (colour == 0)
            outline (g, 0.5f);

        for (int i = 0; i < numColourChoices; ++i)
        {
            g.setColour (juce::Colour (colourChoices()[i]));
            g.fillRoundedRectangle (30.0f + 28.0f * i, 2.0f, 22.0f, 22.0f, 3.0f);
            if (colourChoices()[i] == colour)
                outline (g, 28.5f + 28.0f * i);
        }
    }

    unsigned colour = 0;
    std::function<void()> onChange;

private:
    static int cellAt (float x)
    {
        for (int i = 0; i < numColourChoices; ++i)
            if (x > 28.0f + 28.0f * i && x < 53.0f + 28.0f * i)
                return i;
        return -1;
    }

    static void outline (juce::Graphics& g, float x)
    {
        g.setColour (theme::text);
        g.drawRoundedRectangle (x, 0.5f, 25.0f, 25.0f, 4.0f, 2.0f);
    }
};

class NameAndColourWindow final : public juce::AlertWindow
{
public:
    NameAndColourWindow (const juce::String& title, const juce::String& name, unsigned colour)
        : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon), picker (juce::Colour (0xff808080), true)
    {
        addTextEditor ("name", name, tr ("Name"));

        swatches.colour = colour;
        swatches.setSize (364, 26);
        addCustomComponent (&swatches);

        hint.setText (tr ("Click a color, pick any color below, or press F2 for a random one"), juce::dontSendNotification);
        hint.setFont (juce::Font (12.0f));
        hint.setColour (juce::Label::textColourId, theme::textDim);
        hint.setSize (swatches.getWidth(), 18);
        addCustomComponent (&hint);

        picker.setSize (swatches.getWidth(), 150);
        picker.setBeforeColour (colour != 0 ? juce::Colour (colour) : theme::controlHover);
        if (colour != 0)
            picker.setColour (juce::Colour (colour), false);
        addCustomComponent (&picker);

        picker.onChange = [this] (juce::Colour c) {
            swatches.colour = c.getARGB();
            swatches.repaint();
        };
        swatches.onChange = [this] {
            if (swatches.colour != 0)
                picker.setColour (juce::Colour (swatches.colour), false);
        };

        addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

        if (auto* field = getTextEditor ("name"))
            field->selectAll();
    }

    ~NameAndColourWindow() override = default;

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() == juce::KeyPress::F2Key)
        {
            swatches.colour = pickColourChoice (swatches.colour, juce::Time::getMillisecondCounter());
            swatches.repaint();
            if (swatches.onChange)
                swatches.onChange();
            return true;
        }
        return juce::AlertWindow::keyPressed (key);
    }

    Swatches swatches;
    juce::Label hint;
    ui::ColourPicker picker;
};

std::unique_ptr<juce::AlertWindow> makeNameAndColourWindow (const juce::String& title, const juce::String& name,
                                                            unsigned colour)
{
    return std::make_unique<NameAndColourWindow> (title, name, colour);
}

unsigned nameAndColourWindowColour (juce::AlertWindow& window)
{
    auto* w = dynamic_cast<NameAndColourWindow*> (&window);
    return w != nullptr ? w->swatches.colour : 0;
}

void finishNameAndColour (juce::AlertWindow& window, int result,
                          const std::function<void (const juce::String&, unsigned)>& onDone)
{
    const auto name = window.getTextEditorContents ("name").trim();
    if (result == 1 && name.isNotEmpty() && onDone)
        onDone (name, nameAndColourWindowColour (window));
}

void showNameAndColourDialog (const juce::String& title, const juce::String& name, unsigned colour,
                              std::function<void (const juce::String& name, unsigned colour)> onDone)
{
    showModalDialog (makeNameAndColourWindow (title, name, colour), [onDone] (juce::AlertWindow& window, int result) {
        finishNameAndColour (window, result, onDone);
    });
}
} // namespace kelv
