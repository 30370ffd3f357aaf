#include "tests/app/support/WindowTestSupport.h"

#include "app/plotarea/PaneTransition.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

// The settings row's "Capture" button of the window's sidebar.
QAbstractButton* captureButton(DocumentWindow* w) {
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
        if (button->text() == QLatin1String("Capture") && button->isVisibleTo(w))
            return button;
    return nullptr;
}

} // namespace

TEST_F(WindowTest, CapturePaneFadesAndMovesInAndOut) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    w->resize(1200, 800);
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(
        MetadataEvent{{makeDevice("/", {makeSetting("/", "scope.capture", "capture")})}});
    scheduler.runPending();
    PlotArea& area = w->content().plotArea();

    // The sidebar lists the settings once its rows are built.
    QAbstractButton* capture = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        scheduler.runPending();
        return (capture = captureButton(w)) != nullptr;
    }));
    capture->click();
    scheduler.runPending();
    QWidget* pane = area.capturePane();
    ASSERT_NE(pane, nullptr);
    // It enters from its bottom edge, transparent, and ends in place without the effect.
    auto* entering = qobject_cast<SlideFadeEffect*>(pane->graphicsEffect());
    ASSERT_NE(entering, nullptr);
    EXPECT_LT(entering->progress(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->graphicsEffect() == nullptr; }));

    // Closing removes the pane at once; a picture of it leaves the same way and goes.
    const QRect place = pane->geometry();
    QPointer<QWidget> closed(pane);
    w->closeCaptureView();
    scheduler.runPending();
    EXPECT_EQ(area.capturePane(), nullptr);
    auto* leaving = area.findChild<QLabel*>(QStringLiteral("paneLeavingPicture"));
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->geometry(), place);
    auto* leavingEffect = qobject_cast<SlideFadeEffect*>(leaving->graphicsEffect());
    ASSERT_NE(leavingEffect, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return area.findChild<QLabel*>(QStringLiteral("paneLeavingPicture")) == nullptr; }));
}
