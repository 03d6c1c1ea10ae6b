#include "services/VersionNames.h"

#include <cstdint>

namespace kelv::safety
{
std::string nextVersionName (const std::string& base, const std::function<bool (const std::string&)>& exists)
{
    std::string stem = base;
    std::int64_t number = 1;
    const auto underscore = base.rfind ('_');
    if (underscore != std::string::npos && underscore > 0)
    {
        const auto digits = base.substr (underscore + 1);
        if (! digits.empty() && digits.size() <= 9 && digits.find_first_not_of ("0123456789") == std::string::npos)
        {
            stem = base.substr (0, underscore);
            number = std::stoll (digits);
        }
    }
    for (std::int64_t n = number + 1;; ++n)
    {
        auto candidate = stem + "_" + std::to_string (n);
        if (! exists (candidate))
            return candidate;
    }
}
} // namespace kelv::safety
