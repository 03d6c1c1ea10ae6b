#pragma once

#include "fx/EffectDescriptors.h"

#include <cstddef>
#include <cstdint>

// Raw parameter tables behind describeNativeEffect, which expands them (EffectDescriptors.cpp).
namespace kelv::descriptortables
{
/** One row of a kind's list. A group row (count above 0) stands for `rows` rows, the ones after
    it or, where it names them, `fields`, written once for each member of the group in turn: the
    numbers from `first` on, or the given labels. In those rows '#' stands for the member, and a
    row with its own `defaults` takes its default from them by position in the group. */
struct TableRow
{
    const char* name = nullptr;
    float defaultValue = 0.0f;
    const float* defaults = nullptr;
    const char* const* labels = nullptr;
    const TableRow* fields = nullptr;
    std::int16_t first = 0, count = 0, rows = 0;
};

/** The next `rows` rows once for each number from `first` to `first + count - 1`. */
constexpr TableRow forEachNumber (int first, int count, int rows) noexcept
{
    return { nullptr, 0.0f, nullptr, nullptr, nullptr, (std::int16_t) first, (std::int16_t) count, (std::int16_t) rows };
}

/** The rows of a list kept apart (used by more than one group) for each number. */
template <std::size_t size>
constexpr TableRow forEachNumber (int first, int count, const TableRow (&fields)[size]) noexcept
{
    return { nullptr, 0.0f, nullptr, nullptr, fields, (std::int16_t) first, (std::int16_t) count, (std::int16_t) size };
}

/** The next `rows` rows once for each of the first `count` labels. */
constexpr TableRow forEachLabel (const char* const* labels, int count, int rows) noexcept
{
    return { nullptr, 0.0f, nullptr, labels, nullptr, 0, (std::int16_t) count, (std::int16_t) rows };
}

/** The rows of a list kept apart for each of the first `count` labels. */
template <std::size_t size>
constexpr TableRow forEachLabel (const char* const* labels, int count, const TableRow (&fields)[size]) noexcept
{
    return { nullptr, 0.0f, nullptr, labels, fields, 0, (std::int16_t) count, (std::int16_t) size };
}

/** A row of a group whose default changes along the group. */
constexpr TableRow varying (const char* name, const float* defaults) noexcept
{
    return { name, 0.0f, defaults };
}

struct Table
{
    const TableRow* entries = nullptr;
    std::size_t count = 0;
};

const char* displayName (int kind) noexcept;
Table fixedList (int kind) noexcept;
} // namespace kelv::descriptortables
