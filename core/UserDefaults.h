#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

class UserDefaultsWriter;

// The process-wide user defaults: QSettings over a JSON file, so values keep their types
// (a stored bool reads back as a bool, a number as a number). Every window shares the one
// object and hears every change through changed(key). Reads and changes are served from memory
// at once; the file is written on a thread of its own (see UserDefaultsWriter).
//
// Typed reads are strict: an absent key or a value of another type gives the fallback.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    static UserDefaults& shared();

    // Points the shared defaults at another file (tests use a temporary one).
    static void useFile(const QString& path);
    QString filePath() const;

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // Writes every pair, then tells of each key that changed, so a reader of several of them
    // never sees some written and the others not yet.
    void setValues(const QList<std::pair<QString, QVariant>>& values);
    void remove(const QString& key);

    bool boolValue(const QString& key, bool fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    qint64 integerValue(const QString& key, qint64 fallback) const;
    QString stringValue(const QString& key, const QString& fallback) const;
    QStringList stringListValue(const QString& key, const QStringList& fallback) const;

    // Blocks until every change is in the file.
    void sync();

signals:
    void changed(const QString& key);

private:
    explicit UserDefaults(const QString& path);

public:
    ~UserDefaults() override;

private:
    // Reads the file at path and writes later changes into it.
    void load(const QString& path);
    // Writes a value without telling; false when the key held it already.
    bool store(const QString& key, const QVariant& value);

    QString path_;
    QMap<QString, QVariant> values_;
    std::unique_ptr<UserDefaultsWriter> writer_;
};
