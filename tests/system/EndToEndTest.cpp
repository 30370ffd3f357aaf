// The user's whole story in the real application against the built simulated core: a new
// document, the device picker, five panes of five traces, FFT, a setting, logging, save,
// close, reopen for inspection, scrub, and CSV and HDF5 export, each step driven through the
// window's own widgets and menus; only the file dialogs' answers are given programmatically.
// Two shorter stories: a trace moved from one pane to another and a pane's view data copied;
// a core library that cannot be loaded, shown in the window, which keeps working; failures
// the core reports, shown in the status bar; a value the device refuses, after which the
// setting's row shows the device's own value again; a connection to another device while a
// recording is unsaved, which asks before the recording is replaced; a capture the device
// fails, and one it can no longer answer, said in the capture pane and its pop-out.
#include "ApplicationSteps.h"
#include "SystemTestSupport.h"

#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/plotarea/PlaybackScrubber.h"
#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/shell/ApplicationSetup.h"
#include "app/shell/CorvaneAppDelegate.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/ExportFlow.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "core/DeferredScheduler.h"
#include "core/PlotColumnDragPayload.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotStyle.h"
#include "settings/CaptureResultPane.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "sidebar/StreamSidebarModel.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessageBoxAnswer.h"
#include "widgets/GraphControls.h"
#include "widgets/StatusFormatters.h"

#include <hdf5.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

using SystemTest::Application;
using SystemTest::connectThroughPicker;
using SystemTest::describe;
using SystemTest::paneView;
using SystemTest::reopenForInspection;
using SystemTest::slowEvent;
using SystemTest::startWithNewDocument;
using SystemTest::switchToFFT;
using SystemTest::waitFor;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

std::vector<ColumnKey> allColumns(const BridgeClient& bridge) {
    std::vector<ColumnKey> keys;
    for (const DeviceInfo& device : bridge.devices())
        for (const StreamInfo& stream : device.streams)
            for (const ColumnInfo& column : stream.columns)
                keys.push_back(column.key);
    return keys;
}

bool everyPaneShows(const BridgeClient& bridge, std::size_t panes, std::size_t traces) {
    if (bridge.plotPanes().size() != panes)
        return false;
    for (const PlotPaneSelection& pane : bridge.plotPanes()) {
        const auto series = bridge.plotFrames().series(pane.id, 5);
        if (pane.columns.size() != traces || series.size() != traces)
            return false;
        for (const PlotSeries& s : series)
            if (!s.points || s.points->empty())
                return false;
    }
    return true;
}

// Columns dragged from the stream sidebar, or from the pane `sourcePane` (a legend row), and
// let go over a pane's plot.
void dropColumns(QWidget& canvas, const std::vector<ColumnKey>& keys,
                 std::optional<std::int64_t> sourcePane = std::nullopt) {
    std::unique_ptr<QMimeData> mime(PlotColumnDragPayload{keys, sourcePane}.makeMimeData());
    const QPoint at = canvas.rect().center();
    const Qt::DropActions actions = sourcePane ? Qt::MoveAction : Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &enter);
    QDropEvent drop(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &drop);
}

// ---- The user's steps ----

AssertionResult plotFivePanesOfFiveTraces(DocumentWindow& window) {
    BridgeClient& bridge = window.bridge();
    QAction* addGraph = window.windowToolbar().addGraphAction();
    while (bridge.plotPanes().size() < 5) {
        if (!addGraph->isEnabled())
            return AssertionFailure() << "Add Graph disabled at " << bridge.plotPanes().size();
        addGraph->trigger();
    }
    if (addGraph->isEnabled())
        return AssertionFailure() << "Add Graph still enabled with five panes";
    const std::vector<ColumnKey> columns = allColumns(bridge);
    if (columns.size() < 5)
        return AssertionFailure() << "only " << columns.size() << " columns";
    for (std::size_t p = 0; p < bridge.plotPanes().size(); ++p) {
        const std::int64_t id = bridge.plotPanes()[p].id;
        if (!waitFor([&] { return paneView(window, id) != nullptr; }))
            return AssertionFailure() << "no view for pane " << id;
        std::vector<ColumnKey> keys;
        for (std::size_t c = 0; c < 5; ++c)
            keys.push_back(columns[(p * 5 + c) % columns.size()]);
        dropColumns(paneView(window, id)->host().canvas(), keys);
    }
    if (!waitFor([&] { return everyPaneShows(bridge, 5, 5); }, slowEvent))
        return AssertionFailure() << "the panes do not all stream five traces";
    return AssertionSuccess();
}

AssertionResult writeSetting(DocumentWindow& window, const QString& route, const QString& name,
                             const QString& text) {
    auto* sections = window.findChild<SettingsSidebarSections*>();
    if (!sections)
        return AssertionFailure() << "no settings sections in the sidebar";
    const QString id = RpcInfo::rpcSettingId(route, name);
    RpcRow* row = nullptr;
    if (!waitFor([&] {
            row = sections->row(id);
            return row && row->valueField() && row->valueField()->isEnabled() &&
                   !row->valueField()->text().isEmpty();
        }))
        return AssertionFailure() << "no editable row for " << id.toStdString();
    const BridgeClient& bridge = window.bridge();
    const std::uint64_t replies = bridge.rpcReplyRevision(id);
    SteppableRPCField* field = row->valueField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    bool ok = false;
    const double wanted = text.toDouble(&ok);
    if (!ok)
        return AssertionFailure() << "not a number: " << text.toStdString();
    if (!waitFor([&] {
            // The device's answer, not only the session's optimistic preview.
            const auto rpc = bridge.rpc(route, name);
            return bridge.rpcReplyRevision(id) > replies && rpc &&
                   rpc->value == JSONValue::number(wanted);
        }))
        return AssertionFailure() << id.toStdString() << " was not written";
    if (field->text() != text)
        return AssertionFailure() << "the row shows " << field->text().toStdString();
    return AssertionSuccess();
}

AssertionResult logForSeconds(DocumentWindow& window, double seconds) {
    QAction* logData = window.windowToolbar().logDataAction();
    if (!logData->isEnabled() || logData->isChecked())
        return AssertionFailure() << "Log Data is not ready";
    logData->trigger();
    if (!window.isDataLoggingEnabled() || !logData->isChecked())
        return AssertionFailure() << "logging did not start";
    const BridgeClient& bridge = window.bridge();
    const PlotFrameStore& frames = bridge.plotFrames();
    if (!waitFor([&] { return frames.latestViewportEnd() && bridge.logPackets() > 0; }))
        return AssertionFailure() << "nothing logged: " << describe(bridge).toStdString();
    const double from = *frames.latestViewportEnd();
    // Waits on the core's clock, as seen in the plots, not on a sleep of ours.
    if (!waitFor([&] { return *frames.latestViewportEnd() - from >= seconds; }, slowEvent))
        return AssertionFailure() << "the plots stopped moving";
    if (!window.isWindowModified())
        return AssertionFailure() << "logging did not mark the document edited";
    return AssertionSuccess();
}

AssertionResult saveThroughMenu(Application& app, DocumentWindow& window, const QString& path) {
    QAction* save = menuAction(window, QStringLiteral("Save"));
    if (!save)
        return AssertionFailure() << "no File > Save";
    app.savePath = path;
    save->trigger();
    if (window.filePath() != path)
        return AssertionFailure() << "the document is not at " << path.toStdString();
    if (QFileInfo(path).size() == 0)
        return AssertionFailure() << "the saved document is empty";
    return AssertionSuccess();
}

