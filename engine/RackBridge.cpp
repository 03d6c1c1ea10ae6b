#include "engine/RackBridge.h"

#include <vector>

// Until the rack renderer joins the build, publication hands the audio thread no rack and
// every block renders silence; the transport still runs.

namespace kelv::rackbridge
{
struct RenderBox
{
    void* workerPool = nullptr;
    double sampleRate = 44100.0;
    int blockSize = 0;
    std::vector<float> levels = std::vector<float> (4096, 0.0f);
};

void RackDeleter::operator() (const RackState* rack) const noexcept { destroy (rack); }
void RenderBoxDeleter::operator() (RenderBox* box) const noexcept { delete box; }

bool available() noexcept { return false; }

void destroy (const RackState*) noexcept {}

RackPtr makeShadow (double) { return {}; }

RackPtr build (Song, const RackState&, double) { return {}; }

void updateShadow (RackState&, const RackState&, const Song&, double) {}

int totalDelay (const RackState*) noexcept { return 0; }

int insertChainDelay (const RackState*, int) noexcept { return 0; }

std::shared_ptr<void> liveMixOf (const RackState&) { return {}; }
bool canApplyLive (const std::shared_ptr<void>&, const Song&) { return false; }
void applyLive (const std::shared_ptr<void>&, const Song&) {}

RenderBoxPtr makeRenderBox (void* workerPool)
{
    RenderBoxPtr box (new RenderBox());
    box->workerPool = workerPool;
    return box;
}

float* levelsOf (RenderBox& box) noexcept { return box.levels.data(); }
} // namespace kelv::rackbridge
