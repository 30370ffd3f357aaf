/*
 * Builds one setting row and keeps it in step with the device link. setRow stores the inputs, and
 * applyInputs creates a control only when the setting's kind changes: a capture or action button,
 * a switch, or a steppable field. Edits reach the device through bridge_.callRpc: Return commits
 * via updateRPC, leaving the focused field calls updateRPCIfChanged, and an arrow step sends
 * directly. Bridge signals feed back in: a new reply revision runs replyArrived, and a reset or
 * closed link drops the field's draft. showValue then offers the held value to the field's text
 * rule.
 */
#include "settings/RpcRow.h"
#include "settings/UnreachableField.h"

#include "session/BridgeClient.h"
#include "settings/FocusValueClaim.h"
#include "settings/RpcSettingTerms.h"
#include "settings/SettingFieldText.h"
#include "settings/SettingsWidgets.h"
#include "settings/SteppableRPCField.h"
#include "widgets/AccessibleStates.h"
#include "widgets/KeyboardContextMenu.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SymbolIcons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

// Built once on first call; the returned reference stays valid for the program's life.
const QColor& favoriteRPCTextColor() {
    static const QColor green(52, 199, 89);
    return green;
}

namespace {

// The order decides overlaps: a setting whose name ends in ".capture" is a capture even if its
// type would make it an action or a switch, and only what matches none of the three gets a field.
RpcRow::ControlKind controlKindOf(const RpcInfo& rpc) {
    if (RpcSettingTerms::isCapture(rpc))
        return RpcRow::ControlKind::capture;
    if (RpcSettingTerms::isAction(rpc))
        return RpcRow::ControlKind::action;
    if (RpcSettingTerms::isSwitch(rpc))
        return RpcRow::ControlKind::switchToggle;
    return RpcRow::ControlKind::field;
}

// Elides a button title in the middle to at most the given width.
QString elided(const QWidget* widget, const QString& text, int width) {
    // Qt::ElideMiddle keeps both ends of the title and replaces the middle with an ellipsis.
    return widget->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

RpcRow::RpcRow(BridgeClient& bridge, RpcFocusBinding* focus, DeferredScheduler& scheduler,
               QWidget* parent)
    : QWidget(parent), bridge_(bridge), focus_(focus), scheduler_(scheduler) {
    auto* layout = new SidebarValueRowLayout(96, 8, 3, this);
    layout->setContentsMargins(0, 1, 0, 1);

    auto* labelBox = new QWidget(this);
    auto* labelLayout = new QVBoxLayout(labelBox);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->setSpacing(2);
    name_ = new ElidedLabel(labelBox, Qt::ElideMiddle);
    // Every row's name keeps room for the ring a name that adds a slider shows, so the names
    // stay in line; the details under it start where the name does.
    name_->setRingRoom(true);
    name_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(name_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMenu(name_->mapToGlobal(at)); });
    KeyboardContextMenu::install(name_, [this](const QPoint& at) { showMenu(at); });
    // A click only toggles the slider for settings that can drive one, and only when the window
    // supplied the action.
    connect(name_, &ElidedLabel::clicked, this, [this] {
        if (RpcSettingTerms::isSliderCapable(rpc_) && actions_.onToggleSlider)
            actions_.onToggleSlider(rpc_);
    });
    details_ = new QLabel(labelBox);
    details_->setTextFormat(Qt::PlainText);
    QFont detailsFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The details line uses the system fixed-width font at 85% of the row font's size.
    detailsFont.setPointSizeF(font().pointSizeF() * 0.85);
    details_->setFont(detailsFont);
    details_->setForegroundRole(QPalette::PlaceholderText);
    details_->setContentsMargins(3, 0, 0, 0);
    // Stays hidden until applyInputs shows it for showDetails.
    details_->hide();
    labelLayout->addWidget(name_);
    labelLayout->addWidget(details_);

    controlHost_ = new QWidget(this);
    controlHost_->setFixedWidth(128);
    auto* controlLayout = new QHBoxLayout(controlHost_);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->addStretch(1);

    layout->addWidget(labelBox);
    layout->addWidget(controlHost_);

    // Writes the draft when focus leaves this row's field. For example, if focus goes from
    // rpc("gain") to search(), the "gain" row sees previous equal to its tag and now different. A
    // slider tag with the same id does not equal the rpc tag, because kinds differ.
    if (focus_) {
        connect(focus_, &RpcFocusBinding::changed, this,
                [this](const RpcFocusBinding::Value& previous, const RpcFocusBinding::Value& now) {
                    const RpcFocusField tag = focusTag();
                    if (previous && *previous == tag && !(now && *now == tag))
                        updateRPCIfChanged();
                });
    }
    // Every setting's reply signals every row; replyArrived filters by this row's own revision.
    connect(&bridge_, &BridgeClient::rpcReplyChangeTokenChanged, this, &RpcRow::replyArrived);
    // A draft typed for the device before a disconnect or a new connection is never sent; when
    // the link ends the field shows the value the device confirmed.
    connect(&bridge_, &BridgeClient::connectionReset, this, &RpcRow::discardDraft);
    connect(&bridge_, &BridgeClient::deviceLinkClosedChanged, this, [this] {
        if (bridge_.isDeviceLinkClosed()) {
            discardDraft();
            // A switch that was waiting on an unanswered write returns to the value last held in
            // rpc_.
            setSwitch(RpcSettingTerms::enableValue(rpc_.value)); // a write never answered
        }
        // Before the first setRow there is no setting or control yet, so reachability is applied
        // only once the row has appeared.
        if (appeared_)
            applyReachability();
    });
}

RpcRow::~RpcRow() = default;

// The button for capture and action rows, the switch for switch rows, and null for a field row.
QAbstractButton* RpcRow::controlButton() const {
    if (button_)
        return button_;
    return switch_;
}

QString RpcRow::argument() const {
    return field_ ? field_->text() : QString();
}

QString RpcRow::committedArgument() const {
    return field_ ? field_->fieldText().picture() : QString();
}

QString RpcRow::detailsText() const {
    return showDetails_ ? details_->text() : QString();
}

void RpcRow::setRow(const RpcInfo& rpc, bool showDetails, bool isSliderActive, bool isFavorite) {
    // The first call always applies, even if the inputs equal the member defaults.
    const bool first = !appeared_;
    if (!first && rpc == rpc_ && showDetails == showDetails_ && isSliderActive == isSliderActive_ &&
        isFavorite == isFavorite_)
        return; // an equal row needs no redraw
    // Only a changed value rewrites the field, so toggling favourite or details leaves the field's
    // text untouched.
    const bool valueChanged = !first && rpc.value != rpc_.value;
    rpc_ = rpc;
    showDetails_ = showDetails;
    isSliderActive_ = isSliderActive;
    isFavorite_ = isFavorite;
    appeared_ = true;
    applyInputs();
    // Taking the current revision on first appearance means an earlier reply is not treated as new
    // by replyArrived.
    if (first)
        observedReplyRevision_ = bridge_.rpcReplyRevision(rpc_.id());
    if (first || valueChanged)
        showValue();
    if (field_)
        field_->followFocusValue();
}

void RpcRow::precisionChanged() {
    // While the user is in the field their text is left alone; the new precision shows at the next
    // showValue.
    if (focus_ && focus_->holds(focusTag()))
        return;
    showValue();
}

void RpcRow::showValue() {
    // A setting with no value offers nothing. The field gets both the rounded display text and the
    // exact text, and its text rule decides what it shows.
    if (field_ && rpc_.value)
        field_->fieldText().offer(RpcSettingTerms::valueText(rpc_, *rpc_.value),
                                  RpcSettingTerms::exactText(rpc_, *rpc_.value));
}

void RpcRow::applyInputs() {
    name_->setText(rpc_.name);
    // Favourite wins over an active slider; otherwise the colour stays default-constructed
    // (invalid).
    QColor nameColor;
    if (isFavorite_)
        nameColor = favoriteRPCTextColor();
    else if (isSliderActive_)
        nameColor = palette().color(QPalette::Highlight);
    name_->setTextColor(nameColor);
    const bool sliderCapable = RpcSettingTerms::isSliderCapable(rpc_);
    name_->setClickable(sliderCapable);
    name_->setToolTip(sliderCapable ? (isSliderActive_ ? QStringLiteral("Remove setting slider")
                                                       : QStringLiteral("Add setting slider"))
                                    : QString());
    const QString typeWord = RpcSettingTerms::displayType(rpc_);
    details_->setText(rpc_.permissions + QLatin1Char(' ') + typeWord);
    details_->setVisible(showDetails_);

    // Rebuilding only on a kind change keeps an existing field, with its draft and focus, across
    // ordinary updates.
    const ControlKind kind = controlKindOf(rpc_);
    if (!hasControl_ || kind != kind_)
        rebuildControl(kind);

    switch (kind_) {
    case ControlKind::capture:
        button_->setText(QStringLiteral("Capture"));
        // Named by its setting, as the fields and switches are: a screen reader tells the
        // rows' many "Capture" buttons apart.
        AccessibleStates::setName(button_, rpc_.name);
        button_->setToolTip(plainToolTip(QStringLiteral("Trigger ") + rpc_.name));
        break;
    case ControlKind::action:
        // The last dot-separated part of the name is used, e.g. "device.reset" gives "reset",
        // elided to 108 − 16 = 92 pixels within the button's maximum width.
        button_->setText(elided(button_, RpcSettingTerms::actionButtonTitle(rpc_.name), 108 - 16));
        AccessibleStates::setName(button_, rpc_.name);
        button_->setToolTip(plainToolTip(QStringLiteral("Run ") + rpc_.name));
        break;
    case ControlKind::switchToggle:
        AccessibleStates::setName(switch_, rpc_.name);
        switch_->setToolTip(plainToolTip(rpc_.writable
                                             ? QStringLiteral("Set ") + rpc_.name
                                             : rpc_.name + QStringLiteral(" is read-only")));
        setSwitch(RpcSettingTerms::enableValue(rpc_.value));
        break;
    case ControlKind::field:
        AccessibleStates::setName(field_, rpc_.name);
        field_->setFocusTag(focusTag());
        field_->setPlaceholderText(typeWord);
        // Integer settings get no fixed fraction digits; all others show three, as
        // fixedRPCFloatText writes.
        field_->setFixedFractionDigits(rpc_.isIntegerRPC() ? std::nullopt : std::optional<int>(3));
        break;
    }
    applyReachability();
}

void RpcRow::applyReachability() {
    // What cannot reach a device is shown disabled instead of sending calls that must fail.
    const bool reachable = bridge_.canReachSetting(rpc_.id());
    if (button_)
        button_->setEnabled(reachable);
    if (switch_)
        switch_->setEnabled(reachable && rpc_.writable);
    if (field_) {
        // Whether a field is enabled depends only on write permission; an unreachable setting is
        // marked through UnreachableField instead of by disabling the field.
        field_->setEnabled(RpcSettingTerms::canWrite(rpc_));
        UnreachableField::apply(*field_, reachable);
    }
}

void RpcRow::rebuildControl(ControlKind kind) {
    auto* layout = static_cast<QHBoxLayout*>(controlHost_->layout());
    // Only one of the three controls exists at a time. deleteLater defers deletion because this
    // rebuild may run while the old control is still handling an event.
    if (field_ || button_ || switch_) {
        QWidget* old = field_ ? static_cast<QWidget*>(field_)
                              : (button_ ? static_cast<QWidget*>(button_) : switch_);
        layout->removeWidget(old);
        old->deleteLater();
    }
    field_ = nullptr;
    button_ = nullptr;
    switch_ = nullptr;
    kind_ = kind;
    hasControl_ = true;
    switch (kind) {
    case ControlKind::capture:
    case ControlKind::action: {
        button_ = new QPushButton(controlHost_);
        button_->setMaximumWidth(108);
        QFont small = button_->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        button_->setFont(small);
        if (kind == ControlKind::capture) {
            connect(button_, &QPushButton::clicked, this, [this] {
                if (actions_.onCaptureRPC)
                    actions_.onCaptureRPC(rpc_);
            });
            button_->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
                if (!actions_.onOpenCaptureWindow)
                    return;
                // The menu deletes itself on close, so each right-click builds a fresh one without
                // leaking.
                auto* menu = new QMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addAction(SymbolIcons::icon("arrow.up.right.square"_symbol),
                                QStringLiteral("Open Capture in Window"), this,
                                [this] { actions_.onOpenCaptureWindow(rpc_); });
                menu->popup(button_->mapToGlobal(at));
            });
        } else {
            connect(button_, &QPushButton::clicked, this,
                    [this] { bridge_.callRpc(rpc_, std::nullopt, true); });
        }
        // The window's Tab stops at the button too, as it does at a field, and the menu keys
        // open the setting's menu there.
        new FocusValueClaim(button_, focus_, focusTag(), scheduler_);
        KeyboardContextMenu::install(button_, [this](const QPoint& at) { showMenu(at); });
        layout->addWidget(button_, 0, Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case ControlKind::switchToggle:
        switch_ = new SwitchToggle(controlHost_);
        // clicked passes the switch's new state; a read-only switch is snapped back to the held
        // value instead of writing.
        connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
            if (!rpc_.writable) {
                setSwitch(RpcSettingTerms::enableValue(rpc_.value));
                return;
            }
            // The switch shows the state asked for until the device answers; a refusal puts
            // it back (replyArrived).
            bridge_.callRpc(rpc_, on ? QStringLiteral("true") : QStringLiteral("false"), true);
        });
        new FocusValueClaim(switch_, focus_, focusTag(), scheduler_);
        KeyboardContextMenu::install(switch_, [this](const QPoint& at) { showMenu(at); });
        layout->addWidget(switch_, 0, Qt::AlignRight | Qt::AlignVCenter);
        break;
    case ControlKind::field:
        field_ = new SteppableRPCField(focus_, focusTag(), scheduler_, controlHost_);
        // Return commits through updateRPC. Escape drops the draft and selects all of the device's
        // value for retyping.
        field_->onCommit = [this] { updateRPC(); };
        field_->onEscape = [this] {
            discardDraft();
            field_->selectAllWhileFocused();
        };
        field_->onMenuKey = [this](const QPoint& at) { showMenu(at); };
        // Each arrow step is sent at once, after the text rule is told the text came from a step,
        // not from typing.
        field_->onStep = [this](const QString& text) {
            if (!RpcSettingTerms::canWrite(rpc_))
                return;
            field_->fieldText().stepped();
            bridge_.callRpc(rpc_, text, true);
        };
        // A hidden field can no longer be committed, so its draft is dropped.
        field_->onHidden = [this] { discardDraft(); };
        // A new field shows the current value at once, because rpc_ is already set when
        // applyInputs rebuilds.
        showValue();
        layout->addWidget(field_, 0, Qt::AlignCenter);
        break;
    }
}

