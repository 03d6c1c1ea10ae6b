#pragma once

// Forward declarations of the editing types that appear in the members of Pattern and Song.
// The full definitions live in the headers of this folder.

#include <utility>

namespace kelv
{
struct ChannelNotesCopy;
struct ChannelSelection;
struct CloneTrackOptions;
struct ClipProperties;
struct RenderedFile;
struct ProjectSkeletonItem;
struct SourceChoice;

enum class ChannelSort : int;

namespace quickrender
{
    struct Plan;
    enum class Start : int;
} // namespace quickrender

namespace mixerops
{
    enum class RouteKind : int;
} // namespace mixerops
} // namespace kelv
