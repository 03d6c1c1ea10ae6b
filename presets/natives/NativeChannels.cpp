#include "presets/natives/NativeChannels.h"

#include "instruments/MidiOutState.h"

#include "presets/natives/DrFactoryData.h"
#include "presets/natives/FactoryBanks.h"
#include "io/drp/DrPathVariables.h"

namespace kelv::natives
{
namespace
{
    constexpr size_t maxPresetTries = 60;

    /** The DR plugin whose state wraps a preset file of a native format, empty for kinds that have none. */
    const char* nativeFormatPlugin (InstrumentKind kind)
    {
        switch (kind)
        {
            case InstrumentKind::vexic: return "Diziz Edazevave";
            case InstrumentKind::morvane: return "Divuriru";
            case InstrumentKind::rur: return "RUR";
            default: return "";
        }
    }

    void appendU32 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) (v >> (8 * i)));
    }

    /** Reads and imports a DR project; nothing when it cannot be read. */
    std::optional<Song> importBytes (const std::vector<std::uint8_t>& bytes, const DrAccess& access)
    {
        try
        {
            return importDrp (drp::readProject (drp::Bytes (bytes.data(), bytes.size()), drp::ReadMode::Preset), importOptionsFor (access));
        }
        catch (const drp::Error&)
        {
            return std::nullopt;
        }
    }
} // namespace

DrpImportOptions importOptionsFor (const DrAccess& access)
{
    DrpImportOptions options;
    options.installFolder = access.installFolder;
    options.installDataFolder = access.installDataFolder;
    options.userDataFolder = access.userDataFolder;
    options.homeFolder = access.homeFolder;
    options.fileExists = access.fileExists;
    options.readFile = access.readFile;
    options.writeEmbeddedSample = access.writeEmbeddedSample;
    return options;
}

std::optional<ChannelDef> channelFromPreset (InstrumentKind kind, const std::string& path, const DrAccess& access)
{
    const auto* row = findInstrument (kind);
    return row != nullptr ? channelFromPreset (kind, *row, path, access) : std::nullopt;
}

std::optional<ChannelDef> channelFromPreset (InstrumentKind kind, const NativeInstrumentInfo& row, const std::string& path, const DrAccess& access)
{
    if (path.empty() || ! access.readFile)
        return std::nullopt;
    const auto bytes = access.readFile (path);
    if (bytes.empty())
        return std::nullopt;
    drp::Project project;
    try
    {
        if (endsWithNoCase (path, ".drst"))
        {
            project = drp::readProject (drp::Bytes (bytes.data(), bytes.size()), drp::ReadMode::Preset);
        }
        else
        {
            // A preset of the generator's own format is read as that generator's DR plugin state.
            drp::Channel channel;
            channel.pluginName = nativeFormatPlugin (kind);
            channel.pluginState = { 'S', 'S', 'R', 'D' };
            appendU32 (channel.pluginState, (std::uint32_t) bytes.size());
            channel.pluginState.insert (channel.pluginState.end(), bytes.begin(), bytes.end());
            project.channels.push_back (std::move (channel));
        }
        if (project.channels.empty())
            return std::nullopt;
        auto& first = project.channels.front();
        first.name = row.displayName;
        if (first.type == 255)
            first.type = 2;
        first.insert = -1;
        const auto song = importDrp (project, importOptionsFor (access));
        if (song.channels.empty() || song.channels.front().instrument != (std::uint8_t) kind)
            return std::nullopt;
        auto channel = song.channels.front();
        channel.name = row.displayName;
        channel.mixer = 0;
        return channel;
    }
    catch (const drp::Error&)
    {
        return std::nullopt;
    }
}

std::optional<ChannelDef> makeChannel (InstrumentKind kind, const DrAccess& access)
{
    const auto* row = findInstrument (kind);
    if (row == nullptr)
        return std::nullopt;
    if (kind == InstrumentKind::vuraduv)
    {
        const auto engine = vurAduvEnginePath (access);
        if (engine.empty())
            return std::nullopt;
        ChannelDef channel;
        channel.name = row->displayName;
        channel.instrument = (std::uint8_t) kind;
        channel.sample = engine;
        channel.modelParams = { 32767.0f, 32767.0f, 32767.0f };
        return channel;
    }
    const auto candidates = presetCandidates (row->drPluginName, true, access);
    for (size_t i = 0; i < candidates.size() && i < maxPresetTries; ++i)
        if (auto channel = channelFromPreset (kind, *row, candidates[i], access))
            return channel;
    if (auto channel = banks::makeChannelFromBank (kind, row->displayName))
        return channel;
    if (row->needsDrData != 0)
        return std::nullopt;
    ChannelDef channel;
    channel.name = row->displayName;
    channel.instrument = (std::uint8_t) kind;
    return channel;
}

std::optional<ChannelDef> applyDrPreset (const ChannelDef& channel, const std::string& path, const std::string& newName, const DrAccess& access)
{
    const auto kind = (InstrumentKind) channel.instrument;
    if (kind == InstrumentKind::midiOut)
    {
        // A preset never moves the channel to another MIDI channel or output port.
        const auto bytes = ! path.empty() && access.readFile ? access.readFile (path) : std::vector<std::uint8_t>();
        auto preset = midiout::parseState (midiout::drstPayload (bytes));
        if (! preset)
            return std::nullopt;
        const auto own = midiout::decodeState (channel.pluginState);
        preset->channel = own.channel;
        preset->port = own.port;
        ChannelDef result (channel);
        result.pluginState = midiout::encodeState (*preset);
        if (! newName.empty())
            result.name = newName;
        return result;
    }
    const auto* row = findInstrument (kind);
    if (row == nullptr)
        return std::nullopt;
    const auto preset = channelFromPreset (kind, *row, path, access);
    if (! preset)
        return std::nullopt;
    ChannelDef result (channel);
    result.instrument = preset->instrument;
    result.sample = preset->sample;
    result.zones = preset->zones;
    result.modelParams = preset->modelParams;
    result.pluginState = preset->pluginState;
    result.controllerState = preset->controllerState;
    result.synthSettings = preset->synthSettings;
    result.keyLabels = preset->keyLabels;
    if (! newName.empty())
        result.name = newName;
    return result;
}

std::optional<ChannelDef> dodararChannel (const DrAccess& access)
{
    if (access.installDataFolder.empty() || ! access.readFile)
        return std::nullopt;
    const auto bytes = access.readFile (expandDrPathVariables ("%DoRodiveData%\\System\\Render tests\\Dodarar.drp", foldersOf (access)));
    if (bytes.empty())
        return std::nullopt;
    const auto song = importBytes (bytes, access);
    if (! song)
        return std::nullopt;
    for (const auto& c : song->channels)
        if (c.instrument == (std::uint8_t) InstrumentKind::dodarar)
        {
            auto channel = c;
            channel.name = "Dodarar";
            channel.mixer = 0;
            return channel;
        }
    return std::nullopt;
}
} // namespace kelv::natives
