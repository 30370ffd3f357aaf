#pragma once

#include "FakeSession.h"

#include "core/UserDefaults.h"
#include "settings/CaptureAutoCapture.h"

#include <gtest/gtest.h>

#include <QDir>

// A session on virtual time, with the defaults the capture and log panes read back at their
// own values.
class CaptureAndLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::useFile(QDir::temp().filePath(QStringLiteral("capture-log-defaults.json")));
        UserDefaults::shared().remove(QString::fromLatin1(CaptureAutoDelay::defaultsKey));
        UserDefaults::shared().remove(QStringLiteral("view.logMessageLineLimit"));
    }
    FakeSession session;
};
