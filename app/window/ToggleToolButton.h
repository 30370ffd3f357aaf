#pragma once

#include <QToolButton>

// A toolbar toggle whose state is also told to assistive technology as its accessible
// value ("Selected" / "Not selected"), beside its name and its help text.
class ToggleToolButton final : public QToolButton {
    Q_OBJECT
public:
    explicit ToggleToolButton(QWidget* parent = nullptr);
    void setAccessibleValue(const QString& value);
    QString accessibleValue() const { return accessibleValue_; }

private:
    QString accessibleValue_;
};