AssertionResult closeWindow(Application& app, DocumentWindow* window) {
    QPointer<DocumentWindow> guard(window);
    if (!window->close())
        return AssertionFailure() << "the window refused to close";
    if (!waitFor([&] { return guard.isNull() && app.documents.documents().empty(); }))
        return AssertionFailure() << "the window or its document stayed";
    return AssertionSuccess();
}

AssertionResult scrub(DocumentWindow& window) {
    PlaybackScrubber* scrubber = window.content().plotArea().scrubber();
    QSlider* slider = scrubber ? scrubber->slider() : nullptr;
    if (!slider || !waitFor([&] { return scrubber->isLive() && slider->isEnabled(); }))
        return AssertionFailure() << "the scrubber is not live";
    const BridgeClient& bridge = window.bridge();
    std::map<std::int64_t, std::uint64_t> revisions;
    for (const auto& [id, frame] : bridge.plotFrames().paneFrames())
        revisions[id] = frame.revision;
    const double before = bridge.playbackPosition();
    // To the end of the range opposite the one it stands nearer to.
    const bool toStart = slider->value() > slider->maximum() / 2;
    slider->setFocus();
    QTest::keyClick(slider, toStart ? Qt::Key_Home : Qt::Key_End);
    const auto [lower, upper] = bridge.playbackSliderRange();
    const double target = toStart ? lower : upper;
    if (bridge.playbackPosition() == before || std::abs(bridge.playbackPosition() - target) > 1e-6)
        return AssertionFailure() << "the playback position did not follow the scrubber";
    if (!waitFor([&] {
            for (const auto& [id, frame] : bridge.plotFrames().paneFrames())
                if (frame.revision > revisions[id] && frame.viewportEnd &&
                    std::abs(*frame.viewportEnd - target) < 1e-3)
                    return true;
            return false;
        }))
        return AssertionFailure() << "the plots did not follow the scrubber";
    return AssertionSuccess();
}

// A click on the scrubber's track seeks there at once (not a page step towards the click);
// the stream column then reads the log's values at the new position.
AssertionResult seekByClickingTheTrack(DocumentWindow& window) {
    PlaybackScrubber* scrubber = window.content().plotArea().scrubber();
    QSlider* slider = scrubber ? scrubber->slider() : nullptr;
    if (!slider || !scrubber->isLive())
        return AssertionFailure() << "the scrubber is not live";
    const BridgeClient& bridge = window.bridge();
    const auto [lower, upper] = bridge.playbackSliderRange();
    const double before = bridge.playbackPosition();
    // A quarter of the way along the track from the end the handle is not at.
    const double fraction = slider->value() > slider->maximum() / 2 ? 0.25 : 0.75;
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(int(slider->width() * fraction), slider->height() / 2));
    const double expected = lower + fraction * (upper - lower);
    if (std::abs(bridge.playbackPosition() - before) < 0.2 * (upper - lower) ||
        std::abs(bridge.playbackPosition() - expected) > 0.1 * (upper - lower))
        return AssertionFailure() << "a click on the track moved the position from " << before
                                  << " to " << bridge.playbackPosition() << ", not near "
                                  << expected;
    const QList<StreamColumnRow*> rows = window.findChildren<StreamColumnRow*>();
    if (rows.isEmpty())
        return AssertionFailure() << "the stream column shows no column rows";
    if (!waitFor([&] {
            return std::all_of(rows.begin(), rows.end(), [](const StreamColumnRow* row) {
                return !row->valueText().startsWith(QStringLiteral("---"));
            });
        }))
        return AssertionFailure() << "the stream column shows no values at the playback position";
    return AssertionSuccess();
}

// File > Export..., the name typed into the panel, its Save button; then waits until the
// export has ended, whatever its end.
AssertionResult exportAndWait(DocumentWindow& window, const QString& path) {
    QAction* exportAction = menuAction(window, QStringLiteral("Export..."));
    if (!exportAction)
        return AssertionFailure() << "no File > Export...";
    exportAction->trigger();
    QFileDialog* panel = window.exportFlow().panel();
    if (!panel || !panel->isVisible())
        return AssertionFailure() << "the export panel did not open";
    panel->selectFile(path);
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    if (!accept || !accept->isEnabled())
        return AssertionFailure() << "the export panel has no Save button";
    QTest::mouseClick(accept, Qt::LeftButton);
    const BridgeClient& bridge = window.bridge();
    if (bridge.statusState() != u"exporting")
        return AssertionFailure() << "no export started: " << describe(bridge).toStdString();
    if (!waitFor([&] { return bridge.statusState() != u"exporting"; }, slowEvent))
        return AssertionFailure() << "the export did not end: " << describe(bridge).toStdString();
    return AssertionSuccess();
}

AssertionResult exportThroughPanel(DocumentWindow& window, const QString& path,
                                   std::uint64_t& reportedRows) {
    if (AssertionResult exported = exportAndWait(window, path); !exported)
        return exported;
    const BridgeClient& bridge = window.bridge();
    const QString done = QStringLiteral(" to ") + QFileInfo(path).fileName();
    if (bridge.statusState() != u"inspection" || !bridge.status().endsWith(done))
        return AssertionFailure() << describe(bridge).toStdString();
    // "Exported <n> row(s) to <name>" (CSV) or "Exported <n> sample(s) to <name>" (HDF5)
    const QString status = bridge.status();
    const QString unit = path.endsWith(QStringLiteral(".csv")) ? QStringLiteral("row(s)")
                                                               : QStringLiteral("sample(s)");
    if (status.section(u' ', 2, 2) != unit)
        return AssertionFailure() << "the status does not count " << unit.toStdString() << ": "
                                  << status.toStdString();
    const QString number = status.section(u' ', 1, 1);
    bool ok = false;
    reportedRows = number.toULongLong(&ok);
    if (!ok)
        return AssertionFailure() << "status without a row count: " << status.toStdString();
    return AssertionSuccess();
}

// ---- Checking the exported files ----

std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

struct CsvContents {
    std::vector<std::string> header;
    std::size_t rows = 0;
    std::size_t valueCells = 0; // non-empty cells besides the time
    std::vector<double> times;
};

std::optional<CsvContents> readCsv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    CsvContents csv;
    bool first = true;
    while (!file.atEnd()) {
        std::string line = file.readLine().toStdString();
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const auto fields = csvFields(line);
        if (first) {
            csv.header = fields;
            first = false;
            continue;
        }
        if (fields.size() != csv.header.size())
            return std::nullopt;
        double t = 0;
        const auto [end, ec] =
            std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), t);
        if (ec != std::errc() || end != fields[0].data() + fields[0].size())
            return std::nullopt;
        csv.times.push_back(t);
        for (std::size_t i = 1; i < fields.size(); ++i)
            csv.valueCells += fields[i].empty() ? 0 : 1;
        ++csv.rows;
    }
    return csv;
}

// One stream group of the HDF5 export: its time dataset and its column datasets.
struct Hdf5Stream {
    std::vector<double> times;
    std::vector<hsize_t> columnLengths;
};

struct Hdf5Contents {
    std::map<std::string, Hdf5Stream> streams; // by group path
    bool ok = true;
};

