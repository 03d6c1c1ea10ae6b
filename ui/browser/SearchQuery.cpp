#include "ui/browser/SearchQuery.h"

namespace kelv::search
{
namespace
{
bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string folded (std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return text;
}

/** Words as they are; a phrase as a token that starts with a double quote. */
std::vector<std::string> tokensOf (const std::string& text)
{
    std::vector<std::string> tokens;
    std::string buffer;
    bool quoted = false;
    for (const char c : text)
    {
        if (c == '"')
        {
            if (quoted)
                tokens.push_back ("\"" + buffer);
            else if (! buffer.empty())
                tokens.push_back (buffer);
            buffer.clear();
            quoted = ! quoted;
        }
        else if (quoted || ! isBlank (c))
            buffer += c;
        else if (! buffer.empty())
        {
            tokens.push_back (buffer);
            buffer.clear();
        }
    }
    if (quoted)
        tokens.push_back ("\"" + buffer);
    else if (! buffer.empty())
        tokens.push_back (buffer);
    return tokens;
}
} // namespace

bool Term::matches (const std::string& name) const
{
    const auto pattern = folded (text);
    const auto subject = folded (name);
    size_t p = 0, n = 0;
    size_t star = std::string::npos, starName = 0;
    while (n < subject.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == subject[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            starName = n;
        }
        else if (star == std::string::npos)
            return false;
        else
        {
            p = star + 1;
            n = ++starName;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool Query::matches (const std::string& name) const
{
    const auto subject = folded (name);
    bool anyTerm = false;
    for (const auto& group : groups)
    {
        if (group.empty())
            continue;
        anyTerm = true;
        bool satisfied = true;
        for (const auto& term : group)
        {
            const bool found = term.wildcard ? term.matches (subject) : subject.find (term.text) != std::string::npos;
            if (found == term.excluded)
            {
                satisfied = false;
                break;
            }
        }
        if (satisfied)
            return true;
    }
    return ! anyTerm;
}

Query parseQuery (const std::string& text)
{
    Query query;
    query.groups.emplace_back();
    bool pendingNot = false;
    for (const auto& token : tokensOf (text))
    {
        Term term;
        if (token[0] == '"')
        {
            term.text = token.substr (1);
            term.excluded = pendingNot;
        }
        else if (token == "AND")
            continue;
        else if (token == "NOT")
        {
            pendingNot = true;
            continue;
        }
        else if (token == "OR")
        {
            if (! query.groups.back().empty())
                query.groups.emplace_back();
            continue;
        }
        else
        {
            term.text = token;
            term.excluded = pendingNot;
            if (term.text.size() > 1 && term.text[0] == '-')
            {
                term.text.erase (0, 1);
                term.excluded = true;
            }
            term.wildcard = term.text.find_first_of ("*?") != std::string::npos;
        }
        if (! term.text.empty())
        {
            term.text = folded (term.text);
            query.groups.back().push_back (std::move (term));
        }
        pendingNot = false;
    }
    if (query.groups.size() > 1 && query.groups.back().empty())
        query.groups.pop_back();
    return query;
}
} // namespace kelv::search
