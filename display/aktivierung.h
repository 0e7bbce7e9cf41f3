#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// When a window of Tavlux counts as the program's active window: from its showing until another
// window of the program opens over it, and again from the moment that window closes; closing it
// ends its activation. Focus going to another program (KorvatSpiel on the other monitor) and
// coming back from it changes nothing, so the scoreboard keeps its events while the scorer works.
// Popup menus and tool tips do not count as windows over it. When a window over it closes that had
// the keyboard, the keyboard goes back where it was before: to this window, or, where this window
// takes no keyboard, to the other program's window that had it.
class TFensterAktivierung : public QObject {
    Q_OBJECT
public:
    TFensterAktivierung(QWidget* fenster, std::function<void()> aktivieren, std::function<void()> deaktivieren);
    ~TFensterAktivierung() override;

    bool aktiv() const { return m_aktiv; }
    // The windows its activation steps opened (the box of a failed activation), while they are
    // open; the window closes them when what they report is over.
    QList<QWidget*> vonAktivierungGeoeffnet() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gezeigt(QWidget* w);
    void verborgen(QWidget* w);
    void pruefen();
    void aktivieren();
    void deaktivieren();

    QWidget* m_fenster;
    std::function<void()> m_onAktivieren, m_onDeaktivieren;
    bool m_aktiv = false;
    bool m_pruefungAnstehend = false;
    bool m_inAktivierung = false;
    bool m_tastaturZurueck = false;   // a window closed over it had the keyboard
    QList<QPointer<QWidget>> m_darueber;   // windows of the program opened over it, not yet closed
    QList<QPointer<QWidget>> m_vonAktivierung;
};