herr_t visitLink(hid_t root, const char* name, const H5L_info_t*, void* data) {
    auto& contents = *static_cast<Hdf5Contents*>(data);
    const hid_t object = H5Oopen(root, name, H5P_DEFAULT);
    if (object < 0) {
        contents.ok = false;
        return -1;
    }
    if (H5Iget_type(object) == H5I_DATASET) {
        const std::string path = name;
        const std::size_t slash = path.rfind('/');
        const std::string group =
            slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string leaf = path.substr(slash + 1);
        const hid_t space = H5Dget_space(object);
        hsize_t length = 0;
        if (space < 0 || H5Sget_simple_extent_ndims(space) != 1 ||
            H5Sget_simple_extent_dims(space, &length, nullptr) != 1)
            contents.ok = false;
        Hdf5Stream& stream = contents.streams[group];
        if (leaf == "time") {
            stream.times.resize(length);
            if (length > 0 && H5Dread(object, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                                      stream.times.data()) < 0)
                contents.ok = false;
        } else {
            stream.columnLengths.push_back(length);
        }
        if (space >= 0)
            H5Sclose(space);
    }
    H5Oclose(object);
    return 0;
}

std::optional<Hdf5Contents> readHdf5(const QString& path) {
    const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0)
        return std::nullopt;
    Hdf5Contents contents;
    if (H5Lvisit(file, H5_INDEX_NAME, H5_ITER_INC, visitLink, &contents) < 0)
        contents.ok = false;
    H5Fclose(file);
    if (!contents.ok)
        return std::nullopt;
    return contents;
}

// One instant: times that round to the same microsecond (streams at different rates reach the
// same instant with different rounding).
std::int64_t instant(double seconds) {
    return std::llround(seconds * 1e6);
}

std::set<std::int64_t> instants(const std::vector<double>& times) {
    std::set<std::int64_t> out;
    for (double t : times)
        out.insert(instant(t));
    return out;
}

// The CSV merges the streams by instant: one row per instant, several when a stream repeats one.
std::size_t mergedRowCount(const Hdf5Contents& h5) {
    std::map<std::int64_t, std::size_t> rowsAt;
    for (const auto& [group, stream] : h5.streams) {
        std::map<std::int64_t, std::size_t> own;
        for (double t : stream.times)
            ++own[instant(t)];
        for (const auto& [t, n] : own)
            rowsAt[t] = std::max(rowsAt[t], n);
    }
    std::size_t rows = 0;
    for (const auto& [t, n] : rowsAt)
        rows += n;
    return rows;
}

AssertionResult exportsAgree(const QString& csvPath, std::uint64_t csvReported,
                             const QString& h5Path, std::uint64_t h5Reported) {
    const auto csv = readCsv(csvPath);
    if (!csv)
        return AssertionFailure() << "the CSV does not read as rows of its header's width";
    if (csv->header.empty() || csv->header.front() != "time (s)" || csv->header.size() < 2)
        return AssertionFailure() << "the CSV has no header";
    if (csv->rows == 0 || csv->rows != csvReported)
        return AssertionFailure() << "CSV rows " << csv->rows << ", status said " << csvReported;
    if (!std::is_sorted(csv->times.begin(), csv->times.end()))
        return AssertionFailure() << "CSV times out of order";

    const auto h5 = readHdf5(h5Path);
    if (!h5)
        return AssertionFailure() << "the HDF5 file does not open or read";
    std::uint64_t samples = 0;
    std::size_t columns = 0, valueCells = 0;
    std::vector<double> h5Times;
    for (const auto& [group, stream] : h5->streams) {
        if (stream.times.empty())
            return AssertionFailure() << group << " has no time dataset or no samples";
        for (hsize_t length : stream.columnLengths)
            if (length != stream.times.size())
                return AssertionFailure() << group << ": a column's length differs from time's";
        samples += stream.times.size();
        columns += stream.columnLengths.size();
        valueCells += stream.times.size() * stream.columnLengths.size();
        h5Times.insert(h5Times.end(), stream.times.begin(), stream.times.end());
    }
    if (samples != h5Reported)
        return AssertionFailure() << "HDF5 samples " << samples << ", status said " << h5Reported;
    if (columns + 1 != csv->header.size())
        return AssertionFailure() << "HDF5 has " << columns << " columns, CSV "
                                  << csv->header.size() - 1;
    if (mergedRowCount(*h5) != csv->rows)
        return AssertionFailure() << "CSV rows " << csv->rows << ", HDF5 times merge to "
                                  << mergedRowCount(*h5);
    if (valueCells != csv->valueCells)
        return AssertionFailure() << "CSV values " << csv->valueCells << ", HDF5 " << valueCells;
    if (instants(csv->times) != instants(h5Times))
        return AssertionFailure() << "CSV and HDF5 times differ";
    return AssertionSuccess();
}

bool paneHolds(const BridgeClient& bridge, std::int64_t paneId, const std::set<ColumnKey>& keys) {
    for (const PlotPaneSelection& pane : bridge.plotPanes())
        if (pane.id == paneId)
            return pane.columns == keys;
    return false;
}

// Right-clicks the plot and picks "Copy View Data" from the menu it pops up.
AssertionResult copyViewDataFromMenu(QWidget& canvas) {
    const QPoint at = canvas.rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas.mapToGlobal(at));
    QApplication::sendEvent(&canvas, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return AssertionFailure() << "the plot shows no menu";
    bool picked = false;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Copy View Data") && action->isEnabled()) {
            picked = true;
            action->trigger();
        }
    menu->close();
    if (!picked)
        return AssertionFailure() << "no enabled \"Copy View Data\" in the plot's menu";
    return AssertionSuccess();
}

class ApplicationEndToEnd : public SystemTest::ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // Two-second plot windows: a log of a few seconds is then longer than every pane's
        // window, so its scrubber moves.
        UserDefaults::shared().setValue(QStringLiteral("view.defaultWindowSeconds"), 2.0);
    }
};

} // namespace

TEST_F(ApplicationEndToEnd, LiveSessionSavedReopenedScrubbedAndExported) {
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    ASSERT_TRUE(plotFivePanesOfFiveTraces(*live));
    ASSERT_TRUE(switchToFFT(*live, live->bridge().plotPanes().back().id));
    ASSERT_TRUE(writeSetting(*live, QStringLiteral("/1/0"), QStringLiteral("offset"), "7"));
    ASSERT_TRUE(logForSeconds(*live, 3.0));

    const QString saved = dir.filePath(QStringLiteral("session.vyr"));
    ASSERT_TRUE(saveThroughMenu(*app, *live, saved));
    // Still logging: what comes in after the save marks the document edited again, so
    // closing asks to save it (and saves).
    ASSERT_TRUE(waitFor([&] { return live->isWindowModified(); }));
    const qint64 firstSave = QFileInfo(saved).size();
    ASSERT_TRUE(closeWindow(*app, live));
    EXPECT_EQ(app->saveChangesAsked, 1);
    // The edited mark also rises on live frames, so the log may not have grown on disk yet.
    EXPECT_GE(QFileInfo(saved).size(), firstSave);

    DocumentWindow* inspected = nullptr;
    ASSERT_TRUE(reopenForInspection(*app, saved, inspected));
    ASSERT_TRUE(scrub(*inspected));
    ASSERT_TRUE(seekByClickingTheTrack(*inspected));

    const QString csv = dir.filePath(QStringLiteral("session.csv"));
    const QString h5 = dir.filePath(QStringLiteral("session.h5"));
    std::uint64_t csvRows = 0, h5Rows = 0;
    ASSERT_TRUE(exportThroughPanel(*inspected, csv, csvRows));
    ASSERT_TRUE(exportThroughPanel(*inspected, h5, h5Rows));
    EXPECT_TRUE(exportsAgree(csv, csvRows, h5, h5Rows));
}

