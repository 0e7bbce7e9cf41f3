#pragma once
#include "db/query.h"
#include "matchday/kospielenschnittstelle.h"
#include "platform/audio.h"
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QBuffer;
class QButtonGroup;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TMyThreadTimer;

// A static text of the match window that reports a double click.
class TSpielText : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doppelklick();
protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The match window: the scorer plays one game in it from kick-off to the final whistle. The
// caller sets Wettbew, Spiel and Bereitsgespielt and shows it modally; the window loads itself
// from the database when shown, drives the scoreboard through the court's display row and the
// signal procedures, and is left only by OK or Abbrechen with the clock stopped.
//
// The game lives in the window: every command changes the window first and then hands the
// window's state to the data module's writer, which writes it on a thread and a connection of its
// own, in order, the newest state last; the window never waits on the database longer than a
// moment (AntwortWarteMs). What is not yet written is owed: while the database cannot be reached
// the window says so once and writes the current state again every few seconds, and a write not
// back within kKeineAntwortMs counts as the database not answering. Commands that must be stored
// to take effect (OK, Abbrechen, halves, overtime, side change) say that they did not when the
// database is found out of reach at once, and can be repeated; OK and Abbrechen that wait on a
// database that does not answer say so and close the window once their write is done. Their
// write is the window's last: nothing it owed is written after it.
//
// Created but never shown, with only Wettbew set, it serves XMLLiveStandard alone.
class TFormSpielen : public QDialog, public TSpielenSchnittstelle {
    Q_OBJECT
public:
    explicit TFormSpielen(QWidget* owner = nullptr);   // FormCreate
    ~TFormSpielen() override;                           // FormDestroy

private:
    int MRest = 0;               // remaining playing time of the current half
    int SRest = 0;
    quint32 Startzeit = 0;       // tick counter at the start of the running countdown
    quint32 Radballzeit = 0;     // its length in ms
    QString MLinksId;            // team ids as shown left and right
    QString MRechtsId;

public:
    int TLinks = 0;              // goals of the side shown left
    int TRechts = 0;
    bool SeitenTausch = false;   // team 2 is shown on the left
    int MVLRechts = 0;           // injury time left
    int SVLRechts = 0;
    int MPausenZeit = 0;         // half-time pause left
    int SPausenZeit = 0;
    QString Wettbew;             // wettbewerb.id; set by the caller
    int Verletzungszeit = 0;     // injury allowance in minutes
    QString Spiel;               // spiele.spiel_id; set by the caller
    bool Bereitsgespielt = false;
    QString Tore1Alt;            // tore1/tore2 as they were when the window was shown
    QString Tore2Alt;

    // Components, named as the window's parts are named everywhere else.
    QWidget* ToolBar1 = nullptr;
    QToolButton* SBSpielprotokollinformationen = nullptr;
    QToolButton* SBKartenvergebenLinks = nullptr;
    QToolButton* SBToorLinks = nullptr;
    QToolButton* SBHalzeitWechseln = nullptr;
    QToolButton* SBToorRechts = nullptr;
    QToolButton* SBKartenvergebenrechts = nullptr;
    QToolButton* SBVierMeter = nullptr;

    TSpielText* STMannschaftLinks = nullptr;
    TSpielText* StaticText1 = nullptr;        // "-" between the names
    TSpielText* STMannschaftrechts = nullptr;
    TSpielText* STSpielstandlinks = nullptr;
    TSpielText* StaticText2 = nullptr;        // ":" between the scores
    TSpielText* STSpielstandrechts = nullptr;
    TSpielText* STHalbzeit = nullptr;
    QLabel* StaticText3 = nullptr;            // ". Hälfte"
    QLabel* StaticText4 = nullptr;            // " Restspielzeit"
    TSpielText* STSpielzeit = nullptr;
    QLabel* StaticText5 = nullptr;            // "VL-Zeit"
    TSpielText* STVLZeitrechts = nullptr;
    QLabel* StaticText6 = nullptr;            // "Halbzeit"
    TSpielText* STPausenZeit = nullptr;
    QLabel* StAnspiel = nullptr;

