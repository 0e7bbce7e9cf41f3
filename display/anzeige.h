#pragma once
#include <QMainWindow>
#include <QStringList>

class QAction;
class QPushButton;
class QScreen;
class QTimer;
class TFensterAktivierung;

// The launcher of Tavlux, the program's main window. Started without arguments (as the matchday
// program starts it) it opens the scoreboard at once and again whenever it is closed; with any
// argument it waits for "Anzeige Starten".
//
// Started without arguments it brings the scoreboard back by itself: while the database cannot
// be reached it tries again on the scoreboard's interval, says so once (the box of its failed
// activation), and once the database answers it closes that box and opens the scoreboard.
class TFormTavlux : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate: starts the database server when none answers, sizes and places the window.
    explicit TFormTavlux(const QStringList& arguments, QWidget* parent = nullptr);
    ~TFormTavlux() override;

    QPushButton* Anzeigen = nullptr;
    QAction* AnzeigeStarten = nullptr;
    QAction* Beenden = nullptr;
    QAction* Info = nullptr;

    void FormActivate();
    void AnzeigenClick();
    void BeendenClick();
    void InfoClick();
    void TavluxStarten();

    // The pid of the server this window started, 0 when one was running already or none could
    // be started.
    qint64 gestarteterServer() const { return m_server; }

    // Size and place as on the second monitor when there is one: (monitor width - 400) x
    // (monitor height - 200) at (200, 100) from the monitor's corner.
    static QRect Platzierung();
    // The monitor it is placed on: the second when there are two or more, else the only one.
    static QScreen* Monitor();

    // The database could not be reached at the last activation or attempt; attempts run.
    bool getrennt() const { return m_getrennt; }

protected:
    void closeEvent(QCloseEvent* event) override;   // FormClose
    void showEvent(QShowEvent* event) override;

private:
    void Aktiviert();   // FormActivate; a failure is reported once per outage
    void Verbindungsverlust();
    void Verbunden();
    void Wiederholen();
    void ServerStarten();
    void Platzieren();
    void StartenWennFrei();

    QStringList m_argumente;
    TFensterAktivierung* m_aktivierung = nullptr;
    qint64 m_server = 0;
    bool m_nochmalStarten = false;
    bool m_platziert = false;
    bool m_getrennt = false;
    QTimer* m_wiederholung = nullptr;
    QString m_letzterAktivierungsfehler;
};

extern TFormTavlux* FormTavlux;
