#include "app/Translation.h"
#include "script/nfx/RedazModule.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx::editor
{
namespace
{
const juce::Colour errorRed (0xffff3b3f);
const juce::Colour outputTeal (0xff4cc9c0);

bool sameControls (const script::Info& a, const script::Info& b)
{
    if (a.controls.size() != b.controls.size() || a.outputNames != b.outputNames || a.title != b.title || a.description != b.description
        || a.error != b.error)
        return false;
    for (size_t i = 0; i < a.controls.size(); ++i)
    {
        const auto &x = a.controls[i], &y = b.controls[i];
        if (x.kind != y.kind || x.name != y.name || x.min != y.min || x.max != y.max || x.options != y.options || x.defaultValue != y.defaultValue)
            return false;
    }
    return true;
}

bool sameValues (const script::Values& a, const script::Values& b)
{
    if (a.values.size() != b.values.size() || a.texts != b.texts)
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (! (a.values[i] == b.values[i])) // a NaN is never equal
            return false;
    return true;
}

std::string decodedPreset (const std::vector<std::uint8_t>& payload)
{
    return decodeScriptPayload (payload).value_or (defaultScriptPreset());
}
} // namespace

// ---- syntax colouring ----------------------------------------------------------------------------

namespace
{
const char* const keywords[] = { "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del",
                                  "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda", "nonlocal",
                                  "not", "or", "pass", "raise", "return", "try", "while", "with", "yield", "match", "case" };
const char* const builtins[] = { "print", "len", "range", "int", "float", "str", "list", "dict", "tuple", "set", "abs", "min", "max", "round",
                                 "sum", "enumerate", "zip", "isinstance", "self", "super", "bool", "sorted", "reversed", "map", "filter", "any",
                                 "all", "type" };

bool isLetter (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c); }
bool isDigit (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c); }

/** Reads a string whose opening quote q was just taken. */
void readString (juce::CodeDocument::Iterator& source, juce::juce_wchar q)
{
    if (source.peekNextChar() == q)
    {
        source.skip();
        if (source.peekNextChar() != q)
            return; // the empty string
        source.skip();
        int quotes = 0;
        while (! source.isEOF())
        {
            const auto c = source.nextChar();
            if (c == '\\')
            {
                source.skip();
                quotes = 0;
            }
            else if (c == q)
            {
                if (++quotes == 3)
                    return;
            }
            else
                quotes = 0;
        }
        return;
    }
    while (! source.isEOF())
    {
        const auto c = source.nextChar();
        if (c == '\\')
            source.skip();
        else if (c == q || c == '\n')
            return;
    }
}
} // namespace

int PythonTokeniser::readNextToken (juce::CodeDocument::Iterator& source)
{
    source.skipWhitespace();
    if (source.isEOF())
        return 0;
    const auto ch = source.peekNextChar();
    if (ch == '\'' || ch == '"')
    {
        source.skip();
        readString (source, ch);
        return 2;
    }
    if (ch == '#')
    {
        source.skipToEndOfLine();
        return 3;
    }
    if (isDigit (ch))
    {
        while (! source.isEOF() && (isLetter (source.peekNextChar()) || isDigit (source.peekNextChar()) || source.peekNextChar() == '.' || source.peekNextChar() == '_'))
            source.skip();
        return 4;
    }
    if (ch == '@')
    {
        source.skip();
        while (! source.isEOF() && (isLetter (source.peekNextChar()) || isDigit (source.peekNextChar()) || source.peekNextChar() == '_' || source.peekNextChar() == '.'))
            source.skip();
        return 5;
    }
    if (isLetter (ch) || ch == '_')
    {
        juce::String word;
        while (! source.isEOF() && (isLetter (source.peekNextChar()) || isDigit (source.peekNextChar()) || source.peekNextChar() == '_'))
            word += juce::String::charToString (source.nextChar());
        const auto next = source.peekNextChar();
        if (word.length() <= 2 && word.containsOnly ("rRbBfFuU") && (next == '\'' || next == '"'))
        {
            source.skip();
            readString (source, next);
            return 2;
        }
        for (auto* k : keywords)
            if (word == k)
                return 1;
        for (auto* b : builtins)
            if (word == b)
                return 5;
        return 0;
    }
    source.skip();
    return 6;
}

