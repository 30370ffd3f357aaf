/*
 * Writes and reads numbers with std::to_chars and std::from_chars, which never consult the locale.
 * The QString parsers refuse any character above 0x7f, convert the rest to Latin-1 and hand the
 * bytes to from_chars. A parse succeeds only when the whole text is consumed.
 */
#include "settings/CNumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

QString convert(double value, std::chars_format format, int precision) {
    // When the output does not fit in 512 bytes, to_chars reports an error and the result is an
    // empty string.
    std::array<char, 512> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (result.ec != std::errc())
        return {};
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

} // namespace

namespace CNumberText {

QString fixed(double value, int precision) {
    // Fixed notation of a huge double needs up to ~310 digits plus the fraction.
    if (std::isfinite(value) && std::fabs(value) >= 1e300 && precision > 150)
        precision = 150;
    return convert(value, std::chars_format::fixed, precision);
}

QString scientific(double value, int precision) {
    return convert(value, std::chars_format::scientific, precision);
}

QString general(double value, int precision) {
    return convert(value, std::chars_format::general, precision);
}

QString integer(long long value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), int(result.ptr - buffer.data()));
}

std::optional<double> parseDouble(std::string_view text) {
    // from_chars takes no leading '+', so one is stripped here; "++1" and "+-1" are then refused
    // so that a text carries only one sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A partial read such as "1.5x" fails here, because ptr stops before the end.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseDouble(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    return parseDouble(std::string_view(latin.constData(), std::size_t(latin.size())));
}

std::optional<long long> parseInt64(const QString& text) {
    QByteArray latin;
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    latin = text.toLatin1();
    std::string_view view(latin.constData(), std::size_t(latin.size()));
    if (!view.empty() && view.front() == '+') {
        view.remove_prefix(1);
        // After a stripped "+", a "-" would be read by from_chars as a second sign, so "+-5" is
        // refused; a value beyond 64 bits fails with an error from from_chars.
        if (!view.empty() && view.front() == '-')
            return std::nullopt;
    }
    if (view.empty())
        return std::nullopt;
    long long value = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    if (result.ec != std::errc() || result.ptr != view.data() + view.size())
        return std::nullopt;
    return value;
}

} // namespace CNumberText
