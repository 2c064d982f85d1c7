#include <gtest/gtest.h>

#include <QAbstractItemView>

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QFile>
#include <QSet>
#include <QToolTip>
#include "app/artwork.h"
#include "app/controls/auto_width_combo_box.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/welcome_page.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

using Controls = test::GuiTest;

int CentreX(QWidget* w) {
    return w->geometry().center().x();
}

}  // namespace

TEST_F(Controls, MessageDialogFlags) {
    struct Case {
        uint32_t flags;
        int icon;
        std::vector<const char*> captions;  // visible buttons
        std::vector<int> results;           // of each visible button
        int focused;                        // index of the button with the focus
    } cases[] = {
        {0x10, 812, {"&OK"}, {1}, 0},
        {0x43, 810, {"&Yes", "&No", "&Cancel"}, {6, 7, 2}, 0},
        {0x21, 813, {"&OK", "&Cancel"}, {1, 2}, 0},
        {0x32, 811, {"&OK"}, {1}, 0},                    // set 2 (abort, retry, ignore): OK alone
        {0x104, 810, {"&Yes", "&No"}, {6, 7}, 1},        // second button as default
        {0x205, 810, {"&Retry", "&Cancel"}, {4, 2}, 0},  // third default, two buttons: first
        {0x203, 810, {"&Yes", "&No", "&Cancel"}, {6, 7, 2}, 2},
        {0x90, 810, {"&OK"}, {1}, 0},  // unknown icon: information
    };
    for (const auto& c : cases) {
        for (std::size_t press = 0; press <= c.captions.size(); ++press) {
            CMsgDlg dialog("Caption", "Text", c.flags);
            dialog.Prepare();
            dialog.show();
            QApplication::processEvents();
            EXPECT_EQ(dialog.IconId(), c.icon);
            std::vector<QPushButton*> visible;
            for (int i = 0; i < 3; ++i)
                if (dialog.PushButton(i)->isVisible()) visible.push_back(dialog.PushButton(i));
            ASSERT_EQ(visible.size(), c.captions.size()) << std::hex << c.flags;
            for (std::size_t i = 0; i < visible.size(); ++i)
                EXPECT_EQ(visible[i]->text(), c.captions[i]);
            EXPECT_EQ(QApplication::focusWidget(), visible[c.focused]) << std::hex << c.flags;

            // One button sits in the middle, two are centred as a pair, three keep their places.
            const int middle = dialog.width() / 2;
            if (visible.size() == 1) {
                EXPECT_NEAR(CentreX(visible[0]), middle, 1);
            } else if (visible.size() == 2) {
                EXPECT_NEAR((visible[0]->geometry().left() + visible[1]->geometry().right()) / 2,
                            middle, 2);
            }
            if (press < visible.size()) {
                QTest::mouseClick(visible[press], Qt::LeftButton);
                EXPECT_EQ(dialog.Result(), c.results[press]);
            } else {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                EXPECT_EQ(dialog.Result(), 2);
            }
            EXPECT_FALSE(dialog.isVisible());
        }
    }
}

