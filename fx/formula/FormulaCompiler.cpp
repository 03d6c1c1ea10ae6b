// The formula compiler: a recursive-descent parser that builds the program as it reads.
#include "fx/formula/Formula.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kelv::formula
{
namespace
{
struct Function
{
    int op;
    int arguments;
};

const std::map<std::string, int>& variables()
{
    static const std::map<std::string, int> table = {
        { "a", 1 }, { "b", 2 }, { "c", 3 }, { "songtime", 4 }, { "gettempo", 5 },
        { "time", 6 }, { "date", 7 }, { "mousex", 8 }, { "mousey", 9 }, { "rand", 10 },
    };
    return table;
}

const std::map<std::string, Function>& functions()
{
    static const std::map<std::string, Function> table = {
        { "exp", { 34, 1 } }, { "if", { 35, 3 } }, { "sqr", { 36, 1 } }, { "sqrt", { 37, 1 } }, { "abs", { 38, 1 } },
        { "round", { 39, 1 } }, { "trunc", { 40, 1 } }, { "floor", { 41, 1 } }, { "ceil", { 42, 1 } }, { "ln", { 43, 1 } },
        { "log10", { 44, 1 } }, { "logn", { 45, 2 } }, { "power", { 14, 2 } }, { "pow", { 14, 2 } }, { "intpower", { 46, 2 } },
        { "max", { 47, 2 } }, { "min", { 48, 2 } }, { "sin", { 49, 1 } }, { "cos", { 50, 1 } }, { "tan", { 51, 1 } },
        { "arcsin", { 52, 1 } }, { "arccos", { 53, 1 } }, { "arctan2", { 54, 2 } }, { "sinh", { 55, 1 } }, { "cosh", { 56, 1 } },
        { "tanh", { 57, 1 } }, { "arcsinh", { 58, 1 } }, { "arccosh", { 59, 1 } }, { "arctanh", { 60, 1 } },
        { "degtorad", { 61, 1 } }, { "radtodeg", { 62, 1 } }, { "atan2", { 54, 2 } }, { "inter", { 63, 3 } },
        { "internoswap", { 64, 3 } }, { "fold", { 65, 1 } }, { "warp", { 66, 2 } }, { "map", { 67, 3 } },
        { "seededrand", { 68, 1 } }, { "int", { 69, 1 } }, { "frac", { 70, 1 } }, { "ife", { 71, 2 } }, { "ifl", { 72, 2 } },
        { "ifg", { 73, 2 } }, { "ifle", { 74, 2 } }, { "ifge", { 75, 2 } }, { "case", { 76, 3 } }, { "sum", { 77, 2 } },
        { "neg", { 11, 1 } }, { "log2", { 78, 1 } }, { "tg", { 51, 1 } }, { "ctg", { 79, 1 } }, { "arctg", { 80, 1 } },
        { "sec", { 81, 1 } }, { "cosec", { 82, 1 } }, { "tension", { 83, 2 } },
    };
    return table;
}

/** Reads a number the way strtod does in the "C" locale, whatever the process locale is. */
double readNumber (const char* text, const char** end)
{
    static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", (locale_t) 0);
    char* stop = nullptr;
    const double v = cLocale != (locale_t) 0 ? strtod_l (text, &stop, cLocale) : std::strtod (text, &stop);
    *end = stop;
    return v;
}

class Parser
{
public:
    Parser (const std::string& source, Program& target) : text (source), program (target) {}

    int expression() { return leftAssociative (&Parser::negation, &Parser::logicOperator); }

    void skipSpace()
    {
        while (pos < text.size() && std::isspace ((unsigned char) text[pos]))
            ++pos;
    }

    bool atEnd() const { return pos >= text.size(); }
    std::string rest (size_t most) const { return text.substr (pos, most); }

    void fail (const std::string& message)
    {
        if (error.empty())
            error = message;
    }

    std::string error;

private:
    int add (int op, int x = -1, int y = -1, int z = -1, double value = 0.0)
    {
        Node node;
        node.op = op;
        node.value = value;
        node.args[0] = x;
        node.args[1] = y;
        node.args[2] = z;
        program.nodes.push_back (node);
        return (int) program.nodes.size() - 1;
    }

    bool symbol (const char* s)
    {
        skipSpace();
        const size_t n = std::strlen (s);
        if (text.compare (pos, n, s) != 0)
            return false;
        pos += n;
        return true;
    }

    std::string identifier()
    {
        skipSpace();
        size_t end = pos;
        if (end < text.size() && std::isdigit ((unsigned char) text[end]))
            return {};
        while (end < text.size() && (std::isalnum ((unsigned char) text[end]) || text[end] == '_')
               && (unsigned char) text[end] < 128)
            ++end;
        std::string name = text.substr (pos, end - pos);
        for (auto& ch : name)
            ch = (char) std::tolower ((unsigned char) ch);
        return name;
    }

    bool keyword (const char* word)
    {
        const auto name = identifier();
        if (name != word)
            return false;
        pos += name.size();
        return true;
    }

    int negation()
    {
        if (keyword ("not"))
        {
            const int x = negation();
            return x < 0 ? -1 : add (28, x);
        }
        return comparison();
    }

    /** One left-associative level: operands from `operand`, joined by what `matchOperator`
        finds (0: none). */
    int leftAssociative (int (Parser::*operand)(), int (Parser::*matchOperator)())
    {
        int left = (this->*operand)();
        while (left >= 0)
        {
            const int op = (this->*matchOperator)();
            if (op == 0)
                break;
            const int right = (this->*operand)();
            if (right < 0)
                return -1;
            left = add (op, left, right);
        }
        return left;
    }

    int logicOperator()
    {
        return keyword ("or") ? 29 : keyword ("and") ? 30 : keyword ("xor") ? 31 : keyword ("shr") ? 32 : keyword ("shl") ? 33 : 0;
    }

    int comparisonOperator()
    {
        return symbol (">=") ? 23 : symbol ("<=") ? 24 : symbol ("<>") ? 26 : symbol (">") ? 22 : symbol ("<") ? 25
             : (symbol ("=") || keyword ("in")) ? 27 : 0;
    }

    int sumOperator() { return symbol ("+") ? 20 : symbol ("-") ? 21 : 0; }

    int productOperator()
    {
        return symbol ("*") ? 15 : symbol ("/") ? 16 : keyword ("div") ? 17 : keyword ("mod") ? 18 : keyword ("fmod") ? 19 : 0;
    }

    int powerOperator() { return symbol ("^") ? 14 : 0; }

    int comparison() { return leftAssociative (&Parser::sum, &Parser::comparisonOperator); }
    int sum() { return leftAssociative (&Parser::product, &Parser::sumOperator); }
    int product() { return leftAssociative (&Parser::power, &Parser::productOperator); }
    int power() { return leftAssociative (&Parser::unary, &Parser::powerOperator); }

    int unary()
    {
        if (symbol ("-"))
        {
            const int x = unary();
            return x < 0 ? -1 : add (11, x);
        }
        if (symbol ("+"))
            return unary();
        return postfix();
    }

    int postfix()
    {
        int x = primary();
        while (x >= 0)
        {
            if (symbol ("!"))
                x = add (12, x);
            else if (symbol ("%"))
                x = add (13, x);
            else
                break;
        }
        return x;
    }

    int primary()
    {
        skipSpace();
        if (atEnd())
        {
            fail ("Unexpected end of formula");
            return -1;
        }
        const char ch = text[pos];
        if (ch == '.' || std::isdigit ((unsigned char) ch))
        {
            const char* start = text.c_str() + pos;
            const char* end = start;
            const double v = readNumber (start, &end);
            if (end == start)
            {
                fail ("Bad number");
                return -1;
            }
            pos += (size_t) (end - start);
            return add (0, -1, -1, -1, v);
        }
        if (symbol ("("))
        {
            const int x = expression();
            if (x < 0)
                return -1;
            if (! symbol (")"))
            {
                fail ("Missing )");
                return -1;
            }
            return x;
        }
        const auto name = identifier();
        if (name.empty())
        {
            fail (std::string ("Unexpected '") + text[pos] + "'");
            return -1;
        }
        pos += name.size();
        if (name == "pi")
            return add (0, -1, -1, -1, 3.141592653589793);
        if (const auto v = variables().find (name); v != variables().end())
        {
            if (symbol ("(") && ! symbol (")"))
            {
                fail ("Missing )");
                return -1;
            }
            if (v->second == 7)
                program.usesDate = true;
            return add (v->second);
        }
        const auto f = functions().find (name);
        if (f == functions().end())
        {
            fail ("Unknown identifier '" + name + "'");
            return -1;
        }
        if (! symbol ("("))
        {
            fail ("Missing ( after " + name);
            return -1;
        }
        int args[3] = { -1, -1, -1 };
        for (int i = 0; i < f->second.arguments; ++i)
        {
            if (i > 0 && ! symbol (","))
            {
                fail (name + " takes " + std::to_string (f->second.arguments) + " arguments");
                return -1;
            }
            args[i] = expression();
            if (args[i] < 0)
                return -1;
        }
        if (! symbol (")"))
        {
            fail ("Missing )");
            return -1;
        }
        return add (f->second.op, args[0], args[1], args[2]);
    }

    const std::string& text;
    Program& program;
    size_t pos = 0;
};
} // namespace

std::shared_ptr<const Program> compile (const std::string& text, std::string* error)
{
    auto program = std::make_shared<Program>();
    Parser parser (text, *program);
    program->root = parser.expression();
    parser.skipSpace();
    if (program->root >= 0 && ! parser.atEnd())
        parser.fail ("Unexpected '" + parser.rest (8) + "'");
    if (program->root >= 0 && parser.error.empty())
        return program;
    if (error != nullptr)
        *error = parser.error;
    return nullptr;
}
} // namespace kelv::formula
