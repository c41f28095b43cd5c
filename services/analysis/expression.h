#pragma once
// A formula over a cycle's readings, for derived readings and filters
// alike: readings by name in square brackets ("[Engine speed]"), the
// previous cycle's value as "[Engine speed@-1]", numbers, + - * / ( ),
// < <= > >= == !=, && || !. True is 1, false 0. Parsed by muParser.
// A name matches whatever its case: "[engine speed]" is "[Engine speed]".
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ExpressionError {
    size_t position = 0;  // of the fault in the text, from 0
    std::string message;  // "at 12: unknown reading [Engine sped]"
};

// Whether two names of readings are one, letters compared without their case.
bool SameReadingName(const std::string& a, const std::string& b);

class Expression {
public:
    // names: what the brackets may hold, each the place of its value in a
    // row. None, with *error, for a text that is not a formula of them.
    static std::optional<Expression> Parse(const std::string& text, const std::vector<std::string>& names,
                                           ExpressionError* error);
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    // Of this cycle's row and the one before (the same as now for the first cycle).
    double Evaluate(const std::vector<double>& now, const std::vector<double>& previous) const;
    const std::string& Text() const { return m_text; }

private:
    struct Parsed;
    Expression(std::string text, std::unique_ptr<Parsed> parsed);

    std::string m_text;
    std::unique_ptr<Parsed> m_parsed;
};