juce::CodeEditorComponent::ColourScheme PythonTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    scheme.set ("Plain", theme::text);
    scheme.set ("Keyword", juce::Colour (0xffff7b72));
    scheme.set ("String", juce::Colour (0xffa5d6a7));
    scheme.set ("Comment", theme::textFaint.brighter (0.25f));
    scheme.set ("Number", juce::Colour (0xfff5b942));
    scheme.set ("Builtin", juce::Colour (0xff6ea8fe));
    scheme.set ("Punctuation", theme::textDim);
    return scheme;
}

// ---- the body ------------------------------------------------------------------------------------

ScriptBody::ScriptBody()
{
    const char* const tabNames[4] = { "User interface", "Script", "Log", "API reference" };
    for (int i = 0; i < 4; ++i)
    {
        auto* b = tabButtons.add (new juce::TextButton (tr (tabNames[i])));
        b->setClickingTogglesState (false);
        b->setWantsKeyboardFocus (false);
        b->onClick = [this, i] { setTab (i); };
        addAndMakeVisible (b);
    }
    viewport.setViewedComponent (&controlsPanel, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    codeEditor = std::make_unique<juce::CodeEditorComponent> (document, &tokeniser);
    codeEditor->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    codeEditor->setTabSize (4, true);
    codeEditor->setLineNumbersShown (true);
    codeEditor->setColour (juce::CodeEditorComponent::backgroundColourId, theme::darkest);
    codeEditor->setColour (juce::CodeEditorComponent::lineNumberBackgroundId, theme::background);
    codeEditor->setColour (juce::CodeEditorComponent::lineNumberTextId, theme::textFaint);
    codeEditor->setColour (juce::CodeEditorComponent::defaultTextColourId, theme::text);
    codeEditor->setColour (juce::CodeEditorComponent::highlightColourId, theme::accentDeep);
    addChildComponent (*codeEditor);
    document.addListener (this);

    applyButton.setButtonText (tr ("Apply (Ctrl+Enter)"));
    applyButton.onClick = [this] { applySource(); };
    ui::setControlHint (applyButton, tr ("Runs the edited script (and keeps it in the project). A script with an error is kept but not run."), false, false);
    revertButton.setButtonText (tr ("Revert"));
    revertButton.onClick = [this] { setEditorText (loadedSource); };
    ui::setControlHint (revertButton, tr ("Goes back to the script that is running"), false, false);
    restartButton.setButtonText (tr ("Restart"));
    restartButton.onClick = [this]
    {
        if (monitor != nullptr)
            monitor->restart();
    };
    ui::setControlHint (restartButton, tr ("Runs the script again from the start (its variables start over, the controls keep their values)"), false, false);
    errorButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    errorButton.setColour (juce::TextButton::textColourOffId, errorRed);
    errorButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    errorButton.onClick = [this] { goToErrorLine(); };
    ui::setControlHint (errorButton, tr ("Click: go to the line of the error"), false, false);
    positionLabel.setFont (juce::Font (11.0f));
    positionLabel.setColour (juce::Label::textColourId, theme::textDim);
    positionLabel.setJustificationType (juce::Justification::centredRight);
    for (auto* c : std::initializer_list<juce::Component*> { &applyButton, &revertButton, &restartButton, &errorButton, &positionLabel })
        addChildComponent (*c);

    for (auto* view : { &logView, &referenceView })
    {
        view->setMultiLine (true, true);
        view->setReadOnly (true);
        view->setScrollbarsShown (true);
        view->setCaretVisible (false);
        view->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::plain));
        view->setColour (juce::TextEditor::backgroundColourId, theme::darkest);
        addChildComponent (*view);
    }
    referenceView.setText (juce::String::fromUTF8 (script::helpText()), false);
    logHint.setText (tr ("Use print() in the script to write to this log"), juce::dontSendNotification);
    logHint.setFont (juce::Font (11.0f));
    logHint.setColour (juce::Label::textColourId, theme::textDim);
    clearButton.setButtonText (tr ("Clear"));
    clearButton.onClick = [this]
    {
        if (monitor != nullptr)
            monitor->clearLog();
        logView.clear();
    };
    addChildComponent (logHint);
    addChildComponent (clearButton);

    setTab (0);
    startTimer (66);
}

