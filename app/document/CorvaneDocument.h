#pragma once

#include "app/document/VyrLogDocument.h"

#include <QObject>
#include <QString>

// One open document as the document controller keeps it: the document value, its file
// (absent until it was saved or opened) and its edited mark. The window writes the value
// through setValue(); a write that changes the revision marks the document edited.
class CorvaneDocument final : public QObject {
    Q_OBJECT
public:
    explicit CorvaneDocument(VyrLogDocument value, QString filePath = QString(),
                             QObject* parent = nullptr);

    const VyrLogDocument& value() const { return value_; }
    void setValue(const VyrLogDocument& value);

    // Empty for a document that was never saved.
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& path);
    QString fileName() const;
    // The name shown in titles: the file name, or without one the untitled name ("Untitled"
    // unless the document was given another).
    QString displayName() const;
    const QString& untitledName() const { return untitledName_; }
    void setUntitledName(const QString& name) { untitledName_ = name; }

    bool isModified() const { return changeCount_ != 0; }
    // Rises with every change; 0 when unmodified.
    std::uint64_t changeCount() const { return changeCount_; }
    void updateChangeCount();
    void clearChanges();

signals:
    void modifiedChanged(bool modified);
    void filePathChanged(const QString& path);

private:
    VyrLogDocument value_;
    QString filePath_;
    QString untitledName_ = QStringLiteral("Untitled");
    std::uint64_t changeCount_ = 0;
};
