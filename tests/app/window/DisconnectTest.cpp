// Device > Disconnect (or the toolbar's connection button) while a device streams into the window:
// what the window shows and keeps afterwards. The core is played by the test through the
// session's one event entry; what it sent just before the Disconnect arrives after it, as it
// does from the real core.
#include "tests/app/support/DeviceWindowSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotCanvas.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/ScreenReader.h"
#include "widgets/GraphControls.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <memory>

namespace {

// The frame the core sends for a pane: the last seconds of each column, or their spectrum.
QByteArray paneFrame(const PlotPaneSelection& pane, double end) {
    const bool spectrum = pane.viewConfig.mode == PlotMode::fft;
    FrameBuilder frame;
    frame.header2(spectrum ? 1 : 0, std::uint32_t(pane.id), std::uint32_t(pane.columns.size()),
                  end);
    for (const ColumnKey& c : pane.columns) {
        std::vector<PlotPoint> points;
        for (int i = 0; i < 100; ++i) {
            const double x = spectrum ? 0.1 + i * 0.5 : end - 4 + i * 0.04;
            points.push_back({x, spectrum ? 1.0 / (1 + i) : std::sin(x + double(c.columnIndex))});
        }
        frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex), 100,
                     points);
    }
    return frame.data();
}

class DisconnectTest : public DeviceWindowTest {
protected:
    // The core's frames of every pane, as it sends them while streaming.
    static void sendFrames(BridgeClient& b, const std::vector<PlotPaneSelection>& panes,
                           double end) {
        for (const PlotPaneSelection& pane : panes)
            b.handleRustEvent(1, paneFrame(pane, end));
    }
    // Streams values and frames for `seconds`; the device's clock runs on from `clock`.
    void streamWithFrames(Core& core, const std::vector<DeviceInfo>& list, double& clock,
                          double seconds) {
        for (double t = 0; t < seconds; t += 0.066) {
            core.values(list);
            sendFrames(core.session, core.session.plotPanes(), clock += 0.066);
            scheduler.advanceSeconds(0.066);
        }
    }
    // The traces each shown pane of the window draws.
    static std::vector<std::size_t> drawnTraces(DocumentWindow& w) {
        std::vector<std::size_t> traces;
        PlotArea& area = w.content().plotArea();
        for (const std::int64_t id : area.visiblePlotPaneIds())
            if (PlotPaneView* view = area.stack().paneView(id))
                traces.push_back(view->host().canvas().inputs().series.size());
        return traces;
    }
    // The FFT button on the pane's rail, which shows as the pointer comes near.
    static void clickFFT(DocumentWindow& w, std::int64_t pane) {
        PlotPaneView* view = w.content().plotArea().stack().paneView(pane);
        ASSERT_TRUE(view);
        view->rail().setHovering(true);
        GraphControlToggleButton* fft = view->toggle(QStringLiteral("FFT"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fft->isVisible() && !fft->rect().isEmpty(); }));
        QTest::mouseClick(fft, Qt::LeftButton);
    }
    // Device > Disconnect, or the toolbar's connection button, which disconnects while connected.
    static void disconnect(DocumentWindow& w, bool toolbar) {
        QApplication::setActiveWindow(&w);
        if (toolbar) {
            QAction* connection = w.windowToolbar().connectAction();
            QWidget* button = w.windowToolbar().widgetForAction(connection);
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QAction* item = menuAction(w, QStringLiteral("Disconnect"));
            ASSERT_TRUE(item);
            item->trigger();
        }
    }
    static std::optional<double> readOut(const BridgeClient& b, const ColumnKey& key) {
        for (const DeviceInfo& d : b.devices())
            for (const StreamInfo& s : d.streams)
                for (const ColumnInfo& c : s.columns)
                    if (c.key == key)
                        return c.displayValue;
        return std::nullopt;
    }
};

} // namespace

