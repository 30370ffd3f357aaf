#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A range of a text in characters (grapheme clusters); an insertion point has length 0.
struct RPCTextRange {
    int location = 0;
    int length = 0;
    friend bool operator==(const RPCTextRange&, const RPCTextRange&) = default;
};

// A text field's selection: one range (an insertion point is an empty range) or several.
using RPCTextSelection = std::vector<RPCTextRange>;

// The result of one arrow-key step.
struct RPCNumericStep {
    QString text;               // the whole new text
    RPCTextSelection selection; // an insertion point at the new caret
    int caretOffset = 0;        // the new caret, in characters from the start
    friend bool operator==(const RPCNumericStep&, const RPCNumericStep&) = default;
};

// Steps the number that the caret touches by one unit of the digit beside the caret and
// keeps the number's written form. Pure functions; every case that cannot be stepped gives
// no result. Number texts are written and read without the process locale; a whole text that
// is one number with the default locale's decimal comma steps as that number.
class RPCNumericStepper {
public:
    enum class CaretAffinity { afterDigit, beforeDigit };

    // direction +1 steps up, -1 down; fixedFractionDigits none for integer settings.
    static std::optional<RPCNumericStep> step(const QString& text,
                                              const std::optional<RPCTextSelection>& selection,
                                              int direction,
                                              std::optional<int> fixedFractionDigits);

    // The parts of a step (exposed for tests). Positions are in characters.
    static std::optional<int> caretIndex(const QString& text,
                                         const std::optional<RPCTextSelection>& selection);
    static std::optional<int> targetDigitIndex(const QString& text, int caret);
    struct Match {
        RPCTextRange characters;
        RPCTextRange utf16;
    };
    static std::optional<Match> numericMatch(const QString& text, int digitIndex);
    static std::optional<std::int64_t> mantissaPower(const QString& token, int digitIndex);
    static std::int64_t parsedExponent(const QString& token, std::optional<int> exponentIndex);
    static int fractionalDigitCount(const QString& text);
    static std::optional<QString> steppedExponentToken(const QString& token, int digitIndex,
                                                       int exponentIndex, int direction);
    static std::optional<QString> format(double value, const QString& oldToken,
                                         std::optional<int> fixedFractionDigits);
    static std::optional<int> caretOffset(const QString& newToken, std::int64_t power,
                                          CaretAffinity affinity);
};