ScriptBody::~ScriptBody()
{
    stopTimer();
    document.removeListener (this);
}

void ScriptBody::setTab (int tab)
{
    currentTab = tab;
    viewport.setVisible (tab == 0);
    for (auto* c : std::initializer_list<juce::Component*> { codeEditor.get(), &applyButton, &revertButton, &restartButton, &positionLabel })
        c->setVisible (tab == 1);
    errorButton.setVisible (tab == 1 && message.isNotEmpty());
    for (auto* c : std::initializer_list<juce::Component*> { &logView, &logHint, &clearButton })
        c->setVisible (tab == 2);
    referenceView.setVisible (tab == 3);
    for (int i = 0; i < tabButtons.size(); ++i)
        tabButtons[i]->setColour (juce::TextButton::textColourOffId, i == tab ? theme::text : theme::textDim);
    if (tab == 1 && codeEditor->isShowing())
        codeEditor->grabKeyboardFocus();
    repaint();
}

bool ScriptBody::keyPressed (const juce::KeyPress& key)
{
    if (currentTab == 1 && key.getModifiers().isCtrlDown() && (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == 'S' || key.getKeyCode() == 's'))
    {
        applySource();
        return true;
    }
    return false;
}

void ScriptBody::setTag (std::uint32_t t)
{
    if (t == tag)
        return;
    tag = t;
    monitor.reset();
    lastVersion = ~std::uint64_t (0);
}

std::string ScriptBody::editorText() const
{
    return document.getAllContent().replace ("\r\n", "\n").toStdString();
}

void ScriptBody::setEditorText (const std::string& source)
{
    document.replaceAllContent (juce::String::fromUTF8 (source.c_str()));
    document.clearUndoHistory();
    document.setSavePoint();
    updateApplyButton();
}

void ScriptBody::updateApplyButton()
{
    const bool unchanged = editorText() == loadedSource;
    revertButton.setEnabled (! unchanged);
    applyButton.setButtonText (unchanged ? tr ("Run again") : tr ("Apply (Ctrl+Enter)"));
}

void ScriptBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    presetText = decodedPreset (payload);
    const auto source = scriptSource (presetText);
    if (source != loadedSource)
    {
        const bool clean = editorText() == loadedSource;
        loadedSource = source;
        if (clean)
            setEditorText (source);
    }
    auto described = std::make_shared<const script::Info> (script::withSurfaceControls (*script::describe (source), presetText));
    presetValues = script::valuesFromPreset (*described, presetText);
    const bool rebuild = info == nullptr || ! sameControls (*info, *described);
    info = std::move (described);
    values = presetValues;
    if (rebuild)
        buildControls();
    refreshControls();
    updateError();
    updateApplyButton();
}

