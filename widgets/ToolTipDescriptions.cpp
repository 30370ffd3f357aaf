#include "widgets/ToolTipDescriptions.h"

#include "widgets/ApplicationFilter.h"

#include <QAccessible>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {

// The description a reader was last told, kept on the control: Qt reports every setting of a
// tooltip, also of the same text again (a toolbar sets its buttons' tooltips on each refresh).
constexpr const char* toldProperty = "corvaneToldDescription";

class Filter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType())
            announce(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    static void announce(QWidget* control) {
        // A description of its own is what the reader reads; the tooltip then is not.
        if (!control->accessibleDescription().isEmpty())
            return;
        const QString description = control->toolTip();
        if (control->property(toldProperty).toString() == description)
            return;
        control->setProperty(toldProperty, description);
        QAccessibleEvent changed(control, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
};

} // namespace

namespace ToolTipDescriptions {

void install() {
    installApplicationFilterOnce<Filter>();
}

} // namespace ToolTipDescriptions