// The status bar says when a log was recorded while it records, and again when the saved log is
// opened later: the same instant.
TEST_F(ApplicationEndToEnd, AReopenedLogShowsWhenItWasRecorded) {
    UserDefaults::shared().setValue(QStringLiteral("view.showStatusBar"), true);
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    ASSERT_TRUE(logForSeconds(*live, 1.0));
    const QLabel* liveReference = live->content().statusBar().timeReferenceText();
    ASSERT_TRUE(waitFor([&] { return !liveReference->text().isEmpty(); }))
        << describe(live->bridge()).toStdString();
    EXPECT_TRUE(live->content().statusBar().timeReference()->isVisible());
    const QString recorded = liveReference->text();
    EXPECT_TRUE(QDateTime::fromString(recorded, Qt::ISODate).isValid()) << recorded.toStdString();

    const QString saved = dir.filePath(QStringLiteral("dated.vyr"));
    ASSERT_TRUE(saveThroughMenu(*app, *live, saved));
    ASSERT_TRUE(closeWindow(*app, live));

    DocumentWindow* inspected = nullptr;
    ASSERT_TRUE(reopenForInspection(*app, saved, inspected));
    const WindowStatusBar& statusBar = inspected->content().statusBar();
    EXPECT_TRUE(waitFor([&] { return statusBar.timeReferenceText()->text() == recorded; }))
        << "the reopened log shows \"" << statusBar.timeReferenceText()->text().toStdString()
        << "\", the recording showed \"" << recorded.toStdString() << '"';
    EXPECT_TRUE(statusBar.timeReference()->isVisible());
}

TEST_F(ApplicationEndToEnd, ColumnDraggedBetweenPanesMovesAndViewDataReachesTheClipboard) {
    DocumentWindow* window = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, window));
    ASSERT_TRUE(connectThroughPicker(*window));
    BridgeClient& bridge = window->bridge();
    QAction* addGraph = window->windowToolbar().addGraphAction();
    while (bridge.plotPanes().size() < 2 && addGraph->isEnabled())
        addGraph->trigger();
    ASSERT_EQ(bridge.plotPanes().size(), 2u);
    const std::int64_t first = bridge.plotPanes()[0].id, second = bridge.plotPanes()[1].id;
    const std::vector<ColumnKey> columns = allColumns(bridge);
    ASSERT_GE(columns.size(), 4u);
    ASSERT_TRUE(waitFor([&] { return paneView(*window, first) && paneView(*window, second); }));
    QWidget& firstCanvas = paneView(*window, first)->host().canvas();
    QWidget& secondCanvas = paneView(*window, second)->host().canvas();
    // Start from empty panes (the first shows the device's default selection). A pane holds
    // at most five columns, and its own list is what takes them all out again.
    for (const PlotPaneSelection& pane : std::vector(bridge.plotPanes()))
        bridge.setColumns(std::vector<ColumnKey>(pane.columns.begin(), pane.columns.end()), pane.id,
                          false);
    ASSERT_TRUE(bridge.activeColumns().empty());
    dropColumns(firstCanvas, {columns[0], columns[1], columns[2]});
    dropColumns(secondCanvas, {columns[3]});
    // Dropped data is read asynchronously, as from a platform drag.
    ASSERT_TRUE(waitFor([&] {
        return paneHolds(bridge, first, {columns[0], columns[1], columns[2]}) &&
               paneHolds(bridge, second, {columns[3]});
    }));

    // The middle trace moves from the first pane to the second, and both plots follow.
    dropColumns(secondCanvas, {columns[1]}, first);
    EXPECT_TRUE(waitFor([&] {
        return paneHolds(bridge, first, {columns[0], columns[2]}) &&
               paneHolds(bridge, second, {columns[1], columns[3]});
    }));
    EXPECT_TRUE(waitFor([&] {
        return bridge.plotFrames().series(first, 5).size() == 2 &&
               bridge.plotFrames().series(second, 5).size() == 2;
    })) << "the panes' frames did not follow the move";

    // The second pane's view data lands on the clipboard: a header and rows of two columns.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(copyViewDataFromMenu(secondCanvas));
    QString text;
    ASSERT_TRUE(waitFor([&] {
        text = QGuiApplication::clipboard()->text();
        return !text.isEmpty();
    })) << describe(bridge).toStdString();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time (s)\t"))) << lines[0].toStdString();
    EXPECT_EQ(lines[0].count(QLatin1Char('\t')), 2) << lines[0].toStdString();
    EXPECT_TRUE(bridge.status().startsWith(QStringLiteral("Copied ")))
        << bridge.status().toStdString();
}

// The number at the front of a read-out such as "5.03521 V" or "5.035 V", in the current locale.
std::optional<double> leadingNumber(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.section(QLatin1Char(' '), 0, 0), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

// With every preference at its default, the hub's supply voltage and board temperature, plotted
// from the stream column, lie on the plot at the values the column shows, and the cursor reads
// those values too (not their deviation from a fitted curve).
TEST_F(ApplicationEndToEnd, PlotAndCursorReadTheValuesTheStreamColumnShows) {
    DocumentWindow* window = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, window));
    ASSERT_TRUE(connectThroughPicker(*window));
    BridgeClient& bridge = window->bridge();
    auto* sidebar = window->findChild<StreamSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    const auto hub = std::find_if(bridge.devices().begin(), bridge.devices().end(),
                                  [](const DeviceInfo& d) { return d.route == u"/"; });
    ASSERT_NE(hub, bridge.devices().end());
    const StreamInfo& power = hub->streams.at(0);
    ASSERT_EQ(power.name, QStringLiteral("power"));
    StreamHeaderRow* header = sidebar->streamRow(StreamSidebarModel::itemId(*hub, power));
    ASSERT_NE(header, nullptr);
    if (!sidebar->expandedStreamIDs().count(StreamSidebarModel::itemId(*hub, power)))
        QTest::mouseClick(header->disclosureButton(), Qt::LeftButton);

    // A new pane at the bottom, and the two columns clicked into it.
    window->windowToolbar().addGraphAction()->trigger();
    const std::int64_t paneId = bridge.plotPanes().back().id;
    const ColumnKey voltage = power.columns.at(0).key, temperature = power.columns.at(2).key;
    StreamColumnRow* voltageRow = nullptr;
    StreamColumnRow* temperatureRow = nullptr;
    ASSERT_TRUE(waitFor([&] {
        voltageRow = sidebar->columnRow(voltage);
        temperatureRow = sidebar->columnRow(temperature);
        return voltageRow && temperatureRow && voltageRow->isVisible() &&
               !voltageRow->valueText().startsWith(QStringLiteral("---"));
    })) << "the hub's power stream shows no values";
    QTest::mouseClick(voltageRow, Qt::LeftButton);
    QTest::mouseClick(temperatureRow, Qt::LeftButton);
    ASSERT_TRUE(paneHolds(bridge, paneId, {voltage, temperature}));
    ASSERT_TRUE(waitFor([&] {
        const auto series = bridge.plotFrames().series(paneId, 5);
        return series.size() == 2 && series[0].pointList().size() > 8 &&
               series[1].pointList().size() > 8 && paneView(*window, paneId);
    })) << "the new pane shows no traces";

    const std::optional<double> shownVoltage = leadingNumber(voltageRow->valueText());
    const std::optional<double> shownTemperature = leadingNumber(temperatureRow->valueText());
    ASSERT_TRUE(shownVoltage && shownTemperature) << voltageRow->valueText().toStdString();
    EXPECT_NEAR(*shownVoltage, 5.0, 0.1);
    // The voltage wanders by a few hundredths of a volt in the window, the temperature by less.
    const std::map<ColumnKey, std::pair<double, double>> expected = {
        {voltage, {*shownVoltage, 0.15}}, {temperature, {*shownTemperature, 0.5}}};
    for (const PlotSeries& series : bridge.plotFrames().series(paneId, 5))
        for (const PlotPoint& p : series.pointList())
            ASSERT_NEAR(p.y, expected.at(series.key).first, expected.at(series.key).second)
                << series.label.toStdString();

    // The mouse over the plot's newest samples: the cursor reads the same values.
    PlotCanvas& canvas = paneView(*window, paneId)->host().canvas();
    const QRectF plot = canvas.plotRect();
    const QPointF at(plot.right() - 2, plot.center().y());
    QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    const auto& selection = canvas.currentCursorSelection();
    ASSERT_TRUE(selection);
    ASSERT_EQ(selection->values.size(), 2u);
    for (const CursorValue& value : selection->values) {
        const std::optional<double> read = leadingNumber(value.yText);
        ASSERT_TRUE(read) << value.yText.toStdString();
        EXPECT_NEAR(*read, expected.at(value.id).first, expected.at(value.id).second)
            << value.yText.toStdString();
    }
}

