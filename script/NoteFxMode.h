#pragma once

namespace kelv::nfx
{
/** The process-wide real-time flag of the note-effect scripts: while set, a script call gets a
    short budget and the audio thread waits only a bounded time for a script processor's answer;
    while clear (offline renders) the budget is long and the audio thread waits for the answer. */
void setRealtimeMode (bool on) noexcept;
bool isRealtimeMode() noexcept;

/** Milliseconds a script call may take in the current mode: 250 in real time, 3000 offline. */
int scriptBudgetMs() noexcept;

/** Set while an offline render plays its tail past the song's end: scripts then see a stopped
    transport. */
void setRenderTail (bool on) noexcept;
bool isRenderTail() noexcept;
} // namespace kelv::nfx
