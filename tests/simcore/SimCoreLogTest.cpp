// Logging while streaming, opening the log for playback, moving the playback position,
// exporting CSV and HDF5, and copying a pane's view data.
#include "SimCoreHarness.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Connects with a log file, streams for a while, disconnects; returns the log's path.
std::string recordLog(const QTemporaryDir& dir, int milliseconds) {
    const std::string path = dir.filePath("run.vyr").toStdString();
    SimCore core;
    core.connect(core.runtime(), "sim://demo", "/", path.c_str());
    EXPECT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "logging"); }));
    EXPECT_TRUE(core.waitForJson("logProgress"));
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    core.disconnect(core.runtime());
    EXPECT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "disconnected"); }));
    return path;
}

// Where the file's packets end when framed by their headers; the file's size when it ends
// with a whole packet.
qint64 endOfWholePackets(const QByteArray& bytes) {
    qint64 at = 0;
    while (bytes.size() - at >= 4) {
        const auto* header = reinterpret_cast<const uchar*>(bytes.constData() + at);
        const qint64 length = 4 + (header[2] | header[3] << 8) + (header[1] & 0x0F);
        if (bytes.size() - at < length)
            break;
        at += length;
    }
    return at;
}

// The log with the serial-number length of its first device record pointing past the
// record's end, so the record cannot be read.
QByteArray withUnreadableDeviceRecord(QByteArray bytes) {
    qint64 at = 0;
    while (bytes.size() - at >= 4) {
        auto* p = reinterpret_cast<uchar*>(bytes.data() + at);
        const qint64 payload = p[2] | p[3] << 8;
        if (p[0] == 11 && payload > 8 && p[4] == 1) {
            p[4 + 8] = 0xFF;
            return bytes;
        }
        at += 4 + payload + (p[1] & 0x0F);
    }
    ADD_FAILURE() << "no device record";
    return bytes;
}

} // namespace

// The disk fills up while logging: the core says logging stopped and why, sends no more
// progress, and leaves the file at its last whole packet with the size it last reported.
TEST(SimCoreLog, AFullDiskEndsLoggingAtTheLastWholePacket) {
    QTemporaryDir dir;
    const QString path = dir.filePath("full.vyr");
    SimCore core;
    core.connectDemo();
    const FileSizeLimit full(24'000);
    ASSERT_TRUE(full.isActive());
    core.setLogging(core.runtime(), 1, path.toUtf8().constData());
    ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "logging"); }));
    const auto failure = core.waitFor(
        [](const ReceivedEvent& e) {
            return e.json().value("type") == "error" &&
                   e.json().value("message").toString().startsWith("Logging failed: ");
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(failure);

    std::optional<QJsonObject> lastProgress;
    bool stoppedBeforeTheError = false;
    for (const ReceivedEvent& e : core.snapshot()) {
        if (e.json().value("type") == "logProgress")
            lastProgress = e.json();
        if (isStatus(e, "streaming") && e.json().value("message") == "Logging stopped")
            stoppedBeforeTheError = true;
        if (e.bytes == failure->bytes)
            break;
    }
    EXPECT_TRUE(stoppedBeforeTheError);
    ASSERT_TRUE(lastProgress);
    core.markNow();
    EXPECT_FALSE(core.waitForJson("logProgress", std::chrono::milliseconds(1200)))
        << "progress goes on after logging failed";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(endOfWholePackets(bytes), bytes.size()) << "the file ends inside a packet";
    EXPECT_EQ(lastProgress->value("fileBytes").toDouble(), double(bytes.size()));
}

TEST(SimCoreLog, LoggingWritesTheFileAndReportsProgress) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("live.vyr").toStdString();
    SimCore core;
    core.connectDemo();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // log starts mid-stream
    core.setLogging(core.runtime(), 1, path.c_str());
    ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "logging"); }));
    core.markNow();
    auto first = core.waitForJson("logProgress");
    ASSERT_TRUE(first);
    core.markNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    auto later = core.waitForJson("logProgress");
    ASSERT_TRUE(later);
    EXPECT_GT(later->value("packets").toDouble(), 0);
    EXPECT_GE(later->value("bytes").toDouble(), first->value("bytes").toDouble());
    EXPECT_TRUE(later->value("startSeconds").isDouble());
    EXPECT_GE(later->value("elapsedSeconds").toDouble(), 0.5);
    EXPECT_GT(later->value("timeReferenceStart").toDouble(), 1.6e9); // seconds since 1970
    core.setLogging(core.runtime(), 0, nullptr);
    ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "streaming"); }));
    EXPECT_GT(QFile(QString::fromStdString(path)).size(), 1000);
}