    QButtonGroup* Gruppe1 = nullptr;          // the four clock buttons: exactly one is down
    QToolButton* SBStarten = nullptr;
    QToolButton* SBAnhalten = nullptr;
    QToolButton* SBVLZeitrechts = nullptr;
    QToolButton* SBHalbzeit = nullptr;

    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAbbrechen = nullptr;

    // While the database lacks part of the window's state: writes it again every few seconds.
    QTimer* TimerNachholen = nullptr;

    QMenu* PMSpiel = nullptr;
    QAction* N2HalbzeitSetzen1 = nullptr;
    QAction* Verlaengerung = nullptr;
    QAction* TorLinks = nullptr;
    QAction* TorRechts = nullptr;
    QAction* N4MeterSchiessen1 = nullptr;
    QAction* TorLinksZurueck = nullptr;
    QAction* TorRechtsZurueck = nullptr;
    QAction* Anhalten = nullptr;
    QAction* Starten = nullptr;
    QAction* Halbzeit = nullptr;
    QAction* HalbzeitEnde = nullptr;
    QAction* Verletzung = nullptr;
    QAction* Restspielzeit = nullptr;
    QAction* VLZeitrechts = nullptr;
    QAction* Pausenzeit = nullptr;
    QAction* Seite = nullptr;
    QAction* TabelleAnzeigen = nullptr;
    QAction* SpielAnzeigen = nullptr;

    // The window's own statements, each in a transaction of its own.
    db::Query IBQWettb;
    db::Query IBQSpiel;
    db::Query IBQOptionen;

    // Display row and signals.
    void SetzeAnzeigeKomplett(bool AnzeigeEvent) override;
    void SetzeSpielStart();
    void SpielAnzeigenClick();
    void TabelleAnzeigenClick();

    // Game clock.
    QString UhrAbwaerts(int& M, int& S);
    void UhrStarten();
    void UhrAnhalten();
    void UhrStoppen();
    bool SpielzeitLaeuft() const;
    void SetzeMenue();
    void TimerEvent();
    void SBStartenClick();
    void StartenClick();
    void SBAnhaltenClick();
    void AnhaltenClick();
    void VerletzungRechtsClick();
    void SBHalbzeitClick();

    // Ending the game.
    void BitBtnOKClick();
    void BitBtnAbbrechenClick();

    // Goals.
    void TorLinksClick();
    void TorRechtsClick();
    void TorLinksZurueckClick();
    void TorRechtsZurueckClick();

    // Halves, overtime, sides.
    void HalbzeitEndeClick();
    void SBHalbzeitWechselnClick();
    void VerlaengerungClick();
    void SeiteClick();
    void MHalbzeitClick();

    // Clock corrections.
    void RestspielzeitClick();
    void VLZeitClick();
    void PausenzeitClick();

    // The window's state that the database still lacks, written again now (TimerNachholen).
    void Nachholen();
    // Parts of the window's state not yet in the database (Teil flags); 0 when it has all.
    unsigned Offen() const { return m_offen | m_unterwegs; }

    // Live publication.
    void SetzeBlitzdaten(bool Aktuell);
    // The live XML is built by the writer and goes to the data module's publisher once built, also
    // when the window is gone by then. Fehler, when given, takes a failure to build it, whenever
    // it comes (it must not need the window); else it is thrown to the caller, who then waits a
    // moment for it.
    void XMLLiveStandard(std::function<void(const db::Error*)> Fehler = {});

    // Dialogs of the cards, the goal protocol, the shoot-out and the referees.
    void ToreProtokollieren(bool VierMeter, const QString& Spielseite);
    void SBKartenvergebenLinksClick();
    void SBKartenvergebenrechtsClick();
    void SBVierMeterClick();
    void SBSpielprotokollinformationenClick();

