#include "presets/natives/FactoryBanks.h"

#include "presets/banks/DazOvuvBank.h"
#include "presets/banks/DrumBanks.h"
#include "presets/banks/FmBanks.h"
#include "presets/banks/GranularBank.h"
#include "presets/banks/HarmovaBank.h"
#include "presets/banks/VexicBank.h"
#include "presets/banks/ZevaDezBank.h"

#include <map>
#include <mutex>

namespace kelv::banks
{
namespace
{
    constexpr const char* uriPrefix = "kelvbank:";
    constexpr size_t uriPrefixLength = 9;

    struct Index
    {
        std::mutex lock;
        std::map<InstrumentKind, BankBuilder> builders;
        std::map<InstrumentKind, std::vector<Preset>> built;
        const std::vector<Preset> none;
    };

    Index& index()
    {
        static Index instance;
        // The built-in banks; others register through registerFactoryBank.
        static const bool builtIn = [] {
            instance.builders[InstrumentKind::vexic] = vexicBank;
            instance.builders[InstrumentKind::dazovuv] = dazOvuvBank;
            instance.builders[InstrumentKind::zurikick] = zuriKickBank;
            instance.builders[InstrumentKind::plucked] = pluckedBank;
            instance.builders[InstrumentKind::rididod] = rididodBank;
            instance.builders[InstrumentKind::reroza] = rerozaBank;
            instance.builders[InstrumentKind::rezuvir] = rezuvirBank;
            instance.builders[InstrumentKind::ziruredid] = ziruRedidBank;
            instance.builders[InstrumentKind::harmova] = harmovaBank;
            instance.builders[InstrumentKind::ri10] = ri10Bank;
            instance.builders[InstrumentKind::redizivo] = redIzivoBank;
            instance.builders[InstrumentKind::zevadez] = zevaDezBank;
            instance.builders[InstrumentKind::zizuzuroza] = zizuzurozaBank;
            return true;
        }();
        (void) builtIn;
        return instance;
    }
} // namespace

const std::vector<Preset>& factoryBank (InstrumentKind kind)
{
    auto& ix = index();
    std::lock_guard<std::mutex> guard (ix.lock);
    if (auto cached = ix.built.find (kind); cached != ix.built.end())
        return cached->second;
    auto builder = ix.builders.find (kind);
    if (builder == ix.builders.end() || builder->second == nullptr)
        return ix.none;
    // Built under the lock so that two threads never build the same bank twice; a throwing
    // builder leaves nothing cached.
    auto bank = builder->second();
    return ix.built.emplace (kind, std::move (bank)).first->second;
}

bool hasFactoryBank (InstrumentKind kind)
{
    return ! factoryBank (kind).empty();
}

std::vector<InstrumentKind> factoryBankKinds()
{
    std::vector<InstrumentKind> kinds;
    {
        auto& ix = index();
        std::lock_guard<std::mutex> guard (ix.lock);
        for (const auto& [kind, builder] : ix.builders)
            if (builder != nullptr)
                kinds.push_back (kind);
    }
    std::erase_if (kinds, [] (InstrumentKind kind) { return factoryBank (kind).empty(); });
    return kinds;
}

void registerFactoryBank (InstrumentKind kind, BankBuilder builder)
{
    auto& ix = index();
    std::lock_guard<std::mutex> guard (ix.lock);
    ix.builders[kind] = builder;
    ix.built.erase (kind);
}

std::optional<ChannelDef> applyFactoryPreset (const ChannelDef& channel, int position)
{
    const auto& bank = factoryBank ((InstrumentKind) channel.instrument);
    if (position < 0 || (size_t) position >= bank.size() || ! bank[(size_t) position].apply)
        return std::nullopt;
    const auto& preset = bank[(size_t) position];
    ChannelDef copy (channel);
    preset.apply (copy);
    copy.instrument = channel.instrument; // a preset never changes the kind
    copy.name = preset.name;
    return copy;
}

std::optional<ChannelDef> makeChannelFromBank (InstrumentKind kind, const std::string& name)
{
    const auto& bank = factoryBank (kind);
    if (bank.empty() || ! bank.front().apply)
        return std::nullopt;
    ChannelDef channel;
    channel.instrument = (std::uint8_t) kind;
    bank.front().apply (channel);
    channel.instrument = (std::uint8_t) kind;
    channel.name = name;
    return channel;
}

std::string presetUri (int position)
{
    return uriPrefix + std::to_string (position);
}

int parsePresetUri (const std::string& text)
{
    if (text.size() <= uriPrefixLength || text.compare (0, uriPrefixLength, uriPrefix) != 0)
        return -1;
    int value = 0;
    for (size_t i = uriPrefixLength; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9' || value > 1000000)
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string presetMenuPath (const Preset& preset)
{
    return "Tavlen/" + (preset.category.empty() ? std::string() : preset.category + "/") + preset.name;
}
} // namespace kelv::banks
