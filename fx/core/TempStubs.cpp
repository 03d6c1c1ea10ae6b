#include "fx/core/CoreEffects.h"
namespace kelv
{
}
namespace kelv::hwinsert
{
std::unique_ptr<Effect> createHardwareInsertFx (const float*) { return std::make_unique<BypassEffect>(); }
}
