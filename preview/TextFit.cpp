#include "preview/TextFit.h"

#include <cstddef>

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Width of one character in em, by its first byte: beyond ASCII (a CJK character among them)
// a whole em, as the widest ASCII letters; capitals 0.8, narrow letters and marks 0.42.
double characterEm(unsigned char first) {
    constexpr std::string_view wide = "mwMW@%&";
    constexpr std::string_view narrow = "ijlftI.,:;'|!()[]/- ";
    if (first >= 0x80 || wide.find(char(first)) != std::string_view::npos)
        return 1.0;
    if (narrow.find(char(first)) != std::string_view::npos)
        return 0.42;
    return first >= 'A' && first <= 'Z' ? 0.8 : 0.64;
}

bool startsCharacter(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

// The longest start of text, cut before a character, that fits the room.
std::string_view startWithin(std::string_view text, double room, double fontSize) {
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!startsCharacter(byte))
            continue;
        width += characterEm(byte) * fontSize;
        if (width > room)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

double textWidthAtMost(std::string_view text, double fontSize) {
    double width = 0;
    for (const char c : text)
        if (startsCharacter(static_cast<unsigned char>(c)))
            width += characterEm(static_cast<unsigned char>(c)) * fontSize;
    return width;
}

std::string fittedText(std::string_view text, std::string_view tail, double room, double fontSize) {
    const double whole = textWidthAtMost(text, fontSize) + textWidthAtMost(tail, fontSize);
    if (whole <= room)
        return std::string(text) + std::string(tail);
    const double ellipsis = textWidthAtMost(kEllipsis, fontSize);
    const double tailWidth = textWidthAtMost(tail, fontSize);
    if (tailWidth <= room / 2) {
        std::string out(startWithin(text, room - ellipsis - tailWidth, fontSize));
        return out + std::string(kEllipsis) + std::string(tail);
    }
    const std::string all = std::string(text) + std::string(tail);
    return std::string(startWithin(all, room - ellipsis, fontSize)) + std::string(kEllipsis);
}
