#pragma once
// The scoreboard window of Tavlux: what the hall sees. It never writes game data; it reads the
// court's display row, the options row, the layout rows and the standings, and re-reads after
// the database events that the matchday program's signal procedures post.
#include "db/query.h"
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QTimer;
class TFormFehler;
class TDraw3D;
class TImage;
class TLabel;
class TMyThreadTimer;
class TFensterAktivierung;
namespace db { class Events; }

class TFormKorvatSpiel;

// Set once when the window is created and never changed afterwards.
extern QString Flaeche;        // court value "0": parameter of every court query; events end in 1
extern QString Zweitanzeige;   // "1": the main layout (names without the "Zweit:" prefix)
extern QString gedreht;        // "ja": the left of the scoreboard shows the display row's right team
extern TMyThreadTimer* Timer;  // the countdown timer, created at the first activation
extern TFormKorvatSpiel* FormKorvatSpiel;

// One row of the layout table as the scoreboard reads it; empty texts stand for null too.
struct TDarstellungZeile {
    QString name, links, oben, breite, hoehe, farbe, farbeBlitztabelle, groesse, sichtbar, ausblenden,
        ausrichtung, text;
    QByteArray bildBlob;
    bool bildBlobNull = true;
};

class TFormKorvatSpiel : public QDialog {
    Q_OBJECT
public:
    // FormCreate: court values, placement on the second monitor when there is one (maximised,
    // without border), resolution warning. Needs DMTavlux.
    explicit TFormKorvatSpiel(QWidget* owner = nullptr);
    ~TFormKorvatSpiel() override;   // FormDestroy

    static constexpr int CanvasWidth = 1920;
    static constexpr int CanvasHeight = 1080;

    // The 1920 x 1080 surface every element is placed on, at one pixel per pixel.
    QWidget* Zeichenflaeche = nullptr;

    TLabel *LWettbewerb, *LKurznameLinks, *LKurznameRechts, *LLangnameLinks, *LLangnameRechts, *LToreLinks,
        *LToreRechts, *LTrennungTore, *LHalbzeit, *LHaelfte, *LZeit, *LSpielname, *LTextSpiele, *LTextPunkte,
        *LTextTore, *LTextDiff;
    std::array<TLabel*, 8> LPlatz{}, LPunkte{}, LTore{}, LTorDiff{}, LAnzSpiele{};
    std::array<TImage*, 8> GPlatz{};
    TImage *GrafikLinks, *GrafikRechts, *Bild, *Logo, *Logo2, *Logo3, *Logo4;
    TDraw3D* DrawLinie;
    QMenu* PMKorvatspiel;
    QAction* Schliessen1;
    db::Events* IBEventsKorvatSpiel;

    db::Query IBQTore;
    db::Query IBQOptionenKorvat;
    db::Query IBQKorvatDarstellung;
    db::Query IBQKorvatDarstellungEinfueg;
    db::Query IBUKorvatDarstellung;   // insert of a row for a name a look-up did not find
    db::Query IBQWettbewerb;
    db::Query IBQGrafikLinks;
    db::Query IBQGrafikRechts;
    db::Query IBQTabellenAnzeige;

    std::int32_t Minuten = 0;
    std::int32_t Sekunden = 0;
    std::uint32_t Radballzeit = 0;
    std::uint32_t Startzeit = 0;
    bool WarEntscheidungsspiel = false;

    // Activation and its counterpart; run by TFensterAktivierung (see there for when).
    void FormActivate();
    void FormDeactivate();
    void Initialisieren();
    void DEin(const QString& name);
    void Schliessen1Click();
    void IBEventsKorvatSpielEventAlert(const QString& EventName);
    void IBEventsKorvatSpielError();

    // Outage: the board has lost its events or could not read, and the connection is gone. It
    // tries again every WiederholungsIntervall ms while it is shown (a full activation: events,
    // display row, standings); the first success ends the outage.
    static constexpr int WiederholungsIntervall = 2500;
    bool getrennt() const { return m_getrennt; }

