#include "io/drp/DrpWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::drpexport
{
namespace
{
    constexpr std::uint32_t defaultTrackColour = 0x485156;
    constexpr int playlistTracks = 500;

    std::uint32_t swapRedBlue (std::uint32_t rgb) noexcept
    {
        return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
    }

    void putI32 (ByteVector& out, std::int32_t v) { putU32 (out, (std::uint32_t) v); }

    void setU32 (ByteVector& b, size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (std::uint8_t) (v >> (8 * i));
    }
    void setI32 (ByteVector& b, size_t at, std::int32_t v) { setU32 (b, at, (std::uint32_t) v); }
    void setF32 (ByteVector& b, size_t at, float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, 4);
        setU32 (b, at, bits);
    }
    void setF64 (ByteVector& b, size_t at, double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        setU32 (b, at, (std::uint32_t) bits);
        setU32 (b, at + 4, (std::uint32_t) (bits >> 32));
    }

    void putVarint (ByteVector& out, std::uint64_t n)
    {
        do
        {
            auto b = (std::uint8_t) (n & 0x7F);
            n >>= 7;
            if (n != 0)
                b |= 0x80;
            out.push_back (b);
        } while (n != 0);
    }

    void putText (ByteVector& out, int id, const std::string& text) { putDataEvent (out, id, toUtf16Text (text)); }

    std::uint32_t floatBits (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, 4);
        return bits;
    }

    //==============================================================================
    void writeHead (ByteVector& out, const drp::Project& p, const DrTarget& target)
    {
        ByteVector version (target.drVersion.begin(), target.drVersion.end());
        version.push_back (0);
        putDataEvent (out, 199, version);
        putDwordEvent (out, 159, target.drBuild);
        putDwordEvent (out, 169, 15);
        putByteEvent (out, 28, 1);
        putByteEvent (out, 37, 1);
        const double t = p.tempo < 10.0 ? 10.0 : p.tempo > 522.0 ? 522.0 : p.tempo;
        putDwordEvent (out, 156, std::lround (t * 1000.0));
        putWordEvent (out, 67, std::clamp (p.selectedPattern, 1, 999));
        putByteEvent (out, 9, p.loopActive == 1 ? 1 : 0);
        putByteEvent (out, 11, std::clamp (p.swing, 0, 128));
        putWordEvent (out, 80, std::clamp (p.mainPitch, -1200, 1200));
        putByteEvent (out, 17, std::clamp (p.timeSigNumerator, 1, 32));
        putByteEvent (out, 18, 4);
        putByteEvent (out, 35, p.signatureTimeSettings ? 1 : 0);
        putByteEvent (out, 23, p.panLaw);
        putByteEvent (out, 44, p.autoCrossfades ? 1 : 0);
        putByteEvent (out, 30, p.playTruncatedNotes ? 1 : 0);
        putByteEvent (out, 10, p.showInfo ? 1 : 0);
        putText (out, 194, p.title);
        putText (out, 206, p.genre);
        putText (out, 207, p.artists);
        putDwordEvent (out, 167, 0);
        putText (out, 202, p.dataPath);
        auto comments = p.comments;
        std::replace (comments.begin(), comments.end(), '\n', '\r');
        putText (out, 195, comments);
        if (! p.url.empty())
            putText (out, 197, p.url);
        ByteVector times;
        putF64 (times, p.createdAt);
        putF64 (times, p.workTime);
        putDataEvent (out, 237, times);
        if (p.groupNames.empty())
            putText (out, 231, "Unsorted");
        for (const auto& g : p.groupNames)
            putText (out, 231, g);
        putDwordEvent (out, 146, -1);
        putDataEvent (out, 216, controllerEventBytes (p.controlEvents));
    }

    ByteVector noteBytes (std::vector<drp::Note> notes)
    {
        std::stable_sort (notes.begin(), notes.end(), [] (const drp::Note& a, const drp::Note& b) { return a.position < b.position; });
        ByteVector out;
        out.reserve (notes.size() * 24);
        for (const auto& n : notes)
        {
            putU32 (out, n.position);
            putU16 (out, n.flags);
            putU16 (out, n.rackChannel);
            putU32 (out, n.length);
            putU16 (out, n.key);
            putU16 (out, n.group);
            out.push_back (n.finePitch);
            out.push_back (n.extra);
            out.push_back (n.release);
            out.push_back (n.midiChannel);
            out.push_back (n.pan);
            out.push_back (n.velocity);
            out.push_back (n.modX);
            out.push_back (n.modY);
        }
        return out;
    }

    void writePatterns (ByteVector& out, const drp::Project& p)
    {
        for (const auto& pattern : p.patterns)
        {
            if (pattern.notes.empty() && pattern.controlEvents.empty())
                continue;
            putWordEvent (out, 65, pattern.number);
            if (! pattern.controlEvents.empty())
                putDataEvent (out, 223, controllerEventBytes (pattern.controlEvents));
            if (! pattern.notes.empty())
                putDataEvent (out, 224, noteBytes (pattern.notes));
        }
    }

    ByteVector linkRecord (std::uint32_t source, std::uint32_t control)
    {
        ByteVector r;
        putU32 (r, source);
        putU32 (r, 0);
        putU32 (r, control);
        putU32 (r, 8);
        putU32 (r, 469);
        return r;
    }

    void writeLinks (ByteVector& out, const drp::Project& p)
    {
        for (const auto& link : p.automationLinks)
            putDataEvent (out, 227, linkRecord ((std::uint32_t) link.channel << 16, link.target));
        for (const auto& link : p.controllerLinks)
            putDataEvent (out, 227, linkRecord (link.source, link.target));
    }

    void writePatternInfo (ByteVector& out, const drp::Project& p)
    {
        for (const auto& pattern : p.patterns)
        {
            const bool loops = pattern.looped || ! pattern.channelLoops.empty();
            if (pattern.name.empty() && ! pattern.hasColour && pattern.markers.empty() && ! loops && pattern.length == 0)
                continue;
            putWordEvent (out, 65, pattern.number);
            if (! pattern.name.empty())
                putText (out, 193, pattern.name);
            if (pattern.hasColour)
                putDwordEvent (out, 150, swapRedBlue ((std::uint32_t) pattern.colour));
            putDwordEvent (out, 157, -1);
            putDwordEvent (out, 158, -1);
            putTimeMarkers (out, pattern.markers);
            if (pattern.looped)
                putByteEvent (out, 26, 1);
            if (loops)
            {
                putDwordEvent (out, 162, std::clamp (pattern.loopMode, 1, 3));
                for (const auto& loop : pattern.channelLoops)
                {
                    putDwordEvent (out, 160, loop.channel);
                    putDwordEvent (out, 161, loop.length);
                }
            }
            putDwordEvent (out, 164, pattern.length);
            putByteEvent (out, 52, 0);
            putDwordEvent (out, 171, 0);
            putText (out, 252, {});
            putText (out, 253, "0,0,0,0,0,0,0,0,0,0,0,0");
        }
    }

    //==============================================================================
    ByteVector channelParams (const drp::Channel& c)
    {
        auto b = defaultChannelParams();
        b[9] = c.removeDc ? 1 : 0;
        b[10] = (std::uint8_t) c.delayFlags;
        b[11] = c.mainPitchEnabled ? 1 : 0;
        setI32 (b, 40, c.arpDirection);
        setI32 (b, 44, c.arpRange);
        setI32 (b, 48, c.arpChord);
        setI32 (b, 52, c.arpTime);
        setI32 (b, 56, c.arpGate);
        b[60] = c.arpSlide ? 1 : 0;
        b[62] = c.fullPorta ? 1 : 0;
        b[63] = c.addRoot ? 1 : 0;
        const auto gate = (std::uint16_t) std::clamp (c.timeGate, 0, 65535);
        b[64] = (std::uint8_t) gate;
        b[65] = (std::uint8_t) (gate >> 8);
        setI32 (b, 68, c.keyRegionLow);
        setI32 (b, 72, c.keyRegionHigh);
        setI32 (b, 76, c.paramsWord76);
        b[80] = c.normalize ? 1 : 0;
        b[81] = c.inverted ? 1 : 0;
        b[83] = (std::uint8_t) c.declickMode;
        setI32 (b, 84, c.crossfade);
        setI32 (b, 88, c.trim);
        setI32 (b, 92, c.arpRepeat);
        setF32 (b, 96, c.stretchTime);
        setI32 (b, 100, c.stretchPitch);
        setI32 (b, 104, c.stretchMultiplier);
        setI32 (b, 108, c.stretchMode);
        setI32 (b, 112, c.paramsWord112);
        setF64 (b, 128, c.sampleStart);
        setF64 (b, 136, c.sampleLength);
        setF64 (b, 144, c.sampleOffset);
        return b;
    }

    ByteVector trackingRecord (const drp::Tracking& t, std::int32_t defaultMiddle)
    {
        ByteVector r;
        putI32 (r, t.present ? t.middle : defaultMiddle);
        putI32 (r, t.present ? t.pan : 0);
        putI32 (r, t.present ? t.modX : 0);
        putI32 (r, t.present ? t.modY : 0);
        return r;
    }

    ByteVector envelopeRecord (const drp::Envelope& e, int k)
    {
        if (e.present && e.rawLength >= 68)
            return ByteVector (e.raw.begin(), e.raw.begin() + 68);
        auto r = defaultEnvelopeLfo (k);
        if (e.present)
        {
            const std::int32_t values[14] = { e.flags,      e.enabled ? 1 : 0, e.predelay,  e.attack,    e.hold,
                                              e.decay,      e.sustain,         e.release,   e.amount,    e.lfoPredelay,
                                              e.lfoAttack,  e.lfoAmount,       e.lfoSpeed,  e.lfoShape };
            for (int i = 0; i < 14; ++i)
                setI32 (r, (size_t) i * 4, values[i]);
        }
        return r;
    }

    ByteVector automationRecord (const std::vector<drp::AutomationPoint>& points)
    {
        static const std::uint8_t tail[112] = {
            0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x80, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xB2, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        };
        ByteVector r;
        r.reserve (21 + 24 * points.size() + 112);
        putU32 (r, 1);
        putU32 (r, 64);
        r.push_back (0);
        putU32 (r, 4);
        putU32 (r, 3);
        putU32 (r, (std::uint32_t) points.size());
        double previous = 0.0;
        for (const auto& point : points)
        {
            putF64 (r, point.position - previous);
            previous = point.position;
            putF64 (r, point.value);
            putF32 (r, point.tension);
            r.push_back (point.shape);
            r.push_back (0);
            r.push_back (0);
            r.push_back (0);
        }
        r.insert (r.end(), tail, tail + 112);
        return r;
    }

    void writeChannel (ByteVector& out, const drp::Channel& c)
    {
        putWordEvent (out, 64, c.number);
        putByteEvent (out, 21, c.type == 255 ? 0 : c.type);
        putText (out, 201, c.pluginName);
        const bool plugin = ! c.pluginName.empty();
        putDataEvent (out, 212, wrapperHeader (0, 0, plugin, c.wrapperFlags >= 0 ? c.wrapperFlags : plugin ? 336 : 80));
        putText (out, 203, c.name);
        putDwordEvent (out, 155, c.icon);
        if (c.colour != 0)
            putDwordEvent (out, 128, swapRedBlue ((std::uint32_t) c.colour));
        putByteEvent (out, 41, 0);
        if (! c.pluginState.empty())
            putDataEvent (out, 213, c.pluginState);
        putByteEvent (out, 0, c.enabled ? 1 : 0);
        ByteVector echo;
        for (auto v : { c.delayFeedback, c.delayPan, c.delayPitchShift, c.delayEchoes, c.delayTime })
            putI32 (echo, v);
        putDataEvent (out, 209, echo);
        putDwordEvent (out, 138, ((std::uint32_t) c.delayResoHigh << 16) | ((std::uint32_t) c.delayReso & 0xFFFF));
        putDwordEvent (out, 139, ((std::uint32_t) c.reverbHigh << 16) | ((std::uint32_t) c.reverb & 0xFFFF));
        putWordEvent (out, 89, c.shiftDelay);
        putWordEvent (out, 97, c.swingMix);
        putByteEvent (out, 48, 0);
        putWordEvent (out, 69, c.fx);
        putWordEvent (out, 86, c.fx3);
        putWordEvent (out, 71, c.cutoff);
        putWordEvent (out, 83, c.resonance);
        putWordEvent (out, 74, c.preamp);
        putWordEvent (out, 75, c.decay);
        putWordEvent (out, 76, c.attack);
        putWordEvent (out, 85, c.stereoDelay);
        putDwordEvent (out, 131, ((std::uint32_t) c.fxSineHigh << 16) | ((std::uint32_t) c.fxSine & 0xFFFF));
        putWordEvent (out, 70, c.fadeStereo);
        putWordEvent (out, 104, std::max (c.insert, 0));
        putByteEvent (out, 50, c.ghostVisible ? 1 : 0);
        ByteVector levels;
        for (auto v : { c.pan, c.volume, c.pitchShift, c.filterModX, c.filterModY, c.filterType })
            putI32 (levels, v);
        putDataEvent (out, 219, levels);
        ByteVector adjust;
        for (auto v : { c.panAdjust, c.volumeAdjust, 0, 0, 0 })
            putI32 (adjust, v);
        putDataEvent (out, 229, adjust);
        ByteVector poly;
        putI32 (poly, c.maxVoices);
        putI32 (poly, c.slideTime);
        poly.push_back ((std::uint8_t) ((c.mono ? 1 : 0) | (c.porta ? 2 : 0)));
        putDataEvent (out, 221, poly);
        putDataEvent (out, 215, channelParams (c));
        putDwordEvent (out, 132, ((std::uint32_t) c.cutByGroup << 16) | ((std::uint32_t) c.cutGroup & 0xFFFF));
        putDwordEvent (out, 144, c.layerFlags);
        for (auto child : c.layerChildren)
            putWordEvent (out, 94, child);
        putDwordEvent (out, 145, std::max (c.groupIndex, 0));
        if (c.type == 5)
            putDataEvent (out, 234, automationRecord (c.automation));
        putByteEvent (out, 32, c.locked ? 1 : 0);
        putDataEvent (out, 228, trackingRecord (c.tracking[0], 100));
        putDataEvent (out, 228, trackingRecord (c.tracking[1], 60));
        for (int k = 0; k < 5; ++k)
            putDataEvent (out, 218, envelopeRecord (c.envelopes[(size_t) k], k));
        if (c.rootNote >= 0)
            putDwordEvent (out, 135, c.rootNote);
        if (c.fineTune != 0)
            putDwordEvent (out, 142, c.fineTune);
        putDwordEvent (out, 143, c.samplerFlags < 0 ? 2 : c.samplerFlags);
        putByteEvent (out, 20, c.pingPongLoop ? 1 : 0);
        if (! c.samplePath.empty())
            putText (out, 196, c.samplePath);
        putDwordEvent (out, 170, -1);
        putByteEvent (out, 51, 0);
    }

    //==============================================================================
    ByteVector playlistBytes (std::vector<drp::PlaylistItem> items)
    {
        std::stable_sort (items.begin(), items.end(),
                          [] (const drp::PlaylistItem& a, const drp::PlaylistItem& b) { return (std::uint32_t) a.position < (std::uint32_t) b.position; });
        ByteVector out;
        out.reserve (items.size() * 88);
        std::uint32_t running = 0;
        for (const auto& item : items)
        {
            const bool clip = item.isChannelItem != 0;
            putU32 (out, (std::uint32_t) item.position);
            putU16 (out, 20480);
            putU16 (out, clip ? item.number : item.number + 20480);
            putU32 (out, (std::uint32_t) item.length);
            putU16 (out, item.track < 0 ? 499 : item.track >= 499 ? 0 : 499 - item.track);
            putU16 (out, 0);
            putU16 (out, 120);
            putU16 (out, (item.flags & 0xFFFF) == 0 ? 64 : item.flags);
            putU32 (out, 0x80806440u);
            putU32 (out, floatBits (item.startOffset));
            putU32 (out, floatBits (item.endOffset));
            putU32 (out, ++running);
            putF32 (out, item.fadeIn);
            putU32 (out, 0);
            putF32 (out, item.fadeOut);
            putU32 (out, 0);
            putF32 (out, item.gain);
            putU32 (out, 0);
            putF32 (out, item.pitch);
            putF64 (out, item.speed);
            putU32 (out, item.itemFlag ? 1u : 0u);
            putU32 (out, 0xFFFFFFFFu);
            putU32 (out, 0);
            putU32 (out, 0);
        }
        return out;
    }

    ByteVector trackRecord (const drp::Track& t)
    {
        auto r = defaultTrackData (t.index);
        setU32 (r, 4, swapRedBlue ((std::uint32_t) t.colour & 0xFFFFFFu));
        setI32 (r, 8, t.icon);
        r[12] = t.enabled ? 1 : 0;
        setF32 (r, 13, t.height);
        setI32 (r, 17, t.lockedHeight);
        r[21] = t.contentLocked ? 1 : 0;
        setI32 (r, 22, t.motion);
        setI32 (r, 26, t.press);
        setI32 (r, 30, t.triggerSync);
        setU32 (r, 34, t.queued ? 1u : 0u);
        setU32 (r, 38, t.tolerant ? 1u : 0u);
        setI32 (r, 42, t.positionSync);
        r[46] = t.grouped ? 1 : 0;
        setI32 (r, 49, t.trackMode);
        setI32 (r, 53, t.trackInsert);
        setI32 (r, 57, t.trackChannel);
        r[61] = t.groupExpanded ? 1 : 0;
        return r;
    }

    void writeArrangements (ByteVector& out, const drp::Project& p)
    {
        for (const auto& a : p.arrangements)
        {
            putWordEvent (out, 99, a.number);
            putText (out, 241, a.name.empty() ? "Arrangement" : a.name);
            putByteEvent (out, 36, 0);
            putDataEvent (out, 233, playlistBytes (a.items));
            putTimeMarkers (out, a.markers);
            std::vector<const drp::Track*> byIndex ((size_t) playlistTracks, nullptr);
            for (const auto& t : a.tracks)
                if (t.index >= 0 && t.index < playlistTracks)
                    byIndex[(size_t) t.index] = &t;
            for (int i = 0; i < playlistTracks; ++i)
            {
                drp::Track fallback;
                fallback.index = i;
                const auto& t = byIndex[(size_t) i] != nullptr ? *byIndex[(size_t) i] : fallback;
                putDataEvent (out, 238, trackRecord (t));
                if (! t.name.empty())
                    putText (out, 239, t.name);
                putByteEvent (out, 43, ((std::uint32_t) t.colour & 0xFFFFFFu) != defaultTrackColour ? 1 : 0);
            }
        }
    }

    //==============================================================================
    drp::Insert defaultInsert (int i, int n)
    {
        drp::Insert d;
        d.index = i;
        const bool edge = i == 0 || i == n - 1;
        d.flags = edge ? 12u : 76u;
        if (! edge)
            d.routes = { 0 };
        d.monitorMode = i == n - 1 ? 1 : -1;
        return d;
    }

    void writeInsert (ByteVector& out, const drp::Insert& insert, int i, int n)
    {
        if (insert.icon > 0)
            putWordEvent (out, 95, insert.icon);
        if (insert.colour != 0)
            putDwordEvent (out, 149, swapRedBlue ((std::uint32_t) insert.colour));
        if (! insert.name.empty())
            putText (out, 204, insert.name);
        putByteEvent (out, 42, insert.colourEnabled > 0 || (insert.colourEnabled != 0 && insert.colour != 0) ? 1 : 0);
        ByteVector head;
        putF32 (head, insert.latency);
        putU32 (head, insert.flags);
        putU32 (head, 0);
        putDataEvent (out, 236, head);

        std::array<const drp::Slot*, 10> slots {};
        for (const auto& s : insert.slots)
            if (s.index >= 0 && s.index < 10)
                slots[(size_t) s.index] = &s;
        for (int s = 0; s < 10; ++s)
        {
            if (const auto* slot = slots[(size_t) s])
            {
                putText (out, 201, slot->pluginName);
                const std::int32_t flags = slot->wrapperFlags >= 0 ? slot->wrapperFlags : slot->pluginName == drp::wrapperPluginName ? 320 : 352;
                putDataEvent (out, 212, wrapperHeader ((std::uint32_t) i, (std::uint32_t) s, true, flags));
                putDwordEvent (out, 155, 0);
                putDwordEvent (out, 128, 0x6A655C);
                putByteEvent (out, 41, 0);
                putDataEvent (out, 213, slot->state);
            }
            putWordEvent (out, 98, s);
        }

        ByteVector routes;
        for (auto route : insert.routes)
        {
            const auto t = (std::uint32_t) route;
            if (t >= (std::uint32_t) n || t == (std::uint32_t) i)
                continue;
            if (routes.size() < t + 1)
                routes.resize (t + 1, 0);
            routes[t] = 1;
        }
        if (routes.empty())
            routes.push_back (0);
        putDataEvent (out, 235, routes);
        putDwordEvent (out, 165, insert.recordSource < 0 ? 3 : insert.recordSource);
        putDwordEvent (out, 166, insert.monitorMode < 0 ? 0 : insert.monitorMode);
        putByteEvent (out, 49, insert.latencyMode);
        putDwordEvent (out, 154, insert.input);
        putDwordEvent (out, 147, insert.output == -2 ? (i == 0 ? 0 : -1) : insert.output);
    }

    void writeMixer (ByteVector& out, const drp::Project& p, const DrTarget& target)
    {
        ByteVector globals;
        for (int i = 0; i < 4; ++i)
            putU32 (globals, 0);
        putF32 (globals, 2.5f);
        putU32 (globals, 0);
        putU32 (globals, 20);
        putDataEvent (out, 242, globals);
        putWordEvent (out, 100, std::max (p.currentArrangement, 0));
        putByteEvent (out, 29, p.delayCompensation ? 1 : 0);
        putByteEvent (out, 39, p.compensateAutomations ? 1 : 0);
        putByteEvent (out, 40, p.fastDeclick ? 1 : 0);
        putByteEvent (out, 31, p.performanceMode ? 1 : 0);
        putByteEvent (out, 38, 1);

        std::int64_t n = target.insertCount;
        n = std::max<std::int64_t> (n, p.inserts.empty() ? 2 : (std::int64_t) p.inserts.back().index + 2);
        const int count = (int) std::clamp<std::int64_t> (n, 3, 502);
        putWordEvent (out, 103, count);

        std::vector<const drp::Insert*> byIndex ((size_t) count, nullptr);
        for (const auto& insert : p.inserts)
            if (insert.index >= 0 && insert.index < count)
                byIndex[(size_t) insert.index] = &insert;
        for (int i = 0; i < count; ++i)
        {
            if (byIndex[(size_t) i] != nullptr)
                writeInsert (out, *byIndex[(size_t) i], i, count);
            else
                writeInsert (out, defaultInsert (i, count), i, count);
        }

        MixerParamTable table;
        table.addDefault (0x40000000u, 12800);
        static const std::int32_t eqFrequencies[3] = { 5777, 33145, 55825 };
        for (int i = 0; i < count; ++i)
        {
            for (int s = 0; s < 10; ++s)
            {
                table.addDefault (mixerParamId (i, s, 0x1F00), 1);
                table.addDefault (mixerParamId (i, s, 0x1F01), 12800);
            }
            table.addDefault (mixerParamId (i, 0, 0x1FC0), 12800);
            table.addDefault (mixerParamId (i, 0, 0x1FC1), 0);
            table.addDefault (mixerParamId (i, 0, 0x1FC2), 0);
            for (int k = 0; k < 3; ++k)
                table.addDefault (mixerParamId (i, 0, 0x1FD0 + k), 0);
            for (int k = 0; k < 3; ++k)
                table.addDefault (mixerParamId (i, 0, 0x1FD8 + k), eqFrequencies[k]);
            for (int k = 0; k < 3; ++k)
                table.addDefault (mixerParamId (i, 0, 0x1FE0 + k), 17500);
        }
        for (const auto& param : p.mixerParams)
            table.set (param.control, param.value);
        putDataEvent (out, 225, table.bytes());
    }

    void writeEnd (ByteVector& out, const drp::Project& p)
    {
        putDwordEvent (out, 133, 0);
        ByteVector scale;
        putI32 (scale, p.hasScale ? p.scaleRoot : -2);
        putI32 (scale, p.hasScale ? p.scale : 0);
        putDataEvent (out, 243, scale);
        putByteEvent (out, 47, 0);
    }
} // namespace

