#include "model/ChannelDef.h"

#include "model/RuntimeId.h"
#include "model/ValueLaws.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
ChannelDef::ChannelDef() : instanceId (nextRuntimeId()) {}

bool ChannelDef::operator== (const ChannelDef& o) const
{
    return name == o.name && instrument == o.instrument && volume == o.volume && pan == o.pan && muted == o.muted
           && sample == o.sample && zones == o.zones && mixer == o.mixer && maxPolyphony == o.maxPolyphony
           && plugin == o.plugin && controllerState == o.controllerState && modelParams == o.modelParams
           && pluginState == o.pluginState && samplerSettings == o.samplerSettings
           && synthSettings == o.synthSettings && swingMix == o.swingMix && arp == o.arp && cut == o.cut
           && cutBy == o.cutBy && colour == o.colour && group == o.group && patcher == o.patcher && misc == o.misc
           && keyLabels == o.keyLabels && ghostHidden == o.ghostHidden && soloLock == o.soloLock
           && keyRegionLow == o.keyRegionLow && keyRegionHigh == o.keyRegionHigh && layer == o.layer
           && receiveFrom == o.receiveFrom && receiveChannel == o.receiveChannel && uid == o.uid
           && standIns == o.standIns && icon == o.icon && loopSprouter == o.loopSprouter && drOrigin == o.drOrigin;
}

bool ChannelDef::kindHasVoiceSettings (int kind) noexcept
{
    switch (kind)
    {
        case 6: case 8: case 30: case 38: case 40: case 43: case 44: case 45: case 46: case 47:
            return false;
        default:
            return true;
    }
}

bool ChannelDef::monoAvailable() const noexcept { return kindHasVoiceSettings (instrument); }
bool ChannelDef::portaAvailable() const noexcept { return kindHasVoiceSettings (instrument); }

bool ChannelDef::monoEnabled() const noexcept
{
    if (! kindHasVoiceSettings (instrument))
        return false;
    return instrument == 4 ? synthSettings.mono : misc.mono;
}

void ChannelDef::setMono (bool on) noexcept
{
    misc.mono = on;
    synthSettings.mono = on;
}

bool ChannelDef::portaEnabled() const noexcept
{
    if (! kindHasVoiceSettings (instrument))
        return false;
    if (instrument == 4)
        return synthSettings.porta;
    if (instrument == 5)
        return samplerSettings.porta;
    return misc.porta;
}

float ChannelDef::portaTime() const noexcept
{
    if (instrument == 4)
        return synthSettings.portaTime;
    if (instrument == 5)
        return samplerSettings.portaTime;
    return misc.portaTime;
}

void ChannelDef::setPorta (bool on, float time) noexcept
{
    const float t = std::clamp (time, 0.0f, 4.0f);
    samplerSettings.porta = synthSettings.porta = misc.porta = on;
    samplerSettings.portaTime = synthSettings.portaTime = misc.portaTime = t;
}

float ChannelDef::volumeGain() const noexcept
{
    return powerCurve11 (std::clamp (volume, 0.0f, 1.0f));
}

float ChannelDef::pitchOffsetCents() const noexcept
{
    return samplerSettings.pitch * 100.0f - (float) (misc.rootNote - 60) * 100.0f;
}

int ChannelDef::moveRootNote (int key) noexcept
{
    const int target = std::clamp (key, 0, 127);
    if (instrument != 5)
    {
        misc.rootNote = target;
        return target;
    }
    const float p = samplerSettings.pitch;
    const float moved = std::clamp ((float) (misc.rootNote - target) + p, -24.0f, 24.0f);
    const int shift = (int) std::lround (moved - p);
    samplerSettings.pitch = moved;
    misc.rootNote = std::clamp (misc.rootNote - shift, 0, 127);
    return shift;
}

bool ChannelDef::cutsItself() const noexcept
{
    if (cut != 0 && cut == cutBy)
        return true;
    return samplerSettings.cut;
}

int ChannelDef::setCutsItself (int channelIndex, bool on) noexcept
{
    const int g = on ? channelIndex + 1000 : 0;
    cut = cutBy = g;
    samplerSettings.cut = on;
    return g;
}

std::string cutGroupLabel (int group, int channelIndex)
{
    if (group <= 0)
        return "--";
    if (group == channelIndex + 1000)
        return "self";
    return std::to_string (group);
}
} // namespace kelv
