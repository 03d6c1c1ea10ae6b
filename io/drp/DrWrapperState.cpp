#include "io/drp/DrWrapperState.h"

namespace kelv::drpexport
{
void appendU32 (std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}

void appendChunk (std::vector<std::uint8_t>& bytes, std::uint32_t id, const std::vector<std::uint8_t>& payload)
{
    appendU32 (bytes, id);
    const auto length = (std::uint64_t) payload.size();
    appendU32 (bytes, (std::uint32_t) length);
    appendU32 (bytes, (std::uint32_t) (length >> 32));
    bytes.insert (bytes.end(), payload.begin(), payload.end());
}

void appendTextChunk (std::vector<std::uint8_t>& bytes, std::uint32_t id, const std::string& text)
{
    appendChunk (bytes, id, std::vector<std::uint8_t> (text.begin(), text.end()));
}

std::vector<std::uint8_t> intsToBytes (const std::vector<std::int32_t>& values)
{
    std::vector<std::uint8_t> out;
    out.reserve (values.size() * 4);
    for (auto v : values)
        appendU32 (out, (std::uint32_t) v);
    return out;
}

std::uint32_t wrapperOptionFlags (const PluginRef& h) noexcept
{
    std::uint32_t f = 0x94006588u;
    if (h.sendBendRange) f |= 1u << 0;
    if (h.fixedBuffers) f |= 1u << 1;
    if (h.notifyRender) f |= 1u << 2;
    if (! h.releaseVelocity) f |= 1u << 5;
    if (h.sendLoopPosition) f |= 1u << 11;
    if (h.threaded) f |= 1u << 12;
    if (h.modXAftertouch) f |= 1u << 17;
    if (h.separateProcess) f |= 1u << 18;
    if (! h.resetOnFlush) f |= 1u << 25;
    if (h.allowIdleBypass) f |= 1u << 29;
    return f;
}

std::vector<std::uint8_t> wrapperState (const ForeignPlugin& plugin, bool generator, const PluginRef* hosting)
{
    std::vector<std::uint8_t> out;
    appendU32 (out, 12);

    if (hosting != nullptr)
        appendChunk (out, 1, intsToBytes ({ hosting->midiInPort, hosting->midiOutPort, hosting->bendRange, 0, 0 }));
    else
        appendChunk (out, 1, intsToBytes ({ plugin.midiInPort, plugin.midiOutPort, plugin.bendRange <= 0 ? 12 : plugin.bendRange, 0, 0 }));

    std::vector<std::uint8_t> options { 0x00, 0xA0, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00 };
    std::uint32_t flags = 0xB4007D8Cu, buffers = 0, third = 0;
    if (hosting != nullptr)
    {
        flags = wrapperOptionFlags (*hosting);
        buffers = (hosting->maxSizeBuffers ? 1u : 0u) + (hosting->hostMaxBuffer ? 2u : 0u);
        third = hosting->allNotesOffOnStop ? 0u : 0x1000u;
    }
    else if (plugin.hasFlags)
    {
        flags = plugin.flags;
        buffers = plugin.flags2;
        third = plugin.hasFlags3 ? plugin.flags3 : 0u;
    }
    for (auto v : { flags, buffers, 1u, third })
        appendU32 (options, v);
    appendChunk (out, 2, options);

    appendChunk (out, 30, intsToBytes ({ 1, 1, 0, 0 }));
    appendChunk (out, 31, intsToBytes ({ 0, generator ? 0 : 1, 0 }));
    appendChunk (out, 32, intsToBytes ({ 0, 1, 0 }));
    const std::int32_t typeCode = plugin.format == 1 ? (generator ? 4 : 0)
                                  : plugin.format == 2 ? (generator ? 8 : 7)
                                  : plugin.format == 3 ? (generator ? 12 : 11)
                                                       : 0;
    appendChunk (out, 50, intsToBytes ({ typeCode, 0, 0, 0 }));

    const std::vector<std::uint8_t> classId (plugin.classId.begin(), plugin.classId.end());
    if (plugin.format == 1)
    {
        appendChunk (out, 51, intsToBytes ({ plugin.uniqueId }));
        if (plugin.hasClassId)
            appendChunk (out, 52, classId);
    }
    else if (plugin.format == 2)
    {
        appendChunk (out, 52, classId);
    }
    else if (plugin.format == 3)
    {
        appendTextChunk (out, 58, plugin.pluginId);
    }
    appendTextChunk (out, 54, plugin.name);
    appendTextChunk (out, 55, plugin.vendor);
    if (! plugin.state.empty())
        appendChunk (out, 53, plugin.state);
    return out;
}

std::vector<std::uint8_t> vst3PluginState (const std::vector<std::uint8_t>& componentState,
                                           const std::vector<std::uint8_t>& controllerState)
{
    if (componentState.empty() && controllerState.empty())
        return {};
    std::vector<std::uint8_t> out;
    appendU32 (out, 1);
    std::vector<std::uint8_t> head (64, 0);
    head[0] = 1;
    appendChunk (out, 1, head);
    appendChunk (out, 3, componentState);
    appendChunk (out, 2, controllerState);
    return out;
}
} // namespace kelv::drpexport
