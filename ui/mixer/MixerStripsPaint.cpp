// Painting of the mixer strips: reads the song, the strips' record and the engine's live values.
#include "ui/mixer/MixerStrips.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/ValueLaws.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/mainwindow/UiTrace.h"
#include "ui/theme/ControlDrawing.h"
#include "ui/theme/Icons.h"
#include "ui/widgets/TrackIcons.h"
#include "ui/mixer/MixerOutput.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelv
{
namespace
{
/** A linear peak as a share of a meter's height: -60 dB at 0, 0 dBFS at 60/66, +6 dB at the top. */
float meterProp (float level)
{
    const float db = level > 0.0f ? 20.0f * std::log10 (level) : -60.0f;
    return std::clamp ((std::max (db, -60.0f) + 60.0f) / 66.0f, 0.0f, 1.0f);
}

juce::Colour levelColour (float level)
{
    return level >= 1.0f ? theme::meterClip : (level >= 0.5f ? theme::meterMid : theme::meterLow);
}

juce::String dbText (float v)
{
    if (v <= 0.0001f)
        return juce::String::fromUTF8 ("-\xe2\x88\x9e");
    const double db = std::max (20.0 * std::log10 ((double) faderToGain (v)), -100.0);
    return (db > 0.05 ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::Colour tintOf (std::uint32_t colour)
{
    const auto c = juce::Colour (colour | 0xff000000u);
    return c.withSaturation (c.getSaturation() * 0.8f).withBrightness (std::min (c.getBrightness(), 0.72f));
}
} // namespace

void MixerStrips::paint (juce::Graphics& g)
{
    std::optional<uitrace::Scope> trace;
    if (uitrace::enabled())
        trace.emplace ("MixerStrips paint");
    const auto& song = engine.getSong();
    const int n = (int) song.mixer.size();
    const int H = getHeight();
    g.fillAll (theme::background);
    g.setColour (theme::darkest.withAlpha (0.55f));
    g.fillRect (0, H - 16, getWidth(), 16);
    const auto clip = g.getClipBounds();
    const auto& m = metrics();

    for (int group : { 1, 0, 2 })
    {
        const int shift = dockShift (group);
        if (group == 1 && n <= 500 && n < (int) stripX.size())
        {
            const int x = xOf (n);
            const bool hot = hoverPart == AddInsert;
            const float w = (float) (m.stripWidth - m.gap);
            g.setColour (hot ? theme::controlHover : theme::boxFill);
            g.fillRoundedRectangle ((float) x, 2.0f, w, 60.0f, 4.0f);
            g.setColour (hot ? theme::outline : theme::border);
            g.drawRoundedRectangle ((float) x + 0.5f, 2.5f, w - 1.0f, 59.0f, 4.0f, 1.0f);
            drawIcon (g, 7, juce::Rectangle<float> (22.0f, 22.0f).withCentre ({ (float) x + w * 0.5f, 32.0f }),
                      hot ? theme::text : theme::textDim);
        }
        if (group != 1 && shift != 0)
        {
            const int w = groupEnd[group] - groupStart[group];
            g.setColour (theme::background);
            g.fillRect (groupStart[group] + shift, 0, w, H - 60);
            g.setColour (theme::darkest.withAlpha (0.55f));
            g.fillRect (groupStart[group] + shift, H - 60, w, 60);
        }
        for (int i = 0; i < n && i < (int) stripX.size(); ++i)
        {
            if (std::min<int> (song.mixer[(size_t) i].dock, 2) != group || (i > 0 && hidden[(size_t) i]))
                continue;
            const int x = xOf (i);
            if (x + fullWidth (i) < clip.getX() || x > clip.getRight())
                continue;
            paintStrip (g, song, i);
        }
        for (const auto& s : separators)
            if (s.group == group)
            {
                g.setColour (theme::outline);
                g.fillRoundedRectangle ((float) (s.x + shift), 8.0f, 2.0f, (float) (H - 74), 1.0f);
            }
        for (const auto& d : dividers)
            if (d.group == group)
            {
                g.setColour (theme::darkest);
                g.fillRect (d.x + shift - 3, 0, 6, H);
            }
    }
    paintWires (g, song);
}

void MixerStrips::paintStrip (juce::Graphics& g, const Song& song, int i)
{
    const auto& ins = song.mixer[(size_t) i];
    const auto& m = metrics();
    const auto r = rows();
    const int H = getHeight();
    const int x = xOf (i), w = drawnWidth (i);
    const float fx = (float) x, fw = (float) w;
    const bool selected = std::binary_search (selection.begin(), selection.end(), i);
    const bool isCurrent = i == current;
    const bool hovered = i == hoverInsert;
    auto hot = [&] (Part p) { return hovered && hoverPart == p; };
    const bool dragged = i == dragInsert;

    // Body, tint and selection
    auto body = (selected || isCurrent) ? theme::controlHover : ((i > 0 && ! hovered) ? theme::boxFill : theme::controlFill);
    std::optional<juce::Colour> tint;
    if (ins.colour != 0)
    {
        tint = tintOf (ins.colour);
        body = body.interpolatedWith (*tint, isCurrent ? 0.26f : 0.20f);
    }
    g.setColour (body);
    g.fillRoundedRectangle (fx, 2.0f, fw, (float) (H - 62), 4.0f);
    if (tint)
    {
        g.setColour (*tint);
        g.fillRoundedRectangle (fx + 6.0f, 2.0f, std::max (fw - 12.0f, 0.0f), 3.0f, 1.5f);
    }
    const auto outlineArea = juce::Rectangle<float> (fx + 0.5f, 2.5f, fw - 1.0f, (float) (H - 63));
    if (isCurrent || selected)
    {
        g.setColour (theme::accent.withAlpha (isCurrent ? 0.55f : 0.3f));
        g.drawRoundedRectangle (outlineArea, 4.0f, 1.0f);
        if (isCurrent)
        {
            g.setColour (theme::accent);
            g.fillRoundedRectangle (fx + 6.0f, 2.0f, std::max (fw - 12.0f, 0.0f), 3.0f, 1.5f);
        }
    }
    if (moving && i == movingInsert)
    {
        g.setColour (theme::accent);
        g.drawRoundedRectangle (outlineArea, 4.0f, 1.5f);
    }

    // Arm button
    if (i > 0)
    {
        const auto arm = regionBounds (Arm, i).toFloat();
        const auto circle = juce::Rectangle<float> (arm.getX() + 2.0f, arm.getY() + 2.0f, 9.0f, 9.0f);
        const bool armed = engine.isInsertArmed (i);
        g.setColour (armed ? theme::recordRed : (hot (Arm) ? theme::controlDown : theme::darkest));
        g.fillEllipse (circle);
        g.setColour (armed ? theme::recordRed.brighter (0.3f) : (hot (Arm) ? theme::textDim : theme::outline));
        g.drawEllipse (circle, 1.0f);
        if (ins.recordSafe)
        {
            g.setColour (theme::textFaint);
            g.drawLine (circle.getX(), circle.getBottom(), circle.getRight(), circle.getY(), 1.2f);
        }
    }

    // Input meter
    if (ins.inputChannel >= 0)
    {
        const auto area = regionBounds (InputMeter, i).toFloat();
        g.setColour (theme::darkest);
        g.fillRoundedRectangle (area, 1.0f);
        const float v = i < (int) inputLevels.size() ? inputLevels[(size_t) i] : 0.0f;
        const float db = v > 0.0f ? 20.0f * std::log10 (v) : -60.0f;
        const float share = std::clamp ((std::max (db, -60.0f) + 60.0f) / 60.0f, 0.0f, 1.0f);
        g.setColour (v >= 0.99f ? theme::recordRed : theme::meterLow);
        g.fillRect (area.withWidth (share * area.getWidth()));
    }

    // Number
    const float nameFont = m.compact() ? 10.0f : 12.0f;
    g.setFont (juce::Font (m.compact() ? 9.5f : 11.0f, isCurrent ? juce::Font::bold : juce::Font::plain));
    g.setColour (isCurrent ? theme::accent : theme::textDim);
    textcache::drawFittedText (g, i == 0 ? juce::String ("M") : juce::String (i), { x, 4, w, 13 }, juce::Justification::centred, 1, 0.6f);

    // Icon
    if (ins.icon != 0)
    {
        const int side = w < 18 ? w - 2 : 16;
        ui::drawTrackIcon (g, ui::trackIconGlyph (ins.icon), juce::Rectangle<int> (x + (w - side) / 2, 19, side, side).toFloat(),
                           ins.muted ? theme::textFaint : theme::text.withAlpha (0.88f));
    }

    // Effect indicator
    if (m.showFxCount && ! ins.effects.empty())
    {
        const bool anyOn = std::any_of (ins.effects.begin(), ins.effects.end(), [] (const EffectSlot& s) { return s.on; });
        g.setColour (anyOn ? theme::blue : theme::textFaint);
        if (w < 56)
            g.fillRect (x + w - 7, 8, 4, 4);
        else
        {
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            textcache::drawText (g, "FX" + juce::String ((int) ins.effects.size()), juce::Rectangle<int> (x + w - 26, 4, 23, 13).toFloat(), juce::Justification::centredRight, false);
        }
    }

    // Name
    const auto nameText = juce::String::fromUTF8 (ins.name.c_str());
    g.setFont (juce::Font (nameFont, isCurrent ? juce::Font::bold : juce::Font::plain));
    g.setColour (ins.muted ? theme::textFaint : (hot (Header) ? theme::text : theme::text.withAlpha (0.9f)));
    int nameWidth = w;
    const auto& standIns = engine.getStandInInserts();
    const bool standIn = std::find (standIns.begin(), standIns.end(), i) != standIns.end();
    auto standInBadge = [&g] (juce::Rectangle<float> box) {
        g.setColour (theme::badge.withAlpha (0.85f));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (theme::background);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        textcache::drawText (g, "R", box, juce::Justification::centred, false);
    };
    if (m.extraLarge())
    {
        if (standIn)
            standInBadge ({ fx + 1.0f, 38.5f, 13.0f, 13.0f });
        g.setFont (juce::Font (nameFont, isCurrent ? juce::Font::bold : juce::Font::plain));
        g.setColour (ins.muted ? theme::textFaint : (hot (Header) ? theme::text : theme::text.withAlpha (0.9f)));
        textcache::drawFittedText (g, nameText, { x + 3 + (standIn ? 16 : 0), 38, w - 6 - (standIn ? 16 : 0), 14 }, juce::Justification::centred, 1, 0.65f);
    }
    else
    {
        if (! m.compact())
            nameWidth = w - 2 * m.meterWidth < 23 ? 14 : w - 2 * m.meterWidth - 8;
        auto area = juce::Rectangle<int> (x, r.nameY, nameWidth, r.nameHeight).reduced (4, 8);
        if (standIn && ! area.isEmpty())
        {
            standInBadge ({ (float) area.getCentreX() - 6.5f, (float) area.getBottom() - 13.0f, 13.0f, 13.0f });
            area.removeFromBottom (16);
            g.setFont (juce::Font (nameFont, isCurrent ? juce::Font::bold : juce::Font::plain));
            g.setColour (ins.muted ? theme::textFaint : (hot (Header) ? theme::text : theme::text.withAlpha (0.9f)));
        }
        if (! area.isEmpty())
        {
            juce::Graphics::ScopedSaveState save (g);
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, (float) area.getCentreX(),
                                                             (float) area.getCentreY()));
            const auto turned = juce::Rectangle<int> (area.getHeight(), area.getWidth()).withCentre (area.getCentre());
            textcache::drawFittedText (g, nameText, turned, juce::Justification::centredLeft, 1, 0.8f);
        }
        if (i > 0 && m.layout >= 3 && m.layout <= 5)
        {
            const auto box = juce::Rectangle<float> ((float) (x + nameWidth + 2), (float) (r.nameY + 6),
                                                     (float) (w - nameWidth - 6), (float) (r.nameHeight - 12));
            g.setColour (theme::darkest.withAlpha (0.8f));
            g.fillRoundedRectangle (box, 2.0f);
            const float barWidth = (float) ((w - nameWidth - 9) / 2);
            for (int k = 0; k < 2; ++k)
            {
                const float level = (size_t) (2 * i + k) < meters.size() ? meters[(size_t) (2 * i + k)].level : 0.0f;
                const float h = meterProp (level) * (float) (r.nameHeight - 14);
                g.setColour (levelColour (level));
                g.fillRect ((float) (x + nameWidth + 3) + (float) k * (barWidth + 1.0f), (float) (r.nameY + r.nameHeight - 7) - h, barWidth, h);
            }
        }
    }

    // Delay compensation readout of the master
    if (i == 0 && ! m.compact())
        if (const int pdc = engine.totalDelayCompensation(); pdc > 0)
        {
            const double ms = pdc * 1000.0 / std::max (engine.getTransport().sampleRate.load(), 1.0);
            g.setFont (10.0f);
            g.setColour (theme::textDim);
            textcache::drawFittedText (g, "PDC " + juce::String (ms, 1) + " ms", { x + 30, r.buttonsY, std::max (fullWidth (0) - 36, 0), r.buttonsHeight },
                              juce::Justification::centredLeft, 1, 0.8f);
        }

    // Knobs
    const float side = m.extraLarge() ? 22.0f : (float) (m.knobUnit - 6);
    const auto panArea = regionBounds (Pan, i).toFloat();
    theme::drawKnob (g, juce::Rectangle<float> (side, side).withCentre (panArea.getCentre()), (livePan (i) + 1.0f) * 0.5f, true,
                     dragged && dragPart == Pan ? theme::accent : theme::blue, hot (Pan) || (dragged && dragPart == Pan));
    if (! m.compact())
    {
        const auto stereoArea = regionBounds (Stereo, i).toFloat();
        theme::drawKnob (g, juce::Rectangle<float> (side, side).withCentre (stereoArea.getCentre()), (ins.stereo + 1.0f) * 0.5f, true,
                         dragged && dragPart == Stereo ? theme::accent : theme::valueLight, hot (Stereo) || (dragged && dragPart == Stereo));
    }

    // Mute and solo
    const auto muteArea = regionBounds (Mute, i).toFloat();
    const auto dot = juce::Rectangle<float> (nameFont, nameFont).withCentre (muteArea.getCentre());
    g.setColour (ins.muted ? theme::gridBar : theme::muteOff);
    g.fillEllipse (dot);
    if (! ins.muted || hot (Mute))
    {
        g.setColour (hot (Mute) ? theme::textDim : theme::muteOff.withAlpha (0.25f));
        g.drawEllipse (dot.expanded (2.0f), 1.0f);
    }
    if (i > 0)
    {
        const auto solo = regionBounds (Solo, i).toFloat().reduced (2.0f);
        g.setColour (ins.solo ? theme::accent : (hot (Solo) ? theme::controlDown : theme::darkest));
        g.fillRoundedRectangle (solo, 3.0f);
        g.setColour (ins.solo ? theme::white : (hot (Solo) ? theme::text : theme::textDim));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        textcache::drawText (g, "S", solo, juce::Justification::centred, false);
    }

    paintMeter (g, i);
    paintFader (g, song, i);

    // Output label of an insert with its own output
    if (mixerinput::hasOwnOutput (ins, i == 0))
    {
        const int left = x + 2 * m.meterWidth + (m.compact() ? 0 : 4) + 6 + (i == 0 ? 17 : 0);
        const juce::Rectangle<int> box (left, r.faderTop, std::max (x + w - 6 - left, 0), 12);
        g.setColour (theme::darkest.withAlpha (0.85f));
        g.fillRoundedRectangle (box.toFloat(), 3.0f);
        const auto label = mixerinput::outputChannelName (engine, i, true);
        g.setColour (label.contains ("?") ? theme::textFaint : theme::blue);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        textcache::drawFittedText (g, label, box, juce::Justification::centred, 1, 0.65f);
    }
    paintRouting (g, song, i);
}

void MixerStrips::paintMeter (juce::Graphics& g, int i)
{
    const auto& m = metrics();
    const auto area = meterBounds (i);
    if (! g.clipRegionIntersects (area.expanded (1)))
        return;
    const float height = (float) area.getHeight();
    const float top = (float) area.getY(), bottom = (float) area.getBottom();
    for (int k = 0; k < 2; ++k)
    {
        const float bx = (float) (area.getX() + k * (m.meterWidth + 2));
        const auto bar = juce::Rectangle<float> (bx, top, (float) m.meterWidth, height);
        g.setColour (theme::darkest);
        g.fillRoundedRectangle (bar, 1.5f);
        if ((size_t) (2 * i + k) >= meters.size())
            continue;
        const auto& s = meters[(size_t) (2 * i + k)];
        const float h = meterProp (s.level) * height;
        if (h > 0.0f)
        {
            juce::ColourGradient grad (theme::meterClip, bx, top, theme::meterLow, bx, bottom, false);
            grad.addColour (1.0 / 11.0, theme::meterClip);
            grad.addColour (2.0 / 11.0, theme::meterMid);
            grad.addColour (4.0 / 11.0, theme::meterLow);
            g.setGradientFill (grad);
            g.fillRect (bar.withTop (bottom - h));
        }
        if (s.peakHold > 0.001f)
        {
            g.setColour (s.peakHold >= 1.0f ? theme::meterClip : (s.peakHold >= 0.5f ? theme::meterMid : theme::text.withAlpha (0.85f)));
            g.fillRect (bx, std::max (top, bottom - 1.0f - meterProp (s.peakHold) * height), (float) m.meterWidth, 2.0f);
        }
        if (s.clipped)
        {
            g.setColour (theme::meterClip);
            g.fillRect (bx, top, (float) m.meterWidth, 4.0f);
        }
    }
    if (i == hoverInsert && hoverPart == Meter)
    {
        g.setColour (theme::textDim.withAlpha (0.5f));
        g.drawRect (area.getX() - 1, area.getY() - 1, 2 * m.meterWidth + 4, area.getHeight() + 2, 1);
    }
    if (i == 0)
    {
        // dB scale: marks kept in priority order while they stay 11 pixels apart
        std::vector<std::pair<int, float>> kept;
        for (int db : { 0, -12, -24, -48, -6, -36, 3, -3, -18, -9 })
        {
            const float y = bottom - meterProp (std::pow (10.0f, (float) db / 20.0f)) * height;
            if (std::all_of (kept.begin(), kept.end(), [y] (const auto& k) { return std::abs (k.second - y) >= 11.0f; }))
                kept.push_back ({ db, y });
        }
        std::sort (kept.begin(), kept.end());
        g.setFont (9.0f);
        const float tickX = (float) (area.getX() + 2 * m.meterWidth + 3);
        for (const auto& [db, y] : kept)
        {
            g.setColour (db == 0 ? theme::text : theme::textDim);
            g.fillRect (tickX, y - 0.5f, 2.0f, 1.0f);
            const float ty = std::clamp (y - 5.0f, top, bottom - 10.0f);
            textcache::drawText (g, (db > 0 ? "+" : "") + juce::String (db), juce::Rectangle<float> (tickX + 2.0f, ty, 15.0f, 10.0f),
                                 juce::Justification::centredRight, true);
        }
    }
}

void MixerStrips::paintFader (juce::Graphics& g, const Song& song, int i)
{
    const auto& ins = song.mixer[(size_t) i];
    const auto& m = metrics();
    const auto f = faderBounds (i);
    const float v = liveVolume (i);
    const float cx = (float) f.getX() + (float) f.getWidth() * 0.5f;
    const float top = (float) f.getY(), bottom = (float) f.getBottom(), height = (float) f.getHeight();
    const float yv = bottom - v * height;
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (cx - 2.0f, top, 4.0f, height, 2.0f);
    g.setColour (theme::controlOn.brighter (0.15f).withMultipliedAlpha (ins.muted ? 0.4f : 1.0f));
    g.fillRoundedRectangle (cx - 2.0f, yv, 4.0f, bottom - yv, 2.0f);
    const float unity = bottom - 0.8f * height;
    g.setColour (theme::textFaint);
    g.drawHorizontalLine ((int) std::lround (unity), (float) f.getX(), cx - 5.0f);
    g.drawHorizontalLine ((int) std::lround (unity), cx + 5.0f, (float) f.getRight());
    const float capWidth = (float) std::min (26, f.getWidth() + 2);
    const auto cap = juce::Rectangle<float> (capWidth, 12.0f).withCentre ({ cx, yv });
    const bool active = i == dragInsert && dragPart == Fader;
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.5f), 3.0f);
    g.setColour ((active || (i == hoverInsert && hoverPart == Fader)) ? juce::Colours::white : juce::Colour (0xffd4d7dd));
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour ((active ? theme::accent : theme::darkest).withAlpha (0.8f));
    g.fillRect (cap.getX() + 4.0f, cap.getY() + 5.25f, cap.getWidth() - 8.0f, 1.5f);
    if (m.showDbText)
    {
        g.setFont (11.0f);
        g.setColour (theme::textDim);
        textcache::drawFittedText (g, dbText (v), { xOf (i), rows().faderBottom + 3, drawnWidth (i), 14 }, juce::Justification::centred, 1, 0.65f);
    }
}