TEST(SimCoreLog, OpenedLogPlaysBackWithMetadataRangeAndFrames) {
    QTemporaryDir dir;
    const std::string path = recordLog(dir, 1500);

    SimCore core;
    core.setPanes({2}, {0}, {1}, {800}, {0}, {0}, {2}, {"/1/0"}, {1}, {0});
    core.openLog(core.runtime(), path.c_str());
    ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "inspection"); }));
    const auto events = core.snapshot();
    std::vector<std::string> order;
    for (const auto& e : events) {
        const QString type = e.json().value("type").toString();
        if (type == "status")
            order.push_back(e.json().value("state").toString().toStdString());
        else if (type == "metadata" || type == "playback")
            order.push_back(type.toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"loading", "metadata", "playback", "inspection"}));

    auto metadata = core.waitForJson("metadata");
    ASSERT_TRUE(metadata);
    const QJsonArray devices = metadata->value("devices").toArray();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(1).toObject().value("route").toString(), "/1/0");
    EXPECT_EQ(devices.at(1).toObject().value("meta").toObject().value("name").toString(),
              "Motion Sensor");

    auto playback = core.waitForJson("playback");
    ASSERT_TRUE(playback);
    const double start = playback->value("start").toDouble(),
                 end = playback->value("end").toDouble();
    EXPECT_GT(end - start, 1.0);
    EXPECT_EQ(playback->value("position").toDouble(), end);

    auto atEnd = core.waitForFrame(2, [&](const DecodedFrame& f) { return f.viewportEnd == end; });
    ASSERT_TRUE(atEnd);
    ASSERT_EQ(atEnd->series.size(), 1u);
    EXPECT_NEAR(static_cast<double>(atEnd->series[0].points.size()), 200, 2); // 1 s at 200 Hz

    const double position = start + 1.0;
    core.setPlayback(core.runtime(), position);
    auto moved =
        core.waitForFrame(2, [&](const DecodedFrame& f) { return f.viewportEnd == position; });
    ASSERT_TRUE(moved);
    ASSERT_FALSE(moved->series[0].points.empty());
    EXPECT_LE(moved->series[0].points.back().first, position + 1e-9);

    // View data of the pane at the playback position: a header and one row per sample time.
    core.copyViewData(core.runtime(), "VIEW", 2, 1, position);
    auto view = core.waitForJson("viewData");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->value("ok").toBool()) << view->value("error").toString().toStdString();
    const QString text = view->value("text").toString();
    EXPECT_TRUE(text.startsWith("time (s)\tMotion Sensor imu.accel.x (g)\n"))
        << text.left(80).toStdString();
    EXPECT_EQ(text.count('\n'), view->value("rows").toInt() + 1);
}

