#include "app/controls/ht_rich_edit_ctrl.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/page_template.h"

namespace qarvel {

CHTRichEditCtrl::CHTRichEditCtrl(QWidget* parent) : QTextEdit(parent) {
    setUndoRedoEnabled(false);
    setReadOnly(true);
    // Read-only, but Ctrl+A and Ctrl+C still work.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setCursorWidth(0);
    m_defaultFormat = currentCharFormat();
}

CHTRichEditCtrl* CHTRichEditCtrl::CreateReport(QWidget* parent, int id, const QRect& place) {
    auto* report = new CHTRichEditCtrl(parent);
    report->setObjectName(QString::number(id));
    report->setGeometry(place);
    report->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report->document()->setDocumentMargin(3);
    QFont bold = WizardFont();
    bold.setBold(true);
    report->setFont(bold);
    return report;
}

int CHTRichEditCtrl::TextLength() const {
    // Line breaks count as one character each, as in the text the user sees.
    return document()->characterCount() - 1;
}

void CHTRichEditCtrl::SetFreeze(bool on) {
    m_frozen = on;
    viewport()->setUpdatesEnabled(!on);
    if (!on) viewport()->update();
}

void CHTRichEditCtrl::RemoveFirstLines(int characters) {
    // Whole lines from the top, as few as free the room, in one edit: the document lays its
    // text out again after every edit, so removing them one by one costs the square.
    int removed = 0;
    QTextBlock block = document()->firstBlock();
    while (block.isValid() && removed < characters) {
        removed += block.length();  // with its line break
        block = block.next();
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    if (block.isValid())
        cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    else
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CHTRichEditCtrl::Insert(const QString& text, QColor color) {
    QString piece = text;
    // A text that cannot fit at all keeps its newest part.
    if (piece.size() >= kTextLimit) piece = piece.right(kTextLimit - 1);
    const int excess = TextLength() + int(piece.size()) - (kTextLimit - 1);
    if (excess > 0 && TextLength() > 0) RemoveFirstLines(excess);

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format = m_defaultFormat;
    if (color.isValid()) format.setForeground(color);
    cursor.insertText(piece, format);
}

void CHTRichEditCtrl::AppendText(const QString& text, QColor color) {
    if (text.isEmpty()) return;
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    const int firstVisible = bar->value();
    const QTextCursor selection = textCursor();

    Insert(text, color);

    if (m_autoScroll && atBottom) {
        bar->setValue(bar->maximum());
    } else {
        setTextCursor(selection);
        bar->setValue(firstVisible);
    }
}

}  // namespace qarvel