// Every window length the wheel reaches shows the numbers of the time axis: on the live demo
// hub, from the ten seconds a new window starts with, Ctrl + wheel down notch by notch to the
// longest window (four notches, 15.24 s, put the first tick so near the plot's left edge that
// its number would leave the canvas, and every number went), then up to the shortest.
TEST_F(ApplicationEndToEnd, TimeAxisNumbersStayAtEveryZoomNotch) {
    UserDefaults::shared().setValue(QStringLiteral("view.defaultWindowSeconds"), 10.0);
    DocumentWindow* window = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, window));
    ASSERT_TRUE(connectThroughPicker(*window));
    BridgeClient& bridge = window->bridge();
    ASSERT_EQ(bridge.plotPanes().size(), 1u);
    const std::int64_t paneId = bridge.plotPanes().front().id;
    ASSERT_TRUE(waitFor([&] {
        return paneView(*window, paneId) &&
               !paneView(*window, paneId)->host().canvas().inputs().series.empty();
    }));
    PlotCanvas& canvas = paneView(*window, paneId)->host().canvas();
    ASSERT_EQ(canvas.inputs().windowSeconds, 10.0);

    // The ink of the numbers under the plot: pixels of the tick labels' band that stand out
    // from the canvas behind them.
    const auto tickNumberInk = [&] {
        const QImage image = canvas.renderImage(1.0).convertToFormat(QImage::Format_RGB32);
        const QRectF plot = canvas.plotRect();
        const QColor background = PlotStyle::canvas(canvas.colorScheme());
        int ink = 0;
        for (int y = int(plot.bottom()) + 8; y <= int(plot.bottom()) + 20; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ink += std::abs(c.red() - background.red()) +
                           std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue()) >
                       120;
            }
        return ink;
    };
    const auto notch = [&](int angle) {
        const QPointF at = canvas.plotRect().center();
        QWheelEvent wheel(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &wheel);
        return waitFor(
            [&] { return canvas.inputs().windowSeconds == bridge.viewConfig().windowSeconds; });
    };
    std::set<double> seen;
    for (const int angle : {-120, 120}) {
        for (int i = 0; i < 80; ++i) {
            const double before = bridge.viewConfig().windowSeconds;
            ASSERT_TRUE(notch(angle));
            const double now = bridge.viewConfig().windowSeconds;
            if (now == before)
                break; // the longest or the shortest window
            seen.insert(now);
            EXPECT_GT(tickNumberInk(), 40) << "no numbers under a window of " << now << " s";
        }
    }
    EXPECT_EQ(*seen.rbegin(), 1000.0);
    EXPECT_EQ(*seen.begin(), 1.0);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](double w) { return std::abs(w - 10 / std::pow(0.9, 4)) < 1e-9; }));
}

// A value typed into a setting's row that the device refuses: the refusal is recorded and the
// row shows the device's own value again.
TEST_F(ApplicationEndToEnd, RefusedSettingValueGivesWayToTheDevicesValue) {
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    auto* sections = live->findChild<SettingsSidebarSections*>();
    ASSERT_TRUE(sections);
    const QString id = RpcInfo::rpcSettingId(QStringLiteral("/"), QStringLiteral("led.brightness"));
    RpcRow* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = sections->row(id);
        return row && row->valueField() && !row->valueField()->text().isEmpty();
    }));
    SteppableRPCField* field = row->valueField();
    const QString kept = field->text();

    // 329 does not fit the u8 setting: typed, sent with Return, and the field left.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("329"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(live->findChild<StreamSidebar*>()->searchField(), Qt::LeftButton);

    const auto refused = [&] {
        for (const QString& line : live->bridge().errors())
            if (line.startsWith(QStringLiteral("/ led.brightness: ")))
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(refused)) << live->bridge().errors().join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return field->text() == kept; }))
        << "the row shows " << field->text().toStdString();
    EXPECT_EQ(live->bridge().rpc(QStringLiteral("/"), QStringLiteral("led.brightness"))->value,
              JSONValue::number(kept.toDouble()));
}

// The sensor's broken capture: the device answers every request with a failure. The pane
// the row's "Capture" opens says so in the device's words, and so does its pop-out.
TEST_F(ApplicationEndToEnd, FailedCaptureIsSaidInThePaneAndItsPopout) {
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    auto* sections = live->findChild<SettingsSidebarSections*>();
    ASSERT_TRUE(sections);
    const QString id =
        RpcInfo::rpcSettingId(QStringLiteral("/1/0"), QStringLiteral("broken.capture"));
    RpcRow* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = sections->row(id);
        return row && row->controlButton() && row->controlButton()->isVisibleTo(live);
    }));
    QTest::mouseClick(row->controlButton(), Qt::LeftButton);

    const auto saysFailure = [](CaptureResultPane* pane) {
        return pane && pane->emptyTitle()->isVisible() &&
               pane->emptyTitle()->text() == QStringLiteral("Capture Failed") &&
               pane->emptyDetail()->isVisible() &&
               pane->emptyDetail()->text() == QStringLiteral("Capture failed: sensor busy");
    };
    CaptureResultPane* pane = nullptr;
    ASSERT_TRUE(waitFor([&] {
        pane = qobject_cast<CaptureResultPane*>(live->content().plotArea().capturePane());
        return saysFailure(pane);
    })) << (pane ? pane->emptyTitle()->text().toStdString() : "no capture pane");

    std::unique_ptr<QMenu> menu(row->makeContextMenu(live));
    QAction* openWindow = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Open Capture in Window"))
            openWindow = action;
    ASSERT_TRUE(openWindow);
    openWindow->trigger();
    PopoutWindow* popout = live->popouts().capturePopout(id);
    ASSERT_TRUE(popout);
    auto* inPopout = qobject_cast<CaptureResultPane*>(popout->content());
    ASSERT_TRUE(inPopout);
    QTest::mouseClick(inPopout->triggerButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return saysFailure(inPopout); }));
}

