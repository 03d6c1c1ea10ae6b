#include "model/Pattern.h"

#include <algorithm>

namespace kelv
{
void Pattern::sortNotes()
{
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& x, const Note& y) { return x.position < y.position; });
}
} // namespace kelv
