/*
 * Holds every default in a map in memory, filled from a JSON file through a QSettings format
 * registered once, and answers all reads from that map. Each key is first normalized the way
 * QSettings stores it, so "a\b" and "a/b/" name one entry. A change that alters the map is queued
 * on a UserDefaultsWriter, which puts it in the file on its own thread, and is then announced
 * through changed(key). One instance lives behind instance(): shared() makes it on first use,
 * useFile() makes or repoints it, and an exit hook drops its writer so queued changes reach the
 * disk.
 */
#include "core/UserDefaults.h"

#include "core/UserDefaultsWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>
#include <iterator>

namespace {

// An empty or blank file reads as no keys and succeeds, so an empty file loads; invalid JSON or a
// top level that is not an object fails the read. Only top-level members become keys, and a nested
// object arrives as one map value.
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

// Each map entry becomes one member of a top-level object; the write fails only when the device
// reports an error.
bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// Registration happens on the first call only, under the guarantee of a static local, so the
// reading in load and the writer share one Format value.
QSettings::Format jsonFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

QString defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Corvane/defaults.json");
}

// The one holder of the shared object; shared(), useFile() and the exit hook in load all reach it
// here.
std::unique_ptr<UserDefaults>& instance() {
    static std::unique_ptr<UserDefaults> shared;
    return shared;
}

// The key as QSettings stores it: backslashes as slashes, no empty sections.
QString normalizedKey(const QString& key) {
    // For example "a\\b//c/" splits into a, b and c and joins to "a/b/c".
    return QString(key)
        .replace(QLatin1Char('\\'), QLatin1Char('/'))
        .split(QLatin1Char('/'), Qt::SkipEmptyParts)
        .join(QLatin1Char('/'));
}

// Bools, strings and every other type count as not numbers, so a stored true or "3" never reads as
// a number.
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
    load(path);
}

// The writer writes what is still queued before it goes.
UserDefaults::~UserDefaults() = default;

void UserDefaults::load(const QString& path) {
    // The last file's changes are written before it is left.
    writer_.reset();
    // The folder is made up front so QSettings can create the file on its first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    path_ = path;
    values_.clear();
    {
        // The reading QSettings lives only in this block, so it is gone before the writer opens
        // its own one on the same path.
        const QSettings file(path, jsonFormat());
        for (const QString& key : file.allKeys())
            values_.insert(key, file.value(key));
    }
    writer_ = std::make_unique<UserDefaultsWriter>(path, jsonFormat());
    // The writer's last changes go out while Qt's settings machinery still exists: registered
    // after the reading above built it, this runs before its statics are destroyed.
    static const bool stopsAtExit = [] {
        std::atexit([] {
            if (auto& shared = instance())
                shared->writer_.reset();
        });
        return true;
    }();
    (void)stopsAtExit;
}

UserDefaults& UserDefaults::shared() {
    auto& shared = instance();
    // Made on first use with the default path; later calls return the same object.
    if (!shared)
        shared.reset(new UserDefaults(defaultPath()));
    return *shared;
}

void UserDefaults::useFile(const QString& path) {
    auto& shared = instance();
    // With no object yet nothing can be connected to it, so it is made on path and nothing is
    // announced.
    if (!shared) {
        shared.reset(new UserDefaults(path));
        return;
    }
    // Keep the object (windows hold connections to it); swap what it reads and writes.
    const QStringList before = shared->values_.keys();
    shared->load(path);
    // Keys of both files are announced once each, so a key only the old file had is reread as
    // absent: old a, b and new b, c give changed for a, b and c.
    QStringList keys = before + shared->values_.keys();
    keys.removeDuplicates();
    for (const QString& key : keys)
        emit shared->changed(key);
}

QString UserDefaults::filePath() const {
    return path_;
}

bool UserDefaults::contains(const QString& key) const {
    return values_.contains(normalizedKey(key));
}

QVariant UserDefaults::value(const QString& key) const {
    return values_.value(normalizedKey(key));
}

bool UserDefaults::store(const QString& key, const QVariant& value) {
    const QString k = normalizedKey(key);
    // Only an equal value of the same type counts as held, so a value that compares equal but has
    // another type still goes through and typed reads see the new type.
    if (const auto it = values_.constFind(k);
        it != values_.cend() && *it == value && it->typeId() == value.typeId())
        return false;
    values_.insert(k, value);
    if (writer_)
        writer_->setValue(k, value);
    return true;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    if (store(key, value))
        emit changed(key);
}

void UserDefaults::setValues(const QList<std::pair<QString, QVariant>>& values) {
    QStringList stored;
    // Unchanged pairs are dropped; a key given twice with two different values is stored twice and
    // announced twice.
    for (const auto& [key, value] : values)
        if (store(key, value))
            stored << key;
    for (const QString& key : stored)
        emit changed(key);
}

void UserDefaults::remove(const QString& key) {
    const QString k = normalizedKey(key);
    // A key with no value of its own is left alone, even when keys lie beneath it.
    if (!values_.contains(k))
        return;
    // As QSettings removes it: the key and every key beneath it.
    const QString beneath = k + QLatin1Char('/');
    // Removing "a" drops "a" and "a/b" but keeps "ab", since only a key followed by a slash counts
    // as beneath.
    for (auto it = values_.begin(); it != values_.end();)
        it = it.key() == k || it.key().startsWith(beneath) ? values_.erase(it) : std::next(it);
    if (writer_)
        writer_->remove(k);
    // The signal carries the key as the caller gave it, not its normalized form.
    emit changed(key);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    // Only a stored bool counts; a number 0 or 1 gives the fallback.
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
    // A conversion that reports failure through ok also gives the fallback.
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QStringList UserDefaults::stringListValue(const QString& key, const QStringList& fallback) const {
    const QVariant v = value(key);
    // A list read from the JSON file arrives as a QVariantList, so it is accepted when every item
    // is a string; one other item gives the whole fallback, and an empty list gives an empty list.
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
    // Waits on the writer until every change queued so far is in the file.
    if (writer_)
        writer_->flush();
}
