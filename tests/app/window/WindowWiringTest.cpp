// The window with the application's real parts (picker, stream sidebar, slider tray, ...)
// against a recording runtime: the wiring between those widgets, the window and the session.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/plotarea/PlaybackScrubber.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "sidebar/BoardViewLayouts.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/StreamRows.h"
#include "tests/support/ShownToolTip.h"
#include "widgets/GraphControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <functional>
#include <optional>

namespace WP = WindowPreferences;

namespace {

// A device whose stream 1 has three columns (the default selection plots them).
DeviceInfo streamingDevice(const QString& name, const QString& url) {
    DeviceInfo device = makeDevice(QStringLiteral("/"), {});
    device.url = url;
    device.meta.name = name;
    StreamInfo stream;
    stream.streamId = 1;
    stream.name = QStringLiteral("Motion");
    stream.nColumns = 3;
    for (int c = 0; c < 3; ++c)
        stream.columns.push_back(ColumnInfo{{QStringLiteral("/"), 1, c},
                                            QStringLiteral("axis%1").arg(c),
                                            QStringLiteral("g"),
                                            QStringLiteral("f32"),
                                            QString(),
                                            std::nullopt});
    device.streams.push_back(stream);
    return device;
}

std::set<ColumnKey> streamOneColumns() {
    return {{"/", 1, 0}, {"/", 1, 1}, {"/", 1, 2}};
}

BoardViewLayoutStore storedBoards() {
    return BoardViewLayoutStore::fromRawValue(
        UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, QString()));
}

// Mean lightness of the drawn (mostly opaque) pixels of a picture: the colour of its ink.
int inkLightness(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    long sum = 0, count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 100) {
                sum += c.lightness();
                ++count;
            }
        }
    return count ? int(sum / count) : -1;
}

// The ink of the first label below parent that shows a picture.
int symbolInk(const QWidget* parent) {
    for (const QLabel* label : parent->findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            return inkLightness(label->pixmap().toImage());
    return -1;
}

// The toolbar's real Connect button.
QToolButton* connectButton(DocumentWindow* w) {
    WindowToolbar& toolbar = w->windowToolbar();
    return qobject_cast<QToolButton*>(toolbar.widgetForAction(toolbar.connectAction()));
}

class WiredWindowTest : public WindowTest {
protected:
    RealWindowParts parts;

    // What the user does in a new window: the device is listed, its row chosen, Return.
    void connectThroughPicker(DocumentWindow* w, const DeviceInfo& device) {
        BridgeClient& b = w->bridge();
        auto* picker = qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
        ASSERT_NE(picker, nullptr);
        AvailableDevice listed;
        listed.url = device.url;
        listed.label = device.meta.name;
        listed.kind = QStringLiteral("sim");
        b.handleDeviceList(DeviceListEvent{{listed}});
        scheduler.runPending();
        DevicePickerRow* row = picker->rowFor(device.url);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_EQ(picker->controller().selection(), device.url);
        QTest::keyClick(picker, Qt::Key_Return);
        scheduler.runPending();
        // The core answers with the device's metadata.
        b.handleMetadataDevices(MetadataEvent{{device}});
        scheduler.runPending();
    }
};

} // namespace

