#pragma once

#include "tests/app/support/ApplicationStandIns.h"
#include "tests/app/support/MenuBarItems.h"
#include "tests/app/support/OneColumnStream.h"

#include "app/document/CorvaneCommands.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/window/DocumentWindow.h"
#include "app/window/WindowCascade.h"
#include "app/window/WindowParts.h"
#include "core/DeferredScheduler.h"
#include "core/RustRuntime.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "tests/support/CaseGuard.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A core runtime that records the calls the session makes.
struct RecordingRuntime final : BridgeRuntime {
    std::vector<bool> listDevicesCalls;
    std::vector<std::pair<bool, std::optional<QString>>> loggingCalls;
    std::vector<QString> openedLogs;
    struct Export {
        QString source, output;
        ExportFormat format;
    };
    std::vector<Export> exports;
    int disconnects = 0;
    std::vector<std::pair<QString, QString>> rpcCalls; // route, name
    std::vector<std::int64_t> viewDataPanes;

    struct Connect {
        QString url;
        std::optional<QString> logPath;
    };
    std::vector<Connect> connects;

    void listDevices(bool all) override { listDevicesCalls.push_back(all); }
    void connect(const QString& url, const QString&, const std::optional<QString>& log) override {
        connects.push_back({url, log});
    }
    void setLogging(bool enabled, const std::optional<QString>& path) override {
        loggingCalls.emplace_back(enabled, path);
    }
    void openLog(const QString& path) override { openedLogs.push_back(path); }
    void exportLog(const QString&, const QString& source, const QString& output,
                   ExportFormat format) override {
        exports.push_back({source, output, format});
    }
    void disconnect() override { ++disconnects; }
    void setPlayback(double) override {}
    void copyViewData(const QString&, std::int64_t pane, std::optional<double>) override {
        viewDataPanes.push_back(pane);
    }
    void setPlotPanes(const std::vector<PlotPaneSelection>&) override {}
    void setView(const ViewConfig&) override {}
    void callRpc(const QString&, const QString& route, const QString& name,
                 const std::optional<RpcArgument>&) override {
        rpcCalls.emplace_back(route, name);
    }
};

// A document window on virtual time with a recording runtime and private user defaults.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
    }
    void TearDown() override {
        closeWindows();
        // What a failed case left open goes while what it uses is still there.
        CaseGuard::closeEveryWindow();
        documents.clear();
    }

    // A window for document on the fixture's virtual time, with a recording runtime.
    DocumentWindow* makeWindow(CorvaneDocument* document,
                               DocumentController* controller = nullptr) {
        DocumentWindow::Options options;
        options.controller = controller;
        options.commands = &commands;
        options.scheduler = &scheduler;
        options.bridge = std::make_unique<BridgeClient>(
            scheduler, [this](BridgeClient&) -> std::unique_ptr<BridgeRuntime> {
                auto fake = std::make_unique<RecordingRuntime>();
                runtimes.push_back(fake.get());
                return fake;
            });
        auto* window = new DocumentWindow(document, std::move(options));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        windows.emplace_back(window);
        return window;
    }

    DocumentWindow* open(VyrLogDocument value, const QString& path = {}) {
        documents.push_back(std::make_unique<CorvaneDocument>(std::move(value), path));
        DocumentWindow* window = makeWindow(documents.back().get());
        window->show();
        scheduler.runPending();
        return window;
    }

    DocumentWindow* openNew() { return open(VyrLogDocument::makeNew()); }

    // The controller opens its documents in this fixture's windows.
    void openWindowsThrough(DocumentController& controller) {
        controller.setWindowFactory([this, &controller](CorvaneDocument* document) -> QWidget* {
            return makeWindow(document, &controller);
        });
    }
    // A new untitled window of `controller` whose recording holds data, so that Save and Export
    // have something to write: its file is made as logging makes it (any removal of it, from a
    // window started without logging, has ended), then written.
    DocumentWindow* openUntitledWithData(DocumentController& controller) {
        CorvaneDocument* document = controller.newDocument();
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        w->setShowingDevicePicker(false);
        document->value().backing->ensureLogFile();
        writeFile(document->value().backing->temporaryPath(), "logged samples");
        return w;
    }
    // Windows go before a controller that the test itself owns.
    void closeWindows() {
        for (auto& w : windows)
            delete w.data();
        windows.clear();
    }

    DocumentWindow* openSaved(const QByteArray& bytes, const QString& name = "run.vyr") {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QString error;
        auto value = VyrLogDocument::read(path, &error);
        EXPECT_TRUE(value);
        return open(*value, path);
    }

    RecordingRuntime& runtimeOf(std::size_t index = 0) { return *runtimes.at(index); }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    CorvaneCommands commands;
    std::vector<std::unique_ptr<CorvaneDocument>> documents;
    std::vector<QPointer<DocumentWindow>> windows;
    std::vector<RecordingRuntime*> runtimes;
};

inline RpcInfo makeSetting(const QString& route, const QString& name, const QString& argType,
                           std::optional<double> value = std::nullopt, bool readable = true,
                           bool writable = true) {
    RpcInfo info;
    info.route = route;
    info.name = name;
    info.argType = argType;
    info.readable = readable;
    info.writable = writable;
    if (value)
        info.value = JSONValue::number(*value);
    return info;
}

inline DeviceInfo makeDevice(const QString& route, std::vector<RpcInfo> rpcs) {
    DeviceInfo device;
    device.url = QStringLiteral("sim://test");
    device.route = route;
    device.meta.name = QStringLiteral("Test");
    device.rpcs = std::move(rpcs);
    return device;
}

// A device at "/" with one stream of one f32 column "x", and the given settings.
inline DeviceInfo oneColumnDevice(std::vector<RpcInfo> rpcs = {}) {
    DeviceInfo device = makeDevice(QStringLiteral("/"), std::move(rpcs));
    device.streams.push_back(oneColumnStream(QStringLiteral("Motion"), QStringLiteral("x")));
    return device;
}

// The application's real window parts while it lives; the placeholders come back after.
struct RealWindowParts {
    WindowParts saved = WindowParts::shared();
    RealWindowParts() { installWindowParts(); }
    ~RealWindowParts() { WindowParts::shared() = saved; }
};

// The desktop a test stands in for while it lives (the offscreen platform draws no frames).
struct StandInDesktop {
    explicit StandInDesktop(const WindowCascade::Desktop& desktop) { set(desktop); }
    ~StandInDesktop() { WindowCascade::setDesktopForTesting(std::nullopt); }
    void set(const WindowCascade::Desktop& desktop) {
        WindowCascade::setDesktopForTesting(desktop);
    }
};
