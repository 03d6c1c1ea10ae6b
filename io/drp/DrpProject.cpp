#include "io/drp/DrpProject.h"

#include "io/drp/DrpBytes.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace drp
{
namespace
{
    using namespace le;

    enum class Scope
    {
        Project,
        Channel,
        Arrangement,
        Mixer
    };

    float floatAt (const std::uint8_t* p) noexcept
    {
        const auto bits = u32At (p);
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    double doubleAt (const std::uint8_t* p) noexcept
    {
        const std::uint64_t bits = (std::uint64_t) u32At (p) | ((std::uint64_t) u32At (p + 4) << 32);
        double d;
        std::memcpy (&d, &bits, sizeof d);
        return d;
    }

    float floatFromBits (std::uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    /** A record list indexed by number, so that a file naming many records cannot make every
        lookup a long search; records are only ever appended, so indices stay valid. */
    template <typename Record>
    struct NumberIndex
    {
        std::unordered_map<std::int32_t, size_t> byNumber;

        Record& findOrAdd (std::vector<Record>& list, std::int32_t number)
        {
            const auto [it, added] = byNumber.try_emplace (number, list.size());
            if (added)
            {
                Record r;
                r.number = number;
                list.push_back (std::move (r));
            }
            return list[it->second];
        }
    };

    /** The reading state of one call. */
    class Interpreter
    {
    public:
        Interpreter (Project& p, ReadMode m) : project (p), mode (m)
        {
            if (mode == ReadMode::Preset)
            {
                scope = Scope::Channel;
                currentChannel = 0;
            }
            else if (mode == ReadMode::MixerState)
            {
                scope = Scope::Mixer;
                project.inserts.resize (2);
                project.inserts[1].index = 1;
            }
        }

        void apply (const Event& e)
        {
            if (applyStructure (e) || applyProjectWide (e) || applyPattern (e) || applyArrangement (e) || applyMixer (e))
                return;
            if (scope == Scope::Channel)
                applyToChannel (e);
        }

        /** What a file cut short lost, from how far the stream got (DR writes channels, then
            the playlist's arrangements, then the mixer). */
        std::string lostParts() const
        {
            switch (scope)
            {
                case Scope::Project:
                case Scope::Channel: return "channels after the last one read, the playlist and the mixer";
                case Scope::Arrangement: return "part of the playlist, and the mixer";
                case Scope::Mixer: return "part of the mixer";
            }
            return {};
        }

        void finish()
        {
            if (scope == Scope::Mixer)
                flushSlot();
            if (mode == ReadMode::MixerState)
                keepOwnMixerParams();

            const bool floatTimes = (project.formatFlags & 1u) != 0;
            for (auto& c : project.channels)
            {
                const float t = floatTimes ? floatFromBits (c.stretchTimeRaw) : (float) (std::int32_t) c.stretchTimeRaw;
                c.stretchTime = std::isfinite (t) && t >= 0.0f ? t : 0.0f;
            }
            for (auto& pattern : project.patterns)
                std::stable_sort (pattern.notes.begin(), pattern.notes.end(), [] (const Note& a, const Note& b) { return a.position < b.position; });
        }

    private:
        enum class MarkerList
        {
            None,
            Pattern,
            Arrangement
        };

        std::string text (const Event& e) const { return decodeText (e, project.versionNumber); }

        Channel& channel() { return channels.findOrAdd (project.channels, currentChannel); }
        Pattern& pattern() { return patterns.findOrAdd (project.patterns, currentPattern); }
        Arrangement& arrangement() { return arrangements.findOrAdd (project.arrangements, currentArrangementWork); }

        /** The arrangement that playlist data and markers outside a pattern go to: arrangement 0
            when no new-arrangement event came yet. */
        Arrangement& workArrangement()
        {
            if (currentArrangementWork < 0)
                currentArrangementWork = 0;
            return arrangement();
        }

        void leavePatternContext()
        {
            patternContext = false;
            markerTarget = MarkerList::None;
        }

        bool applyStructure (const Event& e)
        {
            switch (e.id)
            {
                case 64:
                    currentChannel = (std::int32_t) e.value;
                    channel();
                    scope = Scope::Channel;
                    leavePatternContext();
                    return true;
                case 65:
                    currentPattern = (std::int32_t) e.value;
                    pattern();
                    leavePatternContext();
                    patternContext = true;
                    return true;
                case 99:
                    currentArrangementWork = (std::int32_t) e.value;
                    arrangement();
                    scope = Scope::Arrangement;
                    leavePatternContext();
                    return true;
                case 236:
                    openInsert (e);
                    leavePatternContext();
                    return true;
                case 148:
                {
                    TimeMarker m;
                    m.position = (std::int32_t) (e.value & 0xFFFFFFu);
                    m.action = (std::int32_t) (e.value >> 24);
                    if (currentPattern >= 0 && patternContext)
                    {
                        pattern().markers.push_back (std::move (m));
                        markerTarget = MarkerList::Pattern;
                        markerIndex = patterns.byNumber.at (currentPattern);
                    }
                    else
                    {
                        workArrangement().markers.push_back (std::move (m));
                        markerTarget = MarkerList::Arrangement;
                        markerIndex = arrangements.byNumber.at (currentArrangementWork);
                    }
                    return true;
                }
                case 33:
                    if (auto* m = lastMarker())
                        m->numerator = (std::int32_t) e.value;
                    return true;
                case 34:
                    if (auto* m = lastMarker())
                        m->denominator = (std::int32_t) e.value;
                    return true;
                case 205:
                    if (auto* m = lastMarker())
                        m->name = text (e);
                    return true;
                default: return false;
            }
        }

        TimeMarker* lastMarker()
        {
            auto* list = markerTarget == MarkerList::Pattern       ? &project.patterns[markerIndex].markers
                         : markerTarget == MarkerList::Arrangement ? &project.arrangements[markerIndex].markers
                                                                   : nullptr;
            return list != nullptr && ! list->empty() ? &list->back() : nullptr;
        }

        bool applyProjectWide (const Event& e)
        {
            const bool projectScope = scope == Scope::Project;
            const auto v = e.value;
            switch (e.id)
            {
                case 9: if (projectScope) project.loopActive = v == 1 ? 1 : 0; return true;
                case 10: if (projectScope) project.showInfo = v == 1; return true;
                case 11: project.swing = (std::int32_t) v; return true;
                case 17:
                    if (! numeratorSeen && v >= 1 && v <= 32)
                    {
                        project.timeSigNumerator = (std::int32_t) v;
                        numeratorSeen = true;
                    }
                    return true;
                case 23: project.panLaw = (std::int32_t) v; return true;
                case 29: project.delayCompensation = v != 0; return true;
                case 30: if (projectScope) project.playTruncatedNotes = v != 0; return true;
                case 31: project.performanceMode = v != 0; return true;
                case 35: project.signatureTimeSettings = v == 1; return true;
                case 39: project.compensateAutomations = v != 0; return true;
                case 40: project.fastDeclick = v != 0; return true;
                case 44: if (projectScope) project.autoCrossfades = v != 0; return true;
                case 66:
                    if (! exactTempoSeen)
                        project.tempo = v;
                    return true;
                case 67: if (projectScope) project.selectedPattern = v >= 1 && v <= 999 ? (std::int32_t) v : 1; return true;
                case 80: if (projectScope) project.mainPitch = (std::int16_t) v; return true;
                case 100: project.currentArrangement = (std::int32_t) v; return true;
                case 103:
                    if (v >= 3 && v <= 502)
                        project.mixerTrackCount = (std::int32_t) v;
                    return true;
                case 156:
                    project.tempo = v / 1000.0;
                    exactTempoSeen = true;
                    return true;
                case 169: project.formatFlags = v; return true;
                case 194: project.title = text (e); return true;
                case 195: project.comments = text (e); return true;
                case 197: project.url = text (e); return true;
                case 199:
                    project.version = decodeText (e, 0); // always one byte per character
                    project.versionNumber = versionNumber (project.version);
                    return true;
                case 202: project.dataPath = text (e); return true;
                case 206: project.genre = text (e); return true;
                case 207: project.artists = text (e); return true;
                case 231: project.groupNames.push_back (text (e)); return true;
                case 216: appendControlEvents (e, project.controlEvents); return true;
                case 225: appendMixerParams (e); return true;
                case 227: appendLinks (e); return true;
                case 237:
                    if (projectScope && e.length >= 16)
                    {
                        const auto created = doubleAt (e.data);
                        const auto work = doubleAt (e.data + 8);
                        project.createdAt = std::isfinite (created) ? created : 0.0;
                        project.workTime = std::isfinite (work) && work > 0.0 ? work : 0.0;
                    }
                    return true;
                case 243:
                    if (e.length >= 8)
                    {
                        project.scaleRoot = i32At (e.data);
                        project.scale = i32At (e.data + 4);
                        project.hasScale = true;
                    }
                    return true;
                default: return false;
            }
        }

        bool applyPattern (const Event& e)
        {
            switch (e.id)
            {
                case 26: case 150: case 160: case 161: case 162: case 164: case 193: case 223: case 224: break;
                default: return false;
            }
            if (currentPattern < 0)
                return true;
            switch (e.id)
            {
                case 26: pattern().looped = e.value != 0; break;
                case 150:
                {
                    auto& p = pattern();
                    p.colour = colourFromFile (e.value);
                    p.hasColour = true;
                    break;
                }
                case 160: pattern().channelLoops.push_back ({ (std::int32_t) e.value, 0 }); break;
                case 161:
                {
                    auto& loops = pattern().channelLoops;
                    if (! loops.empty())
                        loops.back().length = (std::int32_t) e.value;
                    break;
                }
                case 162:
                    if (e.value >= 1 && e.value <= 3)
                        pattern().loopMode = (std::int32_t) e.value;
                    break;
                case 164: pattern().length = (std::int32_t) e.value; break;
                case 193: pattern().name = text (e); break;
                case 223: appendControlEvents (e, pattern().controlEvents); break;
                case 224: appendNotes (e); break;
                default: break;
            }
            return true;
        }

        bool applyArrangement (const Event& e)
        {
            switch (e.id)
            {
                case 241:
                    if (scope == Scope::Arrangement)
                        arrangement().name = text (e);
                    return true;
                case 233:
                    leavePatternContext();
                    appendPlaylistItems (e, workArrangement());
                    return true;
                case 238:
                    if (currentArrangementWork >= 0 && e.length >= 13)
                        arrangement().tracks.push_back (trackFrom (e));
                    return true;
                case 239:
                    if (currentArrangementWork >= 0)
                        if (auto& tracks = arrangement().tracks; ! tracks.empty())
                            tracks.back().name = text (e);
                    return true;
                case 43:
                    if (currentArrangementWork >= 0)
                        if (auto& tracks = arrangement().tracks; ! tracks.empty() && e.value == 0)
                            tracks.back().colour = 0x485156;
                    return true;
                default: return false;
            }
        }

        Insert* lastInsert() { return project.inserts.empty() ? nullptr : &project.inserts.back(); }

        bool applyMixer (const Event& e)
        {
            const bool inMixer = scope == Scope::Mixer;
            const bool mixerState = mode == ReadMode::MixerState;
            switch (e.id)
            {
                case 204:
                    pendingInsertName = text (e);
                    if (mixerState)
                        project.inserts[1].name = pendingInsertName;
                    return true;
                case 149:
                    pendingInsertColour = colourFromFile (e.value);
                    if (mixerState)
                        project.inserts[1].colour = pendingInsertColour;
                    return true;
                case 95: pendingInsertIcon = (std::int32_t) e.value; return true;
                case 42: pendingInsertColourEnabled = e.value != 0 ? 1 : 0; return true;
                case 147: case 154: case 49: case 165: case 166:
                    if (auto* insert = inMixer ? lastInsert() : nullptr)
                        applyInsertSetting (e, *insert);
                    return true;
                case 235:
                    if (! inMixer)
                        return true;
                    flushSlot();
                    setRoutes (e);
                    return true;
                case 98:
                    if (inMixer && ! project.inserts.empty() && ! pendingSlotName.empty())
                        project.inserts.back().slots.push_back ({ (std::int32_t) e.value, pendingSlotName, pendingSlotState, pendingSlotFlags });
                    clearPendingSlot();
                    return true;
                default: break;
            }
            if (! inMixer)
                return false;
            switch (e.id)
            {
                case 201:
                    flushSlot();
                    pendingSlotName = text (e);
                    return true;
                case 212:
                    if (e.length >= 8)
                    {
                        if (mixerState && mixerKey < 0)
                            mixerKey = i32At (e.data);
                        pendingSlotIndex = i32At (e.data + 4);
                        pendingSlotFlags = e.length >= 18 ? (std::int32_t) u16At (e.data + 16) : -1;
                    }
                    return true;
                case 213: pendingSlotState.assign (e.data, e.data + e.length); return true;
                default: return false;
            }
        }

        static void applyInsertSetting (const Event& e, Insert& insert)
        {
            const auto v = e.value;
            switch (e.id)
            {
                case 147: insert.output = (std::int32_t) v; break;
                case 154: insert.input = std::max ((std::int32_t) v, -1); break;
                case 49: insert.latencyMode = (std::int32_t) std::min (v, 2u); break;
                case 165: insert.recordSource = (std::int32_t) std::min (v, 5u); break;
                case 166: insert.monitorMode = (std::int32_t) std::min (v, 3u); break;
                default: break;
            }
        }

        void applyToChannel (const Event& e)
        {
            const auto v = e.value;
            const auto lo = (std::int32_t) (v & 0xFFFF);
            const auto hi = (std::int32_t) (v >> 16);
            const auto n = e.length;
            switch (e.id)
            {
                case 0: channel().enabled = v != 0; break;
                case 19: channel().useLoopPoints = true; break;
                case 20: channel().pingPongLoop = v != 0; break;
                case 21: channel().type = v < 6 ? (std::uint8_t) v : 255; break;
                case 22:
                    if (auto& c = channel(); c.insert < 0)
                        c.insert = (std::int32_t) v;
                    break;
                case 32: channel().locked = v != 0; break;
                case 50: channel().ghostVisible = v != 0; break;
                case 69: channel().fx = (std::int32_t) v; break;
                case 70: channel().fadeStereo = (std::int32_t) v; break;
                case 71: channel().cutoff = (std::int32_t) v; break;
                case 74: channel().preamp = (std::int32_t) v; break;
                case 75: channel().decay = (std::int32_t) v; break;
                case 76: channel().attack = (std::int32_t) v; break;
                case 83: channel().resonance = (std::int32_t) v; break;
                case 85: channel().stereoDelay = (std::int32_t) v; break;
                case 86: channel().fx3 = (std::int32_t) v; break;
                case 89: channel().shiftDelay = (std::int32_t) v; break;
                case 94: channel().layerChildren.push_back ((std::int32_t) v); break;
                case 97: channel().swingMix = (std::int32_t) v; break;
                case 104: channel().insert = (std::int32_t) v; break;
                case 128: channel().colour = colourFromFile (v); break;
                case 131: { auto& c = channel(); c.fxSine = lo; c.fxSineHigh = hi; break; }
                case 132: { auto& c = channel(); c.cutGroup = lo; c.cutByGroup = hi; break; }
                case 135: channel().rootNote = (std::int32_t) v; break;
                case 138: { auto& c = channel(); c.delayReso = lo; c.delayResoHigh = hi; break; }
                case 139: { auto& c = channel(); c.reverb = lo; c.reverbHigh = hi; break; }
                case 142: channel().fineTune = (std::int32_t) v; break;
                case 143: channel().samplerFlags = (std::int32_t) v; break;
                case 144: channel().layerFlags = (std::int32_t) v; break;
                case 145: channel().groupIndex = (std::int32_t) v; break;
                case 155: channel().icon = (std::int32_t) v; break;
                case 192:
                    if (auto& c = channel(); c.name.empty())
                        c.name = text (e);
                    break;
                case 196: channel().samplePath = text (e); break;
                case 201:
                    if (auto& c = channel(); c.pluginName.empty())
                        c.pluginName = text (e);
                    break;
                case 203: channel().name = text (e); break;
                case 209:
                    if (n >= 20)
                    {
                        auto& c = channel();
                        c.delayFeedback = i32At (e.data);
                        c.delayPan = i32At (e.data + 4);
                        c.delayPitchShift = i32At (e.data + 8);
                        c.delayEchoes = i32At (e.data + 12);
                        c.delayTime = i32At (e.data + 16);
                    }
                    break;
                case 212:
                    if (n >= 18)
                        channel().wrapperFlags = u16At (e.data + 16);
                    break;
                case 213:
                    if (auto& c = channel(); c.pluginState.empty())
                        c.pluginState.assign (e.data, e.data + n);
                    break;
                case 215:
                    if (n >= 112)
                        readChannelParams (e, channel());
                    break;
                case 218:
                    if (n >= 32)
                        readEnvelope (e, channel());
                    break;
                case 219:
                    if (n >= 12)
                    {
                        auto& c = channel();
                        c.hasLevels = true;
                        c.pan = i32At (e.data);
                        c.volume = i32At (e.data + 4);
                        c.pitchShift = i32At (e.data + 8);
                        if (n >= 24)
                        {
                            c.filterModX = i32At (e.data + 12);
                            c.filterModY = i32At (e.data + 16);
                            c.filterType = i32At (e.data + 20);
                        }
                    }
                    break;
                case 221:
                    if (n >= 4)
                    {
                        auto& c = channel();
                        c.maxVoices = i32At (e.data);
                        if (n >= 9)
                        {
                            c.slideTime = i32At (e.data + 4);
                            c.mono = (e.data[8] & 1) != 0;
                            c.porta = (e.data[8] & 2) != 0;
                        }
                    }
                    break;
                case 228:
                    if (n >= 16)
                    {
                        auto& c = channel();
                        if (c.trackingCount < 2)
                        {
                            auto& t = c.tracking[(size_t) c.trackingCount++];
                            t.present = true;
                            t.middle = i32At (e.data);
                            t.pan = i32At (e.data + 4);
                            t.modX = i32At (e.data + 8);
                            t.modY = i32At (e.data + 12);
                        }
                    }
                    break;
                case 229:
                    if (n >= 8)
                    {
                        auto& c = channel();
                        const std::uint32_t factor = project.versionNumber >= 1 && project.versionNumber <= 5003006 ? 100u : 1u;
                        c.hasLevelAdjust = true;
                        c.panAdjust = (std::int32_t) (factor * u32At (e.data));
                        c.volumeAdjust = (std::int32_t) (factor * u32At (e.data + 4));
                    }
                    break;
                case 234:
                    if (n >= 21)
                        readAutomation (e);
                    break;
                default: break;
            }
        }

        static void readChannelParams (const Event& e, Channel& c)
        {
            const auto* d = e.data;
            c.removeDc = d[9] != 0;
            c.delayFlags = d[10];
            c.mainPitchEnabled = d[11] != 0;
            c.arpDirection = i32At (d + 40);
            c.arpRange = i32At (d + 44);
            c.arpChord = i32At (d + 48);
            c.arpTime = i32At (d + 52);
            c.arpGate = i32At (d + 56);
            c.arpSlide = d[60] != 0;
            c.fullPorta = d[62] != 0;
            c.addRoot = d[63] != 0;
            c.timeGate = u16At (d + 64);
            c.keyRegionLow = i32At (d + 68);
            c.keyRegionHigh = i32At (d + 72);
            c.paramsWord76 = i32At (d + 76);
            c.normalize = d[80] != 0;
            c.inverted = d[81] != 0;
            c.declickMode = d[83];
            c.crossfade = i32At (d + 84);
            c.trim = i32At (d + 88);
            c.arpRepeat = i32At (d + 92);
            c.stretchTimeRaw = u32At (d + 96);
            c.stretchPitch = i32At (d + 100);
            c.stretchMultiplier = i32At (d + 104);
            c.stretchMode = i32At (d + 108);
            if (e.length >= 116)
                c.paramsWord112 = i32At (d + 112);
            if (e.length >= 152)
            {
                c.sampleStart = doubleAt (d + 128);
                c.sampleLength = doubleAt (d + 136);
                c.sampleOffset = doubleAt (d + 144);
            }
        }

        static void readEnvelope (const Event& e, Channel& c)
        {
            const auto* d = e.data;
            if (c.envelopeCount <= 4)
            {
                auto& env = c.envelopes[(size_t) c.envelopeCount];
                env.present = true;
                env.flags = i32At (d);
                env.enabled = u32At (d + 4) != 0;
                env.predelay = i32At (d + 8);
                env.attack = i32At (d + 12);
                env.hold = i32At (d + 16);
                env.decay = i32At (d + 20);
                env.sustain = i32At (d + 24);
                env.release = i32At (d + 28);
                env.rawLength = (std::int32_t) std::min<std::uint64_t> (e.length, env.raw.size());
                std::memcpy (env.raw.data(), d, (size_t) env.rawLength);
                if (e.length > 35)
                    env.amount = i32At (d + 32);
                if (e.length > 55)
                {
                    env.lfoPredelay = i32At (d + 36);
                    env.lfoAttack = i32At (d + 40);
                    env.lfoAmount = i32At (d + 44);
                    env.lfoSpeed = i32At (d + 48);
                    env.lfoShape = i32At (d + 52);
                }
            }
            ++c.envelopeCount;
        }

        void readAutomation (const Event& e)
        {
            const std::uint64_t count = u32At (e.data + 17);
            if (e.length < 21 + 24 * count)
            {
                project.warnings.push_back ("automation of channel " + std::to_string (currentChannel) + " truncated; ignored");
                return;
            }
            auto& points = channel().automation;
            points.clear();
            points.reserve ((size_t) count);
            double position = 0.0;
            for (std::uint64_t i = 0; i < count; ++i)
            {
                const auto* p = e.data + 21 + 24 * i;
                position += doubleAt (p);
                points.push_back ({ position, doubleAt (p + 8), floatAt (p + 16), p[20] });
            }
        }

        void appendNotes (const Event& e)
        {
            if (e.length % 24 != 0)
            {
                project.warnings.push_back ("notes of pattern " + std::to_string (currentPattern) + " have an unexpected size; ignored");
                return;
            }
            auto& notes = pattern().notes;
            notes.reserve (notes.size() + (size_t) (e.length / 24));
            for (std::uint64_t at = 0; at < e.length; at += 24)
            {
                const auto* d = e.data + at;
                Note note;
                note.position = u32At (d);
                note.flags = u16At (d + 4);
                note.rackChannel = u16At (d + 6);
                note.length = u32At (d + 8);
                note.key = u16At (d + 12);
                note.group = u16At (d + 14);
                note.finePitch = d[16];
                note.extra = d[17];
                note.release = d[18];
                note.midiChannel = d[19];
                note.pan = d[20];
                note.velocity = d[21];
                note.modX = d[22];
                note.modY = d[23];
                notes.push_back (note);
            }
        }

        static void appendControlEvents (const Event& e, std::vector<ControlEvent>& out)
        {
            for (std::uint64_t at = 0; e.length > 11 && at + 12 <= e.length; at += 12)
                out.push_back ({ u32At (e.data + at), normalizeControlId (u32At (e.data + at + 4)), i32At (e.data + at + 8) });
        }

        void appendMixerParams (const Event& e)
        {
            const bool adjustOld = mode == ReadMode::MixerState && project.versionNumber <= 7999999;
            for (std::uint64_t at = 0; e.length >= 12 && at + 12 <= e.length; at += 12)
            {
                auto control = u32At (e.data + at + 4);
                auto value = u32At (e.data + at + 8);
                if (adjustOld && control >= 0x20000000u && control <= 0x3FFFFFFFu)
                {
                    const auto low = control & 0xFFFFu;
                    if (low >= 8032 && low <= 8095)
                    {
                        if (low <= 8033)
                            value *= 100u;
                        control += 96;
                    }
                    else if (low == 7937)
                    {
                        value *= 100u;
                    }
                }
                project.mixerParams.push_back ({ normalizeControlId (control), (std::int32_t) value });
            }
        }

        void appendLinks (const Event& e)
        {
            for (std::uint64_t at = 0; e.length >= 20 && at + 20 <= e.length; at += 20)
            {
                const auto* d = e.data + at;
                if ((d[12] & 8) == 0)
                    continue;
                const auto source = u32At (d);
                const auto target = normalizeControlId (u32At (d + 8));
                if ((source & 0x8000u) != 0)
                    project.controllerLinks.push_back ({ normalizeControlId (source), target });
                else
                    project.automationLinks.push_back ({ (std::int32_t) (source >> 16), target });
            }
        }

        void setRoutes (const Event& e)
        {
            auto* insert = lastInsert();
            if (insert == nullptr)
                return;
            insert->hasRoutes = true;
            insert->routes.clear();
            const auto v = project.versionNumber;
            for (std::uint64_t i = 0; i < e.length; ++i)
            {
                if (e.data[i] == 0)
                    continue;
                const int shift = v < 8005000 && i >= 65 ? 35 : v < 12009000 && i >= 104 ? 397 : v < 24002099 && i >= 126 ? 375 : 0;
                insert->routes.push_back ((std::int32_t) i + shift);
            }
        }

        void appendPlaylistItems (const Event& e, Arrangement& target)
        {
            const auto v = project.versionNumber;
            std::uint64_t size = (std::uint64_t) playlistItemSize (v, project.formatFlags);
            if (e.length % size != 0)
            {
                size = 0;
                for (const std::uint64_t candidate : { 88u, 80u, 60u, 32u })
                    if (e.length % candidate == 0)
                    {
                        size = candidate;
                        break;
                    }
                if (size == 0)
                {
                    project.warnings.push_back ("playlist items with unexpected size; ignored");
                    return;
                }
            }
            const std::int32_t trackBase = v < 12009000 ? 199 : 500;
            target.items.reserve (target.items.size() + (size_t) (e.length / size));
            for (std::uint64_t at = 0; at + size <= e.length; at += size)
            {
                const auto* d = e.data + at;
                PlaylistItem item;
                item.position = i32At (d);
                std::int32_t base = u16At (d + 4);
                if (base == 0)
                    base = 20480;
                const std::int32_t number = u16At (d + 6);
                item.length = i32At (d + 8);
                const std::int32_t storedTrack = u16At (d + 12);
                item.flags = (std::int16_t) u16At (d + 18);
                item.startOffset = item.startOffsetCopy = floatAt (d + 24);
                item.endOffset = item.endOffsetCopy = floatAt (d + 28);
                item.isChannelItem = number <= base ? 1 : 0;
                item.number = number <= base ? number : number - base;
                item.track = storedTrack < trackBase ? trackBase - 1 - storedTrack : storedTrack;
                if (size >= 60)
                {
                    const auto fadeIn = floatAt (d + 36), fadeOut = floatAt (d + 44), gain = floatAt (d + 52);
                    item.fadeIn = std::isfinite (fadeIn) ? std::max (fadeIn, 0.0f) : 0.0f;
                    item.fadeOut = std::isfinite (fadeOut) ? std::max (fadeOut, 0.0f) : 0.0f;
                    item.gain = std::isfinite (gain) ? std::max (gain, 0.0f) : 1.0f;
                }
                if (size >= 80)
                {
                    const auto pitch = floatAt (d + 60);
                    const auto speed = doubleAt (d + 64);
                    item.pitch = std::isfinite (pitch) ? std::clamp (pitch, -12.0f, 12.0f) : 0.0f;
                    item.speed = std::isfinite (speed) && speed > 0.0 ? std::clamp (speed, 0.01, 100.0) : 1.0;
                    item.itemFlag = (d[72] & 1) != 0;
                }
                target.items.push_back (item);
            }
        }

        static Track trackFrom (const Event& e)
        {
            const auto* d = e.data;
            const auto n = e.length;
            Track t;
            t.index = (std::int32_t) (u32At (d) - 1u);
            t.colour = colourFromFile (u32At (d + 4));
            t.icon = i32At (d + 8);
            t.enabled = d[12] != 0;
            if (n >= 17)
            {
                const auto h = floatAt (d + 13);
                if (std::isfinite (h) && h > 0.05f && h < 10.0f)
                    t.height = h;
            }
            if (n >= 22)
            {
                t.lockedHeight = i32At (d + 17);
                t.contentLocked = d[21] != 0;
            }
            if (n >= 46)
            {
                t.motion = i32At (d + 22);
                t.press = i32At (d + 26);
                t.triggerSync = i32At (d + 30);
                t.queued = u32At (d + 34) != 0;
                t.tolerant = u32At (d + 38) != 0;
                t.positionSync = i32At (d + 42);
            }
            if (n >= 62)
            {
                t.grouped = d[46] != 0;
                t.trackMode = i32At (d + 49);
                t.trackInsert = i32At (d + 53);
                t.trackChannel = i32At (d + 57);
                t.groupExpanded = d[61] != 0;
            }
            return t;
        }

        void openInsert (const Event& e)
        {
            Insert* insert = nullptr;
            if (mode == ReadMode::MixerState)
            {
                insert = &project.inserts[1];
            }
            else
            {
                if (scope == Scope::Mixer)
                    flushSlot();
                Insert added;
                added.index = (std::int32_t) project.inserts.size();
                added.name = std::move (pendingInsertName);
                added.colour = pendingInsertColour;
                project.inserts.push_back (std::move (added));
                insert = &project.inserts.back();
            }
            insert->icon = pendingInsertIcon;
            insert->colourEnabled = pendingInsertColourEnabled;
            if (e.length >= 8)
                insert->flags = u32At (e.data + 4);
            if (e.length >= 4)
            {
                const auto latency = floatAt (e.data);
                insert->latency = std::isfinite (latency) ? latency : 0.0f;
            }
            pendingInsertName.clear();
            pendingInsertIcon = 0;
            pendingInsertColourEnabled = -1;
            pendingInsertColour = 0;
            scope = Scope::Mixer;
        }

        /** Keeps the parameters of the insert the state was saved from, readdressed to insert 1. */
        void keepOwnMixerParams()
        {
            auto insertOf = [] (ControlId c) { return (std::int64_t) ((c - 0x70000000u) >> 22); };
            if (mixerKey < 0)
            {
                std::map<std::int64_t, int> counts;
                for (const auto& p : project.mixerParams)
                    if (p.control >= 0x70000000u)
                        ++counts[insertOf (p.control)];
                int best = 0;
                for (const auto& [number, count] : counts)
                    if (count > best)
                    {
                        best = count;
                        mixerKey = (std::int32_t) number;
                    }
            }
            std::vector<ParamValue> kept;
            for (const auto& p : project.mixerParams)
                if (mixerKey >= 0 && p.control >= 0x70000000u && insertOf (p.control) == mixerKey)
                    kept.push_back ({ p.control - ((std::uint32_t) mixerKey << 22) + (1u << 22), p.value });
            project.mixerParams = std::move (kept);
        }

        /** Completes a slot whose index event never came, from its wrapper event's index. */
        void flushSlot()
        {
            if (pendingSlotIndex >= 0)
            {
                if (! pendingSlotName.empty() && ! project.inserts.empty())
                    project.inserts.back().slots.push_back ({ pendingSlotIndex, pendingSlotName, pendingSlotState, pendingSlotFlags });
                pendingSlotName.clear();
                pendingSlotState.clear();
            }
            pendingSlotIndex = -1;
            pendingSlotFlags = -1;
        }

        void clearPendingSlot()
        {
            pendingSlotName.clear();
            pendingSlotState.clear();
            pendingSlotIndex = -1;
            pendingSlotFlags = -1;
        }

        Project& project;
        const ReadMode mode;
        Scope scope = Scope::Project;
        std::int32_t currentChannel = -1;
        std::int32_t currentPattern = -1;
        std::int32_t currentArrangementWork = -1;
        bool patternContext = false;
        MarkerList markerTarget = MarkerList::None;
        size_t markerIndex = 0;
        NumberIndex<Channel> channels;
        NumberIndex<Pattern> patterns;
        NumberIndex<Arrangement> arrangements;
        bool exactTempoSeen = false;
        bool numeratorSeen = false;
        std::int32_t mixerKey = -1;
        std::string pendingInsertName;
        std::int32_t pendingInsertColour = 0;
        std::int32_t pendingInsertIcon = 0;
        std::int32_t pendingInsertColourEnabled = -1;
        std::int32_t pendingSlotIndex = -1;
        std::string pendingSlotName;
        std::vector<std::uint8_t> pendingSlotState;
        std::int32_t pendingSlotFlags = -1;
    };
} // namespace

std::uint32_t normalizeControlId (std::uint32_t id) noexcept
{
    if (id < 0x20000000u || id > 0x3FFFFFFFu)
        return id;
    const auto low = id & 0xFFFFu;
    return id + 0x50000000u + (low >= 8000 && low <= 8127 ? 192u : 0u);
}

double envelopeSeconds (std::int32_t value) noexcept
{
    return value <= 100 ? 0.0 : (std::pow (1000.0, value / 65536.0) - 1.0) * 0.064;
}

std::int32_t colourFromFile (std::uint32_t value) noexcept
{
    return (std::int32_t) (((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu));
}

int playlistItemSize (std::uint32_t v, std::uint32_t f) noexcept
{
    if (v < 20099001)
        return 32;
    if ((f & 2u) != 0)
        return 80 + (int) (f & 8u);
    return f != 0 || v < 24002099 ? 60 : 80;
}

const Pattern* Project::findPattern (std::int32_t number) const
{
    for (const auto& p : patterns)
        if (p.number == number)
            return &p;
    return nullptr;
}

const Channel* Project::findChannel (std::int32_t number) const
{
    for (const auto& c : channels)
        if (c.number == number)
            return &c;
    return nullptr;
}

Project parseEvents (Bytes bytes, ReadMode mode)
{
    Reader reader (bytes);
    Project project;
    project.format = reader.format;
    project.channelCount = reader.channelCount;
    project.ppq = reader.ppq;
    if (mode == ReadMode::Project && project.format != 0)
        project.warnings.push_back ("format " + std::to_string (project.format) + " is not a project");

    Interpreter interpreter (project, mode);
    Event e;
    std::uint64_t eventCount = 0;
    while (reader.next (e))
    {
        interpreter.apply (e);
        ++eventCount;
    }
    if (reader.isCutShort())
    {
        const auto present = reader.size - reader.dataStart;
        if (eventCount == 0)
            throw Error ("file truncated at offset " + std::to_string (reader.size));
        project.warnings.push_back ("the file is cut short (" + std::to_string (present) + " of " + std::to_string (reader.declaredLength)
                                    + " bytes of project data are there); lost: " + interpreter.lostParts());
    }
    interpreter.finish();
    return project;
}

Project readProject (Bytes bytes, int mode)
{
    const auto low = mode & 0xFF;
    return parseEvents (bytes, low == 1 ? ReadMode::Preset : low == 2 ? ReadMode::MixerState : ReadMode::Project);
}

Project readProject (Bytes bytes, ReadMode mode)
{
    return readProject (bytes, (int) mode);
}
} // namespace drp

namespace drp
{
Project readMixerState (Bytes bytes)
{
    return readProject (bytes, ReadMode::MixerState);
}
} // namespace drp