    // What the window's dialogs read and change while it plays.
    QWidget* HoleFenster() override { return this; }
    QString HoleSpiel() const override { return Spiel; }
    QString HoleMLinksId() const override { return MLinksId; }
    QString HoleMRechtsId() const override { return MRechtsId; }
    int HoleMRest() const override { return MRest; }
    bool HoleSeitenTausch() const override { return SeitenTausch; }
    int HoleTLinks() const override { return TLinks; }
    int HoleTRechts() const override { return TRechts; }
    void SetzeTLinks(int tore) override { TLinks = tore; }
    void SetzeTRechts(int tore) override { TRechts = tore; }
    QString HoleSTHalbzeit() const override;
    QString HoleSTMannschaftLinks() const override;
    QString HoleSTMannschaftrechts() const override;
    QString HoleSTSpielstandlinks() const override;
    QString HoleSTSpielstandrechts() const override;
    void SetzeSTSpielstandlinks(const QString& text) override;
    void SetzeSTSpielstandrechts(const QString& text) override;
    void SetzeStAnspiel(const QString& text) override;
    QString HoleReihenFolge() const override { return Spielwert(QStringLiteral("reihenfolge")); }
    QString HoleMannschaft1() const override { return Spielwert(QStringLiteral("mannschaft1")); }
    QString HoleMannschaft2() const override { return Spielwert(QStringLiteral("mannschaft2")); }
    QString HoleBlitztabelle() const override { return Option(QStringLiteral("Blitztabelle")); }
    void SetzeToreSofort() override;

    // The clock text: minutes, ":" and two-digit seconds (7:05, 0:00, 12:30).
    static QString ZeitText(int M, int S);

    // The program ends with the game open: the game ends as leaving the window ends it. The game
    // row gets back the result a game played before had when the window was shown; a game without
    // one keeps the goals counted so far, not played, so that it opens again from them. Then the
    // window closes (display row deleted, SPIELENDE1). Nothing is shown, since nobody may be there
    // to close a box; what fails is written to the error output.
    void Programmende();

    // Test seams: run after every signal procedure was executed and committed (on the writer's
    // thread, before its next statement), and right after OK has stored the result.
    static std::function<void()> NachSignal;
    static std::function<void()> NachErgebnis;

    // How long a command waits for what it handed to the writer before it goes on without the
    // answer (which is then handled as it arrives).
    static constexpr int kAntwortWarteMs = 100;
    static int AntwortWarteMs;   // kAntwortWarteMs
    // A write not back after this long: the database does not answer.
    static constexpr int kKeineAntwortMs = db::Database::kFensterFristMs;
    // Writes handed over whose answer has not been handled yet.
    bool Unterwegs() const { return !m_laufend.empty(); }
    // Why the window did not load its game when the database could not be reached as it opened
    // (the database layer's words); empty when it loaded it, or failed otherwise (said then).
    QString NichtGeladen() const { return m_nichtGeladen; }

public slots:
    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Which countdown runs, to take its last value when it is stopped.
    enum class Countdown { Keiner, Spielzeit, VLZeit, Pause };

public:
    // The parts of the window's state the database receives, in the order they are written.
    enum Teil : unsigned {
        TeilTore = 1,          // tore1/tore2 of the game row (immediate score write)
        TeilAnzeige = 2,       // the court's display row
        TeilTor1 = 4,          // TOR1
        TeilSpielstart = 8,    // SPIELSTART1
        TeilUhr = 16,          // STARTZEIT1 while the playing time runs, else STOPZEIT1
        TeilBlitz = 32,        // the game row for the live standings
        TeilHalbzeit = 64,     // halbzeittore1/halbzeittore2 of the game row (second half)
    };

private:
    // What a command that changes the course of the game changes in the window, to take it back
    // when its write fails.
    struct Stand {
        QString halbzeit, haelfte, spielzeit, nameLinks, nameRechts, standLinks, standRechts, linksId, rechtsId;
        int mRest = 0, sRest = 0, tLinks = 0, tRechts = 0;
        bool tausch = false;
    };
    Stand HoleStand() const;
    void SetzeStand(const Stand& s);