//==============================================================================
void putU16 (ByteVector& out, int value)
{
    out.push_back ((std::uint8_t) value);
    out.push_back ((std::uint8_t) (value >> 8));
}

void putU32 (ByteVector& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

void putF32 (ByteVector& out, float value) { putU32 (out, floatBits (value)); }

void putF64 (ByteVector& out, double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, 8);
    putU32 (out, (std::uint32_t) bits);
    putU32 (out, (std::uint32_t) (bits >> 32));
}

void putByteEvent (ByteVector& out, int id, int value)
{
    out.push_back ((std::uint8_t) id);
    out.push_back ((std::uint8_t) value);
}

void putWordEvent (ByteVector& out, int id, int value)
{
    out.push_back ((std::uint8_t) id);
    putU16 (out, value);
}

void putDwordEvent (ByteVector& out, int id, std::int64_t value)
{
    out.push_back ((std::uint8_t) id);
    putU32 (out, (std::uint32_t) value);
}

void putDataEvent (ByteVector& out, int id, const ByteVector& payload)
{
    out.push_back ((std::uint8_t) id);
    putVarint (out, payload.size());
    out.insert (out.end(), payload.begin(), payload.end());
}

ByteVector toUtf16Text (const std::string& text)
{
    ByteVector out;
    out.reserve (text.size() * 2 + 2);
    auto unit = [&out] (std::uint32_t u)
    {
        out.push_back ((std::uint8_t) u);
        out.push_back ((std::uint8_t) (u >> 8));
    };
    const auto* s = reinterpret_cast<const std::uint8_t*> (text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        const std::uint8_t lead = s[i++];
        std::uint32_t cp;
        int more;
        if (lead >= 0xF0)
            cp = lead & 7u, more = 3;
        else if (lead >= 0xE0)
            cp = lead & 15u, more = 2;
        else if (lead >= 0xC0)
            cp = lead & 31u, more = 1;
        else
            cp = lead, more = 0;
        for (; more > 0 && i < n; --more)
            cp = cp * 64 + (s[i++] & 0x3Fu);
        if (cp < 0x10000)
        {
            unit (cp);
        }
        else
        {
            unit ((((cp - 0x10000) >> 10) + 0xD800) & 0xFFFF);
            unit ((cp & 0x3FF) | 0xDC00);
        }
    }
    unit (0);
    return out;
}

