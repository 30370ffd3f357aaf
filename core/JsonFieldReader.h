#pragma once

// Strict reading of one JSON object's fields for the records' JSON forms. Internal to core/.

#include "core/ModelJson.h"
#include "core/PlotModel.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

// The number as a 64-bit signed integer when it is exactly one (no fraction, in range).
std::optional<std::int64_t> exactJsonInteger(const QJsonValue& value);
// The number as a 64-bit unsigned integer when it is exactly one.
std::optional<std::uint64_t> exactJsonUnsigned(const QJsonValue& value);

[[noreturn]] void failJson(const QString& description);
// Parses any one JSON value; malformed text throws JsonDecodeError ("Malformed JSON: ...").
QJsonValue parseJsonBytes(QByteArrayView bytes);

class JsonFieldReader {
public:
    // Fails unless value is an object. path names the object in messages ("" for the top).
    JsonFieldReader(const QJsonValue& value, QString path);

    QString string(const char* key) const;
    std::optional<QString> optionalString(const char* key) const;
    double number(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;
    bool flag(const char* key) const;
    std::int64_t integer(const char* key,
                         std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                         std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;
    std::optional<std::int64_t>
    optionalInteger(const char* key, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                    std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;
    std::uint64_t unsignedInteger(const char* key) const;
    std::optional<std::uint64_t> optionalUnsigned(const char* key) const;

    // The member itself (required: missing or null fails) and absent-or-null as none.
    QJsonValue required(const char* key) const;
    std::optional<QJsonValue> optional(const char* key) const;

    template <typename Enum> Enum enumeration(const char* key) const {
        return enumFrom<Enum>(key, string(key));
    }
    template <typename Enum> std::optional<Enum> optionalEnumeration(const char* key) const {
        const auto text = optionalString(key);
        if (!text)
            return std::nullopt;
        return enumFrom<Enum>(key, *text);
    }

    // A required array whose elements are read by read(element, elementPath).
    template <typename T>
    std::vector<T> list(const char* key,
                        const std::function<T(const QJsonValue&, const QString&)>& read) const {
        return listFrom<T>(key, required(key), read);
    }
    // An array that may be absent or null (then empty).
    template <typename T>
    std::vector<T>
    optionalList(const char* key,
                 const std::function<T(const QJsonValue&, const QString&)>& read) const {
        const auto member = optional(key);
        return member ? listFrom<T>(key, *member, read) : std::vector<T>{};
    }

    QString pathOf(const char* key) const;

private:
    template <typename T>
    std::vector<T> listFrom(const char* key, const QJsonValue& value,
                            const std::function<T(const QJsonValue&, const QString&)>& read) const {
        if (!value.isArray())
            failJson(QStringLiteral("Expected an array at \"%1\"").arg(pathOf(key)));
        const QJsonArray array = value.toArray();
        std::vector<T> items;
        items.reserve(size_t(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i)
            items.push_back(read(array.at(i), pathOf(key) + u'[' + QString::number(i) + u']'));
        return items;
    }

    template <typename Enum> Enum enumFrom(const char* key, const QString& text) const {
        if (const auto value = enumFromRaw<Enum>(text))
            return *value;
        failJson(QStringLiteral("Unknown value \"%1\" at \"%2\"").arg(text, pathOf(key)));
    }

    QJsonObject object_;
    QString path_;
};

// Record readers shared by the model's JSON forms and the event decoder.
ColumnKey columnKeyFromJson(const QJsonValue& value, const QString& path);
AvailableDevice availableDeviceFromJson(const QJsonValue& value, const QString& path);
DeviceInfo deviceInfoFromJson(const QJsonValue& value, const QString& path);
JSONValue jsonValueFromJson(const QJsonValue& value);
