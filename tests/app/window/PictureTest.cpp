// How the windows look, read from the pixels and places of the application's real parts: the
// slider window, text fields and check boxes on the dark theme, separator lines, the settings
// sheet's title.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/window/PopoutWindows.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCValueSlider.h"
#include "settings/SettingsWidgets.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/StreamSidebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QTest>

#include <cstdlib>

namespace {

class PictureTest : public WindowTest {
protected:
    RealWindowParts parts;

    void SetUp() override {
        WindowTest::SetUp();
        Theme::shared().install(); // the application's own style
    }
    void TearDown() override {
        setTheme(QStringLiteral("light"));
        WindowTest::TearDown();
    }

    static void setTheme(const QString& theme) {
        UserDefaults::shared().setValue(WindowPreferences::theme, theme);
        // Qt hands the new palette to the widgets on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
    }

    static int distance(const QColor& a, const QColor& b) {
        return std::abs(a.lightness() - b.lightness());
    }
};

} // namespace

// The slider window is larger than its row: the name, the slider and the fields stay together,
// as in the tray, instead of spreading over the window's height.
TEST_F(PictureTest, SliderWindowKeepsTheRowTogether) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(QStringLiteral("/"), {gain})}});
    scheduler.runPending();
    w->popOutSlider(gain);
    scheduler.runPending();
    // Held so that a window the resize closed stops the case.
    const QPointer<PopoutWindow> popout = w->popouts().sliderPopout(gain.id());
    ASSERT_TRUE(popout);
    popout->resize(900, 560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(popout) << "the resize closed the slider window";
    auto* row = popout->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(row);
    const auto top = [&popout](QWidget* part) { return part->mapTo(popout, QPoint()).y(); };
    const auto bottom = [&](QWidget* part) { return top(part) + part->height(); };
    EXPECT_LE(top(row->slider()) - bottom(row->nameLabel()), 12);
    EXPECT_LE(top(row->valueField()) - bottom(row->slider()), 12);
    // Centred in the window's height.
    const int above = top(row->nameLabel());
    const int below = popout->height() - bottom(row->valueField());
    EXPECT_LE(std::abs(above - below), 24) << above << " above, " << below << " below";
}

// On the dark theme an unchecked check box and a text field are outlined in a colour that
// stands apart from the window behind them.
TEST_F(PictureTest, DarkThemeOutlinesCheckBoxesAndTextFields) {
    setTheme(QStringLiteral("dark"));
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    ASSERT_TRUE(Theme::paletteIsDark(w->palette()));
    auto* picker = w->findChild<DevicePicker*>();
    ASSERT_TRUE(picker);
    QCheckBox* box = nullptr;
    for (QCheckBox* candidate : picker->findChildren<QCheckBox*>())
        if (!candidate->isChecked())
            box = candidate;
    ASSERT_TRUE(box);
    const QColor window = box->palette().color(QPalette::Window);
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage boxPicture = box->grab().toImage();
    EXPECT_GE(distance(boxPicture.pixelColor(indicator.left(), indicator.center().y()), window),
              40);

    w->setShowingDevicePicker(false);
    w->bridge().handleMetadataDevices(
        MetadataEvent{{makeDevice(QStringLiteral("/"), {makeSetting("/", "gain", "f32", 1)})}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    QLineEdit* search = w->findChild<StreamSidebar*>()->searchField();
    search->clearFocus();
    const QImage field = search->grab().toImage();
    EXPECT_GE(distance(field.pixelColor(0, field.height() / 2), window), 40);
    EXPECT_GE(distance(field.pixelColor(field.width() / 2, 0), window), 40);
}

// Separator lines (between the plots and the status bar, in the plot rails) are quieter than
// the text, on either theme: a line in the text colour reads as a hard rule, a white one on
// the dark theme.
TEST_F(PictureTest, SeparatorLinesAreQuieterThanText) {
    UserDefaults::shared().setValue(WindowPreferences::showStatusBar, true);
    for (const char* theme : {"light", "dark"}) {
        setTheme(QString::fromLatin1(theme));
        DocumentWindow* w = openNew();
        w->resize(1100, 760);
        w->setShowingDevicePicker(false);
        w->bridge().addPlotPane();
        scheduler.runPending();
        QCoreApplication::processEvents();
        int lines = 0;
        for (QFrame* frame : w->findChildren<QFrame*>()) {
            if (frame->frameShape() != QFrame::HLine && frame->frameShape() != QFrame::VLine)
                continue;
            ++lines;
            const QImage picture = frame->grab().toImage();
            const QColor line = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            const QColor back = frame->palette().color(QPalette::Window);
            const QColor text = frame->palette().color(QPalette::WindowText);
            EXPECT_LT(distance(line, back), distance(text, back) / 2)
                << theme << ": a line drawn in " << line.name().toStdString();
        }
        EXPECT_GE(lines, 3) << theme;
        delete w;
    }
    UserDefaults::shared().setValue(WindowPreferences::showStatusBar, false);
}

// The settings sheet's title: the gear stands apart from the word.
TEST_F(PictureTest, SettingsSheetGearStandsApartFromItsTitle) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->setShowingPlotSettings(true);
    scheduler.runPending();
    const QPointer<PlotSettingsWindow> sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet) << "the preferences window closed as it came up";
    QLabel* title = nullptr;
    QLabel* gear = nullptr;
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Settings") && !title)
            title = label;
    }
    ASSERT_TRUE(title);
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (!label->pixmap().isNull() && label->parentWidget() == title->parentWidget() &&
            std::abs(label->geometry().center().y() - title->geometry().center().y()) < 6)
            gear = label;
    ASSERT_TRUE(gear);
    EXPECT_GE(title->geometry().left() - gear->geometry().right(), 6);
}