    // What the court index selects, from a fixed table: option, table procedure, sound column.
    struct Flaeche {
        QString gedreht;
        QString tabelle;
        QString ton;
    };
    static Flaeche Spielflaechenwerte();

    void BaueFenster();
    void BaueMenue();
    void FormActivate();
    void FormClose(std::function<void(const db::Error*)> Fertig);
    void KartenZeilen();
    void TabellenAnfrage();
    // Statement parameters taken on this thread, set on the writer's (nullopt: NULL).
    using Parameter = std::vector<std::pair<QString, std::optional<QString>>>;
    void SetzeAnzeige(const QString& Option, Parameter& Einfuegen) const;
    Parameter AnzeigeZeile() const;
    struct Zustand;
    std::shared_ptr<Zustand> HoleZustand(unsigned Teile) const;
    // The one writer of the window's state: adds Teile to what the database lacks and hands all
    // of it, as the window stands now, to the writer (unless a write of it is under way: the
    // newest state follows once that is back). Schreibe keeps it as owed when the database cannot
    // be reached (reported once, written again by TimerNachholen); SchreibeOffenes throws.
    void Schreibe(unsigned Teile);
    void SchreibeOffenes(unsigned Teile);
    void SendeZustand();
    void ZustandZurueck(const Zustand& z, const db::Error* e);
    // On the writer's thread: the parts of z, each marked once written; the first that fails ends
    // it with everything after it.
    static void SchreibeZustand(db::Database& d, Zustand& z);
    // The window's last write (OK's result, Abbrechen's restore): from here until it is back
    // nothing owed is written (m_beendet). What is owed goes into it, before Schreiben, as far as
    // Mit says, as the window stands now; a value the database refuses there does not stop it.
    // Fertig runs with its outcome and the rows Schreiben changed. Until the game is over, what
    // was owed is owed again.
    void LetzterAuftrag(unsigned Mit, std::function<int(db::Database&)> Schreiben,
                        std::function<void(const db::Error*, int)> Fertig);
    // Hands Schreiben to the writer; Fertig runs on this thread with its outcome (nullptr: done),
    // in the order handed over, when Abwarten or the window's poll finds it back.
    void Gib(std::function<void(db::Database&)> Schreiben, std::function<void(const db::Error*)> Fertig);
    // Waits at most AntwortWarteMs for what is handed over and handles what is back; true when
    // nothing is under way any more.
    bool Abwarten();
    void Abholen();
    void KeineAntwort();
    // The database found out of reach: the retry runs, and the first time it is said (by e's
    // report, or already by the command that found it when e is null).
    void Ausfall(const db::Error* e);
    // Everything owed is written: the outage is over, its notice goes.
    void AusfallVorbei();
    // A command that changes the course of the game: Aendern changes the window, Teile are its
    // writes. When they fail at once, the window is taken back and the command can be repeated.
    bool Verlauf(const QString& Was, unsigned Teile, const std::function<void()>& Aendern);
    // OK and Abbrechen: Schreiben ends the game in the database, as the window's last write with
    // Mit of what is owed (LetzterAuftrag); Nicht says that it did not (the database out of reach);
    // Danach runs once it is stored, with the rows it changed, and closes the window (false: it
    // stays open). Nothing changes the window meanwhile.
    void Beende(unsigned Mit, std::function<int(db::Database&)> Schreiben, const QString& Nicht,
                std::function<bool(int)> Danach);
    void LadeSpielendeTon();
    void LautstaerkeSchritt();
    void Signal(db::StoredProc& Prozedur);
    void SeitenWechseln();
    bool UhrSteht(const QString& Meldung);
    bool KeineUhrLaeuft();
    void Korrektur(const QString& Titel, int& M, int& S, TSpielText* Anzeige, bool Spielzeit);
    void TorZaehlen(bool Links, int Schritt);
    void NimmLaufendeUhr();
    // Runs a command of the scorer (none while OK or Abbrechen waits); Behandle runs any handler:
    // what it throws is reported, and a database found out of reach is the outage.
    void Sicher(const std::function<void()>& Handler);
    void Behandle(const std::function<void()>& Handler);
    void NamenAnpassen();
    void StelleSpielzeileWiederHer();
    // The game row's result as it was when the window was shown, with the played flag given. With
    // MitSpielstand a side whose goals the window changed gets the window's count instead.
    std::function<int(db::Database&)> ZeileWieGezeigt(const QString& Gespielt, bool GespieltNull,
                                                      bool MitSpielstand = false);
    // The game in the window is over once its end is stored: nothing of it is owed or written any
    // more, the live publication (Veroeffentlichen) and the closing steps (display row deleted,
    // SPIELENDE1) are tried, and what they cannot do while the database is out of reach goes with
    // the next game's opening (which rewrites the court's row and signals the scoreboard) and the
    // next publication (which sends the complete state). Gespeichert says what is stored already;
    // with Melden false failures go to the error output instead of a box. The publication goes out
    // once built, also after the window is gone; a failure to build it that comes after the window
    // stopped waiting is said alone, as a notice.
    void Abschliessen(const QString& Gespeichert, bool Veroeffentlichen, bool Melden = true);
    static void Melde(const QString& Text, bool Box);
    // Goals of a side as stored: empty, "*" (team did not appear) and a count below zero read as 0.
    static int ToreGespeichert(const QString& text);

