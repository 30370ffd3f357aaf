#pragma once

#include "plot/PlotLayers.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

// Renders trace layers into images off the calling thread, one render at a time, on Qt's
// thread pool (see PlotRasterPool). A new request replaces one that has not started yet (the
// newest wins); results of requests older than the newest are dropped. Results are delivered
// on the thread of `receiver` through its event loop.
class PlotTraceRenderer {
public:
    using Delivery = std::function<void(std::uint64_t ticket, QImage image)>;

    explicit PlotTraceRenderer(QObject* receiver, Delivery delivery);
    ~PlotTraceRenderer();

    // Queues a render; returns its ticket. Only the newest ticket's image is delivered.
    std::uint64_t request(const PlotTraceLayer& layer, double devicePixelRatio);
    std::uint64_t newestTicket() const;

    // Renders on the calling thread (tests, PDF, synchronous mode). With `reuse`, an image
    // of the right size that nobody else holds any more is drawn into again instead of
    // allocating a new one.
    static QImage renderNow(const PlotTraceLayer& layer, double devicePixelRatio,
                            QImage* reuse = nullptr);

private:
    void drain();

    QObject* receiver_;
    Delivery delivery_;
    mutable std::mutex mutex_;
    std::condition_variable drained_;
    std::optional<PlotTraceLayer> pending_;
    double pendingRatio_ = 1;
    std::uint64_t pendingTicket_ = 0;
    std::uint64_t newest_ = 0;
    bool stopping_ = false;
    bool draining_ = false; // a drain job is queued or running
    QImage spare_[2];       // drain job only: images to draw into again once the canvas let go
};
