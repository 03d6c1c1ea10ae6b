#include "ui/widgets/ColourPicker.h"

#include "app/Translation.h"
#include "model/edit/PatternOps.h"
#include "ui/prefs/ColourText.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace kelv::ui
{
namespace
{
    float hueOfOffset (float dx, float dy)
    {
        float angle = std::atan2 (-dy, dx);
        if (angle < 0.0f)
            angle += juce::MathConstants<float>::twoPi;
        return angle / juce::MathConstants<float>::twoPi;
    }
} // namespace

//==============================================================================
ColourPicker::ColourPicker (juce::Colour initial, bool isCompact) : beforeColour (initial), compact (isCompact)
{
    wheel = std::make_unique<Wheel> (*this);
    strip = std::make_unique<Strip> (*this);
    addAndMakeVisible (*wheel);
    addAndMakeVisible (*strip);

    setupRow (hueCaption, "Hue", &hueSlider, 359.0, juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    setupRow (saturationCaption, "Saturation", &saturationSlider, 100.0, "%");
    setupRow (brightnessCaption, "Brightness", &brightnessSlider, 100.0, "%");
    setupRow (hexCaption, "Hex", nullptr, 0.0, {});

    hexField.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    hexField.setInputRestrictions (9, "#0123456789abcdefABCDEF");
    hexField.setIndents (6, 3);
    hexField.setTooltip (tr ("A color as #RRGGBB (Enter applies)"));
    hexField.onReturnKey = [this] { applyHexText(); };
    hexField.onFocusLost = [this] { applyHexText(); };
    addAndMakeVisible (hexField);

    setColour (initial, false);
    setSize (360, compact ? 150 : 176);
}

ColourPicker::~ColourPicker() = default;

void ColourPicker::setupRow (juce::Label& caption, const char* text, juce::Slider* slider, double max,
                             const juce::String& suffix)
{
    caption.setText (tr (text), juce::dontSendNotification);
    caption.setFont (juce::Font (12.0f));
    caption.setColour (juce::Label::textColourId, theme::textDim);
    addAndMakeVisible (caption);

    if (slider == nullptr)
        return;

    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    slider->setRange (0.0, max, 1.0);
    slider->setTextValueSuffix (suffix);
    slider->setName (caption.getText());
    slider->onValueChange = [this, slider] { sliderMoved (*slider); };
    addAndMakeVisible (*slider);
}

void ColourPicker::setColour (juce::Colour colour, bool notify)
{
    float h = 0.0f, s = 0.0f, b = 0.0f;
    colour.getHSB (h, s, b);
    if (s > 0.0f)
        hue = h;
    saturation = s;
    brightness = b;
    refresh (notify, nullptr);
}

void ColourPicker::setBeforeColour (juce::Colour colour)
{
    beforeColour = colour;
    repaint (swatchArea);
}

juce::Colour ColourPicker::getColour() const
{
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}

void ColourPicker::refresh (bool notify, juce::Component* source)
{
    const bool wasUpdating = updating;
    updating = true;

    if (source != &hueSlider)
    {
        const double degrees = std::round (hue * 360.0);
        hueSlider.setValue (degrees >= 360.0 ? 0.0 : degrees, juce::dontSendNotification);
    }
    if (source != &saturationSlider)
        saturationSlider.setValue (std::round (saturation * 100.0), juce::dontSendNotification);
    if (source != &brightnessSlider)
        brightnessSlider.setValue (std::round (brightness * 100.0), juce::dontSendNotification);

    // never overwrite a hex text the user is typing while the disc or a slider moves
    if (source == nullptr || ! hexField.hasKeyboardFocus (true))
        hexField.setText (colourToHex (getColour().getARGB()), juce::dontSendNotification);

    updating = wasUpdating;
    wheel->repaint();
    strip->repaint();
    repaint (swatchArea);

    if (notify && onChange)
        onChange (getColour());
}

void ColourPicker::sliderMoved (juce::Slider& slider)
{
    if (updating)
        return;

    if (&slider == &hueSlider)
        hue = (float) (slider.getValue() / 360.0);
    else if (&slider == &saturationSlider)
        saturation = (float) (slider.getValue() / 100.0);
    else
        brightness = (float) (slider.getValue() / 100.0);

    refresh (true, &slider);
}

void ColourPicker::applyHexText()
{
    juce::uint32 argb = 0;
    if (parseHexColour (hexField.getText().toStdString(), argb))
        setColour (juce::Colour (argb), true);
    else
        refresh (false, nullptr);
}

void ColourPicker::paint (juce::Graphics& g)
{
    if (swatchArea.isEmpty())
        return;

    const auto area = swatchArea.toFloat();
    const float half = std::max (area.getWidth() / 2.0f, 0.0f);
    const juce::Rectangle<float> left (area.getX(), area.getY(), half, area.getHeight());
    const juce::Rectangle<float> right (area.getX() + half, area.getY(), half, area.getHeight());
    const auto current = getColour();

    g.setColour (beforeColour);
    g.fillRoundedRectangle (left, 4.0f);
    g.setColour (current);
    g.fillRoundedRectangle (right, 4.0f);

    g.setFont (juce::Font (12.0f));
    g.setColour (contrastingTextColour (beforeColour.getARGB()));
    g.drawText (tr ("Before"), left.toNearestInt(), juce::Justification::centred, true);
    g.setColour (contrastingTextColour (current.getARGB()));
    g.drawText (trContext ("@colour after change: New"), right.toNearestInt(), juce::Justification::centred, true);

    g.setColour (theme::outline);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void ColourPicker::resized()
{
    const int W = getWidth(), H = getHeight();
    const int row = compact ? 24 : 28;
    const int s = std::min (compact ? 140 : 168, H);
    const int column = std::min (s, W);
    const int top = (H - s) / 2;

    wheel->setBounds ((column - s) / 2, top, s, s);
    strip->setBounds (column + 8, top, 16, s);

    const int x0 = column + 8 + 16 + 12;
    const int w = W - x0;
    swatchArea = { x0, 2, w, row - 4 };

    int y = row + (compact ? 4 : 8);
    for (auto [caption, slider] : { std::pair { &hueCaption, &hueSlider }, std::pair { &saturationCaption, &saturationSlider },
                                    std::pair { &brightnessCaption, &brightnessSlider } })
    {
        caption->setBounds (x0, y, 70, row);
        slider->setBounds (x0 + 70, y, w - 70, row);
        y += row;
    }

    y += 4;
    hexCaption.setBounds (x0, y, 70, row);
    hexField.setBounds (x0 + 70, y + 1, std::min (100, w - 70), row - 2);
}

//==============================================================================
ColourPicker::Wheel::Wheel (ColourPicker& owner) : picker (owner) {}
ColourPicker::Wheel::~Wheel() = default;

juce::Image ColourPicker::Wheel::renderDisc (int n, float brightness)
{
    juce::Image image (juce::Image::ARGB, n, n, true);
    const float r = n / 2.0f;
    const float R = r - 1.0f;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = std::sqrt (dx * dx + dy * dy);
            if (d > r)
                continue;
            pixels.setPixelColour (x, y, juce::Colour::fromHSV (hueOfOffset (dx, dy), std::min (d / R, 1.0f), brightness,
                                                                juce::jlimit (0.0f, 1.0f, r - d)));
        }

    return image;
}

void ColourPicker::Wheel::paint (juce::Graphics& g)
{
    const int n = std::min (getWidth(), getHeight());
    if (n < 5)
        return;

    if (disc.getWidth() != n || discBrightness != picker.brightness)
    {
        disc = renderDisc (n, picker.brightness);
        discBrightness = picker.brightness;
        ++renders;
    }

    const int ox = (getWidth() - n) / 2, oy = (getHeight() - n) / 2;
    g.drawImageAt (disc, ox, oy);

    const float r = n / 2.0f, R = r - 1.0f;
    const float angle = picker.hue * juce::MathConstants<float>::twoPi;
    const juce::Point<float> marker (ox + r + R * picker.saturation * std::cos (angle),
                                     oy + r - R * picker.saturation * std::sin (angle));
    const auto ring = juce::Rectangle<float> (12.0f, 12.0f).withCentre (marker);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (ring, 3.0f);
    g.setColour (juce::Colours::white);
    g.drawEllipse (ring, 1.5f);
}

void ColourPicker::Wheel::mouseDown (const juce::MouseEvent& e)
{
    const float dx = e.position.x - getWidth() / 2.0f;
    const float dy = e.position.y - getHeight() / 2.0f;
    picker.hue = hueOfOffset (dx, dy);
    picker.saturation = juce::jlimit (0.0f, 1.0f, std::hypot (dx, dy) / (std::min (getWidth(), getHeight()) / 2.0f - 1.0f));
    picker.refresh (true, this);
}

void ColourPicker::Wheel::mouseDrag (const juce::MouseEvent& e)
{
    mouseDown (e);
}

//==============================================================================
ColourPicker::Strip::Strip (ColourPicker& owner) : picker (owner) {}
ColourPicker::Strip::~Strip() = default;

void ColourPicker::Strip::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> inner (1.0f, 2.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 4, 0));
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (picker.hue, picker.saturation, 1.0f, 1.0f), 0.0f,
                                             inner.getY(), juce::Colours::black, 0.0f, inner.getBottom(), false));
    g.fillRoundedRectangle (inner, 3.0f);
    g.setColour (theme::outline);
    g.drawRoundedRectangle (inner, 3.0f, 1.0f);

    const float y = 2.0f + (1.0f - picker.brightness) * inner.getHeight();
    g.setColour (juce::Colours::white);
    g.fillRect (juce::Rectangle<float> (0.0f, y - 1.5f, inner.getWidth() + 2.0f, 3.0f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRect (juce::Rectangle<float> (0.0f, y - 2.5f, inner.getWidth() + 2.0f, 5.0f), 1.0f);
}

void ColourPicker::Strip::mouseDown (const juce::MouseEvent& e)
{
    const float innerHeight = (float) std::max (getHeight() - 4, 0);
    picker.brightness = juce::jlimit (0.0f, 1.0f, 1.0f - (e.position.y - 2.0f) / std::max (innerHeight, 1.0f));
    picker.refresh (true, this);
}

void ColourPicker::Strip::mouseDrag (const juce::MouseEvent& e)
{
    mouseDown (e);
}

//==============================================================================
namespace
{
    /** The picker with a title and OK/Cancel, ending exactly once. */
    class PickerPopup final : public juce::Component
    {
    public:
        PickerPopup (const juce::String& title, juce::Colour initial, std::function<void (juce::Colour)> change,
                     std::function<void (juce::Colour)> commit, std::function<void()> cancel)
            : picker (initial, false), onChange (std::move (change)), onCommit (std::move (commit)), onCancel (std::move (cancel))
        {
            titleLabel.setText (title, juce::dontSendNotification);
            titleLabel.setFont (juce::Font (13.0f, juce::Font::bold));
            addAndMakeVisible (titleLabel);
            addAndMakeVisible (picker);
            picker.onChange = [this] (juce::Colour c) {
                if (onChange)
                    onChange (c);
            };

            okButton.setButtonText (tr ("OK"));
            cancelButton.setButtonText (tr ("Cancel"));
            okButton.onClick = [this] { finish (true); };
            cancelButton.onClick = [this] { finish (false); };
            okButton.setColour (juce::TextButton::buttonColourId, theme::accent);
            okButton.setColour (juce::TextButton::textColourOffId, theme::textOnAccent);
            addAndMakeVisible (okButton);
            addAndMakeVisible (cancelButton);

            setWantsKeyboardFocus (true);
            setSize (384, 266);
        }

        ~PickerPopup() override
        {
            if (! done && onCommit)
                onCommit (picker.getColour());
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key == juce::KeyPress::escapeKey)
                finish (false);
            else if (key == juce::KeyPress::returnKey)
                finish (true);
            else
                return false;
            return true;
        }

        void resized() override
        {
            auto inner = getLocalBounds().reduced (12, 10);
            titleLabel.setBounds (inner.removeFromTop (22));
            inner.removeFromTop (6);
            picker.setBounds (inner.removeFromTop (176));
            inner.removeFromTop (10);
            auto buttons = inner.removeFromTop (28);
            cancelButton.setBounds (buttons.removeFromRight (90));
            buttons.removeFromRight (8);
            okButton.setBounds (buttons.removeFromRight (90));
        }

    private:
        void finish (bool commit)
        {
            if (done)
                return;
            done = true;

            if (commit && onCommit)
                onCommit (picker.getColour());
            else if (! commit && onCancel)
                onCancel();

            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        }

        juce::Label titleLabel;
        ColourPicker picker;
        juce::TextButton okButton, cancelButton;
        std::function<void (juce::Colour)> onChange, onCommit;
        std::function<void()> onCancel;
        bool done = false;
    };
} // namespace