ByteVector controllerEventBytes (const std::vector<drp::ControlEvent>& events)
{
    ByteVector out;
    out.reserve (events.size() * 12);
    for (const auto& e : events)
    {
        putU32 (out, e.position);
        putU32 (out, e.control);
        putU32 (out, (std::uint32_t) e.value);
    }
    return out;
}

ByteVector wrapperHeader (std::uint32_t insert, std::uint32_t slot, bool describesPlugin, std::int32_t flags)
{
    ByteVector r;
    putU32 (r, insert);
    putU32 (r, slot);
    putI32 (r, describesPlugin ? 2 : -1);
    putU32 (r, 0);
    putI32 (r, flags);
    putU32 (r, describesPlugin ? 0 : 3);
    putU32 (r, 0);
    putU32 (r, 0);
    putU32 (r, 0);
    putU32 (r, 136);
    putU32 (r, 178);
    putU32 (r, 0);
    putU32 (r, 0);
    return r;
}

ByteVector defaultChannelParams()
{
    ByteVector b (168, 0);
    setU32 (b, 0, 0xFFFFFFFFu);
    b[8] = 1;
    b[11] = 1;
    setU32 (b, 12, 0xFFFFFFFFu);
    setU32 (b, 16, 0x3C);
    for (int i = 0; i < 5; ++i)
        setF32 (b, 20 + (size_t) i * 4, 1.0f);
    setI32 (b, 44, 1);
    setI32 (b, 48, -1);
    setI32 (b, 52, 1024);
    setI32 (b, 56, 48);
    b[62] = 1;
    b[64] = (std::uint8_t) (1447 & 0xFF);
    b[65] = (std::uint8_t) (1447 >> 8);
    setI32 (b, 72, 256);
    setI32 (b, 92, 3);
    setI32 (b, 112, 3);
    setU32 (b, 116, 0xFFFFFFFEu);
    setU32 (b, 120, 0xFFFFFFFFu);
    setF64 (b, 136, 1.0);
    setU32 (b, 152, 0xFFFFFFFFu);
    setF64 (b, 160, 0.5);
    return b;
}

