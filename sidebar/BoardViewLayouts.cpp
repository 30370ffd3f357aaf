/*
 * Converts per-device board layouts to and from a strict JSON text, builds them from a window's
 * panes and sliders, and turns them into restore plans. Decoding rejects the whole text on any
 * missing member or wrong type: the small typed accessors throw Invalid, so a store is either
 * decoded in full or not at all. saved rebuilds the board of each current device through layoutFor
 * while carrying over its expanded streams. planRestore matches stored boards to devices by
 * boardKey and keeps only the columns and settings the connected device still offers. The devices'
 * signature lets a restore run once per set of devices.
 */
#include "sidebar/BoardViewLayouts.h"

#include "core/RpcModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace {

// Thrown by the accessors below and caught in decode, where it turns a shape error anywhere in the
// text into no store.
struct Invalid {};

// A missing member throws rather than defaulting, so optional members are read with contains and
// value instead, as maximumRPCName and expandedStreams are.
QJsonValue member(const QJsonObject& object, const char* name) {
    const auto it = object.find(QLatin1String(name));
    if (it == object.end())
        throw Invalid{};
    return *it;
}

QJsonObject objectOf(const QJsonValue& value) {
    if (!value.isObject())
        throw Invalid{};
    return value.toObject();
}

QJsonArray arrayOf(const QJsonValue& value) {
    if (!value.isArray())
        throw Invalid{};
    return value.toArray();
}

bool boolOf(const QJsonValue& value) {
    if (!value.isBool())
        throw Invalid{};
    return value.toBool();
}

double numberOf(const QJsonValue& value) {
    if (!value.isDouble())
        throw Invalid{};
    return value.toDouble();
}

// Accepts only whole numbers inside the int64 range; the upper bound is exclusive because 2^63
// fits in a double but not in int64. Example: 3.0 gives 3, while 3.5 and -1e19 both throw.
std::int64_t integerOf(const QJsonValue& value) {
    const double d = numberOf(value);
    if (d != std::floor(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        throw Invalid{};
    return value.toInteger(std::int64_t(d));
}

// A stream id is stored as one byte, so 256 or -1 reject the whole text instead of wrapping.
std::uint8_t streamIdOf(const QJsonValue& value) {
    const std::int64_t id = integerOf(value);
    if (id < 0 || id > 255)
        throw Invalid{};
    return std::uint8_t(id);
}

QString stringOf(const QJsonValue& value) {
    if (!value.isString())
        throw Invalid{};
    return value.toString();
}

// A string that enumFromRaw does not recognise invalidates the store, just like a wrong type.
template <typename Enum> Enum enumOf(const QJsonValue& value) {
    const auto parsed = enumFromRaw<Enum>(stringOf(value));
    if (!parsed)
        throw Invalid{};
    return *parsed;
}

// panes and sliders are required arrays, though either may be empty. A missing expandedStreams
// stays no value, distinct from an empty list; saved relies on that difference when it carries the
// member over.
BoardViewLayout decodeBoard(const QJsonObject& object) {
    BoardViewLayout board;
    for (const QJsonValue& p : arrayOf(member(object, "panes"))) {
        const QJsonObject pane = objectOf(p);
        BoardPlotPaneLayout layout;
        for (const QJsonValue& c : arrayOf(member(pane, "columns"))) {
            const QJsonObject column = objectOf(c);
            layout.columns.push_back(
                {streamIdOf(member(column, "streamId")), integerOf(member(column, "columnIndex"))});
        }
        layout.mode = enumOf<PlotMode>(member(pane, "mode"));
        layout.axisMode = enumOf<VerticalAxisMode>(member(pane, "axisMode"));
        layout.showsIndependentAxisLabels = boolOf(member(pane, "showsIndependentAxisLabels"));
        board.panes.push_back(std::move(layout));
    }
    for (const QJsonValue& s : arrayOf(member(object, "sliders"))) {
        const QJsonObject slider = objectOf(s);
        BoardRPCSliderLayout layout;
        layout.name = stringOf(member(slider, "name"));
        layout.minimum = numberOf(member(slider, "minimum"));
        layout.maximum = numberOf(member(slider, "maximum"));
        // maximumRPCName may be absent, but when present it must be a string.
        if (slider.contains(QLatin1String("maximumRPCName")))
            layout.maximumRPCName = stringOf(slider.value(QLatin1String("maximumRPCName")));
        layout.maximumEdited = boolOf(member(slider, "maximumEdited"));
        layout.isExpanded = boolOf(member(slider, "isExpanded"));
        board.sliders.push_back(std::move(layout));
    }
    if (object.contains(QLatin1String("expandedStreams"))) {
        std::vector<BoardStreamReference> streams;
        for (const QJsonValue& r : arrayOf(object.value(QLatin1String("expandedStreams"))))
            streams.push_back({streamIdOf(member(objectOf(r), "streamId"))});
        board.expandedStreams = std::move(streams);
    }
    return board;
}

// Text that is not JSON, or whose root is not an object, fails before any accessor runs. The
// boards member is itself required, so an object without it also fails.
std::optional<BoardViewLayoutStore> decode(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        BoardViewLayoutStore store;
        const QJsonObject boards = objectOf(member(document.object(), "boards"));
        for (auto it = boards.begin(); it != boards.end(); ++it)
            store.boards[it.key()] = decodeBoard(objectOf(it.value()));
        return store;
    } catch (const Invalid&) {
        return std::nullopt;
    }
}

// Example: "  /Dev/Sensor/ " trims to "/Dev/Sensor/", loses its outer slashes and lower-cases to
// "dev/sensor"; inner slashes stay. Text made only of slashes becomes empty.
QString stripped(const QString& text) {
    QString value = text.trimmed();
    qsizetype start = 0, end = value.size();
    while (start < end && value[start] == u'/')
        ++start;
    while (end > start && value[end - 1] == u'/')
        --end;
    return value.mid(start, end - start).toLower();
}

} // namespace

