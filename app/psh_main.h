#pragma once
// The wizard window: a header with the page's title and subtitle, the pages in a stack, and
// the Help, Back, Next, Cancel and Finish buttons. It owns the pages it is handed; pages move
// with SetActivePage (finding each other by PageId) and steer the buttons with the
// operations below.

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/psp_ex.h"
#include "setup/page_id.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QFrame;

namespace qarvel {

// One page of the sheet and the key other pages find it by.
struct SheetPage {
    PageId id;
    std::unique_ptr<CPspEx> page;
};
// Where a page that is left leads; nullopt: on in page order (Next and Back).
using Navigation =
    std::function<std::optional<PageId>(PageId from, PageMove move, PageOutcome outcome)>;
// What the sheet is built from: the pages in sheet order, and where each leads.
struct PageSet {
    std::vector<SheetPage> pages;
    Navigation navigation;
};

// Command numbers of the sheet's buttons (their object names).
enum SheetButton {
    kCmdHelp = 9,
    kCmdBack = 12323,
    kCmdNext = 12324,
    kCmdCancel = 2,
    kCmdFinish = 12325
};

class CPshMain : public QDialog {
    Q_OBJECT

  public:
    explicit CPshMain(PageSet pages);
    ~CPshMain() override;

    // The page object of that kind; null for a page this sheet does not hold.
    CPspEx* Page(PageId id) const;
    template <class T>
    T* PageAs(PageId id) const {
        return static_cast<T*>(Page(id));
    }
    CPspEx* GetActivePage() const;
    // The page after page in sheet order; null after the last one.
    CPspEx* PageAfter(CPspEx* page) const;
    // Makes page current; a page not in this sheet (or null) leaves the current one.
    void SetActivePage(CPspEx* page);
    // page is left: the current page becomes the one the navigation names (none, when this
    // sheet does not hold it), or without a route the next or the one before in page order.
    void Leave(CPspEx* page, PageMove move, PageOutcome outcome);

    // After the page was busy (its controls and the buttons disabled): where the keyboard
    // focus went with them, the page's first control (or Next) takes it back.
    void KeepFocusOnPage();

    void ShowWizardButtons(bool back, bool next, bool cancel, bool finish);
    void EnableWizardButtons(bool back, bool next, bool cancel, bool finish);
    void ShowHelpButton(bool show);
    void EnableHelpButton(bool enable);
    void ShowAndEnableHelpButton(bool show, bool enable);

    QPushButton* Button(int command) const;
    // Lays the buttons out as the wizard wants them; run once when the window is built.
    void LayoutButtons();
    // Ends the modal run with result (the language switch ends it with 0).
    void EndSheet(int result) { done(result); }

    // The same as pressing the buttons.
    void PressBack();
    void PressNext();
    void PressFinish();
    void PressCancel() { reject(); }

  public slots:
    void reject() override;

  protected:
    bool focusNextPrevChild(bool next) override;
    // The menu key (a request from the keyboard that no control took) opens the active page's
    // Version menu, whether it came from the page's controls or the wizard's own buttons.
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void AddPage(PageId id, std::unique_ptr<CPspEx> page);
    void SetButtonCaptions();
    void ShowHeaderOf(CPspEx* page);
    // The active page's first control takes the focus (Finish or Next where it has none).
    void FocusPage();
    // What Tab goes through: the active page's controls, then Back, Next, Finish, Cancel and
    // Help, each where it is shown and enabled.
    std::vector<QWidget*> TabChain() const;
    // Enter presses Finish where it is shown, else Next.
    void ChooseDefaultButton();
    void MoveBy(int step);

    std::array<CPspEx*, static_cast<std::size_t>(PageId::Count)> m_pages{};
    std::vector<CPspEx*> m_order;
    Navigation m_navigation;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_headerTitle = nullptr;
    QLabel* m_headerSubTitle = nullptr;
    QFrame* m_headerLine = nullptr;
};

}  // namespace qarvel
