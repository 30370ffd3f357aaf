#include "settings/RPCSliderControlRow.h"
#include "settings/UnreachableField.h"

#include "core/UserDefaults.h"
#include "plot/NumericDisplayPolicy.h"
#include "session/BridgeClient.h"
#include "settings/FieldTextStart.h"
#include "settings/FocusValueClaim.h"
#include "settings/RPCNumericStepper.h"
#include "settings/RPCValueSlider.h"
#include "settings/ReturnCaret.h"
#include "settings/RpcSettingTerms.h"
#include "settings/SettingFieldText.h"
#include "settings/SettingsWidgets.h"
#include "settings/SliderBoundField.h"
#include "settings/SliderRules.h"
#include "settings/SteppableRPCField.h"
#include "widgets/AccessibleStates.h"
#include "widgets/GraphControls.h"
#include "widgets/SymbolIcons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

const QString kPrecisionKey = QStringLiteral("view.rpcFloatPrecisionPPM");

} // namespace

// ---- SliderValueField --------------------------------------------------------------------

SliderValueField::SliderValueField(RpcFocusBinding* focus, DeferredScheduler& scheduler,
                                   QWidget* parent)
    : QLineEdit(parent), claim_(new FocusValueClaim(this, focus, std::nullopt, scheduler)),
      returnCaret_(new ReturnCaret(this)), fieldText_(new SettingFieldText(this, returnCaret_)) {
    FieldTextStart::keep(this);
    claim_->onEditingEnded = [this] {
        if (onFocusLost)
            onFocusLost();
    };
    claim_->onHidden = [this] {
        if (onHidden)
            onHidden();
    };
}

SliderValueField::~SliderValueField() {
    // The claim outlives this part of the field: the focus the field gives up while it is torn
    // down (its window closing) ends no editing and hides nothing the row must hear of.
    claim_->onEditingEnded = nullptr;
    claim_->onHidden = nullptr;
}

void SliderValueField::setFocusTag(const RpcFocusField& tag) {
    claim_->setTag(tag);
    claim_->follow(Qt::OtherFocusReason);
}

int SliderValueField::stepPosition() const {
    return returnCaret_->stepPosition();
}