void ScriptBody::buildControls()
{
    entries.clear();
    controlsPanel.removeAllChildren();
    if (info != nullptr)
    {
        std::string group;
        for (size_t i = 0; i < info->controls.size(); ++i)
        {
            const auto& c = info->controls[i];
            if (c.group != group && ! c.group.empty())
                entries.push_back ({ -1, juce::String::fromUTF8 (c.group.c_str()), nullptr, nullptr });
            group = c.group;

            auto label = std::make_unique<juce::Label>();
            label->setText (juce::String::fromUTF8 (c.label.c_str()), juce::dontSendNotification);
            label->setFont (juce::Font (12.0f));
            label->setJustificationType (juce::Justification::centredRight);
            label->setColour (juce::Label::textColourId, theme::textDim);
            label->setMinimumHorizontalScale (0.7f);
            controlsPanel.addAndMakeVisible (*label);
            const auto hint = juce::String::fromUTF8 ((c.hint.empty() ? c.label : c.hint).c_str());
            const int index = (int) i;

            std::unique_ptr<juce::Component> control;
            switch (c.kind)
            {
                case script::ControlKind::checkbox:
                {
                    auto b = std::make_unique<juce::ToggleButton>();
                    b->onClick = [this, index, button = b.get()] { setValue (index, button->getToggleState() ? 1.0 : 0.0, {}); };
                    control = std::move (b);
                    break;
                }
                case script::ControlKind::combo:
                {
                    auto box = std::make_unique<juce::ComboBox>();
                    for (size_t k = 0; k < c.options.size(); ++k)
                        box->addItem (juce::String::fromUTF8 (c.options[k].c_str()), (int) k + 1);
                    box->onChange = [this, index, b = box.get()]
                    {
                        if (b->getSelectedId() > 0)
                            setValue (index, b->getSelectedId() - 1, {});
                    };
                    control = std::move (box);
                    break;
                }
                case script::ControlKind::text:
                {
                    auto editor = std::make_unique<juce::TextEditor>();
                    editor->setFont (juce::Font (12.0f));
                    auto store = [this, index, e = editor.get()] { setValue (index, 0.0, e->getText().toStdString()); };
                    editor->onReturnKey = store;
                    editor->onFocusLost = store;
                    control = std::move (editor);
                    break;
                }
                default:
                {
                    ui::ValueSpec spec;
                    spec.name = juce::String::fromUTF8 (c.label.c_str());
                    const bool unit = c.kind == script::ControlKind::input || c.kind == script::ControlKind::surface;
                    spec.min = unit ? 0.0 : std::min (c.min, c.max);
                    spec.max = unit ? 1.0 : std::max (c.min, c.max);
                    if (spec.max == spec.min)
                        spec.max = spec.min + 1.0;
                    spec.defaultValue = script::clampValue (c, c.defaultValue);
                    spec.interval = c.kind == script::ControlKind::knobInt ? 1.0 : 0.0;
                    spec.dragPixels = 150.0;
                    spec.wheelStep = 0.0;
                    const bool whole = c.kind == script::ControlKind::knobInt;
                    spec.toText = [whole] (double v)
                    {
                        if (whole)
                            return juce::String ((long long) std::llround (v));
                        return juce::String (v, std::abs (v) >= 100.0 ? 1 : 2);
                    };
                    auto knob = std::make_unique<Knob> (
                        spec, [this, index] { return index < (int) values.values.size() ? values.values[(size_t) index] : 0.0; },
                        [this, index] (double v) { setValue (index, v, {}); });
                    control = std::move (knob);
                    break;
                }
            }
            ui::setControlHint (*control, hint, false, false);
            controlsPanel.addAndMakeVisible (*control);
            entries.push_back ({ index, {}, std::move (label), std::move (control) });
        }
    }
    controlsPanel.paintFunction = [this] (juce::Graphics& g) { paintPanel (g); };
    layoutControls();
}

void ScriptBody::setValue (int index, double value, const std::string& text)
{
    if (info == nullptr || index < 0 || index >= (int) info->controls.size())
        return;
    const auto& control = info->controls[(size_t) index];
    value = script::clampValue (control, value);
    if ((int) values.values.size() <= index)
        values.values.resize ((size_t) index + 1, 0.0);
    if ((int) values.texts.size() <= index)
        values.texts.resize ((size_t) index + 1);
    values.values[(size_t) index] = value;
    if (control.kind == script::ControlKind::text)
        values.texts[(size_t) index] = text;
    refreshControls();
    if (editPayload)
        editPayload ([description = *info, current = values] (std::vector<std::uint8_t>& payload)
        {
            auto preset = decodedPreset (payload);
            script::writeValues (preset, description, current);
            payload = encodeScriptPayload (preset);
        });
}

