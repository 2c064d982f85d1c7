#pragma once
// What every test that shows the wizard's windows shares: the offscreen platform with a
// private profile and runtime folder, the wizard's font and texts, and a fixture that starts
// each test from a reset record and ends it with no window left and no queued answer unused.

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/psh_main.h"
#include "app/text.h"

// gtest shows a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace qarvel::test {

// Call first thing in main(); returns the temporary folder that holds profile and locks.
QString PrepareUiEnvironment();
// Loads the language module of that index from beside the test binary.
bool UseLanguage(int language);
// The whole main() of a GUI test binary; inLab stops it before anything runs outside a lab.
int RunGuiTests(int argc, char** argv, bool inLab = false);

// WCAG's contrast ratio of two colours: 1 (the same) to 21 (black on white); text wants 4.5.
double Contrast(const QColor& a, const QColor& b);
// The palette of a dark desktop theme (GTK's Adwaita dark), over the application's.
QPalette DarkPalette();

// A history of three hours with outages (the last one lasting), made once for the dialogs' tests.
const std::string& SampleHistoryFolder();
// Every dialog of the wizard but the help window, made and shown as the user sees it in the
// language loaded now, handed to visit with its name, and closed again. The phone code shows a
// WPA2 network with its key.
void ForEachDialog(const std::function<void(QWidget* dialog, const std::string& name)>& visit);

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The wizard's sheet with the program's page set, shown.
    static std::unique_ptr<CPshMain> OpenSheet();
};

}  // namespace qarvel::test