// A log played back tells when it was recorded, as its recording did: the playback carries the
// time reference of the last progress report while logging.
TEST(SimCoreLog, PlaybackReportsTheTimeReferenceTheRecordingReported) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("dated.vyr").toStdString();
    double recorded = 0;
    {
        SimCore core;
        core.connect(core.runtime(), "sim://demo", "/", path.c_str());
        ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "logging"); }));
        const auto progress = core.waitForJson("logProgress");
        ASSERT_TRUE(progress);
        recorded = progress->value("timeReferenceStart").toDouble();
        core.disconnect(core.runtime());
        ASSERT_TRUE(
            core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "disconnected"); }));
        for (const ReceivedEvent& e : core.snapshot()) {
            if (e.json().value("type") == "logProgress") {
                EXPECT_EQ(e.json().value("timeReferenceStart").toDouble(), recorded);
            }
        }
    }
    ASSERT_GT(recorded, 1.6e9); // seconds since 1970

    for (const char* encoding : {"json", "typed"}) {
        SCOPED_TRACE(encoding);
        SimCore core(encoding);
        core.openLog(core.runtime(), path.c_str());
        const auto playback = core.waitFor([](const ReceivedEvent& e) {
            return e.json().value("type") == "playback" || (e.kind == 2 && e.typedCode() == 6);
        });
        ASSERT_TRUE(playback);
        if (playback->kind == 0) {
            EXPECT_EQ(playback->json().value("timeReferenceStart").toDouble(), recorded);
        } else {
            TypedReader r(playback->bytes);
            r.u16();                                // the event's code
            for (int field = 0; field < 3; ++field) // start, end, position
                r.f64();
            if (r.u8()) // recordingStart, when present
                r.f64();
            ASSERT_EQ(r.u8(), 1) << "no time reference";
            EXPECT_EQ(r.f64(), recorded);
            EXPECT_TRUE(r.atEnd());
        }
    }
}

