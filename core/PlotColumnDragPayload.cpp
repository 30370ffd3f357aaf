/*
 * Encodes plot-column drag payloads as compact JSON inside QMimeData and reads them back from
 * dropped items. loadFirst picks the first matching item, decodes it at once and delivers the
 * result later through a queued call. Every JsonDecodeError becomes an empty optional.
 */
#include "core/PlotColumnDragPayload.h"

#include "core/JsonFieldReader.h"
#include "core/PlotModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMimeData>

QString PlotColumnDragPayload::contentType() {
    // Built on the first call and reused by every encode, setData, hasFormat and data lookup.
    static const QString type = QString::fromLatin1(CorvaneContentTypes::plotColumns);
    return type;
}

QByteArray PlotColumnDragPayload::encodedJson() const {
    QJsonArray keyArray;
    for (const ColumnKey& key : keys)
        keyArray.append(toJson(key));
    QJsonObject object{{"keys", keyArray}};
    // The key is left out when there is no ID, so an absent ID is written with no key at all
    // rather than as null.
    if (sourcePaneID)
        object.insert("sourcePaneID", qint64(*sourcePaneID));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PlotColumnDragPayload> PlotColumnDragPayload::decode(const QByteArray& json) {
    try {
        // Any JsonDecodeError from parsing or from reading a field is caught below and turned into
        // none; other exception types are not caught.
        const JsonFieldReader fields(parseJsonBytes(json), QString());
        PlotColumnDragPayload payload;
        payload.keys = fields.list<ColumnKey>("keys", columnKeyFromJson);
        payload.sourcePaneID = fields.optionalInteger("sourcePaneID");
        return payload;
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

QMimeData* PlotColumnDragPayload::makeMimeData() const {
    auto* mime = new QMimeData;
    mime->setData(contentType(), encodedJson());
    return mime;
}

bool PlotColumnDragPayload::loadFirst(
    const QList<const QMimeData*>& items,
    std::function<void(std::optional<PlotColumnDragPayload>)> completion) {
    for (const QMimeData* item : items) {
        if (!item || !item->hasFormat(contentType()))
            continue;
        // The drop's data lives only as long as the drop: take the bytes now, hand the
        // result over on a later turn of the main thread.
        auto payload = decode(item->data(contentType()));
        // The call is queued on the application object, so completion runs from its event loop
        // after loadFirst has returned. The lambda owns both the completion and the decoded
        // result, so nothing in it refers to the drop item.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion = std::move(completion), payload = std::move(payload)]() {
                completion(payload);
            },
            Qt::QueuedConnection);
        // Only the first matching item is read; later items are ignored even when this one fails
        // to decode.
        return true;
    }
    return false;
}

// Keys are hashed in order, then a presence flag, then the ID. A payload without an ID and one
// with ID 0 therefore mix in different values.
size_t qHash(const PlotColumnDragPayload& payload, size_t seed) {
    for (const ColumnKey& key : payload.keys)
        seed = qHash(key, seed);
    seed = qHash(payload.sourcePaneID.has_value(), seed);
    return payload.sourcePaneID ? qHash(*payload.sourcePaneID, seed) : seed;
}
