#pragma once

#include "core/DeferredScheduler.h"
#include "settings/RPCSliderConfiguration.h"
#include "settings/RpcFocusField.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class BridgeClient;
class QVBoxLayout;
class RPCSliderControlRow;

// The window's setting sliders, one row per configuration, kept by setting id: a row's held
// send and its field state survive list changes. Row edits and removals change the list,
// reported through slidersChanged() (the window's list is the one truth).
class RPCSliderTray : public QWidget {
    Q_OBJECT
public:
    RPCSliderTray(BridgeClient& bridge, RpcFocusBinding* focus,
                  DeferredScheduler& scheduler = DeferredScheduler::main(),
                  QWidget* parent = nullptr);

    void setSliders(const std::vector<RPCSliderConfiguration>& sliders);
    const std::vector<RPCSliderConfiguration>& sliders() const { return sliders_; }
    // Absent: rows offer no pop-out.
    void setOnOpenSliderWindow(std::function<void(const RPCSliderConfiguration&)> action);
    void removeSlider(const QString& id);
    RPCSliderControlRow* row(const QString& id) const { return rows_.value(id); }

signals:
    void slidersChanged(const std::vector<RPCSliderConfiguration>& sliders);

private:
    void rebuild();
    void wireRow(RPCSliderControlRow* row, const QString& id);

    BridgeClient& bridge_;
    QPointer<RpcFocusBinding> focus_;
    DeferredScheduler& scheduler_;
    std::vector<RPCSliderConfiguration> sliders_;
    std::function<void(const RPCSliderConfiguration&)> onOpenSliderWindow_;
    QVBoxLayout* layout_ = nullptr;
    QHash<QString, RPCSliderControlRow*> rows_;
};