// Connect the demo hub; then, three times: Disconnect while the hub's last frames, read-outs and
// a log line are still on their way; 1.2 s later; Ctrl+K, Return (the hub again), 3.5 s of
// streaming. Between a Disconnect and the next connect the plot draws no trace, the time axis
// and the live start are gone, and the read-outs and the log keep what they showed at the
// Disconnect; a spectrum pane keeps no spectrum either.
TEST_F(DisconnectTest, NothingTheEndedConnectionSentIsDrawnAfterADisconnect) {
    struct Case {
        const char* what;
        bool toolbar;
        bool spectrum;
    };
    const Case cases[] = {
        {"Device > Disconnect, a time plot", false, false},
        {"the toolbar's button, a time plot", true, false},
        {"Device > Disconnect, a spectrum", false, true},
        {"the toolbar's button, a spectrum", true, true},
    };
    const ColumnKey voltage{QStringLiteral("/"), 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::shared().setValue(BoardViewLayouts::storageKey, QString());
        DocumentWindow* w = streamingWindow(demoURL, demoDevices());
        ASSERT_TRUE(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        double clock = 2.5;
        streamWithFrames(core, demoDevices(), clock, 0.5);
        scheduler.runPending();
        if (c.spectrum) {
            ASSERT_EQ(b.plotPanes().size(), 1u);
            clickFFT(*w, b.plotPanes()[0].id);
            ASSERT_EQ(b.plotPanes()[0].viewConfig.mode, PlotMode::fft);
        }
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            streamWithFrames(core, demoDevices(), clock, 1.0);
            scheduler.runPending();
            ASSERT_EQ(drawnTraces(*w), std::vector<std::size_t>{b.plotPanes()[0].columns.size()})
                << "the connection streams";
            const std::vector<PlotPaneSelection> panes = b.plotPanes();
            const std::size_t logLines = b.logMessages().size();

            disconnect(*w, c.toolbar);
            ASSERT_EQ(runtime.disconnects, cycle + 1);
            const std::optional<double> shownVoltage = readOut(b, voltage);
            // What the hub sent before the core took the Disconnect.
            sendFrames(b, panes, clock += 0.066);
            core.values(demoDevices());
            core.send({{"type", "logMessage"},
                       {"route", "/"},
                       {"timestampSeconds", clock},
                       {"message", "sent before the Disconnect"}});
            core.status("disconnected");
            scheduler.advanceSeconds(1.2);
            scheduler.runPending();

            const std::vector<std::size_t> traces = drawnTraces(*w);
            EXPECT_FALSE(traces.empty());
            EXPECT_TRUE(std::all_of(traces.begin(), traces.end(), [](auto n) { return n == 0; }))
                << "a pane draws " << (traces.empty() ? 0 : traces[0]) << " trace(s)";
            EXPECT_TRUE(b.plotFrames().paneFrames().empty());
            EXPECT_FALSE(b.plotFrames().latestViewportEnd()) << "the time axis stays";
            EXPECT_FALSE(b.livePlotStartSeconds());
            EXPECT_EQ(readOut(b, voltage), shownVoltage);
            EXPECT_EQ(b.logMessages().size(), logLines);

            press(Qt::Key_K, Qt::ControlModifier);
            ASSERT_TRUE(w->isShowingDevicePicker());
            core.listDevices();
            press(Qt::Key_Return); // the first row, the hub
            ASSERT_EQ(runtime.connects.back().url, demoURL);
            core.connects(demoDevices());
            clock = 0;
            streamWithFrames(core, demoDevices(), clock, 3.5);
            scheduler.runPending();
            ASSERT_FALSE(w->isShowingDevicePicker());
        }
        closeWindows();
    }
}

namespace {

// Columns dragged from the stream sidebar and let go over a pane's plot.
void dropColumnsOn(PlotPaneView& view, const std::vector<ColumnKey>& keys) {
    PlotCanvas& canvas = view.host().canvas();
    std::unique_ptr<QMimeData> mime(PlotColumnDragPayload{keys, std::nullopt}.makeMimeData());
    const QPoint at = canvas.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &enter);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &drop);
}

const ColumnKey airTemperature{QStringLiteral("/1/0"), 2, 0};
const ColumnKey pressure{QStringLiteral("/1/0"), 2, 1};

} // namespace