TEST_F(Controls, InputDialogTransfersTheTypedText) {
    // OK copies the text; the second button leaves the buffer empty; Enter is OK whatever.
    {
        CInputDlg dialog("Password", "Type it", 0x41);
        dialog.SetPassword(true);
        dialog.Prepare();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(dialog.Edit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(QApplication::focusWidget(), dialog.Edit());
        QTest::keyClicks(dialog.Edit(), "secret");
        QTest::mouseClick(dialog.PushButton(0), Qt::LeftButton);
        EXPECT_EQ(dialog.Result(), 1);
        EXPECT_STREQ(g_szInputText, "secret");
    }
    {
        CInputDlg dialog("Password", "Type it", 0x41);
        dialog.Prepare();
        dialog.show();
        EXPECT_EQ(g_szInputText[0], '\0');  // emptied when the prompt opens
        QTest::keyClicks(dialog.Edit(), "secret");
        QTest::mouseClick(dialog.PushButton(1), Qt::LeftButton);
        EXPECT_EQ(dialog.Result(), 2);
        EXPECT_EQ(g_szInputText[0], '\0');
    }
    {
        CInputDlg dialog("Password", "Type it", 0x44);  // Yes/No, but Enter is OK
        dialog.Prepare();
        dialog.show();
        dialog.Edit()->setText(QString(200, QChar(u'x')));
        QTest::keyClick(dialog.Edit(), Qt::Key_Return);
        EXPECT_EQ(dialog.Result(), 1);
        EXPECT_EQ(std::strlen(g_szInputText), 151u);
    }
    {
        // A cut never splits a character: 100 two-byte characters keep 75 of them.
        CInputDlg dialog("Password", "Type it", 0x41);
        dialog.Prepare();
        dialog.show();
        dialog.Edit()->setText(QString(100, QChar(0x00E9)));
        QTest::keyClick(dialog.Edit(), Qt::Key_Enter);
        EXPECT_EQ(std::strlen(g_szInputText), 150u);
    }
    // The seam answers a prompt as a user would.
    modal_seam::QueueAnswer(kIdOk, "typed");
    CInputDlg dialog("Password", "Type it", 0x41);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_STREQ(g_szInputText, "typed");
}

TEST_F(Controls, ImageButtonSettersRefuseBadValues) {
    CImageButton button("x");
    ASSERT_EQ(button.SetAlign(2), 0);
    ASSERT_EQ(button.SetPressedStyle(1), 0);
    EXPECT_NE(button.SetAlign(4), 0);
    EXPECT_NE(button.SetAlign(-1), 0);
    EXPECT_NE(button.SetPressedStyle(2), 0);
    EXPECT_NE(button.SetColor(6, Qt::red), 0);
    EXPECT_EQ(button.Align(), 2);
    EXPECT_EQ(button.PressedOffset(), QPoint(0, 2));
    EXPECT_EQ(button.SetPressedStyle(9), 0);
    EXPECT_EQ(button.PressedOffset(), QPoint(0, 0));
}

TEST_F(Controls, FlatButtonHighlightsWhileHovered) {
    QWidget page;
    page.resize(200, 100);
    auto* button = new CImageButton("Go", &page);
    button->setGeometry(10, 10, 80, 40);
    button->SetFlat(true);
    button->SetBtnCursor(700);
    button->SetColor(CImageButton::kBackHover, Qt::blue);
    button->SetColor(CImageButton::kTextHover, Qt::white);
    button->SetColor(CImageButton::kBackRest, Qt::gray);
    button->SetColor(CImageButton::kTextRest, Qt::black);
    page.show();
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button->CurrentTextColor(), QColor(Qt::black));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(button->CurrentTextColor(), QColor(Qt::white));
    EXPECT_EQ(button->CurrentBackColor(), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(button->CurrentBackColor(), QColor(Qt::gray));

    // A picture only: no click, no highlight.
    button->SetInactive(true);
    QSignalSpy clicks(button, &CImageButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button->IsHovered());
}

TEST_F(Controls, RichEditTrimsOldLinesAndKeepsTheNewestInView) {
    CHTRichEditCtrl edit;
    edit.resize(300, 120);
    edit.show();
    for (int i = 0; i < 200; ++i)
        edit.AppendText(QString("line %1 of the running log\n").arg(i, 3, 10, QChar('0')),
                        i % 2 ? QColor(255, 0, 0) : QColor());
    QApplication::processEvents();
    EXPECT_LT(edit.TextLength(), CHTRichEditCtrl::kTextLimit);
    const QString text = edit.toPlainText();
    EXPECT_TRUE(text.startsWith("line ")) << "whole lines go, never half of one";
    EXPECT_TRUE(text.endsWith("line 199 of the running log\n"));
    EXPECT_FALSE(text.contains("line 000"));
    EXPECT_EQ(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());

    // One text longer than the whole limit keeps its newest part.
    edit.AppendText(QString(3000, QChar('z')) + "END");
    EXPECT_LT(edit.TextLength(), CHTRichEditCtrl::kTextLimit);
    EXPECT_TRUE(edit.toPlainText().endsWith("zEND"));

    // Room is made by the fewest whole lines: a full report loses one line for two characters.
    CHTRichEditCtrl full;
    for (int i = 0; i < 1023; ++i) full.AppendText("a\n");
    ASSERT_EQ(full.TextLength(), 2046);
    full.AppendText("bb");
    EXPECT_EQ(full.TextLength(), 2046);
    EXPECT_TRUE(full.toPlainText().endsWith("a\nbb"));
    full.AppendText(QString(2040, QChar('c')));  // 2039 characters too many: 1020 lines go
    EXPECT_EQ(full.toPlainText(), "a\na\nbb" + QString(2040, QChar('c')));

    edit.SetFreeze(true);
    EXPECT_TRUE(edit.IsFrozen());
    edit.SetFreeze(false);
}

// A default button is framed in black like a focused one; its tip is never wider than 400
// pixels, however long the text.
TEST_F(Controls, ImageButtonDefaultFrameAndTooltipWidth) {
    QWidget window;
    window.resize(300, 200);
    auto* button = new CImageButton("Go", &window);
    button->setGeometry(10, 10, 120, 40);
    window.show();
    const auto topEdgeIsBlack = [&] {
        return button->grab().toImage().pixelColor(button->width() / 2, 0) == QColor(Qt::black);
    };
    EXPECT_FALSE(topEdgeIsBlack());
    button->SetDefault(true);
    EXPECT_TRUE(topEdgeIsBlack());

    const QString longText =
        QString("The router answers, but its Internet side is not up yet. ").repeated(4).trimmed();
    button->SetTooltipText(longText);
    EXPECT_EQ(button->toolTip(), longText) << "a screen reader gets the plain text";
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &hover);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label" && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), CImageButton::kTooltipWidth + 20);
    EXPECT_GT(tip->height(), 2 * button->fontMetrics().height()) << "wrapped";
    QToolTip::hideText();

    button->SetTooltipText("Short");
    EXPECT_EQ(button->ShownTooltip(), "Short");
}

