// The application as the corvane program sets itself up, and the first steps of a user's story
// in it against the built simulated core: a new document at launch and the demo hub connected
// through the device picker. Shared by the whole-system tests of the application's windows.
#pragma once

#include "SystemTestSupport.h"
#include "tests/app/support/ApplicationStandIns.h"
#include "tests/app/support/MenuBarItems.h"

#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/shell/ApplicationSetup.h"
#include "app/shell/CorvaneAppDelegate.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "core/DeferredScheduler.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamSidebar.h"
#include "widgets/GraphControls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <memory>
#include <vector>

namespace SystemTest {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Connecting, logging, exporting: generous; each takes well under a second here.
inline constexpr int slowEvent = 30000;

struct Application {
    DocumentController documents;
    CorvaneAppDelegate delegate{documents, DeferredScheduler::main()};
    QString savePath;         // what the Save panel answers
    int saveChangesAsked = 0; // how often closing asked to save

    Application() {
        setUpDocumentWindows(documents);
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [this](QWidget*, const QString&) { return savePath; };
        prompts.askSaveChanges = [this](CorvaneDocument*, QWidget*) {
            ++saveChangesAsked;
            return DocumentController::SaveAnswer::save;
        };
        prompts.showError = [](QWidget*, const QString& title, const QString& text) {
            ADD_FAILURE() << "error shown: " << title.toStdString() << " " << text.toStdString();
        };
        documents.setPrompts(std::move(prompts));
    }
    ~Application() {
        for (CorvaneDocument* document : std::vector(documents.documents()))
            if (QWidget* window = documents.windowFor(document))
                delete window;
        tearDownDocumentWindows();
    }

    DocumentWindow* windowOf(CorvaneDocument* document) const {
        return qobject_cast<DocumentWindow*>(documents.windowFor(document));
    }
};

// A live session's test with the application set up as the program sets itself up.
class ApplicationTest : public LiveSessionTest {
protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        if (IsSkipped())
            return;
        app = std::make_unique<Application>();
    }
    void TearDown() override {
        app.reset();
        LiveSessionTest::TearDown();
    }

    std::unique_ptr<Application> app;
};

inline PlotPaneView* paneView(DocumentWindow& window, std::int64_t paneId) {
    return window.content().plotArea().stack().paneView(paneId);
}

// ---- The user's first steps ----

inline AssertionResult startWithNewDocument(Application& app, DocumentWindow*& window) {
    app.delegate.applicationDidFinishLaunching();
    if (!waitFor([&] { return app.documents.documents().size() == 1; }))
        return AssertionFailure() << "no untitled document after launch";
    window = app.windowOf(app.documents.documents().front());
    if (!window || !window->isShowingDevicePicker())
        return AssertionFailure() << "the new document does not show the device picker";
    // The window settles into its layout: the stream sidebar of a narrow first layout goes.
    DocumentWindow* shown = window;
    if (!waitFor([&] { return shown->findChildren<StreamSidebar*>().size() == 1; }))
        return AssertionFailure() << "the window keeps more than one stream sidebar";
    return AssertionSuccess();
}

inline AssertionResult connectThroughPicker(DocumentWindow& window) {
    auto* picker = qobject_cast<DevicePicker*>(window.content().pickerLayer().card());
    if (!picker)
        return AssertionFailure() << "no device picker card";
    const QString demo = SystemTest::demoDevice().url;
    if (!waitFor([&] { return picker->rowFor(demo) != nullptr; }))
        return AssertionFailure() << "the demo hub is not listed";
    QTest::mouseClick(picker->rowFor(demo), Qt::LeftButton);
    if (picker->controller().selection() != demo || !picker->connectButton()->isEnabled())
        return AssertionFailure() << "the demo hub row is not selected";
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    BridgeClient& bridge = window.bridge();
    if (!waitFor([&] { return SystemTest::isStreaming(bridge); }, slowEvent))
        return AssertionFailure() << describe(bridge).toStdString();
    // The picker closes itself once the device streams.
    if (!waitFor([&] { return !window.isShowingDevicePicker(); }))
        return AssertionFailure() << "the picker stayed open";
    return AssertionSuccess();
}

// The pane's FFT control, clicked on its rail; the pane then shows a spectrum.
inline AssertionResult switchToFFT(DocumentWindow& window, std::int64_t paneId) {
    PlotPaneView* view = paneView(window, paneId);
    GraphControlToggleButton* fft = view ? view->toggle(QStringLiteral("FFT")) : nullptr;
    if (!fft)
        return AssertionFailure() << "no FFT control on pane " << paneId;
    view->rail().setHovering(true);
    QTest::mouseClick(fft, Qt::LeftButton);
    const BridgeClient& bridge = window.bridge();
    if (!waitFor([&] {
            const auto* frame = bridge.plotFrames().frame(paneId);
            return fft->isOn() && frame && frame->mode == PlotMode::fft && !frame->series.empty();
        }))
        return AssertionFailure() << "pane " << paneId << " shows no spectrum";
    return AssertionSuccess();
}

// A saved log opened for inspection, as File > Open does.
inline AssertionResult reopenForInspection(Application& app, const QString& path,
                                           DocumentWindow*& window) {
    // What File > Open or the desktop does with a chosen file.
    CorvaneDocument* document = app.documents.openDocument(path);
    window = document ? app.windowOf(document) : nullptr;
    if (!window)
        return AssertionFailure() << "the saved document did not open";
    const BridgeClient& bridge = window->bridge();
    if (!waitFor(
            [&] {
                return bridge.isInspectionMode() && bridge.playbackEnd() > bridge.playbackStart() &&
                       !bridge.plotPanes().empty() && !bridge.plotFrames().paneFrames().empty();
            },
            slowEvent))
        return AssertionFailure() << describe(bridge).toStdString();
    if (window->isShowingDevicePicker() || window->canControlDataLogging())
        return AssertionFailure() << "the saved log is not inspected";
    return AssertionSuccess();
}

} // namespace SystemTest
