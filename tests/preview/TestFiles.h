/*
 * Gives a test a temporary directory and writes files into it, from raw bytes or a built log,
 * returning each file's full path.
 */
#pragma once
// Scratch files for the preview tests, in the per-test TMPDIR.
#include "tests/preview/VyrLogBuilder.h"

#include <QTemporaryDir>

#include <string>

class ScratchDir {
public:
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const Bytes& bytes) const {
        VyrLogBuilder().raw(bytes).writeTo(path(name));
        return path(name);
    }
    std::string write(const std::string& name, const VyrLogBuilder& log) const {
        log.writeTo(path(name));
        return path(name);
    }

private:
    // QTemporaryDir removes the directory and its files when destroyed.
    QTemporaryDir dir_;
};