TEST(SimCoreLog, MalformedLogAnswersWithAnError) {
    QTemporaryDir dir;
    QFile file(dir.filePath("broken.vyr"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a log at all");
    file.close();
    SimCore core;
    core.openLog(core.runtime(), file.fileName().toUtf8().constData());
    auto error = core.waitForJson("error");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->value("message").toString().startsWith("Could not open log broken.vyr"));
}

// Zeros over the middle of a log end its reading there: the part before plays back, and an
// error after the inspection status says how far the log was read.
TEST(SimCoreLog, LogDamagedInTheMiddleSaysHowFarItWasRead) {
    QTemporaryDir dir;
    QFile file(QString::fromStdString(recordLog(dir, 1500)));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    const qint64 damageAt = size / 2;
    file.seek(damageAt);
    file.write(QByteArray(2000, '\0'));
    file.close();

    SimCore core;
    core.openLog(core.runtime(), file.fileName().toUtf8().constData());
    auto error = core.waitForJson("error");
    ASSERT_TRUE(error);
    const QString message = error->value("message").toString();
    EXPECT_TRUE(message.startsWith("The log run.vyr was read only up to 0:0"))
        << message.toStdString();
    // Reading stops at the first header inside the zeros: the packet holding the damage's
    // first byte (or one just after it) is the last one read; when the zeros reach into its
    // routing bytes, it is left out as unreadable, and that is said too.
    const QRegularExpression shape("\\(([0-9]+) of ([0-9]+) bytes\\): Bad packet type 0 at byte "
                                   "([0-9]+)(; 1 packet left out: Unreadable [^;]+)?$");
    const auto match = shape.match(message);
    ASSERT_TRUE(match.hasMatch()) << message.toStdString();
    EXPECT_EQ(match.captured(1), match.captured(3));
    EXPECT_EQ(match.captured(2).toLongLong(), size);
    EXPECT_GE(match.captured(1).toLongLong(), damageAt);
    EXPECT_LT(match.captured(1).toLongLong(), damageAt + 2000);
    // The error is the last word of the opening, after the inspection status.
    bool inspecting = false;
    for (const auto& e : core.snapshot()) {
        inspecting = inspecting || isStatus(e, "inspection");
        if (e.json().value("type") == "error") {
            EXPECT_TRUE(inspecting);
        }
    }
    auto playback = core.waitForJson("playback");
    ASSERT_TRUE(playback);
    EXPECT_GT(playback->value("end").toDouble(), playback->value("start").toDouble());
}

// A log that can be read only in part, however it was damaged on the way, opens with what
// could be read and says, after its inspection status and naming its file, what could not;
// an export of it holds what was read and says the same beside its success. An intact log
// says nothing of the kind.
TEST(SimCoreLog, LogReadOnlyInPartSaysWhatWasLeftOutOnOpeningAndExport) {
    QTemporaryDir dir;
    QFile recorded(QString::fromStdString(recordLog(dir, 1500)));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QByteArray bytes = recorded.readAll();
    ASSERT_EQ(endOfWholePackets(bytes), bytes.size());
    const qint64 lastPacket = endOfWholePackets(bytes.left(bytes.size() - 1));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* report; // the whole text, as a pattern; empty for none
    };
    QByteArray middle = bytes;
    middle.replace(middle.size() / 2, 2000, QByteArray(2000, '\0'));
    const Case cases[] = {
        {"whole.vyr", bytes, ""},
        {"cut.vyr", bytes.left(bytes.size() - 3),
         "^The log cut\\.vyr was read only up to 0:0[0-9] \\(([0-9]+) of ([0-9]+) bytes\\): Cut "
         "off "
         "inside a packet at byte ([0-9]+)$"},
        {"record.vyr", withUnreadableDeviceRecord(bytes),
         "^The log record\\.vyr was read with 1 packet left out: Unreadable device record at "
         "byte [0-9]+$"},
        {"middle.vyr", middle,
         "^The log middle\\.vyr was read only up to 0:0[0-9] \\(([0-9]+) of ([0-9]+) bytes\\): Bad "
         "packet type 0 at byte ([0-9]+)(; 1 packet left out: Unreadable [^;]+)?$"},
    };
    SimCore core;
    qint64 wholeRows = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        core.markNow();
        const size_t opened = core.eventCount();
        core.openLog(core.runtime(), path.toUtf8().constData());
        ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "inspection"); }))
            << c.name;
        // The export runs after the opening has said all it says.
        QString exportReport;
        for (const auto& [format, output] : {std::pair{0, "out.csv"}, std::pair{1, "out.h5"}}) {
            const std::string id = std::string(c.name) + output;
            core.exportLog(core.runtime(), id.c_str(), path.toUtf8().constData(),
                           dir.filePath(QString::fromUtf8(output)).toUtf8().constData(),
                           uint8_t(format));
            const auto result = core.waitFor([&](const ReceivedEvent& e) {
                return e.json().value("requestId").toString().toStdString() == id;
            });
            ASSERT_TRUE(result) << id;
            const QJsonObject json = result->json();
            EXPECT_TRUE(json.value("ok").toBool()) << id;
            EXPECT_GT(json.value("rows").toInt(), 100) << id;
            exportReport = json.value("error").toString();
            EXPECT_TRUE(QRegularExpression(c.report).match(exportReport).hasMatch())
                << id << ": " << exportReport.toStdString();
            EXPECT_EQ(json.contains("error"), *c.report != 0) << id;
            if (format == 0 && *c.report == 0) {
                wholeRows = json.value("rows").toInt();
            } else if (format == 0 && std::string(c.name) == "middle.vyr") {
                EXPECT_LT(json.value("rows").toInt(), wholeRows * 3 / 4) << "only the first half";
            }
        }
        QStringList errors;
        bool inspecting = false;
        const auto events = core.snapshot();
        for (auto e = events.begin() + std::ptrdiff_t(opened); e != events.end(); ++e) {
            inspecting = inspecting || isStatus(*e, "inspection");
            if (e->json().value("type") == "error") {
                EXPECT_TRUE(inspecting) << c.name << ": the report follows the inspection status";
                errors << e->json().value("message").toString();
            }
        }
        if (*c.report == 0) {
            EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(" | ").toStdString();
            continue;
        }
        ASSERT_EQ(errors.size(), 1) << c.name << ": " << errors.join(" | ").toStdString();
        EXPECT_EQ(errors[0], exportReport) << c.name;
        const auto match = QRegularExpression(c.report).match(errors[0]);
        if (match.lastCapturedIndex() >= 3) {
            // Read up to the byte where reading stopped, of the whole file.
            EXPECT_EQ(match.captured(1), match.captured(3)) << c.name;
            EXPECT_EQ(match.captured(2).toLongLong(), c.bytes.size()) << c.name;
        }
        if (std::string(c.name) == "cut.vyr") {
            EXPECT_EQ(match.captured(1).toLongLong(), lastPacket);
        }
    }
}

