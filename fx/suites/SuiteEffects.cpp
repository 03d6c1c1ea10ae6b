#include "fx/suites/SuiteEffects.h"

#include "fx/suites/echosuite/EchoSuite.h"
#include "fx/suites/mixsuite/MixSuite.h"
#include "fx/suites/verbs/VerbSuite.h"

namespace kelv::suites
{
std::unique_ptr<Effect> createSuiteEffect (EffectKind kind)
{
    if (mixsuite::isMixSuiteKind (kind))
        return mixsuite::createEffect (kind);
    if (verbs::isVerbKind (kind))
        return verbs::createVerb (kind);
    if (echosuite::isEchoSuiteKind (kind))
        return echosuite::createEffect (kind);
    return nullptr;
}

std::unique_ptr<Effect> createSuiteEffectForSlot (EffectKind kind, const float* params)
{
    if (kind == EffectKind::hushDeEsser)
        return mixsuite::createDeEsserForSlot (params);
    if (kind == EffectKind::ember)
        return mixsuite::createSaturatorForSlot (params);
    return nullptr;
}

std::optional<std::string> formatSuiteParam (EffectKind kind, int index, float value, const float* params)
{
    if (mixsuite::isMixSuiteKind (kind))
        return mixsuite::formatParamInSlot (kind, index, value, params);
    if (verbs::isVerbKind (kind))
        return verbs::formatVerbParam (kind, index, value);
    if (echosuite::isEchoSuiteKind (kind))
        return echosuite::formatEchoParam (kind, index, value);
    return std::nullopt;
}
} // namespace kelv::suites
