#include "ui/formula/FormulaEditor.h"

#include "ui/controllers/UnitSpec.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/formula/FormulaEffect.h"
#include "model/Song.h"
#include "ui/fxeditor/SlotWindowRegistry.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/widgets/Hints.h"

#include <map>

namespace kelv
{
namespace
{
constexpr int formulaKind = 90;

EffectSlot* formulaSlot (Song& song, int insert, int slot)
{
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return nullptr;
    auto& s = song.mixer[(size_t) insert].effects[(size_t) slot];
    return s.kind == formulaKind ? &s : nullptr;
}

const EffectSlot* formulaSlot (const AudioEngine& engine, int insert, int slot)
{
    return formulaSlot (const_cast<Song&> (engine.getSong()), insert, slot);
}

using FormulaWindows = SlotWindowRegistry<FormulaWindow>;

const juce::Colour okColour (0xff3ddc84), errorColour (0xffff3b3f), pendingColour (0xfff5b942);
} // namespace


FormulaEditor::FormulaEditor (AudioEngine& e, int insertIndex, int slotIndex) : engine (e), insert (insertIndex), slot (slotIndex)
{
    static const char* names[3] = { "a", "b", "c" };
    for (int i = 0; i < 3; ++i)
    {
        AutomationTarget target;
        target.type = AutomationTarget::effectParam;
        target.a = insert;
        target.b = slot;
        target.c = i;
        knobs[(size_t) i] = std::make_unique<ctlui::Knob> (
            &engine, ctlui::unitSpec (names[i], 0.0, target),
            [this, i]
            {
                const auto* s = formulaSlot (engine, insert, slot);
                return s != nullptr ? (double) s->params[(size_t) i] : 0.0;
            },
            [this, i] (double v)
            {
                engine.edit ([in = insert, sl = slot, i, v] (Song& song)
                {
                    if (auto* s = formulaSlot (song, in, sl))
                        s->params[(size_t) i] = (float) juce::jlimit (0.0, 1.0, v);
                }, true);
            });
        addAndMakeVisible (*knobs[(size_t) i]);
    }

    formulaBox.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    formulaBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0e0f12));
    formulaBox.setColour (juce::TextEditor::textColourId, juce::Colour (0xffeceef2));
    formulaBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3b3f48));
    formulaBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffe5383b));
    formulaBox.setInputRestrictions (255);
    formulaBox.onReturnKey = [this] { compile (true); };
    formulaBox.onTextChange = [this]
    {
        statusLabel.setText (tr ("Not compiled yet (Enter or Compile)"), juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, pendingColour);
    };
    ui::setControlHint (formulaBox, tr ("The formula: a, b, c (the knobs), SongTime (quarter notes), Pi, functions such as Sin, Round, Frac, If... Enter compiles"),
                        false, false);
    compileButton.setButtonText (tr ("Compile"));
    compileButton.onClick = [this] { compile (true); };
    examplesButton.setButtonText (tr ("Examples"));
    examplesButton.onClick = [this] { makeExamplesMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&examplesButton)); };
    helpLabel.setText (tr ("Operators: + - * / ^ ( )  = <> < > <= >=  and or xor not  div mod  %  !\n"
                           "Functions: Sin Cos Tan ArcTg ArcCos Sqrt Sqr Abs Exp Ln Log10 Log2 LogN Power Min Max Round Int Frac Ceil Floor Trunc\n"
                           "If(a,b,c) Case(a,b,c) IfE IfL IfG IfLE IfGE Inter Map Fold Warp Tension Rand SeededRand(x) SongTime GetTempo Time"),
                       juce::dontSendNotification);
    helpLabel.setFont (juce::Font (11.0f));
    helpLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa1a6b0));
    helpLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    for (auto* c : std::initializer_list<juce::Component*> { &formulaBox, &compileButton, &examplesButton, &statusLabel, &helpLabel, &monitor })
        addAndMakeVisible (c);

    if (const auto* s = formulaSlot (engine, insert, slot))
        formulaBox.setText (juce::String::fromUTF8 (formula::formulaText (s->state).c_str()), false);
    compile (false);
    engine.addChangeListener (this);
    startTimerHz (30);
    setSize (600, 330);
}

FormulaEditor::~FormulaEditor()
{
    stopTimer();
    engine.removeChangeListener (this);
}

void FormulaEditor::compile (bool apply)
{
    const auto text = formulaBox.getText().toStdString();
    std::string error;
    if (formula::compile (text, &error) == nullptr)
    {
        statusLabel.setText (trArgs ("Error: {0}", { juce::String::fromUTF8 (error.c_str()) }), juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, errorColour);
        return;
    }
    statusLabel.setText (tr ("Compiled OK"), juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, okColour);
    if (! apply)
        return;
    engine.edit ([in = insert, sl = slot, text] (Song& song)
    {
        auto* s = formulaSlot (song, in, sl);
        if (s == nullptr)
            return;
        auto state = formula::readState (s->state).value_or (formula::FormulaState { 2, 0.0f, 0.0f, 0.0f, "a+b+c" });
        if (state.text == text && ! s->state.empty())
            return;
        state.text = text;
        state.a = s->params[0];
        state.b = s->params[1];
        state.c = s->params[2];
        s->state = formula::writeState (state);
    }, true);
}