TEST(SimCoreLog, ExportsCsvAndHdf5WithAResultEvent) {
    QTemporaryDir dir;
    const std::string path = recordLog(dir, 800);
    SimCore core;
    struct Case {
        uint8_t format;
        const char* file;
        const char* formatText;
    };
    for (const Case& c : {Case{0, "out.csv", "csv"}, Case{1, "out.h5", "hdf5"}}) {
        const std::string output = dir.filePath(c.file).toStdString();
        const std::string id = std::string("EXPORT-") + c.formatText;
        core.exportLog(core.runtime(), id.c_str(), path.c_str(), output.c_str(), c.format);
        auto result = core.waitFor([&](const ReceivedEvent& e) {
            return e.json().value("type") == "exportResult" &&
                   e.json().value("requestId").toString().toStdString() == id;
        });
        ASSERT_TRUE(result) << c.file;
        const QJsonObject json = result->json();
        EXPECT_TRUE(json.value("ok").toBool()) << json.value("error").toString().toStdString();
        EXPECT_EQ(json.value("format").toString(), c.formatText);
        EXPECT_EQ(json.value("outputPath").toString().toStdString(), output);
        EXPECT_GT(json.value("rows").toInt(), 100);
        EXPECT_EQ(static_cast<qint64>(json.value("bytes").toDouble()),
                  QFile(QString::fromStdString(output)).size());
    }
    core.exportLog(core.runtime(), "MISSING", dir.filePath("none.vyr").toUtf8().constData(),
                   dir.filePath("x.csv").toUtf8().constData(), 0);
    auto failed = core.waitFor(
        [](const ReceivedEvent& e) { return e.json().value("requestId") == "MISSING"; });
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->json().value("ok").toBool());
    // Says what failed, naming the log.
    EXPECT_TRUE(failed->json().value("error").toString().startsWith(
        "Could not export none.vyr: Could not open the log "))
        << failed->json().value("error").toString().toStdString();
}

// The CSV of a demo log gives each sample time as the device sent it, a whole number of its
// stream's periods (1/200 s at most here: three decimals at most), with no rounding tail such
// as 0.17500000000000002.
TEST(SimCoreLog, CsvTimesReadAsSent) {
    QTemporaryDir dir;
    const std::string path = recordLog(dir, 800);
    SimCore core;
    const std::string output = dir.filePath("times.csv").toStdString();
    core.exportLog(core.runtime(), "TIMES", path.c_str(), output.c_str(), 0);
    auto result = core.waitFor([](const ReceivedEvent& e) {
        return e.json().value("type") == "exportResult" && e.json().value("requestId") == "TIMES";
    });
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->json().value("ok").toBool());
    QFile csv(QString::fromStdString(output));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    int rows = 0;
    const QRegularExpression sent(QStringLiteral("^\\d+(\\.\\d{1,3})?$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QString time = QString::fromUtf8(lines[i].left(lines[i].indexOf(',')));
        EXPECT_TRUE(sent.match(time).hasMatch()) << "row " << i << ": " << time.toStdString();
        ++rows;
    }
    EXPECT_GT(rows, 100);
}

