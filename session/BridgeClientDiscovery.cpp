// Device discovery and the remembered device URLs.
#include "session/BridgeClient.h"

#include "core/CorvaneConsole.h"
#include "core/UserDefaults.h"
#include "session/RememberedDeviceURLs.h"

#include <QSet>

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// For example, 1 gives "1 device" and 3 gives "3 devices".
QString plural(qsizetype n, const char* singular) {
    return QString::number(n) + u' ' + QLatin1StringView(singular) + (n == 1 ? "" : "s");
}

// The settings key under which the remembered URL list is stored.
const QString rememberedKey = QStringLiteral("rememberedDeviceURLs");

} // namespace

// A stored value that is absent defaults to showing every serial port.
bool BridgeClient::loadShowAllSerialPorts() {
    return UserDefaults::shared().boolValue(QStringLiteral("view.showAllSerialPorts"), true);
}

// A remembered URL becomes a row of kind "remembered" with no routes. Its label and detail are
// derived from the URL alone.
AvailableDevice BridgeClient::rememberedRow(const QString& url) const {
    return AvailableDevice{url,
                           RememberedDeviceURLs::label(url),
                           QStringLiteral("remembered"),
                           RememberedDeviceURLs::detail(url),
                           {}};
}

// Remembered URLs come first, then discovered devices, and the first row for each URL wins. So a
// discovered device whose URL is also remembered shows as the remembered row, and a URL repeated
// in either list appears once.
void BridgeClient::refreshAvailableDevices() {
    QSet<QString> seen;
    std::vector<AvailableDevice> rows;
    for (const QString& url : rememberedDeviceURLs_) {
        if (seen.contains(url))
            continue;
        seen.insert(url);
        rows.push_back(rememberedRow(url));
    }
    for (const AvailableDevice& device : discoveredDevices_) {
        if (seen.contains(device.url))
            continue;
        seen.insert(device.url);
        rows.push_back(device);
    }
    publish(availableDevices_, std::move(rows), &BridgeClient::availableDevicesChanged);
    if (CorvaneConsole::isDebugEnabled()) {
        QStringList rendered;
        for (const AvailableDevice& row : availableDevices_)
            rendered << row.kind + u'|' + row.url;
        logDeviceDiscovery(QStringLiteral("availableDevices refreshed count=") +
                           QString::number(availableDevices_.size()) +
                           QStringLiteral(" rendered=[") + rendered.join(QStringLiteral(" ; ")) +
                           u']');
    }
}

// The list is refreshed before the runtime is asked, so the remembered rows show at once. A strict
// request, one that does not include all serial ports, arms a single retry with all ports. With no
// runtime, the request ends after logging and the retry flag stays set.
void BridgeClient::listDevices(std::optional<bool> includeAllSerial) {
    startIfNeeded();
    refreshAvailableDevices();
    const bool includeAll = includeAllSerial.value_or(loadShowAllSerialPorts());
    shouldRetryAllSerialAfterStrictDiscovery_ = !includeAll;
    logDeviceDiscovery(
        QStringLiteral("listDevices requested includeAll=") + boolText(includeAll) +
        QStringLiteral(" explicit=") +
        (includeAllSerial ? boolText(*includeAllSerial) : QStringLiteral("nil")) +
        QStringLiteral(" storedShowAll=") + boolText(loadShowAllSerialPorts()) +
        QStringLiteral(" runtime=") + (runtime_ ? QStringLiteral("ready") : QStringLiteral("nil")) +
        QStringLiteral(" remembered=") + QString::number(rememberedDeviceURLs_.size()) +
        QStringLiteral(" discovered=") + QString::number(discoveredDevices_.size()) +
        QStringLiteral(" available=") + QString::number(availableDevices_.size()));
    if (!runtime_)
        return;
    runtime_->listDevices(includeAll);
}

