#pragma once

#include "engine/rack/RackState.h"
#include "model/NoteEcho.h"

#include <array>

namespace kelv
{
struct RackState::ChannelEcho
{
    EchoState state;
    std::array<RenderEvent, EchoState::maxOutput> input {};
    std::array<RenderEvent, EchoState::maxOutput> output {};
    std::array<float, EchoState::maxOutput> factors {};
};
} // namespace kelv
