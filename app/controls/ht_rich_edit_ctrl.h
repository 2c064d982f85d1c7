#pragma once
// The text area of the help window and of the running logs: coloured lines appended at the
// end, at most 2048 characters (the oldest lines go first), the newest line kept in view.

#include <QColor>
#include <QTextEdit>

namespace qarvel {

class CHTRichEditCtrl : public QTextEdit {
    Q_OBJECT

  public:
    static constexpr int kTextLimit = 2048;

    explicit CHTRichEditCtrl(QWidget* parent = nullptr);
    // A report box of a page or dialog, made at run time: control id, place in pixels, a
    // sunken frame, both scroll bars, 3-pixel margins and the wizard's font in bold.
    static CHTRichEditCtrl* CreateReport(QWidget* parent, int id, const QRect& place);

    // An invalid colour means the default character format.
    void AppendText(const QString& text, QColor color = QColor());
    // Suppresses painting while a burst of lines goes in.
    void SetFreeze(bool on);
    bool IsFrozen() const { return m_frozen; }
    int TextLength() const;

  private:
    void Insert(const QString& text, QColor color);
    // Drops whole lines from the top until at least characters are gone.
    void RemoveFirstLines(int characters);

    bool m_autoScroll = true;
    bool m_frozen = false;
    QTextCharFormat m_defaultFormat;
};

}  // namespace qarvel