void SliderValueField::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == 0 && onArrow &&
        onArrow(event->key() == Qt::Key_Up ? +1 : -1)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        returnCaret_->remember();
        if (onReturn)
            onReturn();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == 0 && onEscape) {
        onEscape();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- RPCSliderControlRow -----------------------------------------------------------------

RPCSliderControlRow::RPCSliderControlRow(BridgeClient& bridge,
                                         const RPCSliderConfiguration& configuration,
                                         RpcFocusBinding* focus, DeferredScheduler& scheduler,
                                         QWidget* parent)
    : QWidget(parent), bridge_(bridge), configuration_(configuration), focus_(focus),
      scheduler_(scheduler), limiter_(scheduler) {
    // A group named by its setting (refreshView()): every slider has the same bound fields'
    // neighbours and remove button, and a reader says which slider they belong to.
    AccessibleStates::setRole(this, QAccessible::Grouping);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    // Given more height than its three lines need (the slider window), the row keeps them
    // together, centred, instead of spreading them over the height.
    outer->addStretch(1);
    outer->addWidget(content_);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    name_ = new ElidedLabel(content_, Qt::ElideMiddle);
    name_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(name_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!onOpenWindow_ && !onRemove_)
            return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (onOpenWindow_)
            menu->addAction(SymbolIcons::icon("arrow.up.right.square"_symbol),
                            QStringLiteral("Open in Window"), this, [this] { onOpenWindow_(); });
        if (onRemove_)
            menu->addAction(SymbolIcons::icon("xmark.circle"_symbol),
                            QStringLiteral("Remove Slider"), this, [this] { onRemove_(); });
        menu->popup(name_->mapToGlobal(at));
    });
    remove_ = new GraphControlCloseButton(content_);
    remove_->setAutoRaise(true);
    remove_->setIcon(SymbolIcons::icon("xmark.circle"_symbol));
    remove_->setToolTip(QStringLiteral("Remove setting slider"));
    remove_->setAccessibleName(QStringLiteral("Remove setting slider"));
    remove_->hide();
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (onRemove_)
            onRemove_();
    });
    top->addWidget(name_, 1);
    top->addSpacing(12);
    top->addWidget(remove_);
    layout->addLayout(top);

    slider_ = new RPCValueSlider(content_);
    connect(slider_, &RPCValueSlider::valueEdited, this, &RPCSliderControlRow::setSliderValue);
    connect(slider_, &RPCValueSlider::editingChanged, this,
            &RPCSliderControlRow::handleEditingChanged);
    connect(slider_, &RPCValueSlider::dragAbandoned, this, &RPCSliderControlRow::abandonDrag);
    layout->addWidget(slider_);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(0);
    QFont digits = font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    minimumField_ = new SliderBoundField(QStringLiteral("Min"),
                                         QStringLiteral("Minimum slider value"), content_);
    maximumField_ = new SliderBoundField(QStringLiteral("Max"),
                                         QStringLiteral("Maximum slider value"), content_);
    // The fields take their widths where there is room and narrow, never overlap, where there
    // is not (a small slider window).
    for (SliderBoundField* field : {minimumField_, maximumField_}) {
        field->setMinimumWidth(44);
        field->setMaximumWidth(76);
        field->setFont(digits);
    }
    minimumField_->onApply = [this](double typed) {
        bridge_.clearFieldNotSet(boundKey(QStringLiteral("minimum")));
        typeMinimum(typed);
    };
    maximumField_->onApply = [this](double typed) {
        bridge_.clearFieldNotSet(boundKey(QStringLiteral("maximum")));
        typeMaximum(typed);
    };
    minimumField_->onRefuse = [this](const QString& reason) {
        refuseBound(QStringLiteral("minimum"), reason);
    };
    maximumField_->onRefuse = [this](const QString& reason) {
        refuseBound(QStringLiteral("maximum"), reason);
    };
    valueField_ = new SliderValueField(focus_, scheduler_, content_);
    valueField_->setPlaceholderText(QStringLiteral("Value"));
    valueField_->setToolTip(QStringLiteral("Setting value"));
    valueField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueField_->setMinimumWidth(56);
    valueField_->setMaximumWidth(118);
    valueField_->setFont(digits);
    valueField_->setFocusTag(RpcFocusField::slider(configuration_.id()));
    valueField_->onReturn = [this] {
        if (valueField_->isReadOnly())
            return;
        if (auto rpc = currentRpc())
            updateValueDraft(*rpc);
    };
    valueField_->onEscape = [this] {
        discardValueDraft();
        valueField_->selectAll();
    };
    valueField_->onFocusLost = [this] {
        if (auto rpc = currentRpc())
            valueEditingEnded(*rpc);
    };
    valueField_->onArrow = [this](int direction) {
        auto rpc = currentRpc();
        return rpc && !valueField_->isReadOnly() && stepValueDraft(direction, *rpc);
    };
    valueField_->onHidden = [this] { discardValueDraft(); };
    bottom->addWidget(minimumField_);
    bottom->addStretch(1);
    bottom->addSpacing(8);
    bottom->addWidget(valueField_);
    bottom->addSpacing(8);
    bottom->addStretch(1);
    bottom->addWidget(maximumField_);
    layout->addLayout(bottom);
    // Tab follows the line as it reads: minimum, value, maximum.
    setTabOrder(minimumField_, valueField_);
    setTabOrder(valueField_, maximumField_);

    connect(&bridge_, &BridgeClient::devicesChanged, this, &RPCSliderControlRow::refreshView);
    connect(&bridge_, &BridgeClient::deviceLinkClosedChanged, this,
            &RPCSliderControlRow::refreshView);
    connect(&bridge_, &BridgeClient::rpcValueChangeTokenChanged, this,
            &RPCSliderControlRow::syncValueDraftIfRPCValueChanged);
    connect(&bridge_, &BridgeClient::rpcReplyChangeTokenChanged, this,
            &RPCSliderControlRow::replyArrived);
    // A text typed for the device before a disconnect or a new connection is never sent; when
    // the link ends the field shows the value the device confirmed.
    connect(&bridge_, &BridgeClient::connectionReset, this,
            &RPCSliderControlRow::discardValueDraft);
    connect(&bridge_, &BridgeClient::deviceLinkClosedChanged, this, [this] {
        if (bridge_.isDeviceLinkClosed())
            discardValueDraft();
    });
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key != kPrecisionKey)
            return;
        const auto rpc = currentRpc();
        if (rpc && rpc->value && !valueField_->hasFocus())
            syncValueDraft(*rpc, false);
    });

    // Appearance.
    observedRPCValueRevision_ = bridge_.rpcValueRevision(configuration_.id());
    observedRPCReplyRevision_ = bridge_.rpcReplyRevision(configuration_.id());
    const auto rpc = currentRpc();
    if (rpc) {
        lastSeenValue_ = rpc->value;
        refreshMaximumRPC();
        syncValueDraft(*rpc, true);
    }
    refreshView();
}

