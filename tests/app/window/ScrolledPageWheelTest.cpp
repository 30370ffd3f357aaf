// The wheel over a scrolled page with the application's real parts: it scrolls the page, and a
// value control the pointer passes over changes only when the user chose it (it has the focus).
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/PreferenceRules.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

class ScrolledPageWheelTest : public WindowTest {
protected:
    RealWindowParts parts;

    // One notch of the wheel (down for a negative count) with the pointer over `over`, delivered
    // to the window under the pointer as the platform delivers it.
    static void wheel(QWidget* over, int notches) {
        QWidget* window = over->window();
        const QPointF at = over->mapTo(window, QPointF(over->rect().center()));
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent event(at, window->mapToGlobal(at), QPoint(),
                              QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window->windowHandle(), &event);
        }
    }
};

} // namespace

// Ctrl+, then twelve wheel notches with the pointer on the FFT "Axis hysteresis" slider: the page
// scrolls and no preference is stored; every slider of the page keeps its value. A slider the
// user clicked takes the wheel.
TEST_F(ScrolledPageWheelTest, WheelOverTheSettingsSheetScrollsWithoutChangingSettings) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    scheduler.runPending();
    auto* sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    sheet->resize(sheet->minimumWidth(), 520); // the page scrolls
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* page = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(page);
    QSlider* const sliders[] = {sheet->resolutionSlider(), sheet->yHysteresisSlider(),
                                sheet->fftHysteresisSlider(), sheet->smokeSlider()};
    std::vector<int> values;
    for (QSlider* slider : sliders)
        values.push_back(slider->value());
    page->ensureWidgetVisible(sheet->fftHysteresisSlider());
    const int scrolled = page->verticalScrollBar()->value();

    for (const int notches : {12, -12}) {
        wheel(sheet->fftHysteresisSlider(), notches);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(sliders[i]->value(), values[i]) << i;
        EXPECT_FALSE(UserDefaults::shared().contains(PreferenceRules::fftHysteresisKey));
        EXPECT_FALSE(UserDefaults::shared().contains(PreferenceRules::yHysteresisKey));
        EXPECT_NE(page->verticalScrollBar()->value(), scrolled);
        page->ensureWidgetVisible(sheet->fftHysteresisSlider());
    }

    // Chosen by the user, the slider takes the wheel.
    sheet->fftHysteresisSlider()->setFocus(Qt::MouseFocusReason);
    wheel(sheet->fftHysteresisSlider(), 1);
    EXPECT_NE(sheet->fftHysteresisSlider()->value(), values[2]);
    EXPECT_TRUE(UserDefaults::shared().contains(PreferenceRules::fftHysteresisKey));
}

// Outside a scrolled page a slider takes the wheel as it always does: the playback scrubber.
TEST_F(ScrolledPageWheelTest, SliderOutsideAScrolledPageTakesTheWheel) {
    DocumentWindow* w = openSaved(QByteArray("log"));
    w->resize(1100, 760);
    w->bridge().handlePlaybackEvent(PlaybackEvent{0, 600, 0, std::nullopt, std::nullopt});
    scheduler.runPending();
    QCoreApplication::processEvents();
    QSlider* scrubber = w->content().plotArea().findChild<QSlider*>();
    ASSERT_TRUE(scrubber);
    ASSERT_TRUE(scrubber->isVisible());
    ASSERT_TRUE(scrubber->isEnabled());
    const int before = scrubber->value();
    wheel(scrubber, 3);
    EXPECT_NE(scrubber->value(), before);
}
