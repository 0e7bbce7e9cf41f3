#pragma once
#include <QDialog>
#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QRect;

// The face the message box and the yes/no box share: caption, fixed client size, the form font,
// the sunken Panel1 with the fixed 48 x 48 picture Image1, and on it the bold, centred, word-wrapped
// plain-text label at 72, 67.
namespace boxface {
struct Parts {
    QFrame* panel = nullptr;
    QLabel* image = nullptr;
    QLabel* label = nullptr;
};
Parts build(QDialog* box, const QString& caption, QSize clientSize, const QString& labelName, QSize labelSize,
            int standardPixmap);
// Width in pixels of the label's caption in Segoe UI 11 pt, the measure of the two-line rule.
int measuredWidth(const QLabel* label);
}

// Modal results of the two boxes, with the values the callers compare against.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The message box of both programs: a fixed icon, a bold centred text that moves up a little when
// it needs two lines, and one button. A caller creates it, sets caption and text, optionally turns
// the button into an OK button or the text red, shows it modally and releases it.
class TFormFehler : public QDialog {
    Q_OBJECT
public:
    enum ButtonKind { bkCancel, bkOK };

    // tavluxBuild: the scoreboard's build, whose text is one line high and never moves.
    explicit TFormFehler(QWidget* owner = nullptr, bool tavluxBuild = false);

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LFehler = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    // Cancel: "Abbrechen", answers Esc, result mrCancel. OK: "OK", default button, result mrOk.
    void setButtonKind(ButtonKind kind);
    ButtonKind buttonKind() const { return m_kind; }
    void setRed(bool red);
    bool isRed() const { return m_red; }
    bool tavluxBuild() const { return m_tavlux; }

    // Top of the text for the width its caption measures in Segoe UI 11 pt.
    static int labelTopForWidth(int width);
    int measuredTextWidth() const;

    // Shows the box modally; while the test seam is on, records it instead.
    int exec() override;

    static QString defaultCaption();
    static QString defaultText();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate();

    ButtonKind m_kind = bkCancel;
    bool m_red = false;
    bool m_tavlux = false;
    bool m_activated = false;
};

// Shows one message box over owner (the active window when none is given) and waits for it.
// An empty caption keeps "Fehler-Meldung", an empty text the box's default text.
void ZeigeMeldung(QWidget* owner, const QString& caption, const QString& text, bool okButton = false,
                  bool red = false);

// The platform's plain information message (not the message box above): the text with an OK
// button under the program's name. Recorded by the test seam as kind "info".
void ZeigeInfo(QWidget* owner, const QString& text);

// Notices that arrive on their own, not as the answer to a command of the user: the outcome of
// work done beside the user interface, a database found out of reach. In a window the user works
// in at the keyboard while such notices come (the match window: a goal key must never land in a
// box), they are shown beside the window without taking the keyboard; anywhere else they are the
// modal boxes they always were.
enum class HinweisArt {
    Meldung,   // the message box with its cancel button (kind "meldung" for the test seam)
    Info,      // the plain information message (kind "info")
    Fehler,    // the standard error box under the application name (kind "fehler")
    MeldungTavlux   // the message box in the scoreboard's build (kind "meldung")
};

// Marks `fenster` as a window that keeps the keyboard while it is visible. `freihalten` (in the
// window's own coordinates) is the part a notice does not cover while the screen has room
// elsewhere. The notices shown beside it close when it is hidden.
void BehaeltTastatur(QWidget* fenster, const QRect& freihalten);

// Marks `fenster` as a window of a program that never takes the keyboard by itself (the hall's
// scoreboard, at which nobody types): while it is visible, the notices of the program are shown
// as beside a window that keeps the keyboard, but centred on it, where a box of the window goes.
// Where no window of the program had the keyboard before, none takes it when a platform hands
// one to a notice.
void NimmtKeineTastatur(QWidget* fenster);

// Shows a box the caller has built and filled (over owner) as a notice that arrives on its own:
// beside or on the window that keeps the keyboard, as ZeigeHinweis says, and returned; with no
// such window it is shown modally, released, and nullptr is returned.
QWidget* ZeigeAlsHinweis(QWidget* owner, QDialog* box);

// Shows a notice that arrives on its own. While a window that keeps the keyboard is visible
// (owner's window, else any), the box is shown beside it, neither modal nor activated nor able
// to take the focus, and closed with the mouse; the call returns it at once. Otherwise the
// modal box is shown and waited for, and nullptr is returned, as also while the test seam is on
// (which records the notice as it records the modal box). `caption` is the message box's (an
// empty one keeps "Fehler-Meldung"); the other two kinds carry the application's name.
QWidget* ZeigeHinweis(QWidget* owner, HinweisArt art, const QString& caption, const QString& text);
