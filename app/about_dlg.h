#pragma once
// The version dialog of the right-click menu.

#include <QDialog>

namespace qarvel {

class CAbout : public QDialog {
    Q_OBJECT

  public:
    explicit CAbout(QWidget* parent = nullptr);
    QString VersionText() const;
};

}  // namespace qarvel
