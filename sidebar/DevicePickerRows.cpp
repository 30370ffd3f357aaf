/*
 * Builds the widgets of the device picker's list: one row per connectable device, showing its
 * label, URL, detail and an indented list of its routes, plus an inline row for typing or editing
 * a device URL. The rows hold no logic of their own. Each click, double click or button press runs
 * a callback that the owner passed in with setDevice, and the owner may replace those callbacks
 * from inside one of them, so each call runs a copy. The URL editor checks its text with
 * DevicePickerURLRules and hands the trimmed text to its commit callback.
 */
#include "sidebar/DevicePickerRows.h"

#include "widgets/AccessibleStates.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text, so a label or URL containing markup-like characters is shown as typed and never
// rendered as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The size is scaled from the base font's point size even when the fixed-width system font is
// chosen, so a monospaced URL at 0.95 stays in step with the text around it; bold is always set,
// so false clears it.
QFont scaled(const QFont& base, double factor, bool bold = false, bool mono = false) {
    QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// An action may refresh the list, which hands the row new actions: run a copy.
void runCopyOf(const std::function<void()>& action) {
    if (!action)
        return;
    const std::function<void()> copy = action;
    copy();
}

// The help text serves as both tooltip and accessible name, so an icon-only button is still named
// for screen readers; the fixed 24 by 24 gives every icon button the same size.
QToolButton* iconButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setToolTip(plainToolTip(help));
    button->setAccessibleName(help);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

namespace DevicePickerURLRules {

QString committedText(const QString& draft) {
    return draft.trimmed();
}

bool canSubmit(const QString& draft) {
    return !committedText(draft).isEmpty();
}

bool isCommitButtonEnabled(const QString& draft, const QString& initialURL) {
    const QString text = committedText(draft);
    return !text.isEmpty() && text != initialURL.trimmed();
}

QString placeholder() {
    return QStringLiteral("tcp://localhost:5555");
}

} // namespace DevicePickerURLRules

DeviceRouteList::DeviceRouteList(QWidget* parent) : QWidget(parent) {
    lines_ = new QVBoxLayout(this);
    lines_->setContentsMargins(0, 2, 0, 0);
    lines_->setSpacing(2);
}

QString DeviceRouteList::routeText(const AvailableDeviceRoute& route) {
    return route.route.isEmpty() ? QStringLiteral("/") : route.route;
}

QString DeviceRouteList::nameText(const AvailableDeviceRoute& route) {
    return route.name && !route.name->isEmpty() ? *route.name : QStringLiteral("(no name)");
}

void DeviceRouteList::setRoutes(const std::vector<AvailableDeviceRoute>& routes) {
    // The previous routes are cleared first: each entry is a line layout whose label widgets are
    // deleted before the line itself, and deleting the null widget of a layout item does nothing.
    while (QLayoutItem* item = lines_->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->widget();
        delete item;
    }
    for (const auto& route : routes) {
        auto* line = new QHBoxLayout();
        line->setSpacing(6);
        // Nesting is shown only by the left margin, 12 pixels per depth: a route at depth 2 starts
        // 24 pixels in.
        line->setContentsMargins(indent(route), 0, 0, 0);
        auto* path = plainLabel(routeText(route), this);
        path->setFont(scaled(font(), 0.85, false, true));
        path->setForegroundRole(QPalette::PlaceholderText);
        auto* name = plainLabel(nameText(route), this);
        name->setFont(scaled(font(), 0.85));
        // The root route, empty or "/", has its name greyed like the path, so the named devices
        // behind it stand out.
        const bool isRoot = route.route.isEmpty() || route.route == QLatin1String("/");
        name->setForegroundRole(isRoot ? QPalette::PlaceholderText : QPalette::WindowText);
        line->addWidget(path);
        line->addWidget(name, 1);
        lines_->addLayout(line);
    }
    // With no routes the list is hidden, so a plain device row takes no extra space below its
    // detail.
    setVisible(!routes.empty());
}

DevicePickerRow::DevicePickerRow(QWidget* parent) : QWidget(parent) {
    // A screen reader reads a row of the device list by its device, and whether it is chosen.
    AccessibleStates::setRole(this, QAccessible::ListItem);
    AccessibleStates::setSelected(this, false, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 8, 2, 8);
    row->setSpacing(10);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    label_ = plainLabel({}, this);
    label_->setFont(scaled(font(), 1.0, true));
    url_ = plainLabel({}, this);
    url_->setFont(scaled(font(), 0.95, false, true));
    detail_ = plainLabel({}, this);
    detail_->setFont(scaled(font(), 0.85));
    detail_->setForegroundRole(QPalette::PlaceholderText);
    detail_->setWordWrap(true);
    routes_ = new DeviceRouteList(this);
    column->addWidget(label_);
    column->addWidget(url_);
    column->addWidget(detail_);
    column->addWidget(routes_);
    row->addLayout(column, 1);
    edit_ = iconButton("pencil"_symbol, QStringLiteral("Edit URL"), this);
    forget_ = iconButton("xmark"_symbol, QStringLiteral("Forget URL"), this);
    row->addWidget(edit_, 0, Qt::AlignTop);
    row->addWidget(forget_, 0, Qt::AlignTop);
    connect(edit_, &QToolButton::clicked, this, [this] { runCopyOf(actions_.onEdit); });
    connect(forget_, &QToolButton::clicked, this, [this] { runCopyOf(actions_.onForget); });
}

void DevicePickerRow::setDevice(const AvailableDevice& device, Actions actions) {
    // Routes are rebuilt only when they differ, or on the first call, when the default-constructed
    // device still has an empty URL; a refresh that hands over the same routes leaves their
    // widgets alone.
    const bool routesChanged = device.routes != device_.routes || device_.url.isEmpty();
    device_ = device;
    actions_ = std::move(actions);
    label_->setText(device.label);
    url_->setText(device.url);
    const QString name = device.label.trimmed().isEmpty() ? device.url : device.label;
    // Set only when it differs, so handing the same device over again does not announce a new
    // name.
    if (accessibleName() != name)
        setAccessibleName(name);
    const QString description = name == device.url ? device.detail : device.url;
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    detail_->setText(device.detail);
    detail_->setVisible(!device.detail.isEmpty());
    if (routesChanged)
        routes_->setRoutes(device.routes);
    // Edit and Forget appear only on devices of kind "remembered"; Edit is also greyed when the
    // owner passed no edit action.
    const bool remembered = device.kind == QLatin1String("remembered");
    edit_->setVisible(remembered);
    forget_->setVisible(remembered);
    edit_->setEnabled(bool(actions_.onEdit));
}

void DevicePickerRow::setSelected(bool selected) {
    // An unchanged selection returns early, so repeated calls during a refresh cause no
    // accessibility change and no repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    // Moved by the arrow keys in the focused list, the choice is heard as it moves.
    const QWidget* focus = QApplication::focusWidget();
    AccessibleStates::setSelected(this, selected, focus && focus->isAncestorOf(this));
    update();
}

void DevicePickerRow::mousePressEvent(QMouseEvent* event) {
    // The press still goes on to QWidget. A double click arrives after a press, so it first
    // selects the row and then connects.
    if (event->button() == Qt::LeftButton)
        runCopyOf(actions_.onSelect);
    QWidget::mousePressEvent(event);
}

void DevicePickerRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        runCopyOf(actions_.onConnect);
}