void ScriptBody::refreshControls()
{
    for (auto& e : entries)
    {
        if (e.index < 0 || e.index >= (int) values.values.size())
            continue;
        const double v = values.values[(size_t) e.index];
        if (auto* box = dynamic_cast<juce::ComboBox*> (e.control.get()))
            box->setSelectedId ((int) std::lround (v) + 1, juce::dontSendNotification);
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (e.control.get()))
            toggle->setToggleState (v >= 0.5, juce::dontSendNotification);
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (e.control.get()))
        {
            if (! editor->hasKeyboardFocus (true) && e.index < (int) values.texts.size())
                editor->setText (juce::String::fromUTF8 (values.texts[(size_t) e.index].c_str()), false);
        }
        else if (e.control != nullptr)
            e.control->repaint();
    }
}

void ScriptBody::updateError()
{
    std::string error;
    if (info != nullptr && ! info->ok)
        error = info->error;
    else if (monitor != nullptr)
        error = monitor->status();

    errorLine = 0;
    for (size_t at = error.find ("<script>"); at != std::string::npos; at = error.find ("<script>", at + 1))
    {
        const auto line = error.find ("line ", at);
        if (line == std::string::npos)
            continue;
        errorLine = juce::String (error.substr (line + 5).c_str()).getIntValue();
    }
    juce::String shown;
    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (error.c_str()));
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isNotEmpty())
        {
            shown = lines[i].trim();
            break;
        }
    if (shown.isNotEmpty() && errorLine >= 1)
        shown = tr ("Line %1: ").replace ("%1", juce::String (errorLine)) + shown;
    if (shown != message)
    {
        message = shown;
        errorButton.setButtonText (message);
        errorButton.setVisible (currentTab == 1 && message.isNotEmpty());
        layoutControls();
    }
}

void ScriptBody::goToErrorLine()
{
    if (errorLine <= 0)
        return;
    setTab (1);
    const juce::CodeDocument::Position start (document, errorLine - 1, 0);
    codeEditor->moveCaretTo (start, false);
    codeEditor->moveCaretToEndOfLine (true);
    codeEditor->grabKeyboardFocus();
}

void ScriptBody::applySource()
{
    const auto edited = editorText();
    if (edited == loadedSource)
    {
        if (monitor != nullptr)
            monitor->restart();
        return;
    }
    if (editPayload)
        editPayload ([edited] (std::vector<std::uint8_t>& payload)
        {
            auto preset = decodedPreset (payload);
            setScriptSource (preset, edited);
            payload = encodeScriptPayload (preset);
        });
}

void ScriptBody::poll()
{
    if (monitor == nullptr && tag != 0)
        monitor = script::findMonitor (tag);
    if (currentTab == 1)
    {
        const auto caret = codeEditor->getCaretPos();
        positionLabel.setText (tr ("Line %1, col %2").replace ("%1", juce::String (caret.getLineNumber() + 1)).replace ("%2", juce::String (caret.getIndexInLine() + 1)),
                               juce::dontSendNotification);
    }
    if (monitor == nullptr)
        return;
    const auto version = monitor->version();
    if (version != lastVersion)
    {
        lastVersion = version;
        const auto log = juce::String::fromUTF8 (monitor->log().c_str());
        if (log != logView.getText())
        {
            logView.setText (log, false);
            logView.moveCaretToEnd();
        }
        updateError();
    }
    const auto running = monitor->values();
    if (! running.values.empty() && running.values.size() == values.values.size() && ! sameValues (running, values))
    {
        values = running;
        refreshControls();
    }
    const auto out = monitor->outputs();
    if (out != outputs)
    {
        outputs = out;
        if (currentTab == 0)
            controlsPanel.repaint();
    }
}

