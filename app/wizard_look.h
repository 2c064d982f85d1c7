#pragma once
// What every window of the wizard shares, set once on the application: the dialog font, and
// the keyboard focus drawn from a window's first show (styles draw it only after the first
// Tab otherwise, so a freshly opened box would not show where Enter goes).

namespace qarvel {

// Call once, after the QApplication is made.
void ApplyWizardLook();

}  // namespace qarvel