RPCSliderControlRow::~RPCSliderControlRow() {
    // The slider outlives this part of the row: a drag it gives up while being torn down is
    // not the row's to hear of. The limiter drops a held send.
    disconnect(slider_, nullptr, this, nullptr);
}

void RPCSliderControlRow::setOnRemove(std::function<void()> action) {
    onRemove_ = std::move(action);
    remove_->setVisible(bool(onRemove_));
}

void RPCSliderControlRow::setOnOpenWindow(std::function<void()> action) {
    onOpenWindow_ = std::move(action);
}

const QString& RPCSliderControlRow::committedValueText() const {
    return valueField_->fieldText().picture();
}

QLineEdit* RPCSliderControlRow::minimumField() const {
    return minimumField_;
}

QLineEdit* RPCSliderControlRow::maximumField() const {
    return maximumField_;
}

QStringList RPCSliderControlRow::menuTitles() const {
    QStringList titles;
    if (onOpenWindow_)
        titles << QStringLiteral("Open in Window");
    if (onRemove_)
        titles << QStringLiteral("Remove Slider");
    return titles;
}

void RPCSliderControlRow::setConfiguration(const RPCSliderConfiguration& configuration) {
    if (configuration == configuration_)
        return;
    configuration_ = configuration;
    refreshView();
}

void RPCSliderControlRow::editConfiguration(const RPCSliderConfiguration& next) {
    if (next == configuration_)
        return;
    configuration_ = next;
    refreshView();
    emit configurationEdited(configuration_);
}

std::optional<RpcInfo> RPCSliderControlRow::currentRpc() const {
    // A connect empties the session's devices until the new ones come: meanwhile the slider
    // shows its setting as the device confirmed it, unreachable, rather than nothing (also a
    // slider that comes up only then, in a window of its own).
    return bridge_.rpcOrLastConfirmed(configuration_.id());
}

std::optional<double> RPCSliderControlRow::companionValue() const {
    if (!configuration_.maximumRPCName)
        return std::nullopt;
    std::optional<RpcInfo> companion =
        bridge_.rpc(configuration_.route, *configuration_.maximumRPCName);
    if (!companion)
        companion = bridge_.rpcOrLastConfirmed(
            RpcInfo::rpcSettingId(configuration_.route, *configuration_.maximumRPCName));
    if (!companion || !companion->value)
        return std::nullopt;
    return companion->value->numberValue();
}

SliderValueLimits RPCSliderControlRow::valueLimits() const {
    const auto rpc = currentRpc();
    return rpc ? SliderValueLimits::of(*rpc) : SliderValueLimits{};
}

double RPCSliderControlRow::effectiveMaximum() const {
    return SliderRules::effectiveMaximum(configuration_, companionValue(), valueLimits());
}

double RPCSliderControlRow::currentValue(const RpcInfo& rpc) const {
    if (isEditing_ && draftValue_)
        return *draftValue_;
    if (rpc.value) {
        if (const auto number = rpc.value->numberValue())
            return *number;
    }
    return configuration_.minimum;
}

void RPCSliderControlRow::typeMinimum(double value) {
    RPCSliderConfiguration next = configuration_;
    SliderRules::applyTypedMinimum(next, value, companionValue(), valueLimits());
    editConfiguration(next);
}

void RPCSliderControlRow::typeMaximum(double value) {
    RPCSliderConfiguration next = configuration_;
    SliderRules::applyTypedMaximum(next, value, companionValue(), valueLimits());
    editConfiguration(next);
}

QString RPCSliderControlRow::boundKey(const QString& bound) const {
    return QStringLiteral("slider ") + bound + u' ' + configuration_.id();
}

void RPCSliderControlRow::refuseBound(const QString& bound, const QString& reason) {
    bridge_.showFieldNotSet(boundKey(bound),
                            configuration_.name + QStringLiteral(" slider ") + bound, reason);
}