TEST(SimCoreLog, LiveViewDataCopiesThePaneWindow) {
    SimCore core;
    core.connectDemo();
    // Quadratic detrend, as a new window's panes have: the copy holds the values themselves.
    core.setPanes({4}, {0}, {1}, {800}, {1}, {3}, {4, 4}, {"/", "/"}, {1, 1}, {0, 2});
    ASSERT_TRUE(core.waitForFrame(
        4, [](const DecodedFrame& f) { return f.viewportEnd && *f.viewportEnd > 1.2; }));
    core.copyViewData(core.runtime(), "LIVE", 4, 0, 0);
    auto view = core.waitForJson("viewData");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->value("ok").toBool());
    const QString text = view->value("text").toString();
    EXPECT_TRUE(text.startsWith(
        "time (s)\tHub Board power.voltage (V)\tHub Board power.temperature (degC)\n"));
    EXPECT_NEAR(view->value("rows").toInt(), 10, 1);
    const QStringList firstRow = text.section('\n', 1, 1).split('\t');
    ASSERT_EQ(firstRow.size(), 3);
    EXPECT_NEAR(firstRow[1].toDouble(), 5.0, 0.1);
    EXPECT_NEAR(firstRow[2].toDouble(), 31, 1);
    core.copyViewData(core.runtime(), "NOPANE", 99, 0, 0);
    auto missing = core.waitFor(
        [](const ReceivedEvent& e) { return e.json().value("requestId") == "NOPANE"; });
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->json().value("ok").toBool());
}

// The stream column reads, at the playback position, the value the plots end with.
TEST(SimCoreLog, PlaybackSendsTheValuesAtItsPosition) {
    QTemporaryDir dir;
    const std::string path = recordLog(dir, 1500);

    SimCore core;
    // Pane 3 as a new window's panes are: quadratic detrend, which a time series ignores.
    core.setPanes({2, 3}, {0, 0}, {1, 1}, {800, 800}, {0, 0}, {0, 3}, {2, 3}, {"/1/0", "/1/0"},
                  {1, 1}, {0, 0});
    core.openLog(core.runtime(), path.c_str());
    auto playback = core.waitForJson("playback");
    ASSERT_TRUE(playback);
    ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "inspection"); }));
    auto metadata = core.waitForJson("metadata");
    ASSERT_TRUE(metadata);
    const double position = playback->value("start").toDouble() + 1.0;
    core.markNow();
    core.setPlayback(core.runtime(), position);
    auto moved =
        core.waitForFrame(2, [&](const DecodedFrame& f) { return f.viewportEnd == position; });
    ASSERT_TRUE(moved);
    ASSERT_FALSE(moved->series[0].points.empty());
    const double expected = moved->series[0].points.back().second;
    auto movedDefault =
        core.waitForFrame(3, [&](const DecodedFrame& f) { return f.viewportEnd == position; });
    ASSERT_TRUE(movedDefault);
    EXPECT_EQ(movedDefault->series.at(0).points, moved->series[0].points);

    // The values come right after the frame for the move, and again at the live pace.
    auto valueAtPosition = [&](const ReceivedEvent& e) -> std::optional<double> {
        const QJsonObject json = e.json();
        if (json.value("type") != "streamValues")
            return std::nullopt;
        for (const auto& entry : json.value("values").toArray()) {
            const QJsonObject key = entry.toObject().value("key").toObject();
            if (key.value("route") == "/1/0" && key.value("streamId").toInt() == 1 &&
                key.value("columnIndex").toInt() == 0)
                return entry.toObject().value("value").toDouble();
        }
        return std::nullopt;
    };
    ASSERT_TRUE(core.waitFor([&](const ReceivedEvent& e) {
        const auto value = valueAtPosition(e);
        return value && *value == expected;
    }));
    core.markNow();
    auto again = core.waitFor([&](const ReceivedEvent& e) { return bool(valueAtPosition(e)); });
    ASSERT_TRUE(again);
    EXPECT_EQ(valueAtPosition(*again), expected);
    // Every column of every stream of the log has a value.
    qsizetype columns = 0;
    for (const auto& device : metadata->value("devices").toArray())
        for (const auto& stream : device.toObject().value("streams").toArray())
            columns += stream.toObject().value("columns").toArray().size();
    EXPECT_GT(columns, 4);
    EXPECT_EQ(again->json().value("values").toArray().size(), columns);
}