TEST_F(WiredWindowTest, FirstConnectionShowsTheDefaultPaneAndTheNextOneRestoresIt) {
    const DeviceInfo demo = streamingDevice(QStringLiteral("Demo"), QStringLiteral("sim://demo"));
    DocumentWindow* first = openNew();
    connectThroughPicker(first, demo);
    BridgeClient& b = first->bridge();
    ASSERT_EQ(b.plotPanes().size(), 1u);
    EXPECT_EQ(b.plotPanes()[0].columns, streamOneColumns());
    const std::int64_t pane = b.plotPanes()[0].id;
    EXPECT_EQ(first->content().plotArea().visiblePlotPaneIds(), std::vector<std::int64_t>{pane});
    // The board keeps the pane and the sidebar's expanded streams.
    const BoardViewLayoutStore stored = storedBoards();
    ASSERT_EQ(stored.boards.count(QStringLiteral("demo")), 1u);
    const BoardViewLayout& board = stored.boards.at(QStringLiteral("demo"));
    ASSERT_EQ(board.panes.size(), 1u);
    EXPECT_EQ(board.panes[0].columns.size(), 3u);
    ASSERT_TRUE(board.expandedStreams.has_value());
    EXPECT_EQ(board.expandedStreams->size(), 1u);

    // The user makes it two panes, the second a spectrum, then connects again in a new window.
    const std::int64_t fft = *b.addPlotPane({ColumnKey{"/", 1, 2}});
    b.setViewMode(PlotMode::fft, fft);
    first->close();
    DocumentWindow* second = openNew();
    connectThroughPicker(second, demo);
    const auto& panes = second->bridge().plotPanes();
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0].columns, streamOneColumns());
    EXPECT_EQ(panes[0].viewConfig.mode, PlotMode::timeseries);
    EXPECT_EQ(panes[1].columns, (std::set<ColumnKey>{{"/", 1, 2}}));
    EXPECT_EQ(panes[1].viewConfig.mode, PlotMode::fft);
    EXPECT_EQ(second->content().plotArea().visiblePlotPaneIds(),
              (std::vector<std::int64_t>{panes[0].id, panes[1].id}));
}

TEST_F(WiredWindowTest, ABoardOutlivesTheConnectionThatMadeIt) {
    const DeviceInfo demo = streamingDevice(QStringLiteral("Demo"), QStringLiteral("sim://demo"));
    const std::pair<const char*, std::function<void(DocumentWindow*)>> endings[] = {
        {"the user disconnects",
         [](DocumentWindow* w) {
             QTest::mouseClick(connectButton(w), Qt::LeftButton);
             w->bridge().handleStatusEvent(
                 {QStringLiteral("disconnected"), QStringLiteral("Disconnected")});
         }},
        {"the device stops sending",
         [](DocumentWindow* w) {
             w->bridge().handleErrorEvent({QStringLiteral("Device stopped sending: sim://demo")});
         }},
    };
    for (const auto& [ending, end] : endings) {
        SCOPED_TRACE(ending);
        UserDefaults::shared().setValue(BoardViewLayouts::storageKey, QString());
        DocumentWindow* w = openNew();
        connectThroughPicker(w, demo);
        BridgeClient& b = w->bridge();
        // The user's layout: the default pane and a spectrum of one column.
        b.setViewMode(PlotMode::fft, *b.addPlotPane({ColumnKey{"/", 1, 2}}));
        b.handleStatusEvent({QStringLiteral("streaming"), QStringLiteral("Streaming")});
        end(w);
        ASSERT_TRUE(storedBoards().boards.count(QStringLiteral("demo")));
        EXPECT_EQ(storedBoards().boards.at(QStringLiteral("demo")).panes.size(), 2u);

        // Connecting again, in this window (Connect opens the picker) and in a new one.
        QTest::mouseClick(connectButton(w), Qt::LeftButton);
        ASSERT_TRUE(w->isShowingDevicePicker());
        connectThroughPicker(w, demo);
        ASSERT_EQ(b.plotPanes().size(), 2u);
        EXPECT_EQ(b.plotPanes()[1].viewConfig.mode, PlotMode::fft);
        DocumentWindow* other = openNew();
        connectThroughPicker(other, demo);
        ASSERT_EQ(other->bridge().plotPanes().size(), 2u);
        EXPECT_EQ(other->bridge().plotPanes()[0].columns, streamOneColumns());
    }
}

TEST_F(WiredWindowTest, InspectingASavedLogWritesNoBoard) {
    const DeviceInfo demo = streamingDevice(QStringLiteral("Demo"), QStringLiteral("sim://demo"));
    DocumentWindow* log = openSaved(QByteArray(64, '\x01'));
    BridgeClient& b = log->bridge();
    ASSERT_TRUE(b.isInspectionMode());
    // The core answers with the log's devices.
    b.handleStatusEvent({QStringLiteral("inspection"), QStringLiteral("Inspecting run.vyr")});
    b.handleMetadataDevices(MetadataEvent{{demo}});
    scheduler.runPending();
    EXPECT_EQ(storedBoards().boards.count(QStringLiteral("demo")), 0u);

    // The device itself, connected afterwards, shows its default pane.
    DocumentWindow* live = openNew();
    connectThroughPicker(live, demo);
    ASSERT_EQ(live->bridge().plotPanes().size(), 1u);
    EXPECT_EQ(live->bridge().plotPanes()[0].columns, streamOneColumns());
}

