// The yardstick for the wizard's start-up: the smallest Qt dialog, built like the wizard,
// that reports its first paint the same way.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

namespace {

class Dialog : public QDialog {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        if (!m_painted) std::fprintf(stderr, "event: welcome-painted\n");
        m_painted = true;
    }

  private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Dialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Hello"));
    dialog.resize(500, 360);
    return dialog.exec();
}