// Any decode failure gives an empty store; decodes is what tells an unreadable text apart from a
// store that simply has no boards.
BoardViewLayoutStore BoardViewLayoutStore::fromRawValue(const QString& text) {
    return decode(text).value_or(BoardViewLayoutStore{});
}

bool BoardViewLayoutStore::decodes(const QString& text) {
    return decode(text).has_value();
}

// Any slider with a non-finite minimum or maximum makes the whole result no value, since JSON
// cannot carry NaN or infinity.
std::optional<QString> BoardViewLayoutStore::rawValue() const {
    QJsonObject boardsObject;
    for (const auto& [key, board] : boards) {
        QJsonArray panes;
        for (const auto& pane : board.panes) {
            QJsonArray columns;
            for (const auto& c : pane.columns)
                columns.append(QJsonObject{{"streamId", int(c.streamId)},
                                           {"columnIndex", qint64(c.columnIndex)}});
            panes.append(
                QJsonObject{{"columns", columns},
                            {"mode", rawText(pane.mode)},
                            {"axisMode", rawText(pane.axisMode)},
                            {"showsIndependentAxisLabels", pane.showsIndependentAxisLabels}});
        }
        QJsonArray sliders;
        for (const auto& s : board.sliders) {
            if (!std::isfinite(s.minimum) || !std::isfinite(s.maximum))
                return std::nullopt;
            QJsonObject slider{{"name", s.name},
                               {"minimum", s.minimum},
                               {"maximum", s.maximum},
                               {"maximumEdited", s.maximumEdited},
                               {"isExpanded", s.isExpanded}};
            // The name is written only when set, which matches decode's optional read.
            if (s.maximumRPCName)
                slider.insert("maximumRPCName", *s.maximumRPCName);
            sliders.append(slider);
        }
        QJsonObject object{{"panes", panes}, {"sliders", sliders}};
        // No value writes no member at all, which decode reads back as no value rather than as an
        // empty list.
        if (board.expandedStreams) {
            QJsonArray streams;
            for (const auto& r : *board.expandedStreams)
                streams.append(QJsonObject{{"streamId", int(r.streamId)}});
            object.insert("expandedStreams", streams);
        }
        boardsObject.insert(key, object);
    }
    // QJsonObject keeps its members sorted by key, so the text is stable.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"boards", boardsObject}}).toJson(QJsonDocument::Compact));
}

// Tries the name, then the route, then the URL. Example: an empty name and route "/a/" give "a".
// Devices with equal keys share one board.
QString BoardViewLayoutStore::boardKey(const DeviceInfo& device) {
    for (const QString& candidate : {device.meta.name, device.route, device.url}) {
        const QString key = stripped(candidate);
        if (!key.isEmpty())
            return key;
    }
    return QStringLiteral("unknown");
}

