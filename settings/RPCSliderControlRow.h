#pragma once

#include "core/DeferredScheduler.h"
#include "core/RpcModel.h"
#include "settings/RPCSliderConfiguration.h"
#include "settings/RpcFocusField.h"
#include "settings/SliderSendLimiter.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BridgeClient;
class ElidedLabel;
class FocusValueClaim;
class SliderBoundField;
class QToolButton;
class ReturnCaret;
class RPCValueSlider;
class SettingFieldText;

// The value field of a slider row: reports arrow keys (no modifier), Return, Escape and focus
// loss, and follows the window's focus value like the setting fields do.
class SliderValueField : public QLineEdit {
    Q_OBJECT
public:
    SliderValueField(RpcFocusBinding* focus, DeferredScheduler& scheduler, QWidget* parent);
    ~SliderValueField() override;
    void setFocusTag(const RpcFocusField& tag);

    std::function<bool(int direction)> onArrow; // true when the key was handled
    std::function<void()> onReturn;
    std::function<void()> onEscape;
    std::function<void()> onFocusLost; // a focus loss that ends editing
    std::function<void()> onHidden;    // the field (or what holds it) was hidden

    // What the field shows of the setting's value and what it writes.
    SettingFieldText& fieldText() const { return *fieldText_; }
    // The UTF-16 position an arrow step starts from.
    int stepPosition() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FocusValueClaim* claim_;
    ReturnCaret* returnCaret_;
    SettingFieldText* fieldText_;
};

// One slider for one numeric setting: name (with its menu), the value slider over the
// slider's range, and the minimum, value and maximum fields. Drags send at a limited rate and
// the final value on release; a drag that ends without a release sends nothing more and the
// slider follows the device. The value field follows SettingFieldText's rule: it writes on
// Return or focus loss and steps the digit under the caret with Up and Down.
class RPCSliderControlRow : public QWidget {
    Q_OBJECT
public:
    RPCSliderControlRow(BridgeClient& bridge, const RPCSliderConfiguration& configuration,
                        RpcFocusBinding* focus,
                        DeferredScheduler& scheduler = DeferredScheduler::main(),
                        QWidget* parent = nullptr);
    ~RPCSliderControlRow() override;

    const RPCSliderConfiguration& configuration() const { return configuration_; }
    // A new configuration for the same setting from the list (the row keeps its state).
    void setConfiguration(const RPCSliderConfiguration& configuration);
    void setOnRemove(std::function<void()> action);
    void setOnOpenWindow(std::function<void()> action);

    // Range and value rules.
    double effectiveMaximum() const;
    double currentValue(const RpcInfo& rpc) const;
    void typeMinimum(double value);
    void typeMaximum(double value);
    // The slider's binding: a value set by the slider, and drag start and end.
    void setSliderValue(double value);
    void handleEditingChanged(bool editing);
    // The drag ended without a release (the slider was disabled or hidden).
    void abandonDrag();

    RPCValueSlider* slider() const { return slider_; }
    SliderValueField* valueField() const { return valueField_; }
    QLineEdit* minimumField() const;
    QLineEdit* maximumField() const;
    QToolButton* removeButton() const { return remove_; }
    ElidedLabel* nameLabel() const { return name_; }
    // The picture of the setting's value the value field shows while the user has no draft.
    const QString& committedValueText() const;
    QStringList menuTitles() const;
    void cancelHeldSend() { limiter_.cancelHeldSend(); }

signals:
    void configurationEdited(const RPCSliderConfiguration& configuration);

private:
    std::optional<RpcInfo> currentRpc() const;
    std::optional<double> companionValue() const;
    SliderValueLimits valueLimits() const; // of the setting's type
    // A Min or Max text that is no number is said in the status bar until a bound is taken.
    QString boundKey(const QString& bound) const;
    void refuseBound(const QString& bound, const QString& reason);
    void sendRPCValue(double value, const RpcInfo& rpc, bool force);
    void updateValueDraft(const RpcInfo& rpc);
    bool stepValueDraft(int direction, const RpcInfo& rpc);
    // Offers the value shown (the drag's, else the setting's) to the value field; unless
    // forced, only a number or a drag's value.
    void syncValueDraft(const RpcInfo& rpc, bool force);
    void syncValueDraftIfRPCValueChanged();
    void replyArrived();
    void discardValueDraft();
    void valueEditingEnded(const RpcInfo& rpc);
    void refreshMaximumRPC();
    void refreshView();
    void showBounds();
    void editConfiguration(const RPCSliderConfiguration& next);

    BridgeClient& bridge_;
    RPCSliderConfiguration configuration_;
    QPointer<RpcFocusBinding> focus_;
    DeferredScheduler& scheduler_;
    std::function<void()> onRemove_;
    std::function<void()> onOpenWindow_;

    std::optional<double> draftValue_;
    std::uint64_t observedRPCValueRevision_ = 0;
    std::uint64_t observedRPCReplyRevision_ = 0;
    bool isEditing_ = false;
    bool didMoveSliderDuringEditing_ = false;
    SliderSendLimiter limiter_;           // dropped with the row, and with it a held send
    std::optional<QString> lastSentText_; // what the slider last handed to the session
    std::optional<JSONValue> lastSeenValue_;

    QWidget* content_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QToolButton* remove_ = nullptr;
    RPCValueSlider* slider_ = nullptr;
    SliderBoundField* minimumField_ = nullptr;
    SliderValueField* valueField_ = nullptr;
    SliderBoundField* maximumField_ = nullptr;
};