juce::String ScriptBody::headerText() const
{
    if (info == nullptr)
        return {};
    const auto title = juce::String::fromUTF8 (info->title.c_str()).trim(), description = juce::String::fromUTF8 (info->description.c_str()).trim();
    if (title.isNotEmpty() && description.isNotEmpty())
        return title + ": " + description;
    return title + description;
}

int ScriptBody::headerHeight() const
{
    const auto text = headerText();
    if (text.isEmpty())
        return 4;
    const int w = std::max (viewport.getWidth() - viewport.getScrollBarThickness(), 200);
    int lines = std::min ((int) std::ceil (juce::Font (13.0f).getStringWidthFloat (text)) / std::max (w - 20, 1), 5) + 1;
    lines = std::max (lines, 1);
    return 18 * lines + 12;
}

void ScriptBody::layoutControls()
{
    const int w = std::max (viewport.getWidth() - viewport.getScrollBarThickness(), 200);
    const int header = headerHeight();
    int y = header;
    if (message.isNotEmpty())
    {
        messageArea = { 6, header, w - 12, 34 };
        y += 40;
    }
    else
        messageArea = {};
    controlsTop = y;
    const int k = (w - 20) / 2, l = std::min ((w - 20) / 4, 150);
    const int gap = std::min (k - l, 8) + 10, room = k - l - std::min (k - l, 8);
    headings.clear();
    bool right = false;
    int leftHeight = 0;
    const auto closeRow = [&]
    {
        if (right)
        {
            y += leftHeight + 4;
            right = false;
        }
    };
    for (auto& e : entries)
    {
        if (e.index < 0)
        {
            closeRow();
            headings.push_back ({ e.group, { 6, y + 6, w - 12, 22 } });
            y += 34;
            continue;
        }
        const auto kind = info->controls[(size_t) e.index].kind;
        const bool knob = kind == script::ControlKind::knob || kind == script::ControlKind::knobInt || kind == script::ControlKind::input
                       || kind == script::ControlKind::surface;
        const int rowHeight = knob ? 50 : 30;
        const int columnX = right ? k : 0;
        e.label->setBounds (12 + columnX, y, std::max (l, 4) - 4, rowHeight);
        const int cx = l + gap + columnX;
        if (kind == script::ControlKind::combo || kind == script::ControlKind::text)
        {
            const int width = room >= 196 ? 190 : room >= 47 ? room - 6 : 40;
            e.control->setBounds (cx, y + (rowHeight - 24) / 2, width, 24);
        }
        else if (kind == script::ControlKind::checkbox)
            e.control->setBounds (juce::Rectangle<int> (26, 24).withCentre (juce::Rectangle<int> (cx, y, 28, rowHeight).getCentre()));
        else
            e.control->setBounds (cx, y, std::min (room, 56), rowHeight);
        if (right)
        {
            y += std::max (leftHeight, rowHeight) + 4;
            right = false;
        }
        else
        {
            leftHeight = rowHeight;
            right = true;
        }
    }
    closeRow();
    outputsTop = y + 8;
    int height = y + 10;
    if (info != nullptr && ! info->outputNames.empty())
        height += 18 * (int) info->outputNames.size() + 34;
    controlsPanel.setSize (w, std::max (height, viewport.getHeight()));
}