TEST_F(Controls, StaticTextAndAutoWidthList) {
    CStaticText label;
    label.SetTextColor(QColor(0, 200, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 200, 0));
    label.SetRightAligned();
    EXPECT_TRUE(label.alignment() & Qt::AlignRight);

    // A narrow list opens as wide as its widest entry and a scroll bar: measured on the
    // opened list.
    CAutoWidthComboBox list;
    list.setFixedWidth(40);
    list.addItems({"short", "a much longer entry of the list"});
    list.show();
    list.showPopup();
    const QFontMetrics metrics(list.font());
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_GE(list.view()->width(),
              metrics.horizontalAdvance("a much longer entry of the list") + scrollBar);
    list.hidePopup();
}

namespace {

// True when image shows something: some opaque pixels and more than one colour.
bool ShowsSomething(const QImage& image) {
    QSet<QRgb> colours;
    bool opaque = false;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb pixel = image.pixel(x, y);
            opaque = opaque || qAlpha(pixel) == 255;
            colours.insert(pixel);
        }
    return opaque && colours.size() > 1;
}

}  // namespace

// Every picture a page shows is drawn, at the size in pixels its place on the page was made
// for; a number we do not ship gives nothing.
TEST_F(Controls, EveryPictureIsDrawnAtTheSizeOfItsPlace) {
    const struct {
        int id;
        QSize size;
    } pictures[] = {{500, {52, 52}},  {510, {520, 414}}, {4030, {56, 56}}, {4031, {56, 56}},
                    {4032, {56, 56}}, {4033, {235, 67}}, {4034, {262, 72}}};
    for (const auto& [id, size] : pictures) {
        const QPixmap picture = LoadBitmap(id);
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), size) << id;
        EXPECT_TRUE(ShowsSomething(picture.toImage())) << id << " is blank";
    }
    for (int id : {100, 101, 202, 4039, 4040, 810, 811, 812, 813}) {
        const QIcon icon = LoadIconById(id);
        EXPECT_TRUE(ShowsSomething(icon.pixmap(32, 32).toImage())) << id << " is blank";
    }
    EXPECT_TRUE(LoadBitmap(9999).isNull());
    EXPECT_TRUE(LoadIconById(9999).isNull());
}

// The build renders the pictures ahead: the welcome picture at the size the page shows it, the
// others at their own; the same pixels the SVG gives, and refused for any other size or when
// cut short.
TEST_F(Controls, PicturesBuiltAheadAreTheOnesThePagesShow) {
    const QSize size = CPspWelcome::SidePictureSize();
    for (const int ratio : {1, 2}) {
        const QString name = PrerenderedFileName(CPspWelcome::kSideBitmap, ratio);
        QFile file(QStringLiteral(QARVEL_PRERENDERED_DIR "/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        const QByteArray data = file.readAll();
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        const QImage kept = PrerenderedCovering(bytes, data.size(), size, ratio);
        ASSERT_FALSE(kept.isNull()) << "not made at the size the page asks for, ratio " << ratio;
        EXPECT_EQ(kept, RenderCovering(CPspWelcome::kSideBitmap, size, ratio)) << ratio;
        EXPECT_TRUE(PrerenderedCovering(bytes, data.size(), size + QSize(1, 0), ratio).isNull());
        EXPECT_TRUE(PrerenderedCovering(bytes, data.size(), size, ratio + 1).isNull());
        EXPECT_TRUE(PrerenderedCovering(bytes, data.size() - 1, size, ratio).isNull());
        EXPECT_TRUE(PrerenderedCovering(bytes, 15, size, ratio).isNull());
    }
    // Every other picture is made ahead at its own size, the same pixels the SVG gives (this
    // test links no copies, so it draws them from the SVG).
    for (const int id : {100, 101, 202, 500, 4030, 4031, 4032, 4033, 4034, 4039, 4040}) {
        ASSERT_TRUE(IsMadeAhead(id)) << id;
        for (const int ratio : {1, 2}) {
            QFile file(QStringLiteral(QARVEL_PRERENDERED_DIR "/") + PrerenderedFileName(id, ratio));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            const QByteArray data = file.readAll();
            const QImage kept =
                PrerenderedCovering(reinterpret_cast<const uchar*>(data.constData()), data.size(),
                                    ArtworkSize(id), ratio);
            ASSERT_FALSE(kept.isNull()) << id << " at ratio " << ratio;
            EXPECT_EQ(kept, RenderCovering(id, ArtworkSize(id), ratio)) << id << " at " << ratio;
        }
    }
    EXPECT_FALSE(IsMadeAhead(CPspWelcome::kSideBitmap));
    // Without a copy for this ratio the page still gets its picture, from the SVG.
    EXPECT_EQ(LoadBitmapCovering(CPspWelcome::kSideBitmap, size).deviceIndependentSize().toSize(),
              size);
}

int main(int argc, char** argv) {
    return qarvel::test::RunGuiTests(argc, argv);
}