ByteVector defaultEnvelopeLfo (int k)
{
    const std::int32_t values[17] = { k == 1 ? 4 : 0, 0, 100, 20000, 20000, 30000, 50, 20000, 0,
                                      100, 20000, 0, 32950, 0, 0, 0, k == 1 ? -101 : 0 };
    ByteVector r;
    r.reserve (68);
    for (auto v : values)
        putI32 (r, v);
    return r;
}

ByteVector defaultTrackData (int index)
{
    ByteVector r (70, 0);
    setI32 (r, 0, index + 1);
    setU32 (r, 4, swapRedBlue (defaultTrackColour));
    r[12] = 1;
    setF32 (r, 13, 1.0f);
    setI32 (r, 17, -1);
    setI32 (r, 30, 5);
    setU32 (r, 38, 1);
    setI32 (r, 53, -1);
    setI32 (r, 57, -1);
    r[61] = 1;
    return r;
}

void putTimeMarkers (ByteVector& out, const std::vector<drp::TimeMarker>& markers)
{
    for (const auto& m : markers)
    {
        putDwordEvent (out, 148, (std::int64_t) (((std::uint32_t) m.position & 0xFFFFFFu) | ((std::uint32_t) m.action << 24)));
        if (m.action == 8)
        {
            putByteEvent (out, 33, std::clamp (m.numerator, 1, 32));
            putByteEvent (out, 34, std::clamp (m.denominator, 1, 32));
        }
        putText (out, 205, m.name);
    }
}

