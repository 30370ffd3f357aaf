/*
 * Implements the two row widgets of the preference lists: an editable existing entry and an empty
 * add field. Each lays out a stretching SubmittingField beside auto-raised icon buttons. Return
 * and the button click go to the same private handler, so keyboard and mouse act alike. The rows
 * only report to their owner: commit passes the stored value and the trimmed draft, remove passes
 * the stored value, and add passes the trimmed text. Any change to the list itself is left to
 * those callbacks.
 */
#include "sidebar/PreferenceListRows.h"

#include "widgets/PlainToolTip.h"
#include "widgets/SubmittingField.h"
#include "widgets/SymbolIcons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {
// The help text serves as both tooltip and accessible name, so an icon-only button still has a
// name for screen readers.
QToolButton* symbolButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setToolTip(plainToolTip(help));
    button->setAccessibleName(help);
    button->setAutoRaise(true);
    return button;
}
} // namespace

PreferenceListRow::PreferenceListRow(QString value, Texts texts,
                                     std::function<void(const QString&, const QString&)> onCommit,
                                     std::function<void(const QString&)> onDelete, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onCommit_(std::move(onCommit)),
      onDelete_(std::move(onDelete)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Return commits the entry and keeps the preferences window open.
    field_ = new SubmittingField(value_, this);
    field_->setPlaceholderText(texts.placeholder);
    field_->setAccessibleName(texts.fieldName);
    if (texts.monospaced)
        field_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    save_ = symbolButton("checkmark.circle"_symbol, texts.saveHelp, this);
    remove_ = symbolButton("trash"_symbol, texts.removeHelp, this);
    // Stretch factor 1 gives the field all spare width, while the buttons keep their natural size.
    row->addWidget(field_, 1);
    row->addWidget(save_);
    row->addWidget(remove_);
    // Save is enabled only while the trimmed draft differs from the stored value. For example,
    // value "a" with text "a " keeps Save disabled.
    const auto update = [this] { save_->setEnabled(field_->text().trimmed() != value_); };
    connect(field_, &QLineEdit::textChanged, this, update);
    connect(field_, &QLineEdit::returnPressed, this, &PreferenceListRow::commit);
    connect(save_, &QToolButton::clicked, this, &PreferenceListRow::commit);
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (onDelete_)
            onDelete_(value_);
    });
    // Run once so the button state is right before any edit. The field starts with value_, so Save
    // starts disabled unless value_ has surrounding whitespace.
    update();
}

// An unchanged value leaves the field alone, so a repeated refresh keeps a draft being typed. A
// different value overwrites the draft, and setText's textChanged reruns the Save check.
void PreferenceListRow::setValue(const QString& value) {
    if (value == value_)
        return;
    value_ = value;
    field_->setText(value);
}

// Return reaches this even while Save is disabled, so the callback can get a draft equal to
// value_. value_ is not changed here; it changes only through setValue.
void PreferenceListRow::commit() {
    if (onCommit_)
        onCommit_(value_, field_->text().trimmed());
}

PreferenceAddRow::PreferenceAddRow(const QString& placeholder, const QString& help,
                                   std::function<void(const QString&)> onAdd, QWidget* parent)
    : QWidget(parent), onAdd_(std::move(onAdd)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Return adds the entry, empties the field and keeps the preferences window open.
    field_ = new SubmittingField(this);
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(help);
    add_ = symbolButton("plus"_symbol, help, this);
    row->addWidget(field_, 1);
    row->addWidget(add_);
    const auto update = [this] { add_->setEnabled(!field_->text().trimmed().isEmpty()); };
    connect(field_, &QLineEdit::textChanged, this, update);
    connect(field_, &QLineEdit::returnPressed, this, &PreferenceAddRow::add);
    connect(add_, &QToolButton::clicked, this, &PreferenceAddRow::add);
    update();
}

// Checked again because Return bypasses the disabled button. The field is cleared even without a
// callback, and clearing fires textChanged, which disables the add button again.
void PreferenceAddRow::add() {
    const QString text = field_->text().trimmed();
    if (text.isEmpty())
        return;
    if (onAdd_)
        onAdd_(text);
    field_->clear();
}