void DevicePickerRow::paintEvent(QPaintEvent*) {
    // Unselected rows paint nothing and show their parent's background. A selected row gets a
    // translucent rounded highlight inset by one pixel, fainter while the row is disabled.
    if (!selected_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(isEnabled() ? 0.22f : 0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

DevicePickerURLInlineRow::DevicePickerURLInlineRow(QString title, QString initialURL,
                                                   QString commitTitle,
                                                   std::function<void(const QString&)> onCommit,
                                                   std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), initialURL_(std::move(initialURL)), onCommit_(std::move(onCommit)),
      onCancel_(std::move(onCancel)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 8, 2, 8);
    row->setSpacing(10);
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    auto* heading = plainLabel(title, this);
    heading->setFont(scaled(font(), 1.0, true));
    // The field starts with the URL being edited, or empty for a new one; the placeholder shows
    // only while the field is empty.
    field_ = new QLineEdit(initialURL_, this);
    field_->setPlaceholderText(DevicePickerURLRules::placeholder());
    field_->setAccessibleName(title);
    // Keeps the input method from predicting words, capitalizing, or offering anything but URL
    // characters.
    field_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                Qt::ImhUrlCharactersOnly);
    column->addWidget(heading);
    column->addWidget(field_);
    row->addLayout(column, 1);
    row->addSpacing(8);
    commit_ = iconButton("checkmark"_symbol, commitTitle, this);
    cancel_ = iconButton("xmark"_symbol, QStringLiteral("Cancel"), this);
    row->addWidget(commit_, 0, Qt::AlignBottom);
    row->addWidget(cancel_, 0, Qt::AlignBottom);
    // Every keystroke rechecks the commit button against the initial URL.
    connect(field_, &QLineEdit::textChanged, this, &DevicePickerURLInlineRow::updateButtons);
    field_->installEventFilter(this); // Return in the field submits it
    connect(commit_, &QToolButton::clicked, this, &DevicePickerURLInlineRow::commit);
    connect(cancel_, &QToolButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    // Sets the button's first state: the field got its text in its constructor, before the
    // connection above existed.
    updateButtons();
    // The caret goes into the field as soon as the row is shown.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

void DevicePickerURLInlineRow::setInitialURL(const QString& url) {
    // Setting the same URL again keeps whatever the user has typed.
    if (url == initialURL_)
        return;
    initialURL_ = url;
    field_->setText(url);
    // Rechecks the button against the new initial URL, even if the field's text did not change.
    updateButtons();
}

void DevicePickerURLInlineRow::commit() {
    // White space alone commits nothing. Otherwise the callback gets the trimmed text, even when
    // it equals the initial URL.
    if (!DevicePickerURLRules::canSubmit(field_->text()))
        return;
    if (onCommit_)
        onCommit_(DevicePickerURLRules::committedText(field_->text()));
}

void DevicePickerURLInlineRow::keyPressEvent(QKeyEvent* event) {
    // Escape cancels from anywhere in the row and is accepted, so it goes no further.
    if (event->key() == Qt::Key_Escape) {
        if (onCancel_)
            onCancel_();
        event->accept();
        return;
    }
    // Unlike Return in the field, this path follows the button's state: with an unchanged URL the
    // key is swallowed and nothing is committed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Elsewhere in the row Return is the commit button's; it goes no further, so it
        // never also connects.
        if (commit_->isEnabled())
            commit();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DevicePickerURLInlineRow::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the field's key presses before QLineEdit does; returning true keeps Return
    // from both the field and its parents.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The field's submission: also an unchanged text, and nothing else sees the key.
            commit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DevicePickerURLInlineRow::updateButtons() {
    commit_->setEnabled(DevicePickerURLRules::isCommitButtonEnabled(field_->text(), initialURL_));
}