void MixerParamTable::addDefault (std::uint32_t id, std::int32_t value)
{
    if (where.try_emplace (id, order.size()).second)
        order.emplace_back (id, value);
}

void MixerParamTable::set (std::uint32_t id, std::int32_t value)
{
    const auto [it, added] = where.try_emplace (id, order.size());
    if (added)
        order.emplace_back (id, value);
    else
        order[it->second].second = value;
}

ByteVector MixerParamTable::bytes() const
{
    ByteVector out;
    out.reserve (order.size() * 12);
    for (const auto& [id, value] : order)
    {
        putU32 (out, 0);
        putU32 (out, id);
        putU32 (out, (std::uint32_t) value);
    }
    return out;
}

ByteVector encodeDrp (const drp::Project& project, const DrTarget& target)
{
    ByteVector events;
    events.reserve (1 << 16);
    writeHead (events, project, target);
    writePatterns (events, project);
    writeLinks (events, project);
    bool infoWritten = false;
    for (const auto& channel : project.channels)
    {
        writeChannel (events, channel);
        if (! infoWritten)
        {
            writePatternInfo (events, project);
            infoWritten = true;
        }
    }
    if (! infoWritten)
        writePatternInfo (events, project);
    writeArrangements (events, project);
    writeMixer (events, project, target);
    writeEnd (events, project);

    ByteVector out;
    out.reserve (events.size() + 22);
    for (char c : { 'D', 'R', 'h', 'd' })
        out.push_back ((std::uint8_t) c);
    putU32 (out, 6);
    putU16 (out, 0);
    putU16 (out, (int) (project.channels.size() & 0xFFFF));
    putU16 (out, (project.ppq & 0xFFFF) != 0 ? project.ppq : 96);
    for (char c : { 'D', 'R', 'd', 't' })
        out.push_back ((std::uint8_t) c);
    putU32 (out, (std::uint32_t) events.size());
    out.insert (out.end(), events.begin(), events.end());
    return out;
}
} // namespace kelv::drpexport