void MixerStrips::paintRouting (juce::Graphics& g, const Song& song, int i)
{
    const int n = (int) song.mixer.size();
    if (current <= 0 || i == current || i >= n || current >= n)
        return;
    const auto& m = metrics();
    const auto button = regionBounds (Route, i).toFloat();
    const juce::String label = (m.compact() ? juce::String() : juce::String::fromUTF8 ("\xe2\x86\x92 "));
    const bool routed = song.insertRoutesTo (current, i);
    auto hot = [&] (Part p) { return i == hoverInsert && hoverPart == p; };
    if (routed)
    {
        g.setColour (theme::accent);
        g.fillRoundedRectangle (button, 3.0f);
        if (hot (Route))
        {
            g.setColour (theme::accentBright);
            g.drawRoundedRectangle (button.reduced (0.5f), 3.0f, 1.0f);
        }
        g.setColour (theme::white);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        textcache::drawText (g, label + (i == 0 ? juce::String ("M") : juce::String (i)), button, juce::Justification::centred, true);
        const float side = m.compact() ? 16.0f : 22.0f;
        const bool dragged = i == dragInsert && dragPart == Send;
        theme::drawKnob (g, juce::Rectangle<float> (side, side).withCentre (regionBounds (Send, i).toFloat().getCentre()),
                         liveSend (current, i), false, dragged ? theme::accent : theme::accentBright, hot (Send) || dragged);
    }
    else if (song.canRoute (current, i))
    {
        g.setColour (hot (Route) ? theme::controlDown : theme::darkest);
        g.fillRoundedRectangle (button, 3.0f);
        if (hot (Route))
        {
            g.setColour (theme::textDim);
            g.drawRoundedRectangle (button.reduced (0.5f), 3.0f, 1.0f);
        }
        g.setColour (theme::textDim);
        g.setFont (10.0f);
        textcache::drawText (g, label + (i == 0 ? juce::String ("M") : juce::String (i)), button, juce::Justification::centred, true);
    }
    else if (i > 0 && song.insertRoutesTo (i, current))
    {
        g.setColour (theme::blue.withAlpha (0.18f));
        g.fillRoundedRectangle (button, 3.0f);
        g.setColour (theme::blue);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        textcache::drawText (g, label + juce::String (current), button, juce::Justification::centred, true);
    }
}

