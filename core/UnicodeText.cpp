#include "core/UnicodeText.h"

#include <algorithm>

namespace UnicodeText {

namespace {
QString composed(QStringView text) {
    return text.toString().normalized(QString::NormalizationForm_C);
}

// UTF-16 puts U+E000...U+FFFF after the surrogates that encode U+10000 and above; moving the
// surrogates to the top restores scalar order at the first differing unit.
char16_t scalarOrderUnit(char16_t unit) noexcept {
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}
} // namespace

int compareScalars(QStringView a, QStringView b) noexcept {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return scalarOrderUnit(x) < scalarOrderUnit(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalSlow(QStringView a, QStringView b) {
    return composed(a) == composed(b);
}

int compareSlow(QStringView a, QStringView b) {
    return compareScalars(composed(a), composed(b));
}

size_t hashSlow(QStringView text, size_t seed) {
    return qHash(composed(text), seed);
}

} // namespace UnicodeText
