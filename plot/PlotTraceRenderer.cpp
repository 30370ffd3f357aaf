#include "plot/PlotTraceRenderer.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

PlotTraceRenderer::PlotTraceRenderer(QObject* receiver, Delivery delivery)
    : receiver_(receiver), delivery_(std::move(delivery)), worker_([this] { run(); }) {}

PlotTraceRenderer::~PlotTraceRenderer() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    worker_.join();
}

std::uint64_t PlotTraceRenderer::request(const PlotTraceLayer& layer, double devicePixelRatio) {
    std::uint64_t ticket;
    {
        std::lock_guard guard(mutex_);
        ticket = ++newest_;
        pending_ = layer;
        pendingRatio_ = devicePixelRatio;
        pendingTicket_ = ticket;
    }
    wake_.notify_one();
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

void PlotTraceRenderer::run() {
    for (;;) {
        PlotTraceLayer layer;
        double ratio;
        std::uint64_t ticket;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_)
                return;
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
            if (stopping_)
                return;
            if (ticket != newest_)
                continue; // a newer request came in meanwhile: drop this one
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