    int SpielzeitMinuten() const;
    QString Spielwert(const QString& Feld) const;
    QString Option(const QString& Feld) const;
    static QString LiveUpload();
    QWidget* MeldungsBesitzer();

    bool m_aktiviert = false;
    bool m_spielGeladen = false;    // the activation ran to its end: the window plays the game
    QString m_nichtGeladen;
    bool m_gespieltBeimZeigen = false;
    QString m_gespieltAlt;
    QString m_spielendeAlt;
    bool m_tore1Null = false;       // the row held NULL there, restored as NULL
    bool m_tore2Null = false;
    bool m_spielendeNull = false;
    bool m_gespieltNull = false;
    bool m_blitzGeschrieben = false;
    bool m_tonErzeugt = false;
    Countdown m_laeuft = Countdown::Keiner;
    unsigned m_offen = 0;           // Teil flags the database lacks
    bool m_gemeldet = false;        // the database out of reach was reported
    QPointer<QWidget> m_ausfallHinweis;   // its notice beside the window, while it is up
    bool m_geschlossen = false;
    bool m_blitzAktuell = true;     // the owed live standings row is the running game's
    QString m_halbzeitTore1;        // the owed half-time score, team 1's first
    QString m_halbzeitTore2;

    // What is handed to the writer and not yet handled here, in order.
    struct Laufend {
        unsigned long long nummer;
        std::shared_ptr<std::optional<db::Error>> fehler;
        std::function<void(const db::Error*)> fertig;
        QElapsedTimer seit;
    };
    std::deque<Laufend> m_laufend;
    QTimer* TimerAntwort = nullptr;   // looks for answers while writes are under way
    unsigned m_unterwegs = 0;         // Teil flags of the state write under way
    bool m_zustandUnterwegs = false;
    // The window's last write is under way (OK, Abbrechen, the row given back after a failed
    // opening): nothing changes the game, nothing owed is written.
    bool m_beendet = false;
    QPointer<QWidget> m_wartetHinweis;
};

// The match window on screen; the caller stores each new one here.
extern TFormSpielen* FormSpielen;
// The match window's thread timer.
extern TMyThreadTimer* Timer;
// The end-of-play sound of the court, copied from the options row at each showing.
extern QBuffer* ZeitStream;
// The playable stream made from it; 0 while none.
extern platform::audio::Handle SoundStream;
// Output volume saved around the volume step.
extern float LautStaerke;
// The volume step of the current start was done.
extern bool SoundGesetzt;