// A device that stops sending while Auto captures: the core ends the connection; the capture
// on its way then gets no answer, or the next one is refused. The pane keeps the last chart
// and says which.
TEST_F(ApplicationEndToEnd, AutoCaptureOfADeviceThatFellSilentSaysSo) {
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    BridgeClient& bridge = live->bridge();
    bridge.connectTo(AvailableDevice{
        QStringLiteral("sim://silent"), QStringLiteral("Silent"), QStringLiteral("sim"), {}, {}});
    auto* sections = live->findChild<SettingsSidebarSections*>();
    ASSERT_TRUE(sections);
    RpcRow* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = sections->row(QStringLiteral("/#waveform.capture"));
        return row && row->controlButton() && row->controlButton()->isVisibleTo(live);
    })) << describe(bridge).toStdString();
    QTest::mouseClick(row->controlButton(), Qt::LeftButton);
    CaptureResultPane* pane = nullptr;
    ASSERT_TRUE(waitFor([&] {
        pane = qobject_cast<CaptureResultPane*>(live->content().plotArea().capturePane());
        return pane && pane->isVisible() && pane->hasChart();
    }));
    pane->rail()->setHovering(true);
    QTest::mouseClick(pane->autoButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->autoButton()->isOn());
    ASSERT_TRUE(waitFor([&] { return pane->notice()->isVisible(); }, slowEvent))
        << describe(bridge).toStdString();
    EXPECT_TRUE(pane->hasChart());
    const std::set<std::string> notices{
        "The device has not answered the capture request for more than 5 seconds. The chart "
        "shows an earlier capture.",
        "The latest capture failed: Not connected to a device\nThe chart shows an earlier "
        "capture.",
        // The core ended the stopped device's link: the window knows it is gone.
        "The device is not connected. The chart shows an earlier capture."};
    EXPECT_TRUE(notices.count(pane->notice()->text().toStdString()))
        << pane->notice()->text().toStdString();
    QTest::mouseClick(pane->autoButton(), Qt::LeftButton);
}

// A core library that cannot be loaded: the window says why, keeps working, and finds the
// devices once the library is in place and the picker refreshes.
TEST_F(ApplicationEndToEnd, WindowWithAnUnloadableCoreShowsWhyAndKeepsWorking) {
    const QString broken = dir.filePath(QStringLiteral("libcorvane_core.so"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    }
    qputenv("CORVANE_CORE_PATH", broken.toUtf8());
    DocumentWindow* window = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, window));
    QLabel* status = window->content().statusBar().statusText();
    EXPECT_TRUE(waitFor([&] {
        return status->text().startsWith(QStringLiteral("Could not load Corvane Rust core"));
    })) << status->text().toStdString();

    // The window still answers: panes come and go, the picker opens and refreshes.
    BridgeClient& bridge = window->bridge();
    QAction* addGraph = window->windowToolbar().addGraphAction();
    const std::size_t panes = bridge.plotPanes().size();
    addGraph->trigger();
    EXPECT_EQ(bridge.plotPanes().size(), panes + 1);
    auto* picker = qobject_cast<DevicePicker*>(window->content().pickerLayer().card());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(window->isShowingDevicePicker());

    qputenv("CORVANE_CORE_PATH", core.toUtf8());
    QTest::mouseClick(picker->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return picker->rowFor(SystemTest::demoDevice().url) != nullptr; }))
        << describe(bridge).toStdString();
    EXPECT_TRUE(connectThroughPicker(*window));
}

// Failures the core reports reach the window's status bar (when it is on) in red: a device
// that stops sending, and a saved log that cannot be read, which leaves the sidebar empty.
TEST_F(ApplicationEndToEnd, CoreFailuresShowInRedInTheStatusBar) {
    UserDefaults::shared().setValue(QStringLiteral("view.showStatusBar"), true);
    const QColor red(0xe0, 0x3a, 0x3a);
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    QLabel* status = live->content().statusBar().statusText();
    live->bridge().connectTo(AvailableDevice{
        QStringLiteral("sim://silent"), QStringLiteral("Silent"), QStringLiteral("sim"), {}, {}});
    const QString loss = QStringLiteral("Device stopped sending: sim://silent");
    ASSERT_TRUE(waitFor([&] { return status->text() == loss; }, slowEvent))
        << describe(live->bridge()).toStdString();
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->palette().color(QPalette::WindowText), red);

    const QString damaged = dir.filePath(QStringLiteral("damaged.vyr"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\0\0\0\0\0\0\0\0", 8)); // a stop header where the log begins
    }
    CorvaneDocument* document = app->documents.openDocument(damaged);
    ASSERT_NE(document, nullptr);
    DocumentWindow* inspected = app->windowOf(document);
    ASSERT_NE(inspected, nullptr);
    QLabel* inspectedStatus = inspected->content().statusBar().statusText();
    ASSERT_TRUE(waitFor([&] { return inspected->bridge().statusState() == u"error"; }, slowEvent))
        << describe(inspected->bridge()).toStdString();
    EXPECT_TRUE(inspectedStatus->text().startsWith(QStringLiteral("Could not open log ")))
        << inspectedStatus->text().toStdString();
    EXPECT_TRUE(inspectedStatus->text().endsWith(QStringLiteral(": Bad packet type 0 at byte 0")))
        << inspectedStatus->text().toStdString();
    EXPECT_TRUE(inspectedStatus->isVisible());
    EXPECT_EQ(inspectedStatus->palette().color(QPalette::WindowText), red);
    auto* sidebar = inspected->findChild<StreamSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(sidebar->isShowingEmptyState());
}

// With fresh settings the status bar is off; a log damaged in the middle opens up to the
// damage, and the status bar comes up to say how far it was read.
TEST_F(ApplicationEndToEnd, LogDamagedInTheMiddleSaysHowFarItWasRead) {
    const QString path = writeDemoLog(QStringLiteral("damaged.vyr"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(2000, '\0'));
    }
    CorvaneDocument* document = app->documents.openDocument(path);
    ASSERT_NE(document, nullptr);
    DocumentWindow* inspected = app->windowOf(document);
    ASSERT_NE(inspected, nullptr);
    BridgeClient& bridge = inspected->bridge();
    ASSERT_TRUE(waitFor([&] { return bridge.statusState() == u"error"; }, slowEvent))
        << describe(bridge).toStdString();
    WindowStatusBar& bar = inspected->content().statusBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.statusText()->text().startsWith(
        QStringLiteral("The log damaged.vyr was read only up to ")))
        << bar.statusText()->text().toStdString();
    EXPECT_TRUE(bar.statusText()->text().contains(QStringLiteral(": Bad packet type 0 at byte ")));
    // What came before the damage is there to inspect.
    EXPECT_TRUE(bridge.isInspectionMode());
    EXPECT_FALSE(bridge.devices().empty());
    EXPECT_GT(bridge.playbackEnd(), bridge.playbackStart());
}

