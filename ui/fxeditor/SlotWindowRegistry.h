#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>

namespace kelv
{
struct Song;

/** "Master" for insert 0, else the insert's name or "Insert {0}", then " (slot {0})" counted
    from 1: where a slot window's slot lives, for its title. */
juce::String slotLocationText (const Song& song, int insert, int slot);

/** The open tool windows of one kind, at most one per (insert, slot); freed with the other
    interface singletons at shutdown. Closing is deferred to a later message-thread call that
    removes whatever window the key holds by then. Message thread only. */
template <typename Window>
class SlotWindowRegistry final : public juce::DeletedAtShutdown
{
public:
    using Key = std::pair<int, int>;

    ~SlotWindowRegistry() override
    {
        if (current == this)
            current = nullptr;
    }

    static Window* find (int insert, int slot)
    {
        if (current == nullptr)
            return nullptr;
        const auto it = current->windows.find ({ insert, slot });
        return it == current->windows.end() ? nullptr : it->second.get();
    }

    /** Stores the window under the key; a window stored there before is deleted. */
    static void put (int insert, int slot, std::unique_ptr<Window> window)
    {
        if (current == nullptr)
            current = new SlotWindowRegistry();
        current->windows[{ insert, slot }] = std::move (window);
    }

    /** Posts the removal of the window's key; a window that is not stored is left alone. */
    static void closeLater (const Window* window)
    {
        if (current == nullptr)
            return;
        for (const auto& [key, held] : current->windows)
            if (held.get() == window)
            {
                const auto found = key;
                juce::MessageManager::callAsync ([found]
                {
                    if (current != nullptr)
                        current->windows.erase (found);
                });
                return;
            }
    }

    static void closeAll()
    {
        if (current != nullptr)
            current->windows.clear();
    }

    static int count() { return current != nullptr ? (int) current->windows.size() : 0; }

private:
    SlotWindowRegistry() = default;
    std::map<Key, std::unique_ptr<Window>> windows;
    static inline SlotWindowRegistry* current = nullptr;
};
} // namespace kelv