TEST_F(WiredWindowTest, MovingAPoppedOutPaneKeepsItsPopout) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    const std::int64_t top = b.plotPanes().front().id;
    const std::int64_t bottom = *b.addPlotPane();
    w->popOutPlot(top);
    // Held so that a move that closed the window reads as gone.
    const QPointer<PopoutWindow> popout = w->popouts().plotPopout(top);
    ASSERT_NE(popout, nullptr);
    auto* view = popout->findChild<PlotPaneView*>();
    ASSERT_NE(view, nullptr);
    // "Move Down" in the pop-out's own rail.
    view->grip()->moveDownAction()->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(b.plotPanes()[0].id, bottom);
    EXPECT_EQ(b.plotPanes()[1].id, top);
    ASSERT_TRUE(popout) << "the move closed the plot window";
    EXPECT_EQ(w->popouts().plotPopout(top), popout);
    EXPECT_TRUE(popout->isVisible());
}

TEST_F(WiredWindowTest, RestoredBoardForgetsEarlierPanesAxisChoices) {
    // A board of the probe with one plain pane.
    BoardViewLayoutStore store;
    BoardViewLayout board;
    BoardPlotPaneLayout saved;
    saved.columns = {BoardColumnReference{1, 0}};
    saved.mode = PlotMode::timeseries;
    saved.axisMode = VerticalAxisMode::independent;
    saved.showsIndependentAxisLabels = false;
    board.panes = {saved};
    store.boards[QStringLiteral("probe")] = board;
    UserDefaults::shared().setValue(BoardViewLayouts::storageKey, *store.rawValue());

    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(MetadataEvent{{streamingDevice("Demo", "sim://demo")}});
    // Three panes on the demo device; the third gets Offset and Labels through its rail.
    b.addPlotPane({ColumnKey{"/", 1, 1}});
    const std::int64_t third = *b.addPlotPane({ColumnKey{"/", 1, 2}});
    scheduler.runPending();
    PlotPaneView* view = w->content().plotArea().stack().paneView(third);
    ASSERT_NE(view, nullptr);
    view->rail().setHovering(true);
    QTest::mouseClick(view->toggle(QStringLiteral("Offset")), Qt::LeftButton);
    QTest::mouseClick(view->toggle(QStringLiteral("Labels")), Qt::LeftButton);
    ASSERT_EQ(w->effectiveVerticalAxisMode(third), VerticalAxisMode::shared);
    ASSERT_TRUE(w->independentAxisLabels(third));

    // Another device connects: its board's pane replaces the three.
    b.handleMetadataDevices(MetadataEvent{{streamingDevice("Probe", "sim://probe")}});
    ASSERT_EQ(b.plotPanes().size(), 1u);
    EXPECT_EQ(w->effectiveVerticalAxisMode(b.plotPanes()[0].id), VerticalAxisMode::independent);
    // No pane the restore made, nor any later one, inherits the old pane's choices.
    EXPECT_EQ(w->effectiveVerticalAxisMode(third), VerticalAxisMode::independent);
    EXPECT_FALSE(w->independentAxisLabels(third));
}

