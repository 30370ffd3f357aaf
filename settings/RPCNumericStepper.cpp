/*
 * Steps a number inside a text field by one unit of the digit beside the caret. step() first turns
 * the selection into a caret character index and picks the digit next to it. It then finds the
 * number token around that digit with a regular expression. Finally it either steps the exponent
 * at that digit's place or adds ±10^power to the mantissa's value and writes the result in the old
 * token's form. Positions are counted in grapheme clusters through Characters, with UTF-16 offsets
 * kept alongside for the regular expression's matches; every function is static and keeps no
 * state.
 */
#include "settings/RPCNumericStepper.h"

#include "settings/CNumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace {

// The text with its decimal comma as a point, where the locale writes decimals with a comma and
// the whole text is one number so written (one comma, no point); else empty.
QString inPointForm(const QString& text) {
    // Only a comma locale, exactly one comma and no point qualify: "1,234.5" stays as it is, and
    // the converted text must still parse as one number.
    if (QLocale().decimalPoint() != u"," || text.count(u',') != 1 || text.contains(u'.'))
        return {};
    QString point = text;
    point.replace(u',', u'.');
    // The untrimmed copy is returned, and swapping one character for another keeps every character
    // position of the selection valid.
    return CNumberText::parseDouble(point.trimmed()) ? point : QString();
}

// A text cut into user-perceived characters, with each one's UTF-16 start.
struct Characters {
    QStringList items;
    std::vector<int> utf16Starts; // one more entry than items: the end

    // Walks grapheme boundaries; a boundary at or before the previous one is skipped, so no empty
    // item is produced. An empty text gives no items and the starts {0}.
    explicit Characters(const QString& text) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        int start = 0;
        utf16Starts.push_back(0);
        while (finder.toNextBoundary() != -1) {
            const int end = finder.position();
            if (end <= start)
                continue;
            items.push_back(text.mid(start, end - start));
            utf16Starts.push_back(end);
            start = end;
        }
    }
    int count() const { return int(items.size()); }
    // The character position of a UTF-16 offset, when it is a character boundary.
    std::optional<int> characterAt(int utf16) const {
        // Linear scan over the ascending starts, stopping once past the offset. An offset inside a
        // cluster, such as between a digit and a combining mark after it, gives none; the text's
        // end maps to count().
        for (int i = 0; i < int(utf16Starts.size()); ++i) {
            if (utf16Starts[std::size_t(i)] == utf16)
                return i;
            if (utf16Starts[std::size_t(i)] > utf16)
                break;
        }
        return std::nullopt;
    }
};

// A character that stands for a whole number: one code point with a digit value.
bool isDigit(const QString& character) {
    // Code points are counted, not UTF-16 units, so a digit carrying a combining mark is two code
    // points and is no digit.
    const auto codePoints = character.toUcs4();
    if (codePoints.size() != 1)
        return false;
    return QChar::digitValue(codePoints.front()) >= 0;
}

bool isExponentMark(const QString& character) {
    return character == QLatin1String("e") || character == QLatin1String("E");
}

std::optional<int> exponentMarkIndex(const Characters& token) {
    for (int i = 0; i < token.count(); ++i) {
        if (isExponentMark(token.items[i]))
            return i;
    }
    return std::nullopt;
}

QString joined(const QStringList& items, int from, int to) {
    QString out;
    for (int i = from; i < to; ++i)
        out += items[i];
    return out;
}

// Overflow of the 64-bit sum gives no result instead of a wrapped value.
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

} // namespace

std::optional<int> RPCNumericStepper::caretIndex(const QString& text,
                                                 const std::optional<RPCTextSelection>& selection) {
    // No selection, or an empty one, puts the caret at the text's end; several ranges give no
    // caret, and a single range steps from its start whatever its length.
    if (!selection || selection->empty())
        return Characters(text).count();
    if (selection->size() > 1)
        return std::nullopt;
    return selection->front().location;
}