std::unique_ptr<juce::Component> makeColourPickerPopup (const juce::String& title, juce::Colour initial,
                                                         std::function<void (juce::Colour)> onChange,
                                                         std::function<void (juce::Colour)> onCommit,
                                                         std::function<void()> onCancel)
{
    return std::make_unique<PickerPopup> (title, initial, std::move (onChange), std::move (onCommit), std::move (onCancel));
}

juce::CallOutBox& showColourPicker (const juce::Rectangle<int>& screenArea, const juce::String& title,
                                    juce::Colour initial, std::function<void (juce::Colour)> onChange,
                                    std::function<void (juce::Colour)> onCommit, std::function<void()> onCancel)
{
    return juce::CallOutBox::launchAsynchronously (
        makeColourPickerPopup (title, initial, std::move (onChange), std::move (onCommit), std::move (onCancel)),
        screenArea, nullptr);
}

juce::PopupMenu colourMenu (unsigned current, std::function<void (unsigned)> onPick, juce::Rectangle<int> screenArea)
{
    juce::PopupMenu menu;
    const auto* choices = colourChoices();
    bool isChoice = false;

    menu.addItem (tr ("Default"), true, current == 0, [onPick] { onPick (0); });
    menu.addSeparator();

    for (int i = 0; i < numColourChoices; ++i)
    {
        const auto entry = choices[i];
        isChoice = isChoice || entry == current;

        juce::Image swatch (juce::Image::ARGB, 16, 16, true);
        swatch.clear (swatch.getBounds(), juce::Colour (entry));
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (swatch);

        juce::PopupMenu::Item item (colourToHex (entry));
        item.isTicked = entry == current;
        item.image = std::move (drawable);
        item.action = [onPick, entry] { onPick (entry); };
        menu.addItem (std::move (item));
    }

    menu.addSeparator();
    const auto start = juce::Colour (current != 0 ? current : choices[0]);
    menu.addItem (tr ("Custom color..."), true, current != 0 && ! isChoice, [onPick, screenArea, start] {
        showColourPicker (screenArea, tr ("Custom color"), start, nullptr,
                          [onPick] (juce::Colour c) { onPick (c.getARGB()); }, nullptr);
    });
    return menu;
}
} // namespace kelv::ui
