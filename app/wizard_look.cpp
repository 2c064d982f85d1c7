#include "app/wizard_look.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/page_template.h"

namespace qarvel {
namespace {

// Marks every window as one the keyboard moves in, as it shows.
class FocusDrawn : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) widget->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return false;
    }
};

}  // namespace

void ApplyWizardLook() {
    QApplication::setFont(WizardFont());
    qApp->installEventFilter(new FocusDrawn(qApp));
}

}  // namespace qarvel