std::optional<int> RPCNumericStepper::targetDigitIndex(const QString& text, int caret) {
    const Characters characters(text);
    // The digit left of the caret wins, so in "12|3" the '2' is stepped; the digit right of the
    // caret is tried only when the left one is no digit. Out-of-range positions fail both checks.
    if (caret - 1 >= 0 && caret - 1 < characters.count() && isDigit(characters.items[caret - 1]))
        return caret - 1;
    if (caret >= 0 && caret < characters.count() && isDigit(characters.items[caret]))
        return caret;
    return std::nullopt;
}

std::optional<RPCNumericStepper::Match> RPCNumericStepper::numericMatch(const QString& text,
                                                                        int digitIndex) {
    // An optional sign, then digits with an optional fraction or a bare fraction, then an optional
    // exponent with its own sign.
    static const QString pattern =
        QStringLiteral(R"([+-]?(?:(?:\d+(?:\.\d*)?)|(?:\.\d+))(?:[eE][+-]?\d+)?)");
    const QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        return std::nullopt;
    const Characters characters(text);
    if (digitIndex < 0 || digitIndex >= characters.count())
        return std::nullopt;
    // Matches report UTF-16 offsets, so the digit is located by its cluster's first unit, and the
    // match that contains that unit is the token.
    const int digitUnit = characters.utf16Starts[std::size_t(digitIndex)];
    auto it = expression.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const int start = int(match.capturedStart());
        const int length = int(match.capturedLength());
        if (digitUnit < start || digitUnit >= start + length)
            continue;
        const auto first = characters.characterAt(start);
        const auto last = characters.characterAt(start + length);
        // A match that begins or ends inside a cluster cannot be cut out character by character,
        // so nothing is stepped.
        if (!first || !last)
            return std::nullopt;
        return Match{{*first, *last - *first}, {start, length}};
    }
    return std::nullopt;
}

std::int64_t RPCNumericStepper::parsedExponent(const QString& token,
                                               std::optional<int> exponentIndex) {
    // A missing mark, a mark with nothing after it or an unparsable exponent all count as exponent
    // 0.
    if (!exponentIndex)
        return 0;
    const Characters characters(token);
    if (*exponentIndex + 1 >= characters.count())
        return 0;
    return CNumberText::parseInt64(joined(characters.items, *exponentIndex + 1, characters.count()))
        .value_or(0);
}

// In "12.34" the digits give powers 1, 0, -1 and -2; in "1.5e3" the '5' gives -1 + 3 = 2. A
// position in the exponent or a non-digit gives none.
std::optional<std::int64_t> RPCNumericStepper::mantissaPower(const QString& token, int digitIndex) {
    const Characters characters(token);
    if (digitIndex < 0 || digitIndex >= characters.count())
        return std::nullopt;
    const auto mark = exponentMarkIndex(characters);
    const int mantissaEnd = mark.value_or(characters.count());
    if (digitIndex >= mantissaEnd || !isDigit(characters.items[digitIndex]))
        return std::nullopt;
    std::optional<int> point;
    for (int i = 0; i < mantissaEnd; ++i) {
        if (characters.items[i] == QLatin1String(".")) {
            point = i;
            break;
        }
    }
    const std::int64_t exponent = parsedExponent(token, mark);
    std::int64_t power = 0;
    // Left of the point, or with no point, the power is the number of digits after this one up to
    // the point. Right of the point, it is minus the number of digits from just after the point up
    // to and including this one.
    if (!point || digitIndex < *point) {
        const int end = point.value_or(mantissaEnd);
        for (int i = digitIndex + 1; i < end; ++i) {
            if (isDigit(characters.items[i]))
                ++power;
        }
    } else {
        for (int i = *point + 1; i <= digitIndex; ++i) {
            if (isDigit(characters.items[i]))
                --power;
        }
    }
    return checkedAdd(power, exponent);
}