void ScriptBody::paintPanel (juce::Graphics& g)
{
    const int w = controlsPanel.getWidth();
    const auto header = headerText();
    if (header.isNotEmpty())
    {
        g.setColour (theme::text);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (header, 6, 4, w - 12, headerHeight() - 8, juce::Justification::topLeft, 6);
    }
    else if (info != nullptr && info->ok && info->controls.empty())
    {
        g.setColour (theme::textDim);
        g.setFont (juce::Font (13.0f));
        g.drawText (tr ("This script has no controls."), 6, 4, w - 12, 18, juce::Justification::centredLeft, true);
    }
    if (message.isNotEmpty())
    {
        g.setColour (errorRed.withAlpha (0.12f));
        g.fillRoundedRectangle (messageArea.toFloat(), 3.0f);
        g.setColour (errorRed);
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (message, messageArea.reduced (8, 2), juce::Justification::centredLeft, 2);
    }
    for (const auto& [name, area] : headings)
    {
        g.setColour (theme::controlFill);
        g.fillRect (area);
        g.setColour (theme::text);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (name, area.reduced (8, 0), juce::Justification::centredLeft, true);
    }
    if (info == nullptr || info->outputNames.empty())
        return;
    g.setColour (theme::textDim);
    g.setFont (juce::Font (11.0f));
    g.drawText (upperCaseText (tr ("Output controllers")), 6, outputsTop, w - 12, 18, juce::Justification::centredLeft, true);
    const int barWidth = w < 227 ? 40 : w - 186;
    for (size_t k = 0; k < info->outputNames.size(); ++k)
    {
        const int t = outputsTop + 22 + 18 * (int) k;
        g.setColour (theme::textDim);
        g.drawText (juce::String::fromUTF8 (info->outputNames[k].c_str()), 10, t, 150, 16, juce::Justification::centredLeft, true);
        g.setColour (theme::darkest);
        g.fillRoundedRectangle (166.0f, (float) t + 4.0f, (float) barWidth, 8.0f, 3.0f);
        const double value = k < outputs.size() ? std::clamp ((double) outputs[k], 0.0, 1.0)
                                                : (k < info->outputDefaults.size() ? std::clamp (info->outputDefaults[k], 0.0, 1.0) : 0.0);
        g.setColour (outputTeal);
        g.fillRoundedRectangle (166.0f, (float) t + 4.0f, (float) (value * barWidth), 8.0f, 3.0f);
    }
}

void ScriptBody::paint (juce::Graphics& g)
{
    if (auto* b = tabButtons[currentTab])
    {
        g.setColour (theme::accent);
        g.fillRect (b->getBounds().removeFromBottom (2));
    }
}

void ScriptBody::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const int b = std::max (h - 12, 0), tabHeight = std::min (b, 26), x0 = x + 10, a = std::max (w - 20, 0);
    int tx = x0;
    for (auto* button : tabButtons)
    {
        const int width = std::min ((int) juce::Font (13.0f).getStringWidthFloat (button->getButtonText()) + 26, std::max (0, x0 + a - tx));
        button->setBounds (tx, y + 6, width, tabHeight);
        tx += width + 2;
    }
    const int gap = std::min (b - tabHeight, 6);
    const juce::Rectangle<int> content (x0, y + tabHeight + gap + 6, a, b - tabHeight - gap);
    viewport.setBounds (content);
    layoutControls();

    const int rowHeight = std::min (content.getHeight(), 30);
    juce::Rectangle<int> row (x0, y + h - 2 - rowHeight, a, std::max (rowHeight - 4, 0));
    auto script = row;
    applyButton.setBounds (script.removeFromLeft (std::min (script.getWidth(), 150)));
    script.removeFromLeft (std::min (script.getWidth(), 6));
    revertButton.setBounds (script.removeFromLeft (std::min (script.getWidth(), 80)));
    script.removeFromLeft (std::min (script.getWidth(), 6));
    restartButton.setBounds (script.removeFromLeft (std::min (script.getWidth(), 80)));
    script.removeFromLeft (std::min (script.getWidth(), 8));
    positionLabel.setBounds (script.removeFromRight (std::min (script.getWidth(), 90)));
    errorButton.setBounds (script);
    auto log = row;
    clearButton.setBounds (log.removeFromRight (std::min (a, 80)));
    logHint.setBounds (log);
    const auto editorArea = content.withTrimmedBottom (rowHeight);
    codeEditor->setBounds (editorArea);
    logView.setBounds (editorArea);
    referenceView.setBounds (content);
}
} // namespace kelv::nfx::editor
