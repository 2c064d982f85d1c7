#pragma once
// What every UI test binary sets up before the first widget: the offscreen platform, a
// private profile and runtime folder, the wizard's font, and the English texts.

#include <QString>

namespace qarvel::test {

// Call first thing in main(); returns the temporary folder that holds profile and locks.
QString PrepareUiEnvironment();
// Loads the language module of that index from beside the test binary.
bool UseLanguage(int language);

}  // namespace qarvel::test