// "3.250e4" gives 3 and "42" gives 0; a point found only after the exponent mark counts as no
// fraction.
int RPCNumericStepper::fractionalDigitCount(const QString& text) {
    const Characters characters(text);
    const auto mark = exponentMarkIndex(characters);
    const int end = mark.value_or(characters.count());
    int point = -1;
    for (int i = 0; i < characters.count(); ++i) {
        if (characters.items[i] == QLatin1String(".")) {
            point = i;
            break;
        }
    }
    if (point < 0 || point > end)
        return 0;
    int count = 0;
    for (int i = point + 1; i < end; ++i) {
        if (isDigit(characters.items[i]))
            ++count;
    }
    return count;
}

std::optional<QString> RPCNumericStepper::steppedExponentToken(const QString& token, int digitIndex,
                                                               int exponentIndex, int direction) {
    const Characters characters(token);
    if (exponentIndex < 0 || exponentIndex + 1 >= characters.count())
        return std::nullopt;
    const QString exponentText = joined(characters.items, exponentIndex + 1, characters.count());
    const auto exponent = CNumberText::parseInt64(exponentText);
    if (!exponent)
        return std::nullopt;
    // k is the number of characters after the stepped digit, so the step is ±10^k: in "1e15",
    // stepping the '1' of 15 gives k = 1 and the exponent 25.
    const int k = characters.count() - (digitIndex + 1);
    if (k < 0 || k > 18)
        return std::nullopt; // 10^19 does not fit a signed 64-bit integer
    std::int64_t multiplier = 1;
    for (int i = 0; i < k; ++i)
        multiplier *= 10;
    std::int64_t delta = 0;
    if (__builtin_mul_overflow(std::int64_t(direction), multiplier, &delta))
        return std::nullopt;
    const auto stepped = checkedAdd(*exponent, delta);
    if (!stepped)
        return std::nullopt;
    QString out = joined(characters.items, 0, exponentIndex + 1);
    // An explicit '+' is kept while the exponent stays non-negative: "2e+3" stepped down at the
    // '3' gives "2e+2", while "2e+0" gives "2e-1".
    if (exponentText.startsWith(QLatin1Char('+')) && *stepped >= 0)
        out += QLatin1Char('+');
    out += CNumberText::integer(*stepped);
    return out;
}

std::optional<QString> RPCNumericStepper::format(double value, const QString& oldToken,
                                                 std::optional<int> fixedFractionDigits) {
    if (!std::isfinite(value))
        return std::nullopt;
    if (fixedFractionDigits) {
        const int digits = std::max(0, *fixedFractionDigits);
        // With 3 digits, anything under 0.0005 in magnitude rounds to zero and is made an exact 0,
        // so it carries no sign.
        if (std::fabs(value) < 0.5 * std::pow(10.0, -digits))
            value = 0.0;
        return CNumberText::fixed(value, digits);
    }
    const Characters characters(oldToken);
    // A scientific token stays scientific, with as many fraction digits as it had, and an
    // upper-case E stays upper-case.
    if (const auto mark = exponentMarkIndex(characters)) {
        QString text = CNumberText::scientific(value, fractionalDigitCount(oldToken));
        if (characters.items[*mark] == QLatin1String("E"))
            text.replace(QLatin1Char('e'), QLatin1Char('E'));
        return text;
    }
    // A token without a point is an integer, so the sum is rounded to a whole number; otherwise
    // the old number of fraction digits is kept.
    if (!oldToken.contains(QLatin1Char('.'))) {
        double rounded = std::round(value);
        if (rounded == 0.0)
            rounded = 0.0; // never "-0"
        return CNumberText::fixed(rounded, 0);
    }
    return CNumberText::fixed(value, fractionalDigitCount(oldToken));
}

