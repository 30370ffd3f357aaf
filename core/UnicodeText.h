#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

// Texts of the model compare as Unicode strings: canonically equivalent texts (a precomposed
// "é" and "e" + combining acute) are equal, hash equally and order by Unicode scalar value of
// their composed (NFC) forms. Texts made only of characters below U+0300 (all ASCII routes and
// names) are already composed and compose with nothing, so they skip the normalization.
namespace UnicodeText {

inline bool isComposedAsIs(QStringView text) noexcept {
    for (const QChar c : text)
        if (c.unicode() >= 0x0300)
            return false;
    return true;
}

bool equalSlow(QStringView a, QStringView b);
int compareSlow(QStringView a, QStringView b);
size_t hashSlow(QStringView text, size_t seed);

// Compares UTF-16 units so that the result is the order of the Unicode scalar values.
int compareScalars(QStringView a, QStringView b) noexcept;

inline bool equal(QStringView a, QStringView b) {
    if (a == b)
        return true;
    if (isComposedAsIs(a) && isComposedAsIs(b))
        return false;
    return equalSlow(a, b);
}

inline bool equal(const QString& a, const QString& b) {
    return equal(QStringView(a), QStringView(b));
}

inline bool equal(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || equal(*a, *b);
}

// Negative, zero or positive as a orders before, with or after b.
inline int compare(QStringView a, QStringView b) {
    if (a == b)
        return 0;
    if (isComposedAsIs(a) && isComposedAsIs(b))
        return compareScalars(a, b);
    return compareSlow(a, b);
}

// Orders texts as compare() does, so canonically equivalent texts are one key of a map.
struct Less {
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }
};

inline size_t hash(QStringView text, size_t seed = 0) {
    return isComposedAsIs(text) ? qHash(text, seed) : hashSlow(text, seed);
}

inline size_t hash(const QString& text, size_t seed = 0) {
    return hash(QStringView(text), seed);
}

inline size_t hash(const std::optional<QString>& text, size_t seed = 0) {
    seed = qHash(text.has_value(), seed);
    return text ? hash(*text, seed) : seed;
}

// Hashes several texts in turn, each as hash() does.
template <typename... Texts> size_t hashTexts(size_t seed, const Texts&... texts) {
    ((seed = hash(texts, seed)), ...);
    return seed;
}

} // namespace UnicodeText