// The demo hub set up as the user likes it: its plot a spectrum, a second graph (Plot > Add
// Graph, a spectrum like the first) with the air temperature dragged onto it, the pressure
// dragged onto the first, a gain slider. Then the connection ends in each way a window's connection
// ends, and the hub is connected again: the layout saved for its boards is never replaced by the
// empty pane a reset leaves, and the hub comes back with both spectra, their columns and the
// slider.
TEST_F(DisconnectTest, EveryWayAConnectionEndsKeepsTheBoardsLayout) {
    struct Case {
        const char* what;
        // Ends the connection of w; gives the window the hub is connected again in, and whether
        // that window is already connected (a new one is).
        std::function<DocumentWindow*(DocumentWindow* w, Core& core)> end;
    };
    const auto disconnectWith = [this](bool toolbar) {
        return [this, toolbar](DocumentWindow* w, Core& core) {
            disconnect(*w, toolbar);
            core.values(demoDevices()); // sent before the core took the Disconnect
            core.status("disconnected");
            scheduler.advanceSeconds(1.2);
            return w;
        };
    };
    // Ctrl+K, then the picker's second row (the solo sensor) while the hub still sends.
    const auto chooseSolo = [this](Core& core) {
        press(Qt::Key_K, Qt::ControlModifier);
        core.listDevices();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        core.values(demoDevices());
    };
    const Case cases[] = {
        {"Device > Disconnect", disconnectWith(false)},
        {"the toolbar's button", disconnectWith(true)},
        {"a switch to the solo sensor",
         [this, chooseSolo](DocumentWindow* w, Core& core) {
             chooseSolo(core);
             core.connects(soloDevices());
             stream(core, soloDevices(), 1.5);
             return w;
         }},
        {"an attempt that fails",
         [this, chooseSolo](DocumentWindow* w, Core& core) {
             chooseSolo(core);
             core.status("connecting");
             core.send({{"type", "error"}, {"message", "Connection refused: sim://solo"}});
             scheduler.advanceSeconds(1.0);
             return w;
         }},
        {"the window closed, the hub connected in a new one",
         [this](DocumentWindow* w, Core&) {
             w->close();
             scheduler.runPending();
             return streamingWindow(demoURL, demoDevices());
         }},
        {"the hub's saved log inspected in another window",
         [this](DocumentWindow* w, Core&) {
             DocumentWindow* inspected = openSaved("VYR bytes");
             Core log{inspected->bridge()};
             log.status("loading");
             log.metadata(demoDevices());
             log.status("inspection");
             menuAction(*inspected, QStringLiteral("Add Graph"))->trigger();
             scheduler.runPending();
             inspected->close();
             scheduler.runPending();
             return w;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::shared().setValue(BoardViewLayouts::storageKey, QString());
        DocumentWindow* w = streamingWindow(demoURL, demoDevices());
        ASSERT_TRUE(w);
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        BridgeClient& b = w->bridge();
        Core core{b};
        scheduler.runPending();
        StackedPlots& stack = w->content().plotArea().stack();
        ASSERT_EQ(b.plotPanes().size(), 1u);
        const std::int64_t first = b.plotPanes()[0].id;
        clickFFT(*w, first);
        menuAction(*w, QStringLiteral("Add Graph"))->trigger();
        scheduler.runPending();
        ASSERT_EQ(b.plotPanes().size(), 2u);
        const std::int64_t second = b.plotPanes()[1].id;
        ASSERT_TRUE(stack.paneView(second));
        dropColumnsOn(*stack.paneView(second), {airTemperature});
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.plotPanes()[1].columns.size() == 1; }));
        dropColumnsOn(*stack.paneView(first), {pressure});
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.plotPanes()[0].columns.count(pressure); }));
        w->toggleRPCSlider(*b.rpc(QStringLiteral("/"), QStringLiteral("gain")));
        scheduler.runPending();
        const std::vector<PlotPaneSelection> arranged = b.plotPanes();
        ASSERT_EQ(arranged[0].viewConfig.mode, PlotMode::fft);
        ASSERT_EQ(arranged[1].viewConfig.mode, PlotMode::fft);
        const BoardViewLayoutStore saved = storedBoardLayouts();
        ASSERT_EQ(saved.boards.count(QStringLiteral("motion sensor")), 1u);
        ASSERT_EQ(saved.boards.at(QStringLiteral("motion sensor")).panes.size(), 2u);
        ASSERT_EQ(saved.boards.count(QStringLiteral("hub board")), 1u);

        QApplication::setActiveWindow(w);
        DocumentWindow* again = c.end(w, core);
        ASSERT_TRUE(again);
        scheduler.runPending();
        const BoardViewLayoutStore after = storedBoardLayouts();
        for (const char* board : {"motion sensor", "hub board"}) {
            ASSERT_EQ(after.boards.count(QString::fromLatin1(board)), 1u) << board;
            EXPECT_EQ(after.boards.at(QString::fromLatin1(board)),
                      saved.boards.at(QString::fromLatin1(board)))
                << board << " as saved: "
                << storedBoardLayouts().rawValue().value_or(QString()).toStdString();
        }

        // The hub again, from the window's picker (a new window is connected already).
        BridgeClient& connected = again->bridge();
        Core hub{connected};
        if (again == w) {
            QApplication::setActiveWindow(w);
            press(Qt::Key_K, Qt::ControlModifier);
            hub.listDevices();
            press(Qt::Key_Up); // the first row, the hub
            press(Qt::Key_Return);
            ASSERT_FALSE(runtime.connects.empty());
            ASSERT_EQ(runtime.connects.back().url, demoURL);
            hub.connects(demoDevices());
            stream(hub, demoDevices(), 1.5);
        }
        scheduler.runPending();
        std::vector<PlotPaneSelection> restored = connected.plotPanes();
        ASSERT_EQ(restored.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(restored[i].viewConfig.mode, PlotMode::fft) << i;
            EXPECT_EQ(restored[i].columns, arranged[i].columns) << i;
        }
        ASSERT_EQ(again->rpcSliders().size(), 1u);
        EXPECT_EQ(again->rpcSliders()[0].name, QStringLiteral("gain"));
        closeWindows();
    }
}