// A log that can be read only in part (cut inside its last packet, a device record damaged,
// zeros over its middle), opened with fresh settings: the status bar comes up in red and
// says, naming the file, what could not be read; what could is there to inspect. Its CSV and
// HDF5 exports through the export panel say, beside what they wrote, that they hold only
// part of the log, and why.
TEST_F(ApplicationEndToEnd, PartlyReadLogSaysSoWhenOpenedAndInItsExports) {
    const QString recorded = writeDemoLog(QStringLiteral("recorded.vyr"));
    QFile source(recorded);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QByteArray unreadableRecord = bytes;
    // The first packet is the hub's device record; its serial number now runs past its end.
    ASSERT_EQ(bytes.at(0), '\x0b');
    ASSERT_EQ(bytes.at(4), '\x01');
    unreadableRecord[4 + 8] = '\xff';
    QByteArray middle = bytes;
    middle.replace(middle.size() / 2, 2000, QByteArray(2000, '\0'));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* report;
    };
    const Case cases[] = {
        {"d_mid", middle,
         "^The log d_mid\\.vyr was read only up to [0-9]:[0-9][0-9] \\([0-9]+ of [0-9]+ bytes\\): "
         "Bad packet type 0 at byte [0-9]+(; 1 packet left out: Unreadable [^;]+)?$"},
        {"d_end", bytes.left(bytes.size() - 3),
         "^The log d_end\\.vyr was read only up to [0-9]:[0-9][0-9] \\([0-9]+ of [0-9]+ bytes\\): "
         "Cut off inside a packet at byte [0-9]+$"},
        {"d_record", unreadableRecord,
         "^The log d_record\\.vyr was read with 1 packet left out: Unreadable device record at "
         "byte 0$"},
    };
    const QColor red(0xe0, 0x3a, 0x3a);
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString path = dir.filePath(name + QStringLiteral(".vyr"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        CorvaneDocument* document = app->documents.openDocument(path);
        ASSERT_NE(document, nullptr) << c.name;
        DocumentWindow* window = app->windowOf(document);
        ASSERT_NE(window, nullptr) << c.name;
        BridgeClient& bridge = window->bridge();
        EXPECT_TRUE(waitFor([&] { return bridge.statusState() == u"error"; }, slowEvent))
            << c.name << ": " << describe(bridge).toStdString();
        const WindowStatusBar& bar = window->content().statusBar();
        const QRegularExpression report(QString::fromUtf8(c.report));
        EXPECT_TRUE(report.match(bar.statusText()->text()).hasMatch())
            << bar.statusText()->text().toStdString();
        EXPECT_TRUE(bar.isVisible()) << c.name;
        EXPECT_EQ(bar.statusText()->palette().color(QPalette::WindowText), red) << c.name;
        EXPECT_TRUE(bridge.isInspectionMode());
        EXPECT_FALSE(bridge.devices().empty());
        EXPECT_GT(bridge.playbackEnd(), bridge.playbackStart());
        const QString openedReport = bar.statusText()->text();

        for (const char* extension : {".csv", ".h5"}) {
            const QString output = dir.filePath(name + QString::fromUtf8(extension));
            ASSERT_TRUE(exportAndWait(*window, output)) << c.name << extension;
            const QString status = bar.statusText()->text();
            const QString unit = QString::fromUtf8(extension) == u".csv"
                                     ? QStringLiteral(" row\\(s\\)")
                                     : QStringLiteral(" sample\\(s\\)");
            const QRegularExpression partial(
                QStringLiteral("^Exported [0-9]+") + unit + QStringLiteral(" to ") +
                QRegularExpression::escape(QFileInfo(output).fileName()) +
                QStringLiteral(", only part of the log\\. (.*)$"));
            const auto match = partial.match(status);
            EXPECT_TRUE(match.hasMatch()) << status.toStdString();
            EXPECT_EQ(match.captured(1), openedReport) << c.name << extension;
            EXPECT_EQ(bridge.statusState(), QStringLiteral("error"));
            EXPECT_EQ(bar.statusText()->palette().color(QPalette::WindowText), red);
            EXPECT_TRUE(bar.isVisible());
            EXPECT_GT(QFileInfo(output).size(), 100) << "what could be read is exported";
        }
    }
}

// An export that fails (here a disk that fills up) leaves the chosen name as it was, in
// both formats: no file where there was none, the old bytes where one was; the window says
// what failed and names the file.
TEST_F(ApplicationEndToEnd, AFailedExportLeavesTheDestinationAsItWas) {
    const QString saved = writeDemoLog(QStringLiteral("run.vyr"));
    DocumentWindow* window = nullptr;
    ASSERT_TRUE(reopenForInspection(*app, saved, window));
    const BridgeClient& bridge = window->bridge();
    const QByteArray old("bytes of an earlier export\n");
    for (const char* name : {"old.csv", "old.h5"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const FileSizeLimit full(4096);
    ASSERT_TRUE(full.isActive());
    // The panel's own question before it replaces an existing file is answered Yes.
    auto answerReplace = [] {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    poll->deleteLater();
                    box->button(QMessageBox::Yes)->click();
                    return;
                }
        });
        poll->start(10);
    };
    for (const char* name : {"new.csv", "new.h5", "old.csv", "old.h5"}) {
        const QString output = dir.filePath(QString::fromUtf8(name));
        const bool existed = QFileInfo::exists(output);
        if (existed)
            answerReplace();
        ASSERT_TRUE(exportAndWait(*window, output)) << name;
        EXPECT_EQ(bridge.statusState(), QStringLiteral("error")) << name;
        EXPECT_TRUE(bridge.status().contains(output)) << bridge.status().toStdString();
        EXPECT_TRUE(window->content().statusBar().isVisible()) << name;
        if (!existed) {
            EXPECT_FALSE(QFileInfo::exists(output)) << name << ": no file where there was none";
        } else {
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), old) << name << ": the old bytes where one was";
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
              QStringList());
}