    // Game data.
    void HoleTore();
    void HoleNurTore();
    void SetzeAnzeigeMannschaftenNamen();

    // Clock.
    void ZeitStarten();      // the StartZeit event of a row without the clock columns
    void TimerEvent(TMyThreadTimer* Sender);
    void Countdownschritt();
    // Follows the clock columns of the display row just read: running, the countdown from the
    // match window's start tick and length; standing, its stored time. False when the row has
    // none of them (nothing is changed then).
    bool UhrAusZeile();

    // Layout elements.
    void SetzeTextFeld(const QString& Feldbezeichnung, TLabel* Feldname, bool Blitztabelle);
    void SetzeLinie(const QString& Feldbezeichnung, TDraw3D* Feldname, bool Blitztabelle);
    void SetzeBild(const QString& Feldbezeichnung, TImage* Feldname);
    void SetzeBildTabelle(const QString& Feldbezeichnung, TImage* Feldname);

    // Standings.
    void TabelleAnzeigen();
    void LeereTabelle();

    QColor Hintergrundfarbe() const;
    const QList<TDarstellungZeile>& Darstellung() const { return m_darstellung; }
    bool aktiv() const;

    // "Bildschirmauflösung …": the platform's plain message with an OK button, shown on owner
    // without taking the keyboard; recorded as kind "nachricht" while the dialog test seam is on.
    static void ZeigeNachricht(QWidget* owner, const QString& text);

    // Shows the board and waits until it is closed.
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // After the alert handler has dealt with an event (also one without effect).
    void ereignisBehandelt(const QString& name);

private:
    void Aktiviert();   // FormActivate, reporting a failure once rather than at every re-activation
    // Runs steps that read the database: a failure that leaves the connection closed starts or
    // continues the outage and goes no further; any other failure reaches the caller.
    void Lesen(const std::function<void()>& schritte);
    void EreignisBehandeln(const QString& EventName);
    void Verbindungsverlust();   // the outage begins, or goes on
    void Verbunden();            // it is over
    void Wiederholen();
    void Restzeit();   // Minuten, Sekunden and LZeit from the running countdown
    void ZeitZeigen(std::uint32_t ms);   // Minuten, Sekunden and LZeit for a time left
    void GespeicherteZeit();             // the same for the time the display row stores
    void DarstellungLesen();
    const TDarstellungZeile* Suche(const QString& name) const;
    const TDarstellungZeile* Nachschlagen(const QString& name);   // inserts a row when missing
    // Steps shared by text fields and the bar: look-up, visibility, colour, place, width, height.
    template <typename Feld>
    std::optional<TDarstellungZeile> Grundlage(const QString& Feldbezeichnung, Feld* Feldname, bool Blitztabelle);
    bool RegelV(const TDarstellungZeile& z) const;
    QColor Farbregel(const TDarstellungZeile& z, bool Blitztabelle) const;
    QString Option(const QString& spalte) const;
    QString Tore(const QString& spalte) const;
    void SetzeHintergrund(const QColor& farbe);
    void TabellenRegel();
    void Teamgrafik(const QString& element, TImage* grafik, db::Query& abfrage, const QString& mannschaft);
    bool BildLaden(TImage* ziel, const QByteArray& daten, bool teamgrafik, const QString& element);
    void TimerAnlegen();

    QList<TDarstellungZeile> m_darstellung;
    TFensterAktivierung* m_aktivierung = nullptr;
    QString m_letzterAktivierungsfehler;
    QColor m_hintergrund = Qt::white;
    bool m_getrennt = false;
    bool m_meldungGezeigt = false;   // in this outage
    QTimer* m_wiederholung = nullptr;
    QPointer<TFormFehler> m_fehlerBox;
    QString m_aufloesung;   // the resolution message, said at the first showing
};
