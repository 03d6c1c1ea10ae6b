#include "fx/classic1/ClassicOne.h"

#include "fx/classic1/Mulvex.h"

namespace kelv::classic1
{
std::unique_ptr<Effect> createEffect (int kind)
{
    switch (kind)
    {
        case 17: return mulvex::createMulvex();
        default: return nullptr;
    }
}

std::optional<std::string> formatParam (int kind, int index, float value, double tempo)
{
    switch (kind)
    {
        case 17: return mulvex::formatParam (index, value, tempo);
        default: return std::nullopt;
    }
}
} // namespace kelv::classic1
