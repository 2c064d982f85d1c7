#pragma once
// The wizard's own message box and password prompt. They take the system message box's
// style flags (button set, icon, default button) and answer its result codes.

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace qarvel {

class CImageButton;
class CStaticText;

enum MessageResult { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

// The style flags, one of each kind joined with |: the button set, the icon, the default button.
enum MessageFlags : uint32_t {
    kButtonsOk = 0x00,
    kButtonsOkCancel = 0x01,
    kButtonsYesNoCancel = 0x03,
    kButtonsYesNo = 0x04,
    kButtonsRetryCancel = 0x05,
    kIconStop = 0x10,
    kIconQuestion = 0x20,
    kIconWarning = 0x30,
    kIconInformation = 0x40,
    kDefaultSecond = 0x100,
    kDefaultThird = 0x200,
};
inline constexpr uint32_t kButtonsMask = 0x0F, kIconMask = 0xF0, kDefaultMask = 0xF00;

// The typed text of the last password prompt, in the locale's 8-bit encoding.
inline constexpr std::size_t kInputTextSize = 152;
extern char g_szInputText[kInputTextSize];

// The window a message box belongs to: the modal wizard (or box) on screen, else the active
// window. As its parent the box stays over it and is its dialog on every desktop.
QWidget* DialogOwner();

class CMsgDlg : public QDialog {
    Q_OBJECT

  public:
    // The button set's own captions.
    CMsgDlg(const QString& caption, const QString& text, uint32_t flags);
    // The caller's captions, as they are: an empty one leaves its button without a label.
    CMsgDlg(const QString& caption, const QString& text, uint32_t flags, const QString& first,
            const QString& second, const QString& third);

    // Runs the dialog and answers the result code (not QDialog's result).
    int DoModal();
    // What DoModal runs before showing: controls, captions, placement, focus.
    void Prepare();

    int ButtonSet() const { return m_buttonSet; }
    int IconId() const { return m_iconId; }
    int Result() const { return m_result; }
    QPushButton* PushButton(int index) const;  // 0, 1, 2

  protected:
    using Captions = std::optional<std::array<QString, 3>>;  // none: the set's own
    CMsgDlg(const QString& caption, const QString& text, uint32_t flags,
            const Captions& captions);
    // The password prompt (its own template, with an edit box) rather than the message box.
    virtual bool IsPrompt() const { return false; }
    virtual void OnButton(int index);
    void keyPressEvent(QKeyEvent* event) override;
    void Finish(int result);

    QString m_caption, m_text, m_captions[3];
    int m_buttonSet = 0;
    int m_iconId = 810;
    int m_defaultButton = 0;  // 0 first, 1 second, 2 third
    int m_result = kIdCancel;
    uint32_t m_flags = 0;
    bool m_password = false;  // the prompt's edit box shows stars
    bool m_prepared = false;
    int m_pushIds[3];
    int m_textId, m_iconButtonId;
};

class CInputDlg : public CMsgDlg {
    Q_OBJECT

  public:
    CInputDlg(const QString& caption, const QString& text, uint32_t flags);
    CInputDlg(const QString& caption, const QString& text, uint32_t flags, const QString& first,
              const QString& second, const QString& third);
    void SetPassword(bool on) { m_password = on; }
    QLineEdit* Edit() const;

  protected:
    bool IsPrompt() const override { return true; }
    void OnButton(int index) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void TransferText();
};

int ShowMessage(const QString& caption, const QString& text, uint32_t flags);
int ShowMessageEx(const QString& caption, const QString& text, uint32_t flags, const QString& first,
                  const QString& second, const QString& third);

// The exit question; true only for Yes. Its texts are loaded once by the sheet.
void LoadExitTexts();
bool ConfirmExit();

// Test seam: the next modal dialogs answer from this queue instead of waiting for a user.
// For a prompt answered with OK, input becomes g_szInputText.
namespace modal_seam {
struct Shown {
    QString caption, text;
    uint32_t flags;
    std::vector<QString> buttons;  // the labels of the buttons shown, left to right
};
void QueueAnswer(int result, const std::string& input = {});
bool HasAnswers();
void Clear();
// Every dialog answered from the queue, oldest first.
const std::vector<Shown>& Answered();
// For tests that run the program itself: QARVEL_MODAL_ANSWERS="6,2" queues those answers,
// and every dialog answered from them is written to stderr as "dialog: caption | text".
void QueueFromEnvironment();
// Writes "event: what" to stderr when QARVEL_MODAL_ANSWERS is set (for those tests).
void Report(const char* what);
}  // namespace modal_seam

}  // namespace qarvel