// The disk fills up while logging: the Log toggle goes off, the logged time stops, the
// failure shows in the status bar, and the log keeps what reached it, still unsaved.
TEST_F(ApplicationEndToEnd, AFullDiskStopsLoggingAndTheWindowShowsIt) {
    UserDefaults::shared().setValue(QStringLiteral("view.showStatusBar"), true);
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    QAction* logData = live->windowToolbar().logDataAction();
    QWidget* logButton = live->windowToolbar().widgetForAction(logData);
    ASSERT_NE(logButton, nullptr);
    const FileSizeLimit full(24'000);
    ASSERT_TRUE(full.isActive());
    QTest::mouseClick(logButton, Qt::LeftButton);
    ASSERT_TRUE(logData->isChecked());

    const WindowStatusBar& statusBar = live->content().statusBar();
    BridgeClient& bridge = live->bridge();
    ASSERT_TRUE(waitFor([&] { return !logData->isChecked(); }, slowEvent))
        << describe(bridge).toStdString();
    EXPECT_FALSE(live->isDataLoggingEnabled());
    EXPECT_TRUE(statusBar.statusText()->text().startsWith(QStringLiteral("Logging failed: ")))
        << statusBar.statusText()->text().toStdString();
    const QString loggedTime = statusBar.loggedTimeText()->text();
    EXPECT_FALSE(loggedTime.isEmpty());
    const PlotFrameStore& frames = bridge.plotFrames();
    ASSERT_TRUE(frames.latestViewportEnd());
    const double from = *frames.latestViewportEnd();
    ASSERT_TRUE(waitFor([&] { return *frames.latestViewportEnd() - from >= 1.5; }, slowEvent));
    EXPECT_EQ(statusBar.loggedTimeText()->text(), loggedTime) << "the logged time runs on";

    const QString log = live->document().value().backing->temporaryPath();
    EXPECT_GT(QFileInfo(log).size(), 1000);
    EXPECT_EQ(bridge.logBytes(), quint64(QFileInfo(log).size()));
    EXPECT_TRUE(live->isWindowModified()) << "the recording is not saved yet";
}

// Logging sim://demo, the user picks sim://solo in the picker and connects: a new log would
// replace the unsaved recording, so the window asks. Cancel leaves the demo connection logging
// on into the same file; after a Disconnect it leaves every byte of the file as it was.
// Discarding connects to the solo sensor and logs it into the document.
TEST_F(ApplicationEndToEnd, ConnectingAgainAsksBeforeTheRecordingIsReplaced) {
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    ASSERT_TRUE(logForSeconds(*live, 1.0));
    BridgeClient& bridge = live->bridge();
    const QString log = live->document().value().backing->temporaryPath();
    const auto logged = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString solo = QStringLiteral("sim://solo");
    const auto pickSolo = [&]() -> DevicePicker* {
        QApplication::setActiveWindow(live);
        QTest::keyClick(live, Qt::Key_K, Qt::ControlModifier);
        auto* picker = qobject_cast<DevicePicker*>(live->content().pickerLayer().card());
        if (!picker || !waitFor([&] { return picker->rowFor(solo) != nullptr; }))
            return nullptr;
        QTest::mouseClick(picker->rowFor(solo), Qt::LeftButton);
        return picker;
    };

    // While the demo hub logs.
    const QByteArray before = logged();
    ASSERT_GT(before.size(), 1000);
    DevicePicker* picker = pickSolo();
    ASSERT_NE(picker, nullptr);
    auto cancel = answerNextMessageBox(QStringLiteral("Cancel"));
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    EXPECT_TRUE(cancel->seen);
    EXPECT_EQ(bridge.connectionProgress().phase, ConnectionProgress::Phase::idle);
    const quint64 grown = bridge.logBytes();
    ASSERT_TRUE(waitFor([&] { return bridge.logBytes() > grown; }, slowEvent))
        << describe(bridge).toStdString();
    EXPECT_TRUE(logged().startsWith(before)) << "the recording was replaced";
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    ASSERT_FALSE(live->isShowingDevicePicker());

    // After a Disconnect with the toolbar's Connect button.
    QAction* connectAction = live->windowToolbar().connectAction();
    QTest::mouseClick(live->windowToolbar().widgetForAction(connectAction), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return bridge.statusState() == u"disconnected"; }, slowEvent))
        << describe(bridge).toStdString();
    const QByteArray recording = logged();
    ASSERT_TRUE(recording.startsWith(before));
    picker = pickSolo();
    ASSERT_NE(picker, nullptr);
    auto keep = answerNextMessageBox(QStringLiteral("Cancel"));
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    EXPECT_TRUE(keep->seen);
    EXPECT_EQ(bridge.connectionProgress().phase, ConnectionProgress::Phase::idle);
    EXPECT_EQ(logged(), recording);
    EXPECT_TRUE(live->isWindowModified());

    auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    EXPECT_TRUE(discard->seen);
    ASSERT_TRUE(waitFor([&] { return bridge.statusState() == u"logging"; }, slowEvent))
        << describe(bridge).toStdString();
    ASSERT_FALSE(bridge.devices().empty());
    EXPECT_EQ(bridge.devices().front().url, solo);
    EXPECT_NE(logged(), recording);
}

// The demo hub logs into a new document, which is saved as demo1.vyr while it logs; then Log
// Data goes off (Ctrl+Alt+L, "Discard Logged Data" for what came in after the save). The
// document holds what was saved: the status bar gives the saved log's size, Ctrl+E exports it
// (row for row what the reopened file exports) and says so, Save As writes it, and closing
// asks nothing.
TEST_F(ApplicationEndToEnd, ASavedDocumentHoldsItsLogOnceLoggingStops) {
    UserDefaults::shared().setValue(QStringLiteral("view.showStatusBar"), true);
    DocumentWindow* live = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, live));
    ASSERT_TRUE(connectThroughPicker(*live));
    BridgeClient& bridge = live->bridge();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(live);
        QTest::keyClick(live, key, modifiers);
    };
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(live->isDataLoggingEnabled());
    const PlotFrameStore& frames = bridge.plotFrames();
    ASSERT_TRUE(waitFor([&] { return frames.latestViewportEnd() && bridge.logPackets() > 0; }))
        << describe(bridge).toStdString();
    // Enough for the status bar to tell it from nothing.
    ASSERT_TRUE(waitFor([&] { return bridge.logBytes() >= 60'000; }, slowEvent))
        << describe(bridge).toStdString();

    const QString saved = dir.filePath(QStringLiteral("demo1.vyr"));
    app->savePath = saved;
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(live->filePath(), saved);
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = savedFile.readAll();
    ASSERT_GT(savedBytes.size(), 1000);
    // Logging goes on after the save, so switching it off asks about what came in since.
    ASSERT_TRUE(waitFor([&] { return live->isWindowModified(); }, slowEvent));
    auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(discard->seen);
    ASSERT_FALSE(live->isDataLoggingEnabled());
    ASSERT_TRUE(waitFor([&] { return !live->isWindowModified(); }));
    ASSERT_TRUE(waitFor([&] { return bridge.status() == u"Logging stopped"; }))
        << describe(bridge).toStdString();

    const WindowStatusBar& statusBar = live->content().statusBar();
    EXPECT_EQ(statusBar.documentName()->text(), QStringLiteral("demo1.vyr"));
    EXPECT_EQ(statusBar.logSize()->text(), formatFileSize(std::uint64_t(savedBytes.size())));

    // Ctrl+E offers the panel, not "There is nothing to export".
    auto nothing = answerNextMessageBox(QStringLiteral("OK"));
    press(Qt::Key_E, Qt::ControlModifier);
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(waitFor([&] {
        panel = live->exportFlow().panel();
        return panel && panel->isVisible();
    })) << "no export panel; a message said: "
        << nothing->question.toStdString();
    const QString csv = dir.filePath(QStringLiteral("demo1.csv"));
    panel->selectFile(csv);
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    EXPECT_EQ(bridge.status(), QStringLiteral("Exporting demo1.vyr as CSV"));
    // (The core's word that logging stopped may come in between.)
    ASSERT_TRUE(waitFor([&] { return bridge.runningExports().empty(); }, slowEvent));
    EXPECT_TRUE(bridge.status().startsWith(QStringLiteral("Exported ")))
        << describe(bridge).toStdString();
    EXPECT_TRUE(bridge.status().endsWith(QStringLiteral(" row(s) to demo1.csv")))
        << bridge.status().toStdString();

    // Save As writes the saved log, not an empty document.
    const QString copy = dir.filePath(QStringLiteral("demo2.vyr"));
    app->savePath = copy;
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(live->filePath(), copy);
    QFile copyFile(copy);
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(copyFile.readAll(), savedBytes);

    ASSERT_TRUE(closeWindow(*app, live));
    EXPECT_EQ(app->saveChangesAsked, 0);

    // The exported rows are those of the saved file, opened again and exported.
    DocumentWindow* inspected = nullptr;
    ASSERT_TRUE(reopenForInspection(*app, saved, inspected));
    const QString reopenedCsv = dir.filePath(QStringLiteral("reopened.csv"));
    std::uint64_t rows = 0;
    ASSERT_TRUE(exportThroughPanel(*inspected, reopenedCsv, rows));
    QFile exported(csv), reference(reopenedCsv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), reference.readAll());
}
