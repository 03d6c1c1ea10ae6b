#include "fx/core/CoreEffects.h"
namespace kelv
{
std::unique_ptr<Effect> createPitchCorrect() { return std::make_unique<BypassEffect>(); }
}
namespace kelv::hwinsert
{
std::unique_ptr<Effect> createHardwareInsertFx (const float*) { return std::make_unique<BypassEffect>(); }
}
