/*
 * Tests PlotColumnDragPayload, which carries a list of column keys and an optional source pane
 * from a drag to its drop. It encodes to JSON with "keys" and "sourcePaneID", decodes back to an
 * empty optional when the input is malformed, and wraps itself in QMimeData under its own content
 * type. loadFirst looks through a list of mime data for a carrier of that type and delivers the
 * payload later, through the event loop, so the tests call processEvents before checking what
 * arrived.
 */
#include "core/PlotColumnDragPayload.h"
#include "core/PlotModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Two keys in a fixed order with source pane 3; key order takes part in equality, as the swapped
// case shows.
const PlotColumnDragPayload twoKeys{{{"/1", 2, 0}, {"/", 1, 3}}, 3};
}

TEST(PlotColumnDragPayload, JsonForm) {
    const QJsonObject object = QJsonDocument::fromJson(twoKeys.encodedJson()).object();
    EXPECT_EQ(object.value("keys").toArray().size(), 2);
    EXPECT_EQ(object.value("keys").toArray().at(0).toObject().value("route").toString(), "/1");
    EXPECT_EQ(object.value("sourcePaneID").toInteger(), 3);

    // Without a pane, as for a drag from the sidebar, sourcePaneID is left out of the JSON, and an
    // explicit null decodes to no pane.
    const PlotColumnDragPayload fromSidebar{twoKeys.keys, std::nullopt};
    EXPECT_FALSE(
        QJsonDocument::fromJson(fromSidebar.encodedJson()).object().contains("sourcePaneID"));

    EXPECT_EQ(PlotColumnDragPayload::decode(twoKeys.encodedJson()), twoKeys);
    EXPECT_EQ(PlotColumnDragPayload::decode(R"({"keys":[],"sourcePaneID":null})"),
              (PlotColumnDragPayload{{}, std::nullopt}));
    // Missing keys, a key without its stream and column, and text that isn't JSON all decode to an
    // empty optional.
    EXPECT_FALSE(PlotColumnDragPayload::decode(R"({"sourcePaneID":1})"));
    EXPECT_FALSE(PlotColumnDragPayload::decode(R"({"keys":[{"route":"/"}]})"));
    EXPECT_FALSE(PlotColumnDragPayload::decode("not json"));

    const PlotColumnDragPayload swapped{{twoKeys.keys[1], twoKeys.keys[0]}, 3};
    EXPECT_NE(swapped, twoKeys);
}

TEST(PlotColumnDragPayload, MimeRoundTripTakesTheFirstCarrier) {
    QMimeData text;
    text.setText("plain");
    std::unique_ptr<QMimeData> carrier(twoKeys.makeMimeData());
    EXPECT_EQ(PlotColumnDragPayload::contentType(), CorvaneContentTypes::plotColumns);
    EXPECT_TRUE(carrier->hasFormat(CorvaneContentTypes::plotColumns));

    int calls = 0;
    std::optional<PlotColumnDragPayload> received;
    // loadFirst returns true on finding a carrier but queues the callback, and the test then
    // destroys the carrier before the callback runs, so the payload must be read out beforehand.
    const bool found = PlotColumnDragPayload::loadFirst({&text, carrier.get()}, [&](auto payload) {
        ++calls;
        received = payload;
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(calls, 0); // never before loadFirst has returned
    carrier.reset();     // the drop's data may be gone by then
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, twoKeys);
}

TEST(PlotColumnDragPayload, NoCarrierOrBadData) {
    QMimeData text;
    text.setText("plain");
    int calls = 0;
    EXPECT_FALSE(PlotColumnDragPayload::loadFirst({&text}, [&](auto) { ++calls; }));
    EXPECT_FALSE(PlotColumnDragPayload::loadFirst({}, [&](auto) { ++calls; }));

    QMimeData broken;
    // A carrier of the right type with bad JSON still counts as found, and the callback then gets
    // an empty optional; received starts out non-empty, so the check proves the callback cleared
    // it.
    broken.setData(PlotColumnDragPayload::contentType(), "{\"keys\":5}");
    std::optional<PlotColumnDragPayload> received = PlotColumnDragPayload{};
    EXPECT_TRUE(PlotColumnDragPayload::loadFirst({&broken}, [&](auto payload) {
        ++calls;
        received = payload;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(received);
}
