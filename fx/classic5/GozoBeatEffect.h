#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::gozobeat
{
/** The Zivez Uziv effect from a slot's state bytes (a "KVZU" blob; empty or unreadable bytes give
    the factory slots at 96 ticks per beat). It follows the transport through setPosition and
    takes changed envelopes in place through tryUpdate. */
std::unique_ptr<Effect> createGozoBeatEffect (const std::vector<std::uint8_t>& stateBytes);
} // namespace kelv::gozobeat