void RpcRow::setSwitch(bool on) {
    // Checking first avoids setting the switch to the state it already has.
    if (switch_ && switch_->isChecked() != on)
        switch_->setChecked(on);
}

void RpcRow::replyArrived() {
    // The device answered: a text that was sent, or that nothing could be made of, gives way
    // to the value the device holds, where the field's rule lets it.
    const std::uint64_t revision = bridge_.rpcReplyRevision(rpc_.id());
    // An unchanged revision means the reply was for another setting or was already handled.
    if (revision == observedReplyRevision_)
        return;
    observedReplyRevision_ = revision;
    const bool refused = bridge_.rpcReplyError(rpc_.id()).has_value();
    // A refused write puts the switch back to the device's held value.
    if (kind_ == ControlKind::switchToggle && refused)
        setSwitch(RpcSettingTerms::enableValue(rpc_.value)); // the write was not taken
    if (field_ && refused)
        field_->fieldText().refused();
    // After each new reply the field is offered the value again, e.g. a sent "2.5" gives way to
    // the device's "2.500" where the text rule allows.
    showValue();
}

void RpcRow::discardDraft() {
    if (field_)
        field_->fieldText().discard();
}

void RpcRow::updateRPC() {
    // A row without a field, or a setting that cannot be written, sends nothing.
    if (!field_ || !RpcSettingTerms::canWrite(rpc_))
        return;
    // The draft, or the value the field pictures exactly as held; a picture of no value reads.
    bridge_.callRpc(rpc_, field_->fieldText().commit(), true);
}