namespace BoardViewLayouts {

// Example: a device keyed "b" on route r2 and one keyed "a" on route r1 give "a#r1|b#r2". Sorting
// makes the result independent of device order; no devices give an empty string.
QString signature(const std::vector<DeviceInfo>& devices) {
    QStringList entries;
    for (const auto& device : devices)
        entries << BoardViewLayoutStore::boardKey(device) + u'#' + device.route;
    std::sort(entries.begin(), entries.end());
    return entries.join(u'|');
}

// Keeps only the columns on this device's route, and skips a pane with none of them, so no board
// stores an empty pane. When the window has no entry for a pane id, the axis mode defaults to
// independent and the labels to hidden.
DeviceLayout layoutFor(const DeviceInfo& device, const std::vector<PlotPaneSelection>& panes,
                       const WindowState& window) {
    DeviceLayout layout;
    for (const auto& pane : panes) {
        BoardPlotPaneLayout board;
        for (const ColumnKey& key : pane.columns) // a std::set: already in key order
            if (key.route == device.route)
                board.columns.push_back({key.streamId, key.columnIndex});
        if (board.columns.empty())
            continue;
        board.mode = pane.viewConfig.mode;
        const auto axis = window.verticalAxisModes.find(pane.id);
        board.axisMode =
            axis == window.verticalAxisModes.end() ? VerticalAxisMode::independent : axis->second;
        const auto labels = window.independentAxisLabelVisibility.find(pane.id);
        board.showsIndependentAxisLabels =
            labels != window.independentAxisLabelVisibility.end() && labels->second;
        layout.panes.push_back(std::move(board));
    }
    // Sliders are matched to the device by route alone.
    for (const auto& slider : window.sliders)
        if (slider.route == device.route)
            layout.sliders.push_back({slider.name, slider.minimum, slider.maximum,
                                      slider.maximumRPCName, slider.maximumEdited,
                                      slider.isExpanded});
    return layout;
}

// Looks up expandedStreams in a copy taken before the loop, so two devices sharing one key both
// see the stored value rather than one just written. Boards of devices not in the list stay as
// they were.
BoardViewLayoutStore saved(BoardViewLayoutStore store, const std::vector<DeviceInfo>& devices,
                           const std::vector<PlotPaneSelection>& panes, const WindowState& window) {
    const BoardViewLayoutStore before = store;
    for (const auto& device : devices) {
        const QString key = BoardViewLayoutStore::boardKey(device);
        DeviceLayout layout = layoutFor(device, panes, window);
        BoardViewLayout board{std::move(layout.panes), std::move(layout.sliders), std::nullopt};
        if (const auto it = before.boards.find(key); it != before.boards.end())
            board.expandedStreams = it->second.expandedStreams;
        store.boards[key] = std::move(board);
    }
    return store;
}

// Keeps the first slider of each id in input order; later duplicates are dropped even when their
// ranges differ.
std::vector<RPCSliderConfiguration> uniqueSliders(const std::vector<RPCSliderConfiguration>& all) {
    std::vector<RPCSliderConfiguration> unique;
    std::set<QString> seen;
    for (const auto& slider : all)
        if (seen.insert(slider.id()).second)
            unique.push_back(slider);
    return unique;
}

namespace {

// A slider comes back only for a known setting that is readable, writable, has metadata and is
// numeric but not bool; names ending in ".max" are excluded.
bool canRestoreSlider(const std::optional<RpcInfo>& rpc, const QString& name) {
    return rpc && rpc->readable && rpc->writable && rpc->hasMetadata() && rpc->isNumericRPC() &&
           rpc->baseArgType() != QLatin1String("bool") && !name.endsWith(QLatin1String(".max"));
}

// A saved range is kept inside what the setting's type can hold, as a typed one is.
RPCSliderConfiguration restoredSlider(const QString& route, const BoardRPCSliderLayout& saved,
                                      const SliderValueLimits& limits) {
    RPCSliderConfiguration slider;
    slider.route = route;
    slider.name = saved.name;
    slider.maximumRPCName = saved.maximumRPCName;
    slider.maximumEdited = saved.maximumEdited;
    slider.isExpanded = saved.isExpanded;
    // A non-finite saved minimum becomes 0 before clamping. A saved maximum not above the clamped
    // minimum (say minimum 5, maximum 5) is replaced by what limits.above gives for that minimum.
    slider.minimum = limits.clampedMinimum(std::isfinite(saved.minimum) ? saved.minimum : 0.0);
    slider.maximum = std::isfinite(saved.maximum) && saved.maximum > slider.minimum
                         ? limits.clamped(saved.maximum)
                         : limits.above(slider.minimum);
    return slider;
}

} // namespace

RestorePlan planRestore(const BoardViewLayoutStore& store, const std::vector<DeviceInfo>& devices,
                        const ViewConfig& defaultConfig, const SettingLookup& lookup,
                        bool inspecting, const QString& restoredSignature) {
    RestorePlan plan;
    plan.signature = signature(devices);
    // With no devices, or while inspecting, only the signature is judged: unchanged when it equals
    // the one already restored, else recordOnly so it is recorded without touching panes.
    if (plan.signature.isEmpty() || inspecting) {
        plan.outcome = plan.signature == restoredSignature ? RestorePlan::Outcome::unchanged
                                                           : RestorePlan::Outcome::recordOnly;
        return plan;
    }
    // A signature already restored returns the default unchanged plan, so the same set of devices
    // never overwrites the current panes twice.
    if (plan.signature == restoredSignature)
        return plan;

    // Each device is paired with the board stored under its key; devices without a board are left
    // out, and when none match only the signature is recorded.
    std::vector<std::pair<const DeviceInfo*, const BoardViewLayout*>> matches;
    for (const auto& device : devices)
        if (const auto it = store.boards.find(BoardViewLayoutStore::boardKey(device));
            it != store.boards.end())
            matches.emplace_back(&device, &it->second);
    if (matches.empty()) {
        plan.outcome = RestorePlan::Outcome::recordOnly;
        return plan;
    }

    std::size_t savedPanes = 0;
    for (const auto& [device, board] : matches) {
        for (const auto& pane : board->panes) {
            ++savedPanes;
            std::vector<ColumnKey> keys;
            for (const auto& ref : pane.columns) {
                // A saved column survives only if the device still has its stream and that stream
                // still lists the column index; any other column is dropped without notice.
                const auto stream =
                    std::find_if(device->streams.begin(), device->streams.end(),
                                 [&](const StreamInfo& s) { return s.streamId == ref.streamId; });
                if (stream == device->streams.end())
                    continue;
                const bool known = std::any_of(
                    stream->columns.begin(), stream->columns.end(),
                    [&](const ColumnInfo& c) { return c.key.columnIndex == ref.columnIndex; });
                if (known)
                    keys.push_back({device->route, ref.streamId, ref.columnIndex});
            }
            if (keys.empty())
                continue;
            // Each restored pane starts from the default view config and takes only its mode from
            // the board.
            ViewConfig config = defaultConfig;
            config.mode = pane.mode;
            plan.panes.push_back(
                {{config, std::move(keys)}, pane.axisMode, pane.showsIndependentAxisLabels});
        }
        for (const auto& slider : board->sliders) {
            // Without a lookup, rpc stays empty and canRestoreSlider refuses every slider.
            const auto rpc = lookup ? lookup(device->route, slider.name) : std::nullopt;
            if (canRestoreSlider(rpc, slider.name))
                plan.sliders.push_back(
                    restoredSlider(device->route, slider, SliderValueLimits::of(*rpc)));
        }
    }

    // Boards held panes, yet none survived, so sliders are dropped too and nothing is replaced.
    // When some device already lists streams, the signature is recorded; when none do, unchanged
    // leaves it unrecorded so a later call with the same devices tries again.
    if (savedPanes > 0 && plan.panes.empty()) {
        const bool anyStreams = std::any_of(devices.begin(), devices.end(),
                                            [](const DeviceInfo& d) { return !d.streams.empty(); });
        plan.sliders.clear();
        plan.outcome =
            anyStreams ? RestorePlan::Outcome::recordOnly : RestorePlan::Outcome::unchanged;
        return plan;
    }
    // When the matched boards stored no pane at all, replacesPanes is false: the connection keeps
    // its panes while sliders still apply.
    plan.replacesPanes = savedPanes > 0;
    // Duplicates are removed only after every device is processed, so the first device in list
    // order wins a shared setting id.
    plan.sliders = uniqueSliders(plan.sliders);
    plan.outcome = RestorePlan::Outcome::apply;
    return plan;
}

} // namespace BoardViewLayouts
