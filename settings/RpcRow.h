#pragma once

#include "core/DeferredScheduler.h"
#include "core/RpcModel.h"
#include "settings/RpcFocusField.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BridgeClient;
class ElidedLabel;
class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;
class SteppableRPCField;
class SwitchToggle;

// What a setting row can ask of its window; an empty optional action is absent.
struct RpcRowActions {
    std::function<void(const RpcInfo&)> onToggleSlider;
    std::function<void(const RpcInfo&)> onCaptureRPC;
    std::function<void(const RpcInfo&)> onOpenSliderWindow;  // optional
    std::function<void(const RpcInfo&)> onOpenCaptureWindow; // optional
    std::function<void(const RpcInfo&)> onToggleFavorite;
};

// One setting of the settings sections: its name (a slider toggle for numeric settings), an
// optional details line, and a value control by kind (capture button, action button, switch,
// or steppable field, whose text follows SettingFieldText's rule); every read, write and run
// goes through the window's session.
class RpcRow : public QWidget {
    Q_OBJECT
public:
    enum class ControlKind { capture, action, switchToggle, field };

    RpcRow(BridgeClient& bridge, RpcFocusBinding* focus,
           DeferredScheduler& scheduler = DeferredScheduler::main(), QWidget* parent = nullptr);
    ~RpcRow() override;

    void setActions(RpcRowActions actions) { actions_ = std::move(actions); }
    // New inputs from the sections; nothing is redrawn when they equal the previous ones.
    void setRow(const RpcInfo& rpc, bool showDetails, bool isSliderActive, bool isFavorite);
    // "view.rpcFloatPrecisionPPM" changed: rewrite the value text unless the field has focus.
    void precisionChanged();

    const RpcInfo& rpc() const { return rpc_; }
    RpcFocusField focusTag() const { return RpcFocusField::rpc(rpc_.id()); }
    // The field's text, and the picture of the setting's value it shows while the user has no
    // draft; empty without a field.
    QString argument() const;
    QString committedArgument() const;
    ControlKind controlKind() const { return kind_; }
    SteppableRPCField* valueField() const { return field_; }
    QAbstractButton* controlButton() const;
    ElidedLabel* nameLabel() const { return name_; }
    QString detailsText() const;
    // The name's context menu, built afresh (the caller owns it).
    QMenu* makeContextMenu(QWidget* parent);

    // The row's writes (public so the window and tests can drive them): Return's.
    void updateRPC();
    // Focus left the field: writes what the user typed there, nothing else.
    void updateRPCIfChanged();
    // The draft goes (its field was hidden, the link ended, Escape): nothing is written and the
    // field shows the device's value.
    void discardDraft();

private:
    // Offers the setting's value to the field.
    void showValue();
    void replyArrived();
    void applyInputs();
    void applyReachability();
    void rebuildControl(ControlKind kind);
    void setSwitch(bool on);
    void showMenu(const QPoint& globalPosition);

    BridgeClient& bridge_;
    QPointer<RpcFocusBinding> focus_;
    DeferredScheduler& scheduler_;
    RpcRowActions actions_;

    RpcInfo rpc_;
    bool showDetails_ = false;
    bool isSliderActive_ = false;
    bool isFavorite_ = false;
    bool appeared_ = false;
    std::uint64_t observedReplyRevision_ = 0;

    ElidedLabel* name_ = nullptr;
    QLabel* details_ = nullptr;
    QWidget* controlHost_ = nullptr;
    ControlKind kind_ = ControlKind::field;
    bool hasControl_ = false;
    SteppableRPCField* field_ = nullptr;
    QPushButton* button_ = nullptr;
    SwitchToggle* switch_ = nullptr;
};

// The colour of a favourite setting's name (the system green).
const QColor& favoriteRPCTextColor();
