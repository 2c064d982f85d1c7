// What a screen reader gets from every page of the sheet and every dialog: each object it can
// reach (shown and focusable, or offering an action) has a name, and each field and list is
// labelled by the label beside it. It walks whatever the page set holds, so a new page is
// checked the day it is added.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/controls/static_text.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

std::string Describe(QAccessibleInterface* item) {
    const QObject* object = item->object();
    return std::string(object ? object->metaObject()->className() : "?") + " '" +
           (object ? object->objectName().toStdString() : "") + "' role " +
           std::to_string(static_cast<int>(item->role()));
}

bool Actionable(QAccessibleInterface* item) {
    const auto* actions = item->actionInterface();
    return actions && !actions->actionNames().isEmpty();
}

// Every problem under root, one line each.
void Walk(QAccessibleInterface* item, std::vector<std::string>& problems) {
    if (!item || item->state().invisible) return;
    const auto state = item->state();
    const QString name = item->text(QAccessible::Name).trimmed();
    if ((state.focusable || Actionable(item)) && name.isEmpty())
        problems.push_back("no name: " + Describe(item));
    const auto role = item->role();
    // A field to fill or choose from needs the label beside it; a read-only text area that
    // only shows a report needs its name.
    const bool field =
        (role == QAccessible::EditableText && !state.readOnly) || role == QAccessible::ComboBox;
    if (field && item->relations(QAccessible::Label).isEmpty())
        problems.push_back("no label: " + Describe(item));
    for (int i = 0; i < item->childCount(); ++i) Walk(item->child(i), problems);
}

std::vector<std::string> ProblemsOf(QWidget* window) {
    std::vector<std::string> problems;
    Walk(QAccessible::queryAccessibleInterface(window), problems);
    return problems;
}

using Accessibility = test::GuiTest;

}  // namespace

TEST_F(Accessibility, EveryPageNamesWhatTheUserCanReach) {
    auto sheet = OpenSheet();
    for (int id = 0; id < static_cast<int>(PageId::Count); ++id) {
        CPspEx* page = sheet->Page(static_cast<PageId>(id));
        if (!page) continue;
        sheet->SetActivePage(page);
        for (const auto& problem : ProblemsOf(sheet.get()))
            ADD_FAILURE() << "page " << page->TemplateId() << ": " << problem;
    }
}

TEST_F(Accessibility, EveryDialogNamesWhatTheUserCanReach) {
    test::ForEachDialog([](QWidget* dialog, const std::string& name) {
        for (const auto& problem : ProblemsOf(dialog)) ADD_FAILURE() << name << ": " << problem;
    });
    SetPageType(20);
    OnHelpCommand(nullptr);
    ASSERT_TRUE(g_pHelpDlg);
    for (const auto& problem : ProblemsOf(g_pHelpDlg)) ADD_FAILURE() << "help: " << problem;
    DestroyHelpWindow();
}

// A label that sits beside every edit and list of a page, shown or not yet, names it.
TEST_F(Accessibility, EveryFieldHasItsLabel) {
    auto sheet = OpenSheet();
    for (int id = 0; id < static_cast<int>(PageId::Count); ++id) {
        CPspEx* page = sheet->Page(static_cast<PageId>(id));
        if (!page) continue;
        sheet->SetActivePage(page);
        const auto labels = page->findChildren<QLabel*>();
        std::vector<QWidget*> fields;
        for (auto* edit : page->findChildren<QLineEdit*>()) fields.push_back(edit);
        for (auto* list : page->findChildren<QComboBox*>()) fields.push_back(list);
        for (QWidget* field : fields) {
            const bool labelled = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
                return label->buddy() == field;
            });
            EXPECT_TRUE(labelled) << "page " << page->TemplateId() << ": field "
                                  << field->objectName().toStdString();
        }
    }
}

// The keyboard reaches every control a mouse can use, in the order the page lays them out.
TEST_F(Accessibility, TabWalksEveryControlInTemplateOrder) {
    auto sheet = OpenSheet();
    for (int id = 0; id < static_cast<int>(PageId::Count); ++id) {
        CPspEx* page = sheet->Page(static_cast<PageId>(id));
        if (!page) continue;
        sheet->SetActivePage(page);
        // The page's controls in the order the template made them, those a user can use.
        QStringList made, walked;
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool usable =
                control->isVisible() && control->isEnabled() &&
                !control->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                 qobject_cast<QComboBox*>(control));
            if (!usable) continue;
            EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus)
                << "page " << page->TemplateId() << ": " << control->objectName().toStdString();
            made << control->objectName();
        }
        if (made.isEmpty()) continue;
        QWidget* first = page->findChild<QWidget*>(made.front());
        QWidget* at = first;
        do {
            if (at->parentWidget() == page && made.contains(at->objectName()))
                walked << at->objectName();
            at = at->nextInFocusChain();
        } while (at != first && walked.size() < made.size());
        EXPECT_EQ(walked, made) << "page " << page->TemplateId();
    }
}

// A field that failed its check says why, in words, not only in red.
TEST_F(Accessibility, RefusedFieldSaysWhy) {
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->Page(PageId::StaticWan));
    CPspEx* page = sheet->Page(PageId::StaticWan);
    page->Control<QLineEdit>(6017)->setText("255.0.255.0");  // the subnet mask
    sheet->PressNext();
    auto* label = page->Control<CStaticText>(6012);
    EXPECT_EQ(label->toolTip(), Text(910012));
    EXPECT_EQ(label->accessibleDescription(), Text(910012));
    EXPECT_EQ(page->Control<QLineEdit>(6017)->accessibleDescription(), Text(910012));
    page->Control<QLineEdit>(6017)->setText("255.255.255.0");
    sheet->PressNext();
    EXPECT_TRUE(label->toolTip().isEmpty());
}

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv);
}
