#include "io/drp/DrpProject.h"

#include "io/drp/DrpBytes.h"

#include <cmath>
#include <cstring>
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

    // DR's event ids; any other id is skipped.
    enum : std::uint32_t
    {
        evEnabled = 0,
        evType = 21,
        evInsertByte = 22,
        evNewChannel = 64,
        evTempoWord = 66,
        evSlotIndex = 98,
        evNewArrangement = 99,
        evMixerTrackCount = 103,
        evInsertWord = 104,
        evTempo = 156,
        evFormatFlags = 169,
        evChannelNameOld = 192,
        evSamplePath = 196,
        evVersion = 199,
        evPluginName = 201,
        evChannelName = 203,
        evInsertName = 204,
        evWrapper = 212,
        evPluginState = 213,
        evChannelParams = 215,
        evRoutes = 235,
        evInsert = 236
    };

    float floatFromBits (std::uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    /** The reading state of one call. */
    class Interpreter
    {
    public:
        Interpreter (Project& p, ReadMode mode) : project (p)
        {
            if (mode == ReadMode::Preset)
            {
                scope = Scope::Channel;
                currentChannel = 0;
            }
        }

        void apply (const Event& e)
        {
            switch (e.id)
            {
                case evNewChannel:
                    currentChannel = (std::int32_t) e.value;
                    channel();
                    scope = Scope::Channel;
                    return;
                case evNewArrangement:
                    scope = Scope::Arrangement;
                    return;
                case evTempoWord:
                    if (! exactTempoSeen)
                        project.tempo = e.value;
                    return;
                case evTempo:
                    project.tempo = e.value / 1000.0;
                    exactTempoSeen = true;
                    return;
                case evMixerTrackCount:
                    if (e.value >= 3 && e.value <= 502)
                        project.mixerTrackCount = (std::int32_t) e.value;
                    return;
                case evFormatFlags:
                    project.formatFlags = e.value;
                    return;
                case evVersion:
                    project.version = latin1Text (e);
                    project.versionNumber = versionNumber (project.version);
                    return;
                case evInsertName:
                    pendingInsertName = text (e);
                    return;
                case evInsert:
                    openInsert();
                    return;
                case evSlotIndex:
                    if (scope == Scope::Mixer && ! project.inserts.empty() && ! pendingSlotName.empty())
                        project.inserts.back().slots.push_back ({ (std::int32_t) e.value, pendingSlotName, pendingSlotState, pendingSlotFlags });
                    clearPendingSlot();
                    return;
                default:
                    break;
            }

            if (scope == Scope::Channel)
                applyToChannel (e);
            else if (scope == Scope::Mixer)
                applyToMixer (e);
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

            const bool floatTimes = (project.formatFlags & 1u) != 0;
            for (auto& c : project.channels)
            {
                const float t = floatTimes ? floatFromBits (c.stretchTimeRaw) : (float) (std::int32_t) c.stretchTimeRaw;
                c.stretchTime = std::isfinite (t) && t >= 0.0f ? t : 0.0f;
            }
        }

    private:
        std::string text (const Event& e) const { return decodeText (e, project.versionNumber); }

        static std::string latin1Text (const Event& e) { return decodeText (e, 0); }

        /** The channel channel events address, created on first use. Indexed by number, so that a
            file naming many channels cannot make every lookup a long search. */
        Channel& channel()
        {
            const auto [it, added] = channelByNumber.try_emplace (currentChannel, project.channels.size());
            if (added)
            {
                Channel c;
                c.number = currentChannel;
                project.channels.push_back (std::move (c));
            }
            return project.channels[it->second];
        }

        void applyToChannel (const Event& e)
        {
            switch (e.id)
            {
                case evEnabled: channel().enabled = e.value != 0; break;
                case evType: channel().type = e.value < 6 ? (std::uint8_t) e.value : 255; break;
                case evInsertByte:
                {
                    auto& c = channel();
                    if (c.insert < 0)
                        c.insert = (std::int32_t) e.value;
                    break;
                }
                case evInsertWord: channel().insert = (std::int32_t) e.value; break;
                case evChannelNameOld:
                {
                    auto& c = channel();
                    if (c.name.empty())
                        c.name = text (e);
                    break;
                }
                case evChannelName: channel().name = text (e); break;
                case evSamplePath: channel().samplePath = text (e); break;
                case evPluginName:
                {
                    auto& c = channel();
                    if (c.pluginName.empty())
                        c.pluginName = text (e);
                    break;
                }
                case evWrapper:
                    if (e.length >= 18)
                        channel().wrapperFlags = u16At (e.data + 16);
                    break;
                case evPluginState:
                {
                    auto& c = channel();
                    if (c.pluginState.empty())
                        c.pluginState.assign (e.data, e.data + e.length);
                    break;
                }
                case evChannelParams:
                    if (e.length >= 112)
                    {
                        auto& c = channel();
                        c.stretchTimeRaw = u32At (e.data + 96);
                        c.stretchPitch = i32At (e.data + 100);
                        c.stretchMultiplier = i32At (e.data + 104);
                        c.stretchMode = i32At (e.data + 108);
                    }
                    break;
                default: break;
            }
        }

        void applyToMixer (const Event& e)
        {
            switch (e.id)
            {
                case evRoutes: flushSlot(); break;
                case evPluginName:
                    flushSlot();
                    pendingSlotName = text (e);
                    break;
                case evWrapper:
                    if (e.length >= 8)
                    {
                        pendingSlotIndex = i32At (e.data + 4);
                        pendingSlotFlags = e.length >= 18 ? (std::int32_t) u16At (e.data + 16) : -1;
                    }
                    break;
                case evPluginState: pendingSlotState.assign (e.data, e.data + e.length); break;
                default: break;
            }
        }

        void openInsert()
        {
            if (scope == Scope::Mixer)
                flushSlot();
            Insert insert;
            insert.index = (std::int32_t) project.inserts.size();
            insert.name = std::move (pendingInsertName);
            project.inserts.push_back (std::move (insert));
            pendingInsertName.clear();
            scope = Scope::Mixer;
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
        Scope scope = Scope::Project;
        std::int32_t currentChannel = -1;
        std::unordered_map<std::int32_t, size_t> channelByNumber;
        bool exactTempoSeen = false;
        std::string pendingInsertName;
        std::int32_t pendingSlotIndex = -1;
        std::string pendingSlotName;
        std::vector<std::uint8_t> pendingSlotState;
        std::int32_t pendingSlotFlags = -1;
    };
} // namespace

const Channel* Project::findChannel (std::int32_t number) const
{
    for (const auto& c : channels)
        if (c.number == number)
            return &c;
    return nullptr;
}

Project parseEvents (Bytes bytes, ReadMode mode)
{
    if (mode == ReadMode::MixerState)
        throw Error ("mixer track states are not read by this version");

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