// The caret goes beside the first digit of the new token that has the old power, so it stays on
// its place value across a carry. For example, "99" stepped up at the last '9' becomes "100";
// power 0 is the final '0', and afterDigit gives offset 3.
std::optional<int> RPCNumericStepper::caretOffset(const QString& newToken, std::int64_t power,
                                                  CaretAffinity affinity) {
    const Characters characters(newToken);
    for (int i = 0; i < characters.count(); ++i) {
        if (!isDigit(characters.items[i]))
            continue;
        const auto digitPower = mantissaPower(newToken, i);
        if (digitPower && *digitPower == power)
            return i + (affinity == CaretAffinity::afterDigit ? 1 : 0);
    }
    return std::nullopt;
}

std::optional<RPCNumericStep>
RPCNumericStepper::step(const QString& text, const std::optional<RPCTextSelection>& selection,
                        int direction, std::optional<int> fixedFractionDigits) {
    if (text.isEmpty())
        return std::nullopt;
    // A number written with the locale's decimal comma (a value too large to write out, as the
    // fields show it, or "2,5" as typed, both read by the session as that number) steps as the
    // number it reads, and keeps its comma: read with a point, it would be two numbers.
    if (const QString point = inPointForm(text); !point.isEmpty()) {
        // The converted text has no comma, so the recursive call cannot recurse again; the
        // result's points are turned back into commas.
        auto stepped = step(point, selection, direction, fixedFractionDigits);
        if (stepped)
            stepped->text.replace(u'.', u',');
        return stepped;
    }
    const auto caret = caretIndex(text, selection);
    if (!caret)
        return std::nullopt;
    const auto digit = targetDigitIndex(text, *caret);
    if (!digit)
        return std::nullopt;
    const auto match = numericMatch(text, *digit);
    if (!match)
        return std::nullopt;

    const Characters characters(text);
    const int tokenStart = match->characters.location;
    const int tokenEnd = tokenStart + match->characters.length;
    const QString token = joined(characters.items, tokenStart, tokenEnd);
    const int digitInToken = *digit - tokenStart;
    const auto affinity = *digit < *caret ? CaretAffinity::afterDigit : CaretAffinity::beforeDigit;
    // This offset is used when no digit of the new token has the old power. For example, "10"
    // stepped down at the '1' gives "0", which has no tens digit.
    const int fallbackOffset = *caret - tokenStart;
    const auto oldPower = mantissaPower(token, digitInToken);

    const Characters tokenCharacters(token);
    const auto mark = exponentMarkIndex(tokenCharacters);
    QString newToken;
    // A digit right of the exponent mark belongs to the exponent, which is stepped as an integer
    // without touching the mantissa.
    if (mark && *mark < digitInToken) {
        const auto stepped = steppedExponentToken(token, digitInToken, *mark, direction);
        if (!stepped)
            return std::nullopt;
        newToken = *stepped;
    } else {
        const auto value = CNumberText::parseDouble(token);
        if (!value || !oldPower)
            return std::nullopt;
        // Within ±307, 10^power is a finite, normal double.
        if (*oldPower < -307 || *oldPower > 307)
            return std::nullopt;
        // For "12.34" with the caret after the '3', power -1 and direction +1 give 0.1 + 12.34 =
        // 12.44, written back with two fraction digits.
        const double stepped = std::pow(10.0, double(*oldPower)) * double(direction) + *value;
        const auto formatted = format(stepped, token, fixedFractionDigits);
        if (!formatted)
            return std::nullopt;
        newToken = *formatted;
    }

    const QString newText = joined(characters.items, 0, tokenStart) + newToken +
                            joined(characters.items, tokenEnd, characters.count());
    const int newTokenLength = Characters(newToken).count();
    std::optional<int> offset;
    if (oldPower)
        offset = caretOffset(newToken, *oldPower, affinity);
    if (!offset)
        offset = std::min(newTokenLength, fallbackOffset);
    // The caret is capped at the new text's length in characters.
    const int newCaret = std::min(tokenStart + *offset, Characters(newText).count());
    return RPCNumericStep{newText, RPCTextSelection{RPCTextRange{newCaret, 0}}, newCaret};
}
