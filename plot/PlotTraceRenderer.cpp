#include "plot/PlotTraceRenderer.h"

#include "plot/PlotRasterPool.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

PlotTraceRenderer::PlotTraceRenderer(QObject* receiver, Delivery delivery)
    : receiver_(receiver), delivery_(std::move(delivery)) {}

PlotTraceRenderer::~PlotTraceRenderer() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    pending_.reset();
    // A queued drain job still runs once and finds nothing to do.
    drained_.wait(lock, [this] { return !draining_; });
}

std::uint64_t PlotTraceRenderer::request(const PlotTraceLayer& layer, double devicePixelRatio) {
    std::uint64_t ticket;
    bool startDrain;
    {
        std::lock_guard guard(mutex_);
        ticket = ++newest_;
        pending_ = layer;
        pendingRatio_ = devicePixelRatio;
        pendingTicket_ = ticket;
        startDrain = !draining_;
        draining_ = true;
    }
    if (startDrain)
        PlotRasterPool::start([this] { drain(); });
    return ticket;
}

std::uint64_t PlotTraceRenderer::newestTicket() const {
    std::lock_guard guard(mutex_);
    return newest_;
}

QImage PlotTraceRenderer::renderNow(const PlotTraceLayer& layer, double devicePixelRatio,
                                    QImage* reuse) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize pixels(int(std::ceil(layer.canvasSize.width() * ratio)),
                       int(std::ceil(layer.canvasSize.height() * ratio)));
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return {};
    QImage image;
    // isDetached: this is the only reference left, so no other thread reads the pixels.
    if (reuse && reuse->size() == pixels && reuse->isDetached())
        image = std::move(*reuse);
    else
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    layer.draw(painter, PlotTraceLayer::Output::raster, ratio);
    return image;
}

// Renders whatever is pending until nothing is; one drain job per renderer at a time.
void PlotTraceRenderer::drain() {
    for (;;) {
        PlotTraceLayer layer;
        double ratio;
        std::uint64_t ticket;
        {
            std::lock_guard guard(mutex_);
            if (stopping_ || !pending_) {
                draining_ = false;
                drained_.notify_all();
                return;
            }
            layer = std::move(*pending_);
            pending_.reset();
            ratio = pendingRatio_;
            ticket = pendingTicket_;
        }
        QImage* spare = spare_[0].isDetached() ? &spare_[0] : &spare_[1];
        QImage image = renderNow(layer, ratio, spare);
        *spare = image;
        {
            std::lock_guard guard(mutex_);
            if (stopping_ || ticket != newest_)
                continue; // stopping, or a newer request came in meanwhile: drop this one
        }
        // Delivered through the receiver's event loop; the receiver owns this renderer,
        // so a pointer guard covers the case of it being destroyed before delivery.
        QPointer<QObject> receiver(receiver_);
        QMetaObject::invokeMethod(
            receiver_,
            [receiver, delivery = delivery_, ticket, image = std::move(image)]() mutable {
                if (receiver)
                    delivery(ticket, std::move(image));
            },
            Qt::QueuedConnection);
    }
}