// An axis choice made on a pane's rail is kept with the device's board as it is made, and the
// next connection of the device (here in a new window) shows the pane with the same choices.
TEST_F(WiredWindowTest, AxisChoicesOnAPanesRailAreKeptForTheBoard) {
    const DeviceInfo demo = streamingDevice(QStringLiteral("Demo"), QStringLiteral("sim://demo"));
    DocumentWindow* w = openNew();
    connectThroughPicker(w, demo);
    ASSERT_EQ(w->bridge().plotPanes().size(), 1u);
    PlotPaneView* view = w->content().plotArea().stack().paneView(w->bridge().plotPanes()[0].id);
    ASSERT_NE(view, nullptr);
    view->rail().setHovering(true);
    const auto storedPane = [] {
        const BoardViewLayoutStore store = storedBoards();
        const auto board = store.boards.find(QStringLiteral("demo"));
        return board != store.boards.end() && board->second.panes.size() == 1
                   ? std::optional(board->second.panes[0])
                   : std::nullopt;
    };
    struct Case {
        const char* toggle;
        std::function<bool(const BoardPlotPaneLayout&)> chosen;
    };
    const Case cases[] = {
        {"Labels", [](const BoardPlotPaneLayout& p) { return p.showsIndependentAxisLabels; }},
        {"Offset",
         [](const BoardPlotPaneLayout& p) { return p.axisMode == VerticalAxisMode::shared; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        ASSERT_TRUE(storedPane());
        EXPECT_FALSE(c.chosen(*storedPane()));
        QTest::mouseClick(view->toggle(QString::fromLatin1(c.toggle)), Qt::LeftButton);
        ASSERT_TRUE(storedPane());
        EXPECT_TRUE(c.chosen(*storedPane()));
    }

    DocumentWindow* other = openNew();
    connectThroughPicker(other, demo);
    ASSERT_EQ(other->bridge().plotPanes().size(), 1u);
    scheduler.runPending();
    PlotPaneView* restored =
        other->content().plotArea().stack().paneView(other->bridge().plotPanes()[0].id);
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->toggle(QStringLiteral("Offset"))->isOn());
    EXPECT_TRUE(restored->toggle(QStringLiteral("Labels"))->isOn());
}

TEST_F(WiredWindowTest, LongStatusTextsNeverWidenTheWindowsParts) {
    UserDefaults::shared().setValue(WP::showStatusBar, true);
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1000, 700);
    QApplication::processEvents();
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(MetadataEvent{{streamingDevice("Demo", "sim://demo")}});
    QApplication::processEvents();
    QWidget* column = w->findChild<QWidget*>(QStringLiteral("streamColumn"));
    ASSERT_NE(column, nullptr);
    const int columnWidth = column->width();
    const int windowWidth = w->width();
    WindowStatusBar& status = w->content().statusBar();
    ASSERT_TRUE(status.isVisible());
    const QString long_ = QStringLiteral("a very long device message ").repeated(12);
    for (int i = 0; i < 4; ++i) {
        b.handleStatusEvent(StatusEvent{QStringLiteral("streaming"), long_ + QString::number(i)});
        b.appendLogMessage(QStringLiteral("/1/0"), 10.0 + i, long_ + QString::number(i));
        QApplication::processEvents();
        EXPECT_EQ(column->width(), columnWidth) << i;
        EXPECT_EQ(w->width(), windowWidth) << i;
    }
    // The texts are kept whole for the tooltip and the accessibility tools, and cut on screen.
    EXPECT_TRUE(status.statusText()->text().startsWith(long_));
    EXPECT_LT(status.statusText()->width(), status.statusText()->sizeHint().width());
}

// A device's log line reads in the status bar's tooltip exactly as the device sent it.
TEST_F(WiredWindowTest, LatestLogLineTooltipShowsTheDevicesTextAsItIs) {
    UserDefaults::shared().setValue(WP::showStatusBar, true);
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    QLabel* line = w->content().statusBar().latestLogLine();
    for (const char* text : awkwardTexts) {
        SCOPED_TRACE(text);
        w->bridge().appendLogMessage(QStringLiteral("/1"), 3723.5, QString::fromUtf8(text));
        QApplication::processEvents();
        ASSERT_TRUE(line->isVisible());
        EXPECT_TRUE(shownToolTip(line->toolTip()).endsWith(QStringLiteral(" /1 ") + text))
            << line->toolTip().toStdString();
    }
}

