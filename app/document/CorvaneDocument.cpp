/*
 * Holds one document's value, path and edit count. setValue counts an edit only when the change
 * revision differs, and modifiedChanged fires only when the document crosses between unmodified
 * and modified.
 */
#include "app/document/CorvaneDocument.h"

#include <QFileInfo>

CorvaneDocument::CorvaneDocument(VyrLogDocument value, QString filePath, QObject* parent)
    : QObject(parent), value_(std::move(value)), filePath_(std::move(filePath)) {}

void CorvaneDocument::setValue(const VyrLogDocument& value) {
    // The revisions are compared before the assignment, because afterwards they would always
    // match.
    const bool changed = value.changeRevision != value_.changeRevision;
    value_ = value;
    if (changed)
        updateChangeCount();
}

void CorvaneDocument::setFilePath(const QString& path) {
    // Setting the same path again emits nothing.
    if (path == filePath_)
        return;
    filePath_ = path;
    emit filePathChanged(path);
}

QString CorvaneDocument::fileName() const {
    return filePath_.isEmpty() ? QString() : QFileInfo(filePath_).fileName();
}

QString CorvaneDocument::displayName() const {
    return filePath_.isEmpty() ? untitledName_ : fileName();
}

// For example, a count going from 0 to 1 emits true, while a count going from 1 to 2 emits
// nothing.
void CorvaneDocument::updateChangeCount() {
    const bool was = isModified();
    ++changeCount_;
    if (!was)
        emit modifiedChanged(true);
}

void CorvaneDocument::clearChanges() {
    const bool was = isModified();
    changeCount_ = 0;
    if (was)
        emit modifiedChanged(false);
}