void RPCSliderControlRow::setSliderValue(double value) {
    const auto rpc = currentRpc();
    if (!rpc)
        return;
    const double lower = configuration_.minimum;
    const double upper = effectiveMaximum();
    double next = SliderRules::quantized(SliderRules::clampToRange(value, lower, upper), *rpc);
    const double previous =
        draftValue_.value_or(SliderRules::clampToRange(currentValue(*rpc), lower, upper));
    draftValue_ = next;
    if (std::fabs(next - previous) > SliderRules::tolerance(lower, upper)) {
        didMoveSliderDuringEditing_ = true;
        sendRPCValue(next, *rpc, false);
    }
    slider_->setValue(SliderRules::clampToRange(currentValue(*rpc), lower, upper));
}

void RPCSliderControlRow::handleEditingChanged(bool editing) {
    isEditing_ = editing;
    const auto rpc = currentRpc();
    if (!rpc)
        return;
    const double lower = configuration_.minimum;
    const double upper = effectiveMaximum();
    if (editing) {
        // The device's own value, also one outside the range: a drag to the range's end is then
        // a move, which is sent.
        draftValue_ = currentValue(*rpc);
        didMoveSliderDuringEditing_ = false;
        // The drag takes over from an edit in the value field, whose text follows it.
        valueField_->fieldText().discard();
        return;
    }
    if (didMoveSliderDuringEditing_) {
        const double value =
            draftValue_.value_or(SliderRules::clampToRange(currentValue(*rpc), lower, upper));
        // The final value goes out now unless it already has (the last move went at once, or
        // its held send went while the pointer rested): one write per value.
        if (limiter_.hasHeldSend() || lastSentText_ != SliderRules::argumentText(value, *rpc))
            sendRPCValue(value, *rpc, true);
    }
    draftValue_.reset();
    didMoveSliderDuringEditing_ = false;
}

void RPCSliderControlRow::abandonDrag() {
    // No release will say where the drag ended: nothing more is sent, a move still held back
    // included, and the slider shows the setting's value again.
    isEditing_ = false;
    draftValue_.reset();
    didMoveSliderDuringEditing_ = false;
    limiter_.cancelHeldSend();
    const auto rpc = currentRpc();
    if (!rpc)
        return;
    slider_->setValue(
        SliderRules::clampToRange(currentValue(*rpc), configuration_.minimum, effectiveMaximum()));
    syncValueDraft(*rpc, false);
}

void RPCSliderControlRow::sendRPCValue(double value, const RpcInfo& rpc, bool force) {
    const QString text = SliderRules::argumentText(value, rpc);
    if (const auto preview = bridge_.rpcValue(rpc, text))
        bridge_.enqueueRPCPreviewValue(rpc.route, rpc.name, *preview);
    if (!rpc.writable)
        return;
    const double rate = UserDefaults::shared().doubleValue(
        QString::fromLatin1(SliderRules::rateLimitKey), SliderRules::defaultRateLimitHz);
    limiter_.submit(
        [this, rpc, text] {
            lastSentText_ = text;
            bridge_.callRpc(rpc, text, false);
        },
        force, SliderRules::sendInterval(rate));
}

void RPCSliderControlRow::updateValueDraft(const RpcInfo& rpc) {
    if (!rpc.writable)
        return;
    // The draft, or the value the field pictures exactly as held; a picture of no value reads.
    bridge_.callRpc(rpc, valueField_->fieldText().commit(), true);
}

void RPCSliderControlRow::valueEditingEnded(const RpcInfo& rpc) {
    const std::optional<QString> draft = valueField_->fieldText().endEditing();
    if (draft && rpc.writable)
        bridge_.callRpc(rpc, *draft, true);
}

bool RPCSliderControlRow::stepValueDraft(int direction, const RpcInfo& rpc) {
    if (!rpc.writable)
        return false;
    const QString text = valueField_->text();
    const auto caret = TextPositions::characterIndex(text, valueField_->stepPosition());
    if (!caret)
        return false;
    const auto result =
        RPCNumericStepper::step(text, RPCTextSelection{RPCTextRange{*caret, 0}}, direction,
                                rpc.isIntegerRPC() ? std::nullopt : std::optional<int>(3));
    if (!result)
        return false;
    valueField_->setText(result->text);
    valueField_->setCursorPosition(TextPositions::utf16Position(result->text, result->caretOffset));
    valueField_->fieldText().stepped();
    bridge_.callRpc(rpc, result->text, true);
    return true;
}