juce::PopupMenu FormulaEditor::makeExamplesMenu()
{
    static const std::pair<const char*, const char*> examples[] = {
        { "Sum of the knobs", "a+b+c" },
        { "Sine LFO (a = depth, b = speed, c = offset)", "a*Sin(SongTime*Pi*b*4)+c" },
        { "Triangle LFO", "a*ArcCos(Cos(SongTime*Pi*2*b))/Pi+c" },
        { "Saw LFO", "a*Frac(SongTime*b*2)+c" },
        { "Square LFO", "a*Round(0.5*Sin(SongTime*Pi*2*b)+0.5)+c" },
        { "Sample and hold (a = rate)", "b*SeededRand(Int(SongTime*(1+a*15)))+c" },
        { "Random", "a+(Rand-0.5)*b" },
        { "Range: a mapped into b..c", "b+a*(c-b)" },
        { "Invert a", "1-a" },
        { "Curve (b = tension)", "Tension(a,(b-0.5)*100)" },
        { "Steps (b = count)", "Round(a*(b*16+1))/(b*16+1)" },
        { "Switch: a when c is off, b when on", "Case(Round(1-c),a,b)" },
    };
    juce::PopupMenu menu;
    juce::Component::SafePointer<FormulaEditor> self (this);
    for (const auto& [title, text] : examples)
        menu.addItem (tr (title) + "   " + text, [self, text = juce::String (text)]
        {
            if (self == nullptr)
                return;
            self->formulaBox.setText (text, false);
            self->compile (true);
        });
    return menu;
}

void FormulaEditor::timerCallback()
{
    if (auto effect = engine.slotEffect (insert, slot))
    {
        monitor.history[(size_t) monitor.next] = effect->readout (0);
        monitor.next = (monitor.next + 1) % 240;
        monitor.repaint();
    }
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        const auto area = display->totalArea.toFloat();
        const float w = area.getWidth() >= 2.0f ? area.getWidth() : 1.0f;
        const float h = area.getHeight() >= 2.0f ? area.getHeight() : 1.0f;
        formula::setMousePosition ((mouse.x - area.getX()) / w, (mouse.y - area.getY()) / h);
    }
}

void FormulaEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    for (auto& k : knobs)
        k->repaint();
}

void FormulaEditor::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (38);
    area.removeFromLeft (14);
    area.removeFromRight (14);
    area.removeFromBottom (14);
    auto row = area.removeFromTop (92);
    for (auto& k : knobs)
        k->setBounds (row.removeFromLeft (72));
    row.removeFromLeft (10);
    monitor.setBounds (row);
    area.removeFromTop (10);
    auto line = area.removeFromTop (28);
    examplesButton.setBounds (line.removeFromRight (90));
    line.removeFromRight (6);
    compileButton.setBounds (line.removeFromRight (80));
    line.removeFromRight (6);
    formulaBox.setBounds (line);
    area.removeFromTop (4);
    statusLabel.setBounds (area.removeFromTop (20));
    area.removeFromTop (4);
    helpLabel.setBounds (area);
}

void FormulaEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d22));
    g.setColour (juce::Colour (0xffeceef2));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (tr ("Formula Controller"), 14, 8, 300, 20, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xffa1a6b0));
    g.setFont (juce::Font (11.0f));
    g.drawText (tr ("Output 0..1 - right-click any knob > Link to internal controller"), 200, 8, getWidth() - 214, 20,
                juce::Justification::centredRight);
}

void FormulaEditor::Monitor::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0e0f12));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (juce::Colour (0xff2a2d34));
    for (float f : { 0.25f, 0.5f, 0.75f })
        g.drawHorizontalLine ((int) (b.getY() + f * b.getHeight()), b.getX(), b.getRight());
    juce::Path path;
    for (int i = 0; i < 240; ++i)
    {
        const float v = juce::jlimit (0.0f, 1.0f, history[(size_t) ((next + i) % 240)]);
        const juce::Point<float> p (b.getX() + (float) i * b.getWidth() / 239.0f, b.getBottom() - 2.0f - v * (b.getHeight() - 4.0f));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    g.setColour (juce::Colour (0xff4cc9c0));
    g.strokePath (path, juce::PathStrokeType (1.6f));
    g.setColour (juce::Colour (0xffa1a6b0));
    g.setFont (juce::Font (11.0f));
    g.drawText (juce::String (history[(size_t) ((next + 239) % 240)], 3),
                juce::Rectangle<float> (b.getX() + 6.0f, b.getY() + 3.0f, std::max (b.getWidth() - 12.0f, 0.0f), std::max (b.getHeight() - 6.0f, 0.0f)),
                juce::Justification::topRight);
}

FormulaWindow::FormulaWindow (AudioEngine& engine, int insert, int slot, const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff1b1d22), juce::DocumentWindow::closeButton),
      watcher (engine, insert, slot, [this] { closeButtonPressed(); })
{
    setUsingNativeTitleBar (true);
    setContentOwned (new FormulaEditor (engine, insert, slot), true);
    setResizable (true, false);
}

void FormulaWindow::closeButtonPressed()
{
    FormulaWindows::closeLater (this);
}

void FormulaWindow::closeAll()
{
    FormulaWindows::closeAll();
}

FormulaWindow* findFormulaWindow (int insert, int slot)
{
    return FormulaWindows::find (insert, slot);
}

void openFormulaWindow (AudioEngine& engine, int insert, int slot)
{
    if (auto* open = findFormulaWindow (insert, slot))
    {
        open->toFront (true);
        return;
    }
    const auto title = tr ("Formula Controller") + " - " + slotLocationText (engine.getSong(), insert, slot);
    auto window = std::make_unique<FormulaWindow> (engine, insert, slot, title);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    prepareSecondaryWindow (window.get());
    FormulaWindows::put (insert, slot, std::move (window));
}

std::unique_ptr<juce::Component> makeFormulaEditor (AudioEngine& engine, int insert, int slot)
{
    return std::make_unique<FormulaEditor> (engine, insert, slot);
}
} // namespace kelv
