#include "analysis/expression.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string_view>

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

// A lone "=" would assign (muParser's operator), not compare: a filter
// "[Closed loop] = 1" would keep every cycle. Refused where it stands.
std::optional<size_t> LoneEquals(const std::string& text)
{
    bool inBracket = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[' || text[i] == ']') inBracket = text[i] == '[';
        if (inBracket || text[i] != '=') continue;
        const bool afterComparison = i > 0 && std::string_view("<>!=").find(text[i - 1]) != std::string_view::npos;
        const bool beforeEquals = i + 1 < text.size() && text[i + 1] == '=';
        if (!afterComparison && !beforeEquals) return i;
        if (beforeEquals) ++i;  // "==" as one
    }
    return std::nullopt;
}

// Outside the brackets a formula holds numbers (1, 0.5, 1e9), blanks and
// the documented operators, nothing else: muParser would take more (its
// functions, constants, ?: and the comma, which keeps the last value), and
// a filter so written would count cycles the user never meant. The first
// place that holds anything else.
std::optional<size_t> OutsideTheLanguage(const std::string& text)
{
    const std::string_view operators = " \t+-*/()<>=!&|";
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '[') {
            i = text.find(']', i);  // the brackets are checked on their own
            if (i == std::string::npos) return std::nullopt;
            ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
            const bool exponent = i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E');
            const size_t digitAt = exponent && (text[i + 1] == '+' || text[i + 1] == '-') ? i + 2 : i + 1;
            if (exponent && digitAt < text.size() && std::isdigit(static_cast<unsigned char>(text[digitAt]))) {
                i = digitAt;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            }
            continue;
        }
        if (operators.find(c) == std::string_view::npos) return i;
        ++i;
    }
    return std::nullopt;
}

// muParser's words name the variables it was given ("_1"): said as the user wrote them.
std::string InUsersWords(const std::string& message, const std::vector<std::string>& written)
{
    std::string said;
    for (size_t i = 0; i < message.size(); ++i) {
        size_t end = i + 1;
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
        const bool variable = message[i] == '_' && end > i + 1 && end - i <= 10 &&
                              (i == 0 || !std::isalnum(static_cast<unsigned char>(message[i - 1])));
        const size_t number = variable ? std::stoul(message.substr(i + 1, end - i - 1)) : 0;
        if (!variable || number >= written.size()) {
            said += message[i];
            continue;
        }
        said += written[number];
        i = end - 1;
    }
    return said;
}

}  // namespace

bool SameReadingName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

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
    if (const std::optional<size_t> at = LoneEquals(text)) {
        *error = Fault(*at, "= assigns; compare with ==");
        return std::nullopt;
    }
    auto parsed = std::make_unique<Parsed>();
    std::string rewritten;
    std::vector<size_t> origin;
    std::vector<std::string> written;  // each bracket as the user wrote it, by variable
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
        while (slot < names.size() && !SameReadingName(names[slot], name)) ++slot;
        if (slot == names.size()) {
            *error = Fault(i, "no reading [" + name + "]");
            return std::nullopt;
        }
        const std::string variable = "_" + std::to_string(parsed->uses.size());
        parsed->uses.push_back({slot, previous});
        written.push_back(text.substr(i, close - i + 1));
        rewritten += variable;
        origin.insert(origin.end(), variable.size(), i);
        i = close + 1;
    }
    if (const std::optional<size_t> at = OutsideTheLanguage(text)) {
        *error = Fault(*at, "'" + text.substr(*at, 1) +
                                "' is not part of a formula: readings in [ ], numbers, + - * / ( ), < <= > >= == !=, "
                                "&& || !");
        return std::nullopt;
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
        *error = Fault(origin[std::min(at, origin.size() - 1)], InUsersWords(said, written));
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
