#include "analysis/expression.h"

#include <muParser.h>

#include <regex>

namespace {

// A place a bracket names: its row slot, this cycle's or the previous one's.
struct Use {
    size_t slot;
    bool previous;
};

ExpressionError Fault(size_t position, const std::string& what)
{
    return {position, "at " + std::to_string(position + 1) + ": " + what};
}

}  // namespace

// The parser with a variable for each bracket, fed before each evaluation.
struct Expression::Parsed {
    mu::Parser parser;
    std::vector<Use> uses;
    std::vector<double> variables;  // one a use, where the parser reads them
};

Expression::Expression(std::string text, std::unique_ptr<Parsed> parsed)
    : m_text(std::move(text)), m_parsed(std::move(parsed))
{
}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// The brackets become variables _0, _1, ... for muParser; each character of
// the text it parses remembers where it stood in the user's, so that a fault
// is said where the user wrote it.
std::optional<Expression> Expression::Parse(const std::string& text, const std::vector<std::string>& names,
                                            ExpressionError* error)
{
    auto parsed = std::make_unique<Parsed>();
    std::string rewritten;
    std::vector<size_t> origin;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ']') {
            *error = Fault(i, "a ] without its [");
            return std::nullopt;
        }
        if (text[i] != '[') {
            rewritten += text[i];
            origin.push_back(i++);
            continue;
        }
        const size_t close = text.find(']', i);
        if (close == std::string::npos) {
            *error = Fault(i, "a [ without its ]");
            return std::nullopt;
        }
        std::string name = text.substr(i + 1, close - i - 1);
        bool previous = false;
        if (const size_t at = name.find('@'); at != std::string::npos) {
            if (name.substr(at) != "@-1") {
                *error = Fault(i + 1 + at, "only the cycle before can be named (@-1)");
                return std::nullopt;
            }
            previous = true;
            name.resize(at);
        }
        size_t slot = 0;
        while (slot < names.size() && names[slot] != name) ++slot;
        if (slot == names.size()) {
            *error = Fault(i, "no reading [" + name + "]");
            return std::nullopt;
        }
        const std::string variable = "_" + std::to_string(parsed->uses.size());
        parsed->uses.push_back({slot, previous});
        rewritten += variable;
        origin.insert(origin.end(), variable.size(), i);
        i = close + 1;
    }
    origin.push_back(text.size());
    parsed->variables.assign(parsed->uses.size(), 0);
    try {
        for (size_t v = 0; v < parsed->uses.size(); ++v)
            parsed->parser.DefineVar("_" + std::to_string(v), &parsed->variables[v]);
        parsed->parser.DefineInfixOprt("!", [](double x) { return x == 0 ? 1.0 : 0.0; });
        parsed->parser.SetExpr(rewritten);
        parsed->parser.Eval();  // parses now, so that a fault is said now
    } catch (const mu::Parser::exception_type& fault) {
        const auto at = static_cast<size_t>(std::max(fault.GetPos(), 0));
        const std::string said = std::regex_replace(fault.GetMsg(), std::regex(" (found )?at position [0-9]+\\.?"), "");
        *error = Fault(origin[std::min(at, origin.size() - 1)], said);
        return std::nullopt;
    }
    return Expression(text, std::move(parsed));
}

double Expression::Evaluate(const std::vector<double>& now, const std::vector<double>& previous) const
{
    Parsed& p = *m_parsed;
    for (size_t v = 0; v < p.uses.size(); ++v) {
        const Use& use = p.uses[v];
        p.variables[v] = (use.previous ? previous : now)[use.slot];
    }
    return p.parser.Eval();
}