TEST_F(WiredWindowTest, SwitchingToDarkRedrawsTheOpenWindowsIcons) {
    Theme::shared().install();
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("light"));
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(MetadataEvent{{streamingDevice("Demo", "sim://demo")}});
    scheduler.runPending();
    QCoreApplication::sendPostedEvents();
    QAction* logData = w->windowToolbar().logDataAction();
    auto* sectionHeader = w->findChild<SidebarGroupHeader*>();
    ASSERT_NE(sectionHeader, nullptr);
    auto* settings = w->findChild<SettingsSidebarSections*>();
    ASSERT_NE(settings, nullptr);
    PlaybackScrubber scrubber(b);
    const auto icons = [&] {
        // The sidebar section's symbol, the settings' gear (header and "Settings Unavailable"),
        // the scrubber's start symbol and the logging dot.
        std::vector<int> inks;
        inks.push_back(symbolInk(sectionHeader));
        for (QLabel* label : settings->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                inks.push_back(inkLightness(label->pixmap().toImage()));
        inks.push_back(symbolInk(&scrubber));
        inks.push_back(inkLightness(logData->icon().pixmap(18, 18).toImage()));
        return inks;
    };
    ASSERT_GE(icons().size(), 5u);
    for (int ink : icons())
        EXPECT_LT(ink, 128) << "light theme: dark symbols";

    UserDefaults::shared().setValue(WP::theme, QStringLiteral("dark"));
    // Qt hands the new palette to the widgets on the next turn of the event loop.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(Theme::shared().isDark());
    ASSERT_TRUE(Theme::paletteIsDark(QApplication::palette()));
    ASSERT_TRUE(Theme::paletteIsDark(w->palette()));
    for (int ink : icons())
        EXPECT_GT(ink, 128) << "dark theme: light symbols";
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("light"));
    QCoreApplication::sendPostedEvents();
}

namespace {

// The mean colour of a button's face, inside its frame.
QColor faceColor(QWidget* button) {
    const QImage image = button->grab().toImage();
    const QRect face = image.rect().adjusted(3, 3, -3, -3);
    double r = 0, g = 0, b = 0;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF(), g += c.greenF(), b += c.blueF();
        }
    const double n = double(face.width()) * face.height();
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

double distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

} // namespace

// In the preferences' segmented pickers the chosen segment stands out from the others as
// clearly in the dark theme as in the light one.
TEST_F(WiredWindowTest, ChosenSegmentIsAsClearInDarkAsInLight) {
    Theme::shared().install();
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("light"));
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->windowToolbar().settingsAction()->trigger();
    // Held so that a click that closed the sheet stops the case.
    const QPointer<PlotSettingsWindow> sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_NE(sheet, nullptr);
    QAbstractButton* system = sheet->themeGroup()->button(0);
    QAbstractButton* dark = sheet->themeGroup()->button(1);
    QAbstractButton* light = sheet->themeGroup()->button(2);
    const auto contrast = [&](QAbstractButton* chosen) {
        QCoreApplication::sendPostedEvents(); // the new palette reaches the widgets
        EXPECT_TRUE(chosen->isChecked());
        return distance(faceColor(chosen), faceColor(system));
    };

    QTest::mouseClick(light, Qt::LeftButton);
    ASSERT_FALSE(Theme::shared().isDark());
    ASSERT_TRUE(sheet) << "the click closed the preferences window";
    const double inLight = contrast(light);
    QTest::mouseClick(dark, Qt::LeftButton);
    ASSERT_TRUE(sheet) << "the click closed the preferences window";
    ASSERT_TRUE(Theme::shared().isDark());
    const double inDark = contrast(dark);
    // Clearly apart in both (the style's own pressed shade differs by about 25 of 441).
    EXPECT_GT(inLight, 80);
    EXPECT_GT(inDark, 80);
    EXPECT_GE(inDark, 0.9 * inLight) << "light " << inLight << ", dark " << inDark;
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("light"));
    QCoreApplication::sendPostedEvents();
}

namespace {

// WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The weakest contrast of a menu's separators against the menu around them, read from the
// menu as it is drawn: in each separator's band, the row that stands out most from the band's
// first row (the menu's background) is the line.
double weakestSeparatorContrast(QMenu& menu, int& separators) {
    menu.popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const QImage image = menu.grab().toImage();
    menu.hide();
    double weakest = 21;
    for (QAction* action : menu.actions()) {
        const QRect band = menu.actionGeometry(action);
        if (!action->isSeparator() || band.isEmpty()) // a menu drops leading separators
            continue;
        ++separators;
        const int x = band.center().x();
        const QColor background = image.pixelColor(x, band.top());
        double line = 1;
        for (int y = band.top(); y <= band.bottom(); ++y)
            line = std::max(line, contrastRatio(image.pixelColor(x, y), background));
        weakest = std::min(weakest, line);
    }
    return weakest;
}

} // namespace