void RpcRow::updateRPCIfChanged() {
    if (!field_)
        return;
    // endEditing returns a value only when the user left a draft; without one, leaving the field
    // writes nothing.
    const std::optional<QString> draft = field_->fieldText().endEditing();
    if (draft && RpcSettingTerms::canWrite(rpc_))
        bridge_.callRpc(rpc_, *draft, true);
}

QMenu* RpcRow::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Reload is a read with no argument, enabled only for a readable setting the bridge can reach.
    QAction* reload =
        menu->addAction(SymbolIcons::icon("arrow.clockwise"_symbol), QStringLiteral("Reload"), this,
                        [this] { bridge_.callRpc(rpc_, std::nullopt, true); });
    reload->setEnabled(rpc_.readable && bridge_.canReachSetting(rpc_.id()));
    menu->addAction(SymbolIcons::icon(isFavorite_ ? "star.slash"_symbol : "star"_symbol),
                    isFavorite_ ? QStringLiteral("Remove Favorite") : QStringLiteral("Favorite"),
                    this, [this] {
                        if (actions_.onToggleFavorite)
                            actions_.onToggleFavorite(rpc_);
                    });
    // A separator is added only before each window-opening entry, so a menu with neither has no
    // separator.
    if (RpcSettingTerms::isSliderCapable(rpc_) && actions_.onOpenSliderWindow) {
        menu->addSeparator();
        menu->addAction(SymbolIcons::icon("arrow.up.right.square"_symbol),
                        QStringLiteral("Open Slider in Window"), this,
                        [this] { actions_.onOpenSliderWindow(rpc_); });
    }
    if (RpcSettingTerms::isCapture(rpc_) && actions_.onOpenCaptureWindow) {
        menu->addSeparator();
        menu->addAction(SymbolIcons::icon("arrow.up.right.square"_symbol),
                        QStringLiteral("Open Capture in Window"), this,
                        [this] { actions_.onOpenCaptureWindow(rpc_); });
    }
    return menu;
}

void RpcRow::showMenu(const QPoint& globalPosition) {
    // Parented to the row and deleted on close, so this menu needs no other owner.
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}
