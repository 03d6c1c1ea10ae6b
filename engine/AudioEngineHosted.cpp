// Hosted plugin control: editors reach live instruments and effects through the shadow rack.
#include "engine/AudioEngine.h"
#include "instruments/MidiSyncIo.h"

namespace kelv
{
std::shared_ptr<Instrument> AudioEngine::channelInstrument (int channel) const
{
    if (shadowRack == nullptr || channel < 0 || channel >= (int) shadowRack->instruments.size())
        return {};
    return shadowRack->instruments[(size_t) channel];
}

std::shared_ptr<Effect> AudioEngine::slotEffect (int insert, int slot) const
{
    if (shadowRack == nullptr || insert < 0 || slot < 0 || insert >= (int) shadowRack->effects.size()
        || slot >= (int) shadowRack->effects[(size_t) insert].size())
        return {};
    return shadowRack->effects[(size_t) insert][(size_t) slot];
}

void AudioEngine::setPluginsRenderMode (bool offline)
{
    // Outside gear may hold notes the render left sounding.
    if (! offline)
        midiSync->releaseNotes();
    // Hosted plugins join the rack with plugin hosting; built-in instruments and effects render
    // the same way online and offline.
}

warmup::Result AudioEngine::warmUpPlugins (const warmup::Settings&, double, int, const std::function<bool (double)>&, int&)
{
    // Only hosted plugins need warming up; without them there is nothing to run and pdc stays.
    return {};
}
} // namespace kelv
