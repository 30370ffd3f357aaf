#pragma once

#include "core/ColumnKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

// Plot columns dragged from the stream sidebar or a plot legend onto a plot: the keys in
// the drag source's order and the pane they come from (none from the sidebar). Travels as
// JSON under the private MIME type CorvaneContentTypes::plotColumns.
struct PlotColumnDragPayload {
    std::vector<ColumnKey> keys;
    std::optional<std::int64_t> sourcePaneID;

    static QString contentType();

    // {"keys":[...], "sourcePaneID":n}; "sourcePaneID" is left out when there is none.
    QByteArray encodedJson() const;
    // None when the bytes are no payload ("keys" missing, a bad key, malformed JSON).
    static std::optional<PlotColumnDragPayload> decode(const QByteArray& json);

    // A new QMimeData carrying the payload (the drag takes ownership).
    QMimeData* makeMimeData() const;

    // Starts reading the first item that carries the content type and returns true; false
    // (completion never called) when none does. The completion runs exactly once per true,
    // on the main thread, after loadFirst has returned, with none when decoding failed.
    static bool loadFirst(const QList<const QMimeData*>& items,
                          std::function<void(std::optional<PlotColumnDragPayload>)> completion);

    friend bool operator==(const PlotColumnDragPayload&, const PlotColumnDragPayload&) = default;
};

size_t qHash(const PlotColumnDragPayload& payload, size_t seed = 0);
