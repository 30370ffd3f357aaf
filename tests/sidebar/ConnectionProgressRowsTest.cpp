/*
 * Tests `ConnectionProgressRows`, which turns one `ConnectionProgress` into five rows, each with a
 * detail text and a state, plus an overall indicator. The Details cases show the row order: link,
 * streams, settings, setting replies, live values. Each row's state comes from the attempt's phase
 * and the `did...` flags and counts. A failed phase overrides every flag, while a cancelled one
 * keeps the states the flags give. `phaseTitle` is checked for the two ending phases.
 */
#include "sidebar/ConnectionProgressRows.h"

#include <gtest/gtest.h>

using Phase = ConnectionProgress::Phase;
using S = ConnectionProgressRowState;

namespace {

ConnectionProgress progress(Phase phase) {
    ConnectionProgress p;
    p.attemptID = 1;
    p.phase = phase;
    p.deviceURL = "sim://demo";
    return p;
}

// Collects only the states of the rows, in row order.
std::vector<S> states(const ConnectionProgress& p) {
    std::vector<S> out;
    for (const auto& row : ConnectionProgressRows::rows(p))
        out.push_back(row.state);
    return out;
}

} // namespace

TEST(ConnectionProgressRows, FailedAttemptFailsEveryRow) {
    auto p = progress(Phase::failed);
    // Every `did...` flag is set, yet a failed phase must still mark all five rows failed.
    p.didEstablishLink = p.didLoadMetadata = p.didReceiveRPCReply = p.didReceiveStreamValues = true;
    EXPECT_EQ(states(p), std::vector<S>(5, S::failed));
    EXPECT_EQ(ConnectionProgressRows::indicator(p), ConnectionProgressIndicator::failed);
    EXPECT_EQ(p.phaseTitle(), "Connection Failed");
}

TEST(ConnectionProgressRows, CancelledAfterMetadataKeepsFlagStates) {
    auto p = progress(Phase::cancelled);
    p.didEstablishLink = p.didLoadMetadata = true;
    p.readableRPCCount = 3;
    p.streamColumnCount = 4;
    // Link, streams and settings are complete. The replies row is active because 3 readable
    // settings are waiting with no reply yet. The values row is waiting because 4 columns exist
    // but no values have arrived.
    EXPECT_EQ(states(p),
              (std::vector<S>{S::complete, S::complete, S::complete, S::active, S::waiting}));
    EXPECT_EQ(ConnectionProgressRows::indicator(p), ConnectionProgressIndicator::done);
    EXPECT_EQ(p.phaseTitle(), "Connection Canceled");
}

// Each case starts from a fresh metadata-phase progress, sets only the named fields, and checks
// one row's detail and state.
TEST(ConnectionProgressRows, Details) {
    struct Case {
        const char* name;
        std::function<void(ConnectionProgress&)> setup;
        size_t row;
        const char* detail;
        S state;
    };
    const Case cases[] = {
        {"link before", [](auto&) {}, 0, "sim://demo", S::active},
        {"link after", [](auto& p) { p.didEstablishLink = true; }, 0,
         "Sensor connection established", S::complete},
        {"streams waiting", [](auto&) {}, 1, "Waiting for stream metadata", S::active},
        {"settings waiting", [](auto&) {}, 2, "Waiting for RPC metadata", S::active},
        {"one stream",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.streamCount = 1;
             p.streamColumnCount = 1;
         },
         1, "1 stream, 1 column", S::complete},
        {"plural",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.streamCount = 0;
             p.streamColumnCount = 2;
             // Zero takes the plural, as in "0 streams".
             p.rpcCount = 0;
         },
         1, "0 streams, 2 columns", S::complete},
        {"settings",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.rpcCount = 1;
         },
         2, "1 setting", S::complete},
        {"no readable",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.readableRPCCount = 0;
             p.streamColumnCount = 1;
         },
         3, "Metadata command returned; no readable settings to probe", S::skipped},
        {"one of three",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.readableRPCCount = 3;
             p.rpcReplyCount = 1;
             // The state follows `didReceiveRPCReply`, not the count: 1 of 3 with the flag set is
             // complete, while 2 of 3 below without it is still active. One reply reads "reply"
             // and more read "replies".
             p.didReceiveRPCReply = true;
         },
         3, "1/3 reply", S::complete},
        {"two of three",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.readableRPCCount = 3;
             p.rpcReplyCount = 2;
         },
         3, "2/3 replies", S::active},
        {"with failure",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.readableRPCCount = 3;
             p.rpcReplyCount = 2;
             // A failure count above zero adds ", N failed" after the reply fraction.
             p.rpcFailureCount = 1;
         },
         3, "2/3 replies, 1 failed", S::active},
        {"no columns",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.streamColumnCount = 0;
         },
         4, "No stream columns advertised", S::skipped},
        {"waiting values",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.streamColumnCount = 3;
         },
         4, "Waiting for live stream values", S::waiting},
        {"one value",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.streamColumnCount = 3;
             p.streamValueCount = 1;
             p.didReceiveStreamValues = true;
         },
         4, "1 live value", S::complete},
        {"seventeen",
         [](auto& p) {
             p.didLoadMetadata = true;
             p.streamColumnCount = 3;
             p.streamValueCount = 17;
             p.didReceiveStreamValues = true;
         },
         4, "17 live values", S::complete},
    };
    for (const auto& c : cases) {
        auto p = progress(Phase::metadata);
        c.setup(p);
        const auto rows = ConnectionProgressRows::rows(p);
        // `rows` is indexed without a bounds check, which relies on it always returning five rows.
        EXPECT_EQ(rows[c.row].detail, c.detail) << c.name;
        EXPECT_EQ(rows[c.row].state, c.state) << c.name;
    }
    // In the streaming phase, columns with no values yet make the values row active instead of
    // waiting.
    auto streaming = progress(Phase::streaming);
    streaming.didLoadMetadata = true;
    streaming.streamColumnCount = 2;
    EXPECT_EQ(ConnectionProgressRows::rows(streaming)[4].state, S::active);
}
