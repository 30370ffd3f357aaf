#include "settings/RpcSettingTerms.h"

#include "core/RpcModel.h"
#include "plot/NumericDisplayPolicy.h"
#include "settings/CNumberText.h"

#include <QStringList>

#include <cmath>

namespace RpcSettingTerms {

bool isCapture(const RpcInfo& rpc) {
    return rpc.baseArgType() == QLatin1String("capture") ||
           rpc.name.endsWith(QLatin1String(".capture"));
}

bool isAction(const RpcInfo& rpc) {
    return rpc.writable && rpc.hasMetadata() && rpc.baseArgType() == QLatin1String("unit");
}

bool isSwitch(const RpcInfo& rpc) {
    return rpc.hasMetadata() && rpc.baseArgType() == QLatin1String("bool");
}

bool isListed(const RpcInfo& rpc) {
    if (rpc.name.isEmpty() || rpc.name.startsWith(QLatin1String("rpc.")))
        return false;
    return rpc.readable || rpc.writable || isCapture(rpc);
}

bool isEditable(const RpcInfo& rpc) {
    const QString base = rpc.baseArgType();
    return rpc.writable && rpc.hasMetadata() && base != QLatin1String("unit") &&
           base != QLatin1String("bool") && !isCapture(rpc);
}

bool isTabStop(const RpcInfo& rpc) {
    return isEditable(rpc) || isCapture(rpc) || isAction(rpc) || (isSwitch(rpc) && rpc.writable);
}

bool isSliderCapable(const RpcInfo& rpc) {
    return rpc.readable && rpc.writable && rpc.hasMetadata() && rpc.isNumericRPC() &&
           !rpc.name.endsWith(QLatin1String(".max"));
}

bool isFloat(const RpcInfo& rpc) {
    return rpc.isNumericRPC() && !rpc.isIntegerRPC();
}

bool canWrite(const RpcInfo& rpc) {
    return rpc.writable && rpc.hasMetadata();
}

QString displayType(const RpcInfo& rpc) {
    if (isAction(rpc))
        return QStringLiteral("action");
    if (isCapture(rpc))
        return QStringLiteral("capture");
    if (isSwitch(rpc))
        return QStringLiteral("bool");
    if (rpc.hasMetadata()) {
        const QString trimmed = rpc.argType.trimmed();
        return trimmed == QLatin1String("unit") ? QStringLiteral("string") : trimmed;
    }
    return QStringLiteral("missing");
}

QString actionButtonTitle(const QString& name) {
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? name : parts.back();
}

bool enableValue(const std::optional<JSONValue>& value) {
    if (!value)
        return false;
    if (const QString* text = value->stringValue()) {
        const QString word = text->trimmed().toLower();
        return word == QLatin1String("true") || word == QLatin1String("yes") ||
               word == QLatin1String("on") || word == QLatin1String("1");
    }
    if (const auto number = value->numberValue())
        return *number != 0;
    if (const auto flag = value->boolValue())
        return *flag;
    return false;
}

QString valueText(const RpcInfo& rpc, const JSONValue& value) {
    if (const auto number = value.numberValue(); number && isFloat(rpc))
        return fixedRPCFloatText(*number);
    // Whole, as the slider beside it writes it: "%.17g" would switch to the exponent form from
    // 1e17 on ("1.844674407370955e+19"), whose exponent a field too narrow cuts off.
    if (const auto number = value.numberValue();
        number && rpc.isIntegerRPC() && std::isfinite(*number) && std::trunc(*number) == *number)
        return roundedIntegerText(*number);
    return value.editableText();
}

QString exactText(const RpcInfo& rpc, const JSONValue& value) {
    // "%.17g" would write 1e+17 for a whole number, which an integer setting does not read.
    if (const auto number = value.numberValue();
        number && rpc.isIntegerRPC() && std::isfinite(*number) && std::trunc(*number) == *number)
        return roundedIntegerText(*number);
    return value.editableText();
}

} // namespace RpcSettingTerms

QString fixedRPCFloatText(double value) {
    if (std::isfinite(value) && std::fabs(value) < 0.0005)
        value = 0.0;
    // Three decimals of a number too large to write out would be digits of the double's
    // binary expansion (340282346638528859811704183484516925440.000): the exponent form that
    // the slider's bounds beside it and every other number display show instead.
    if (std::isfinite(value) && !NumericDisplayPolicy::fitsWrittenOut(value))
        return NumericDisplayPolicy::exponent(value);
    return CNumberText::fixed(value, 3);
}

QString roundedIntegerText(double value) {
    double rounded = std::round(value);
    if (rounded == 0.0)
        rounded = 0.0; // "-0" never shows
    return CNumberText::fixed(rounded, 0);
}