// The solo sensor with its settings, connected, then the toolbar's Disconnect; a click on the
// greyed samplerate field, then Tab (or Shift-Tab) once round the window: every press moves the
// focus to a control that is shown and takes input, and a screen reader is told of it. The
// greyed switch, action and capture buttons are no stops: the focus never rests, unseen, on
// them; a pane's rail, reached, shows.
TEST_F(DisconnectTest, TabInADisconnectedWindowStopsOnlyWhereTheFocusShows) {
    std::vector<DeviceInfo> solo = soloDevices();
    const QString route = QStringLiteral("/");
    const auto named = [&](const char* name, const char* type, JSONValue value, bool writable) {
        RpcInfo info = makeSetting(route, QString::fromLatin1(name), QString::fromLatin1(type),
                                   std::nullopt, true, writable);
        info.value = std::move(value);
        return info;
    };
    solo[0].rpcs = {
        named("gain", "f32", JSONValue::number(1.5), true),
        named("gain.max", "f32", JSONValue::number(10), false),
        named("offset", "i16", JSONValue::number(0), true),
        named("enabled", "bool", JSONValue::boolean(true), true),
        named("label", "string", JSONValue::string("front-left"), true),
        named("samplerate", "u16<Hz>", JSONValue::number(100), true),
        named("serial", "string", JSONValue::string("MS-8812-100"), false),
        named("calibrate", "unit", JSONValue::null(), true),
        named("waveform.capture", "capture", JSONValue::null(), false),
        named("table.capture", "capture", JSONValue::null(), false),
        named("broken.capture", "capture", JSONValue::null(), false),
        named("slow.capture", "capture", JSONValue::null(), false),
    };
    for (const Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(direction == Qt::NoModifier ? "Tab" : "Shift-Tab");
        DocumentWindow* w = streamingWindow(soloURL, solo);
        ASSERT_TRUE(w);
        w->resize(1366, 768);
        Core core{w->bridge()};
        disconnect(*w, true);
        core.status("disconnected");
        scheduler.advanceSeconds(1.2);
        scheduler.runPending();
        RpcRow* samplerate = nullptr;
        RpcRow* calibrate = nullptr;
        for (RpcRow* row : w->findChildren<RpcRow*>()) {
            if (row->isVisible() && row->rpc().name == QStringLiteral("samplerate"))
                samplerate = row;
            if (row->isVisible() && row->rpc().name == QStringLiteral("calibrate"))
                calibrate = row;
        }
        ASSERT_TRUE(samplerate && calibrate);
        ASSERT_FALSE(calibrate->controlButton()->isEnabled()) << "the Disconnect greys it";
        QTest::mouseClick(samplerate->valueField(), Qt::LeftButton);
        scheduler.runPending();
        ASSERT_EQ(QApplication::focusWidget(), samplerate->valueField());

        ScreenReader reader;
        bool onRail = false;
        for (int i = 1; i <= 24; ++i) {
            QWidget* before = QApplication::focusWidget();
            reader.clear();
            press(Qt::Key_Tab, direction);
            scheduler.runPending();
            QCoreApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << "Tab " << i;
            const std::string reached =
                focus->metaObject()->className() + std::string(" ") +
                focus->accessibleName().toStdString();
            EXPECT_NE(focus, before) << "Tab " << i << " stayed on " << reached;
            EXPECT_TRUE(focus->isVisible() && focus->isEnabled()) << "Tab " << i << ": " << reached;
            EXPECT_FALSE(reader.about(focus, QAccessible::Focus).empty())
                << "Tab " << i << ": a reader is not told of " << reached;
            for (PlotPaneView* view : w->findChildren<PlotPaneView*>())
                if (view->rail().isAncestorOf(focus)) {
                    onRail = true;
                    EXPECT_EQ(view->rail().contentOpacity(), 1.0) << "Tab " << i;
                }
        }
        EXPECT_TRUE(onRail) << "Tab never reached the pane's rail";
        closeWindows();
    }
}