void MixerStrips::paintWires (juce::Graphics& g, const Song& song)
{
    const int n = (int) song.mixer.size();
    const int c = current;
    if (c <= 0 || c >= n)
        return;
    const float y0 = (float) (getHeight() - 15);
    auto centreOf = [this] (int i) { return (float) xOf (i) + (float) (fullWidth (i) - 4) * 0.5f; };
    auto wire = [&] (int a, int b, juce::Colour colour, float thickness) {
        const float xa = centreOf (a), xb = centreOf (b);
        juce::Path p;
        p.startNewSubPath (xa, y0);
        p.cubicTo (xa, y0 + 14.0f, xb, y0 + 14.0f, xb, y0);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse (xb - 2.5f, y0 - 2.5f, 5.0f, 5.0f);
    };
    for (int i = 1; i < n; ++i)
        if (i != c && song.insertRoutesTo (i, c))
            wire (i, c, theme::blue.withAlpha (0.85f), 1.5f);
    const auto& ins = song.mixer[(size_t) c];
    if (ins.toMaster)
        wire (c, 0, theme::accent.withAlpha (0.4f), 1.0f);
    for (const auto& s : ins.sends)
        if (s.target > 0 && s.target < n)
            wire (c, s.target, theme::accent.withAlpha (0.5f + 0.5f * std::clamp (s.level, 0.0f, 1.0f)), 1.8f);
    g.setColour (theme::accent);
    g.fillEllipse ((float) xOf (c) + (float) (fullWidth (c) - 4) * 0.5f - 3.0f, y0 - 3.0f, 6.0f, 6.0f);
}
} // namespace kelv
