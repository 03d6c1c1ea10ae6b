#pragma once

#include "model/PatcherDoc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::surface
{
/** A control of a saved DR Control Surface state, as read. */
struct DrControl
{
    struct Value
    {
        std::int32_t id = 0;
        float value = 0.0f;
    };

    std::int32_t type = -1;
    std::string name;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    std::vector<Value> values;
};

/** The complete controls of a DR Control Surface state, sorted by the id of their first value. */
std::vector<DrControl> readDrControls (const std::vector<std::uint8_t>& state);
/** The surface controls of a DR Control Surface state; empty when it holds none. */
std::optional<std::vector<SurfaceControl>> controlsFromDrState (const std::vector<std::uint8_t>& state);
/** The value index a DR parameter id has in the converted surface. */
std::optional<int> drSurfaceValueIndex (const std::vector<std::uint8_t>& state, int drId);

/** A DR Dashboard state converted: its controls and the link id of each (-1 none). */
struct DashboardImport
{
    std::vector<SurfaceControl> controls;
    std::vector<std::int32_t> linkIds;
};

/** Reads a DR Dashboard state to the end of its controls; empty when it does not read. */
std::optional<DashboardImport> importDrState (const std::vector<std::uint8_t>& state);
std::optional<int> drDashboardValueIndex (const std::vector<std::uint8_t>& state, int drId);
} // namespace kelv::surface