void RPCSliderControlRow::syncValueDraft(const RpcInfo& rpc, bool force) {
    const std::optional<double> number = rpc.value ? rpc.value->numberValue() : std::nullopt;
    if (!force && !number && !isEditing_)
        return;
    std::optional<QString> exact;
    if (isEditing_ && draftValue_)
        exact = SliderRules::argumentText(*draftValue_, rpc);
    else if (number)
        exact = RpcSettingTerms::exactText(rpc, *rpc.value);
    valueField_->fieldText().offer(SliderRules::valueText(currentValue(rpc), rpc), exact);
}

void RPCSliderControlRow::replyArrived() {
    const std::uint64_t revision = bridge_.rpcReplyRevision(configuration_.id());
    if (revision == observedRPCReplyRevision_)
        return;
    observedRPCReplyRevision_ = revision;
    // A text sent with Return (or one nothing could be made of) gives way to the device's
    // value once the device has answered, where the field's rule lets it.
    if (bridge_.rpcReplyError(configuration_.id()))
        valueField_->fieldText().refused();
    if (const auto rpc = currentRpc())
        syncValueDraft(*rpc, false);
}

void RPCSliderControlRow::discardValueDraft() {
    valueField_->fieldText().discard();
    if (const auto rpc = currentRpc())
        syncValueDraft(*rpc, true);
}

void RPCSliderControlRow::syncValueDraftIfRPCValueChanged() {
    const std::uint64_t revision = bridge_.rpcValueRevision(configuration_.id());
    if (revision == observedRPCValueRevision_)
        return;
    observedRPCValueRevision_ = revision;
    if (const auto rpc = currentRpc())
        syncValueDraft(*rpc, false);
}

void RPCSliderControlRow::refreshMaximumRPC() {
    if (!configuration_.maximumRPCName)
        return;
    const auto companion = bridge_.rpc(configuration_.route, *configuration_.maximumRPCName);
    if (companion && companion->readable)
        bridge_.callRpc(*companion, std::nullopt, true);
}

void RPCSliderControlRow::showBounds() {
    minimumField_->showValue(configuration_.minimum);
    maximumField_->showValue(effectiveMaximum());
}

void RPCSliderControlRow::refreshView() {
    const auto rpc = currentRpc();
    content_->setVisible(rpc.has_value());
    if (!rpc)
        return;
    name_->setText(rpc->name);
    AccessibleStates::setName(this, rpc->name + QStringLiteral(" slider"));
    AccessibleStates::setName(valueField_, rpc->name);
    // A slider that cannot reach its device is shown disabled: a drag would only send writes
    // that must fail.
    const bool reachable = bridge_.canReachSetting(rpc->id());
    slider_->setEnabled(reachable);
    UnreachableField::apply(*valueField_, reachable);
    // Each bound says whose it is: a reader moving between sliders hears the setting's name.
    AccessibleStates::setName(minimumField_, rpc->name + QStringLiteral(" minimum"));
    AccessibleStates::setName(maximumField_, rpc->name + QStringLiteral(" maximum"));
    const bool integer = rpc->isIntegerRPC();
    slider_->setStep(integer ? std::optional<double>(1.0) : std::nullopt);
    if (integer)
        // Whole numbers in the locale's form, as the Min and Max fields below show them.
        slider_->setLabelFormatter([](double v, int) {
            const double whole = std::round(v);
            return NumericDisplayPolicy::fitsWrittenOut(whole)
                       ? NumericDisplayPolicy::fixed(whole, 0)
                       : NumericDisplayPolicy::significant(whole, 4);
        });
    else
        // Four significant digits, or as many more as the ticks' step needs.
        slider_->setLabelFormatter(
            [](double v, int extra) { return NumericDisplayPolicy::significant(v, 4 + extra); });
    const double lower = configuration_.minimum;
    const double upper = effectiveMaximum();
    slider_->setRange(lower, upper);
    // Unclamped: a value outside the range is not drawn at its end (where it would read as the
    // bound).
    slider_->setValue(currentValue(*rpc));
    showBounds();
    if (rpc->value != lastSeenValue_) {
        lastSeenValue_ = rpc->value;
        if (rpc->value)
            syncValueDraft(*rpc, false);
    }
}
