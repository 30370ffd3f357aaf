#include "core/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

QString defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Corvane/defaults.json");
}

std::unique_ptr<UserDefaults>& instance() {
    static std::unique_ptr<UserDefaults> shared;
    return shared;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

UserDefaults::UserDefaults(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    settings_ = std::make_unique<QSettings>(path, jsonFormat());
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::shared() {
    auto& shared = instance();
    if (!shared)
        shared.reset(new UserDefaults(defaultPath()));
    return *shared;
}

void UserDefaults::useFile(const QString& path) {
    auto& shared = instance();
    if (!shared) {
        shared.reset(new UserDefaults(path));
        return;
    }
    // Keep the object (windows hold connections to it); swap what it reads and writes.
    const QStringList before = shared->settings_->allKeys();
    QDir().mkpath(QFileInfo(path).absolutePath());
    shared->settings_ = std::make_unique<QSettings>(path, jsonFormat());
    QStringList keys = before + shared->settings_->allKeys();
    keys.removeDuplicates();
    for (const QString& key : keys)
        emit shared->changed(key);
}

QString UserDefaults::filePath() const {
    return settings_->fileName();
}

bool UserDefaults::contains(const QString& key) const {
    return settings_->contains(key);
}

QVariant UserDefaults::value(const QString& key) const {
    return settings_->value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    if (settings_->contains(key) && settings_->value(key) == value &&
        settings_->value(key).typeId() == value.typeId())
        return;
    settings_->setValue(key, value);
    emit changed(key);
}

void UserDefaults::remove(const QString& key) {
    if (!settings_->contains(key))
        return;
    settings_->remove(key);
    emit changed(key);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    return isNumber(v) ? v.toDouble() : fallback;
}

qint64 UserDefaults::integerValue(const QString& key, qint64 fallback) const {
    const QVariant v = value(key);
    if (!isNumber(v))
        return fallback;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QStringList UserDefaults::stringListValue(const QString& key, const QStringList& fallback) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return fallback;
    QStringList list;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return fallback;
        list << item.toString();
    }
    return list;
}

void UserDefaults::sync() {
    settings_->sync();
}