// Separators divide the menus' groups in the dark theme as they do in the light one: the
// menu bar's menus and a setting's context menu.
TEST_F(WiredWindowTest, MenuSeparatorsShowInBothThemes) {
    Theme::shared().install();
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    DeviceInfo device = streamingDevice("Demo", "sim://demo");
    device.rpcs = {makeSetting("/", "gain", "f32", 1.5)};
    w->bridge().handleMetadataDevices(MetadataEvent{{device}});
    scheduler.runPending();
    const auto gainRow = [&] {
        RpcRow* row = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            scheduler.runPending();
            auto* settings = w->findChild<SettingsSidebarSections*>();
            return settings && (row = settings->row(QStringLiteral("/#gain"))) != nullptr;
        }));
        return row;
    };

    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        UserDefaults::shared().setValue(WP::theme, QString::fromLatin1(theme));
        QCoreApplication::sendPostedEvents();
        std::vector<QMenu*> menus;
        for (QAction* entry : w->menuBar()->actions())
            if (entry->menu())
                menus.push_back(entry->menu());
        RpcRow* gain = gainRow();
        ASSERT_NE(gain, nullptr);
        std::unique_ptr<QMenu> context(gain->makeContextMenu(w));
        menus.push_back(context.get());
        int separators = 0;
        for (QMenu* menu : menus) {
            const double weakest = weakestSeparatorContrast(*menu, separators);
            // Fusion's own separators measure about 1.75 on the light menu and 1.06 on the dark.
            EXPECT_GE(weakest, 1.7) << menu->title().toStdString();
        }
        EXPECT_GE(separators, 5); // File, Device, View 2, and the context menu's
    }
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("light"));
    QCoreApplication::sendPostedEvents();
}

TEST_F(WiredWindowTest, SystemThemeFollowsTheDesktopWhileRunning) {
    Theme& theme = Theme::shared();
    theme.install();
    bool desktopDark = false;
    theme.setSystemDarknessReader([&desktopDark] { return desktopDark; });
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("system"));
    DocumentWindow* w = openNew();
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(w->windowHandle(), nullptr);
    const auto desktopSwitches = [&](bool dark) {
        desktopDark = dark;
        // What Qt sends every platform window when the desktop's theme changes.
        QEvent change(QEvent::ThemeChange);
        QApplication::sendEvent(w->windowHandle(), &change);
    };
    desktopSwitches(false);
    EXPECT_FALSE(theme.isDark());
    desktopSwitches(true);
    EXPECT_TRUE(theme.isDark());
    EXPECT_TRUE(w->isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::darkCanvasColor());
    // A theme chosen by name does not follow the desktop.
    UserDefaults::shared().setValue(WP::theme, QStringLiteral("light"));
    desktopSwitches(true);
    EXPECT_FALSE(theme.isDark());
    desktopSwitches(false);
    theme.setSystemDarknessReader({});
}

TEST_F(WiredWindowTest, LegacySidebarModeIsMigratedOncePerWindow) {
    UserDefaults& defaults = UserDefaults::shared();
    defaults.setValue(WP::legacyShowRPCPanel, true);
    defaults.setValue(WP::legacyRightSidebarMode, QStringLiteral("log"));
    DocumentWindow* w = openNew();
    EXPECT_TRUE(defaults.boolValue(WP::showLogPanel, false));
    EXPECT_FALSE(defaults.boolValue(WP::legacyShowRPCPanel, true));
    // Written again by an older version while the window is open: the window, shown again,
    // leaves it.
    defaults.setValue(WP::showLogPanel, false);
    defaults.setValue(WP::legacyShowRPCPanel, true);
    defaults.setValue(WP::legacyRightSidebarMode, QStringLiteral("log"));
    w->hide();
    w->show();
    EXPECT_FALSE(defaults.boolValue(WP::showLogPanel, true));
    EXPECT_TRUE(defaults.boolValue(WP::legacyShowRPCPanel, false));
    // A new window migrates it.
    openNew();
    EXPECT_TRUE(defaults.boolValue(WP::showLogPanel, false));
}
