#pragma once
// The first page: a greeting, the side picture and the language of the whole wizard.

#include "app/artwork.h"
#include "app/psp_ex.h"

namespace qarvel {

class CPspWelcome : public CPspEx {
    Q_OBJECT

  public:
    // Controls of template 8001.
    enum ControlId : int {
        kPicture = 6002,
        kTitle = 2000,
        kIntro = 2002,
        kLanguageLabel = 6037,
        kLanguageList = 6038,
        kBottomLine = 6039
    };

    // The side picture, and its size on the page (the build renders it ahead at this size).
    static constexpr int kSideBitmap = kWelcomeSideBitmap;
    static QSize SidePictureSize();

    CPspWelcome();
    void OnInitDialog() override;
    bool OnSetActive() override;
    PageStep OnWizardNext() override;
    PageStep OnWizardBack() override { return kStay; }

    // The language list's choice: another language restarts the sheet in it.
    void OnLanguageChanged(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The arrow keys only move through the closed list; Enter or leaving it commits.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool m_painted = false;
    bool m_browsing = false;  // the arrow keys moved the closed list
};

}  // namespace qarvel
