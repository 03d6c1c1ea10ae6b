#include "fx/suites/SuiteEffects.h"

#include "fx/suites/mixsuite/MixSuite.h"

namespace kelv::suites
{
std::unique_ptr<Effect> createSuiteEffect (EffectKind kind)
{
    if (mixsuite::isMixSuiteKind (kind))
        return mixsuite::createEffect (kind);
    return nullptr;
}

std::optional<std::string> formatSuiteParam (EffectKind kind, int index, float value, const float* params)
{
    if (mixsuite::isMixSuiteKind (kind))
        return mixsuite::formatParamInSlot (kind, index, value, params);
    return std::nullopt;
}
} // namespace kelv::suites
