#include "script/NoteFxMode.h"

#include <atomic>

namespace kelv::nfx
{
namespace
{
std::atomic<bool> realtimeMode { true };
std::atomic<bool> renderTail { false };
} // namespace

void setRealtimeMode (bool on) noexcept { realtimeMode.store (on); }
bool isRealtimeMode() noexcept { return realtimeMode.load(); }
int scriptBudgetMs() noexcept { return isRealtimeMode() ? 250 : 3000; }
void setRenderTail (bool on) noexcept { renderTail.store (on); }
bool isRenderTail() noexcept { return renderTail.load(); }
} // namespace kelv::nfx
