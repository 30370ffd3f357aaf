#pragma once

#include "core/DeferredScheduler.h"
#include "settings/RpcFocusField.h"

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a window's focus value in step with a plain widget's keyboard focus (the sidebar's
// search field): focusing the widget claims its tag; when editing in it ends, the tag is let go
// one turn later unless another field has claimed the value meanwhile, so a Tab pressed outside
// the window's chain is passed on. Lives as a child of the widget it watches.
class FocusValueClaim final : public QObject {
    Q_OBJECT
public:
    FocusValueClaim(QWidget* widget, RpcFocusBinding* focus, RpcFocusField tag,
                    DeferredScheduler& scheduler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<RpcFocusBinding> focus_;
    RpcFocusField tag_;
    DeferredScheduler& scheduler_;
};
