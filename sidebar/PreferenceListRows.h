#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// One editable entry of the favourite settings or remembered URL lists: a field, a save
// button (enabled once the trimmed text differs) and a remove button.
class PreferenceListRow final : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString placeholder;
        QString saveHelp;
        QString removeHelp;
        bool monospaced = false;
        QString fieldName; // what a screen reader calls the field
    };
    PreferenceListRow(QString value, Texts texts,
                      std::function<void(const QString& oldValue, const QString& text)> onCommit,
                      std::function<void(const QString& value)> onDelete,
                      QWidget* parent = nullptr);
    QString value() const { return value_; }
    // A new value replaces the draft.
    void setValue(const QString& value);
    QLineEdit* field() const { return field_; }
    QToolButton* saveButton() const { return save_; }
    QToolButton* removeButton() const { return remove_; }

private:
    void commit();
    QString value_;
    std::function<void(const QString&, const QString&)> onCommit_;
    std::function<void(const QString&)> onDelete_;
    QLineEdit* field_ = nullptr;
    QToolButton* save_ = nullptr;
    QToolButton* remove_ = nullptr;
};

// An add field with a "plus" button, disabled while the trimmed text is empty.
class PreferenceAddRow final : public QWidget {
    Q_OBJECT
public:
    PreferenceAddRow(const QString& placeholder, const QString& help,
                     std::function<void(const QString& text)> onAdd, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QToolButton* addButton() const { return add_; }

private:
    void add();
    std::function<void(const QString&)> onAdd_;
    QLineEdit* field_ = nullptr;
    QToolButton* add_ = nullptr;
};
