/*
 * Keeps one RPCSliderControlRow per setting id in a vertical layout and reuses rows across list
 * changes, so a row's held send and field state survive them. setSliders stores the list, and
 * rebuild reconciles rows_ with it: known ids get the new configuration, new ids get a new, wired
 * row, and rows whose id left the list are hidden, their held send cancelled, and deleted later.
 * Row edits write back into sliders_ and removals drop entries, and both are reported through
 * slidersChanged.
 */
#include "settings/RPCSliderTray.h"

#include "settings/RPCSliderControlRow.h"
#include "widgets/SlideOverCover.h"

#include <QSet>
#include <QVBoxLayout>

RPCSliderTray::RPCSliderTray(BridgeClient& bridge, RpcFocusBinding* focus,
                             DeferredScheduler& scheduler, QWidget* parent)
    : QWidget(parent), bridge_(bridge), focus_(focus), scheduler_(scheduler) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 8, 12, 8);
    layout_->setSpacing(6);
    // As high as its rows and padding: the rows' sliders would otherwise make it take a share
    // of a plot area that has nothing else to show.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    // The rows end left of the log pane, which slides over the plot area's right-hand side: a
    // slider's Max and remove button stay in sight and in the Tab round.
    SlideOverCover::keepLayoutClear(this);
}

void RPCSliderTray::setSliders(const std::vector<RPCSliderConfiguration>& sliders) {
    sliders_ = sliders;
    rebuild();
}

void RPCSliderTray::setOnOpenSliderWindow(
    std::function<void(const RPCSliderConfiguration&)> action) {
    onOpenSliderWindow_ = std::move(action);
    // Rewires every existing row, so setting or clearing the action also reaches rows built
    // earlier.
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        wireRow(it.value(), it.key());
}

void RPCSliderTray::removeSlider(const QString& id) {
    std::vector<RPCSliderConfiguration> kept;
    for (const auto& slider : sliders_) {
        if (slider.id() != id)
            kept.push_back(slider);
    }
    // No entry had that id: no rebuild and no signal.
    if (kept.size() == sliders_.size())
        return;
    sliders_ = std::move(kept);
    rebuild();
    emit slidersChanged(sliders_);
}

void RPCSliderTray::wireRow(RPCSliderControlRow* row, const QString& id) {
    // The callbacks are stored in the row and may run after the row is gone from rows_; the guard
    // turns them into no-ops once the row is destroyed.
    QPointer<RPCSliderControlRow> guarded(row);
    // Uses the row's configuration id at call time, not the id it was built with.
    row->setOnRemove([this, guarded] {
        if (guarded)
            removeSlider(guarded->configuration().id());
    });
    if (onOpenSliderWindow_) {
        row->setOnOpenWindow([this, guarded] {
            if (guarded && onOpenSliderWindow_)
                onOpenSliderWindow_(guarded->configuration());
        });
    } else {
        // Clears any earlier action, so the row offers no pop-out.
        row->setOnOpenWindow({});
    }
    Q_UNUSED(id);
}

void RPCSliderTray::rebuild() {
    QSet<QString> kept;
    QList<RPCSliderControlRow*> order;
    for (const auto& slider : sliders_) {
        const QString id = slider.id();
        // A repeated id keeps the first configuration and gets no second row.
        if (kept.contains(id))
            continue; // one row per setting id
        kept.insert(id);
        // operator[] inserts a null entry for a new id, and the reference lets the new row be
        // stored straight into the hash.
        RPCSliderControlRow*& row = rows_[id];
        if (!row) {
            row = new RPCSliderControlRow(bridge_, slider, focus_, scheduler_, this);
            wireRow(row, id);
            connect(row, &RPCSliderControlRow::configurationEdited, this,
                    [this, id](const RPCSliderConfiguration& edited) {
                        // Every list entry with this id takes the edit, repeated ones included,
                        // before the whole list is reported.
                        for (auto& slider : sliders_) {
                            if (slider.id() == id)
                                slider = edited;
                        }
                        emit slidersChanged(sliders_);
                    });
        } else {
            row->setConfiguration(slider);
        }
        order.push_back(row);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!kept.contains(it.key())) {
            layout_->removeWidget(it.value());
            it.value()->hide();
            it.value()->cancelHeldSend();
            // deleteLater waits for the event loop, so a row whose own remove action led here is
            // not destroyed while its callback is still running.
            it.value()->deleteLater();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // Taking every kept row out and adding them back puts the layout in list order.
    for (RPCSliderControlRow* row : order)
        layout_->removeWidget(row);
    for (RPCSliderControlRow* row : order) {
        layout_->addWidget(row);
        // A row created after the tray is shown stays hidden until shown.
        row->show();
    }
}