void BridgeClient::handleDeviceList(const DeviceListEvent& event) {
    // The list is the runtime's first answer: it has started, so the start-up text goes.
    if (statusState_ == u"starting") {
        setLinkStatusState(QStringLiteral("idle"));
        setStatus(QStringLiteral("Idle"));
    }
    discoveredDevices_ = event.devices;
    qsizetype serialPorts = 0;
    qsizetype attachedSensors = 0;
    for (const AvailableDevice& device : discoveredDevices_) {
        if (device.url.startsWith(QLatin1StringView("serial://")))
            ++serialPorts;
        for (const AvailableDeviceRoute& route : device.routes)
            if (!route.route.isEmpty() && route.route != u"/")
                ++attachedSensors;
    }
    QString summary = plural(qsizetype(discoveredDevices_.size()), "device") +
                      QStringLiteral(", ") + QString::number(serialPorts) +
                      QStringLiteral(" serial");
    if (attachedSensors > 0)
        summary += QStringLiteral(", ") + plural(attachedSensors, "attached sensor");
    publish(deviceDiscoverySummary_, summary, &BridgeClient::deviceDiscoverySummaryChanged);

    if (CorvaneConsole::isDebugEnabled()) {
        QStringList raw;
        for (const AvailableDevice& device : discoveredDevices_) {
            QStringList routes;
            for (const AvailableDeviceRoute& route : device.routes)
                routes << route.route + u'=' + route.name.value_or(QString());
            raw << device.kind + u'|' + device.label + u'|' + device.url + u'|' + device.detail +
                       u'|' + routes.join(u',');
        }
        logDeviceDiscovery(QStringLiteral("deviceList decoded summary=") + summary +
                           QStringLiteral(" raw=[") + raw.join(QStringLiteral(" ; ")) + u']');
    }
    refreshAvailableDevices();

    // The flag is cleared before the retry, so the retried answer cannot start another retry even
    // if it also finds no serial port.
    if (shouldRetryAllSerialAfterStrictDiscovery_ && serialPorts == 0) {
        shouldRetryAllSerialAfterStrictDiscovery_ = false;
        logDeviceDiscovery(QStringLiteral(
            "strict serial discovery found no serial ports; retrying with includeAll=true"));
        if (runtime_)
            runtime_->listDevices(true);
        return;
    }
    shouldRetryAllSerialAfterStrictDiscovery_ = false;
}

// The normalized list is stored in the settings and the available rows are rebuilt from it.
void BridgeClient::setRememberedDeviceURLs(const QStringList& urls) {
    publish(rememberedDeviceURLs_, RememberedDeviceURLs::normalized(urls),
            &BridgeClient::rememberedDeviceURLsChanged);
    UserDefaults::shared().setValue(rememberedKey, rememberedDeviceURLs_);
    refreshAvailableDevices();
}

// Text that cannot be cleaned into a URL changes nothing and gives nullopt. A valid URL moves to
// the front, and earlier copies of it are dropped. For example, adding "a" to [b, a] gives [a, b].
std::optional<AvailableDevice> BridgeClient::addRememberedDeviceURL(const QString& text) {
    const std::optional<QString> cleaned = RememberedDeviceURLs::cleaned(text);
    if (!cleaned)
        return std::nullopt;
    QStringList urls{*cleaned};
    for (const QString& url : rememberedDeviceURLs_)
        if (url != *cleaned)
            urls << url;
    setRememberedDeviceURLs(urls);
    return rememberedRow(*cleaned);
}

// Unknown URLs are ignored. New text that cannot be cleaned removes the entry instead of replacing
// it.
void BridgeClient::updateRememberedDeviceURL(const QString& url, const QString& newText) {
    QStringList urls = rememberedDeviceURLs_;
    const qsizetype index = urls.indexOf(url);
    if (index < 0)
        return;
    if (const std::optional<QString> cleaned = RememberedDeviceURLs::cleaned(newText))
        urls[index] = *cleaned;
    else
        urls.removeAt(index);
    setRememberedDeviceURLs(urls);
}

// Every entry equal to the URL is removed.
void BridgeClient::removeRememberedDeviceURL(const QString& url) {
    QStringList urls;
    for (const QString& remembered : rememberedDeviceURLs_)
        if (remembered != url)
            urls << remembered;
    setRememberedDeviceURLs(urls);
}
