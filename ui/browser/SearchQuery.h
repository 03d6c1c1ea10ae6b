#pragma once

#include <string>
#include <vector>

/** The one query language of every search box that filters names: words that must all occur,
    "OR" between alternatives, "-word" or "NOT word" to exclude, quoted phrases, and "*" / "?"
    wildcards matched against the whole name. Pure functions; ASCII case folding only. */
namespace kelv::search
{
struct Term
{
    std::string text; // folded to lower case; never empty in a parsed query
    bool excluded = false;
    bool wildcard = false;

    /** The anchored pattern match of a wildcard term against the whole name. */
    bool matches (const std::string& name) const;
};

struct Query
{
    std::vector<std::vector<Term>> groups;

    /** True when the name satisfies one group; a query without any term matches every name. */
    bool matches (const std::string& name) const;
};

Query parseQuery (const std::string& text);
} // namespace kelv::search
