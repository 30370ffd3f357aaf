#pragma once

// Windows connected through their picker to the simulated devices, with the test playing the
// core: the devices as the core describes them, and the events it sends.
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "core/ModelJson.h"
#include "sidebar/BoardViewLayouts.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerRows.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

inline const QString demoURL = QStringLiteral("sim://demo");
inline const QString soloURL = QStringLiteral("sim://solo");

inline QByteArray eventLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline ColumnInfo columnOf(const QString& route, std::uint8_t stream, int index,
                           const QString& name) {
    return ColumnInfo{{route, stream, index}, name, QString(), QStringLiteral("f32"), {}, {}};
}

inline StreamInfo streamOf(std::uint8_t id, const QString& name, const QString& route,
                           const QStringList& columns, std::int64_t announced = -1) {
    StreamInfo stream;
    stream.streamId = id;
    stream.name = name;
    stream.nColumns = announced < 0 ? columns.size() : announced;
    stream.sampleSize = 4 * columns.size();
    stream.effectiveSamplingRate = 100;
    for (int c = 0; c < columns.size(); ++c)
        stream.columns.push_back(columnOf(route, id, c, columns[c]));
    return stream;
}

inline DeviceInfo deviceOf(const QString& url, const QString& route, const QString& name,
                           std::vector<StreamInfo> streams) {
    DeviceInfo device =
        makeDevice(route, {makeSetting(route, QStringLiteral("gain"), QStringLiteral("f32"), 1.5)});
    device.url = url;
    device.meta.name = name;
    device.meta.nStreams = std::int64_t(streams.size());
    device.streams = std::move(streams);
    return device;
}

// The simulated devices' layout: sensors with imu (1), environment (2) and counter (3)
// streams; the demo hub's power stream 1 and its undescribed diagnostics stream 9.
inline DeviceInfo simulatedSensor(const QString& url, const QString& route, const QString& name) {
    return deviceOf(
        url, route, name,
        {streamOf(1, QStringLiteral("imu"), route, {"accel.x", "accel.y", "accel.z", "gyro.z"}),
         streamOf(2, QStringLiteral("environment"), route,
                  {"temperature", "pressure", "state", "button"}),
         streamOf(3, QStringLiteral("counter"), route, {"ticks"})});
}

inline std::vector<DeviceInfo> demoDevices() {
    return {deviceOf(demoURL, QStringLiteral("/"), QStringLiteral("Hub Board"),
                     {streamOf(1, QStringLiteral("power"), QStringLiteral("/"),
                               {"voltage", "current", "temperature"}),
                      streamOf(9, QStringLiteral("diagnostics"), QStringLiteral("/"), {}, 2)}),
            simulatedSensor(demoURL, QStringLiteral("/1/0"), QStringLiteral("Motion Sensor"))};
}

inline std::vector<DeviceInfo> soloDevices() {
    return {simulatedSensor(soloURL, QStringLiteral("/"), QStringLiteral("Solo Sensor"))};
}

inline std::set<ColumnKey> imuOf(const QString& route) {
    return {{route, 1, 0}, {route, 1, 1}, {route, 1, 2}, {route, 1, 3}};
}

inline BoardViewLayoutStore storedBoardLayouts() {
    return BoardViewLayoutStore::fromRawValue(
        UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, QString()));
}

// A document window on the fixture's virtual time whose core is played by the test: what it sends
// goes through the session's one event entry in the core's own encoding.
class DeviceWindowTest : public WindowTest {
protected:
    RealWindowParts parts;

    DevicePicker* picker(DocumentWindow& w) {
        return qobject_cast<DevicePicker*>(w.content().pickerLayer().card());
    }

    // The core of the window: what it sends, in its own encoding.
    struct Core {
        BridgeClient& session;
        double reading = 0; // a device's readings move from one event to the next
        void send(const QJsonObject& event) { session.handleRustEvent(0, eventLine(event)); }
        void status(const char* state) {
            send({{"type", "status"}, {"state", state}, {"message", QString::fromUtf8(state)}});
        }
        void listDevices() {
            QJsonArray devices;
            devices.append(toJson(AvailableDevice{
                demoURL, QStringLiteral("Corvane Demo Hub"), QStringLiteral("simulated"), {}, {}}));
            devices.append(toJson(AvailableDevice{soloURL,
                                                  QStringLiteral("Corvane Solo Sensor"),
                                                  QStringLiteral("simulated"),
                                                  {},
                                                  {}}));
            send({{"type", "deviceList"}, {"devices", devices}});
        }
        void metadata(const std::vector<DeviceInfo>& list) {
            QJsonArray devices;
            for (const DeviceInfo& device : list)
                devices.append(toJson(device));
            send({{"type", "metadata"}, {"devices", devices}});
        }
        // One stream-values event with every described column of the devices.
        void values(const std::vector<DeviceInfo>& list) {
            reading += 0.125;
            QJsonArray values;
            for (const DeviceInfo& device : list)
                for (const StreamInfo& stream : device.streams)
                    for (const ColumnInfo& column : stream.columns)
                        values.append(QJsonObject{{"key", toJson(column.key)}, {"value", reading}});
            send({{"type", "streamValues"}, {"values", values}});
        }
        // The answer to a connect, up to streaming.
        void connects(const std::vector<DeviceInfo>& list) {
            for (const char* state : {"connecting", "connected", "discovering", "metadata"})
                status(state);
            metadata(list);
            status("streaming");
            values(list);
        }
    };

    // A key as the user types it: to whatever has the keyboard focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, modifiers);
    }

    // Streams `list` for `seconds` of virtual time, at the core's pace of values.
    void stream(Core& core, const std::vector<DeviceInfo>& list, double seconds) {
        for (double t = 0; t < seconds; t += 0.066) {
            core.values(list);
            scheduler.advanceSeconds(0.066);
        }
    }

    // A new window whose picker connects `first` with Return; it streams for 2.5 s.
    DocumentWindow* streamingWindow(const QString& url, const std::vector<DeviceInfo>& devices) {
        DocumentWindow* w = openNew();
        QApplication::setActiveWindow(w);
        Core core{w->bridge()};
        core.listDevices();
        DevicePicker* card = picker(*w);
        EXPECT_TRUE(card && w->isShowingDevicePicker());
        if (!card || !card->rowFor(url))
            return nullptr;
        QTest::mouseClick(card->rowFor(url), Qt::LeftButton);
        press(Qt::Key_Return);
        EXPECT_EQ(runtimeOf(runtimes.size() - 1).connects.size(), 1u);
        core.connects(devices);
        stream(core, devices, 2.5);
        EXPECT_FALSE(w->isShowingDevicePicker()) << "the picker closes 0.8 s after connecting";
        return w;
    }
};
