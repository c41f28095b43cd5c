// Any text as a formula over a few readings: it is refused with a place
// inside the text and a message that says it, or taken and evaluated; it
// never throws. What is taken holds, outside its brackets, nothing beyond
// the language: no letter but a number's exponent, no comma, ?:, or _.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/expression.h"

namespace {

bool OnlyTheLanguageOutsideBrackets(const std::string& text)
{
    bool inBracket = false;
    for (const char c : text) {
        if (c == '[' || c == ']') inBracket = c == '[';
        if (inBracket) continue;
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return false;
        if (std::string(",?:_;$\"'").find(c) != std::string::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::string> names = {"Engine speed", "Airflow", "Closed loop"};
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExpressionError error;
    const std::optional<Expression> expression = Expression::Parse(text, names, &error);
    if (!expression) {
        const std::string place = "at " + std::to_string(error.position + 1) + ": ";
        if (error.position > text.size() || error.message.rfind(place, 0) != 0) std::abort();
        return 0;
    }
    if (!OnlyTheLanguageOutsideBrackets(text)) std::abort();
    expression->Evaluate({2400, 30, 1}, {2000, 25, 0});
    return 0;
}
