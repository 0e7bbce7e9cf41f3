/*
 * Shows one court's game, countdown and standings on the hall's screen. Activation reads the
 * layout rows, places the fields by them, registers the court's database events and loads game and
 * standings; after that an event rereads what it concerns. Both paths run inside Lesen, which
 * tells a lost connection from other errors and starts a retry timer, and a retry is simply
 * another activation. The layout is cached in m_darstellung, and IBQTore holds the court's current
 * game row, which most rules consult, so it has to be opened before they run. The clock is worked
 * out from a start tick and a length, not by counting timer calls.
 */
#include "display/kospiel.h"
#include "common/dialogseam.h"
#include "common/info.h"
#include "common/mifehler.h"
#include "common/wexeltimer.h"
#include "db/events.h"
#include "display/aktivierung.h"
#include "display/anzeige.h"
#include "display/anzeigefelder.h"
#include "display/dmanzeige.h"
#include "display/farben.h"
#include "platform/tickcounter.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <stdexcept>

// The court as text, counted from 0, while the event names count from 1. Set by the constructor.
QString Flaeche;
QString Zweitanzeige;
// With "ja" the board shows the row's right team on the left and the other way round.
QString gedreht;
// One countdown timer for the whole process. TimerAnlegen creates it as a child of the window, and
// the destructor deletes it only if it belongs to the window being destroyed.
TMyThreadTimer* Timer = nullptr;
TFormKorvatSpiel* FormKorvatSpiel = nullptr;

namespace {

// Sets how often the time is redrawn, not how fast it runs: a late or lost call costs no time,
// because Restzeit reads the tick counter anew.
constexpr int kCountdownIntervall = 30;

// The constructor's initialiser list already goes through here, so a missing data module ends in
// an exception instead of a null dereference.
db::Database& datenbank()
{
    if (!DMTavlux)
        throw std::logic_error("TFormKorvatSpiel needs the data module DMTavlux");
    return DMTavlux->IBDBKorvat;
}

// A position, size or font column: its default when empty, else its integer value.
int ganzzahl(const QString& wert, int leer)
{
    // Only a truly empty column gets the default. One holding just blanks is trimmed to nothing,
    // fails the conversion and throws, while " 40 " gives 40.
    if (wert.isEmpty())
        return leer;
    bool ok = false;
    const int v = wert.trimmed().toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(wert));
    return v;
}

// Pads the seconds but not the minutes: 7 and 5 give "7:05", 12 and 30 give "12:30".
QString zeitText(std::int32_t minuten, std::int32_t sekunden)
{
    return QString::number(minuten) + (sekunden > 9 ? QStringLiteral(":") : QStringLiteral(":0"))
           + QString::number(sekunden);
}

// A countdown length from a row outside the data model (negative, or beyond 31 bits of
// milliseconds, more than 35791 minutes) is cut to the model: the clock neither fails nor counts up.
std::uint32_t begrenzt(qint64 ms)
{
    // For example -5000 becomes 0, and 36000 minutes, 2160000000 ms, become 2147483647.
    return static_cast<std::uint32_t>(std::clamp<qint64>(ms, 0, std::numeric_limits<std::int32_t>::max()));
}

// The fonts the layouts were drawn with, on this system's metric-compatible faces.
void schriftenEinrichten()
{
    // The static makes the substitutions once per process, however many windows are created.
    static const bool eingerichtet = [] {
        QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)eingerichtet;
}

// The layout rows that FormActivate inserts when they are missing. Rows outside this list, such as
// those of places 1 to 4, are inserted by Nachschlagen when a field first asks for them.
const QStringList& seedNamen()
{
    static const QStringList namen = [] {
        QStringList n{QStringLiteral("Linie-Spiel")};
        // Six names for each of the places 5 to 8, from "Grafik5-Spiel" to "Anzahlspiele8-Spiel".
        for (int i = 5; i <= 8; ++i)
            for (const char* stamm : {"Grafik", "Platz", "Punkte", "Tore", "Tordifferenz", "Anzahlspiele"})
                n << QStringLiteral("%1%2-Spiel").arg(QLatin1String(stamm)).arg(i);
        n << QStringLiteral("TextSpiele-Spiel") << QStringLiteral("TextPunkte-Spiel") << QStringLiteral("TextTore-Spiel")
          << QStringLiteral("TextDifferenz-Spiel") << QStringLiteral("Zweit:TextSpiele-Spiel")
          << QStringLiteral("Zweit:TextPunkte-Spiel") << QStringLiteral("Zweit:TextTore-Spiel")
          << QStringLiteral("Zweit:TextDifferenz-Spiel");
        return n;
    }();
    return namen;
}

}

// Creates the widgets once and leaves them where they are; their positions, colours and texts come
// from the layout rows on activation. None of the queries is opened here, so an unreachable
// database does not show before then.
TFormKorvatSpiel::TFormKorvatSpiel(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint),
      IBQTore(datenbank(), QStringLiteral("select * from anzeigetore where flaeche = :flaeche")),
      IBQOptionenKorvat(datenbank(), QStringLiteral("select * from optionen")),
      IBQKorvatDarstellung(datenbank(), QStringLiteral("select * from darstellung order by name")),
      IBQKorvatDarstellungEinfueg(datenbank(),
          QStringLiteral("insert into darstellung (darstellung_id, name, ausblenden, sichtbar) "
                         "values (null, :text, '0', '0')")),
      IBUKorvatDarstellung(datenbank(),
          QStringLiteral("insert into darstellung (AUSBLENDEN, AUSRICHTUNG, BILD, BREITE, DARSTELLUNG_ID, FARBE, "
                         "GROESSE, HOEHE, LINKS, NAME, OBEN, SICHTBAR, TEXT) values (:AUSBLENDEN, :AUSRICHTUNG, "
                         ":BILD, :BREITE, :DARSTELLUNG_ID, :FARBE, :GROESSE, :HOEHE, :LINKS, :NAME, :OBEN, "
                         ":SICHTBAR, :TEXT)")),
      IBQWettbewerb(datenbank(),
          QStringLiteral("select w.wettbewerbsname, w.nameanzeige, w.id from anzeige a, wettbewerb w "
                         "where a.flaeche = :Flaeche and a.art = 'TabelleSpiel' and a.wettbewerb_id = w.id")),
      IBQGrafikLinks(datenbank(),
          QStringLiteral("select v.grafikblob, l.bildblob from mannschaften m join vereine v on "
                         "m.vereine_id = v.vereine_id left outer join lv l on v.lv_id = l.lv_id "
                         "where m.mannschaften_id = :Mannschaft")),
      IBQGrafikRechts(datenbank(), IBQGrafikLinks.sql()),
      // Every team of the court that counts in the competition (ausserkonkurrenz "0", empty or
      // null), also one whose club has no regional association or no club row: dropping it would
      // leave a gap in the places.
      IBQTabellenAnzeige(datenbank(),
          QStringLiteral("select t.punkte1, t.punkte2, t.tore1, t.tore2, t.tordifferenz, t.platz, t.anzspiele, "
                         "t.wettbewerb_id, t.mannschaften_id, t.flaeche, v.grafik, v.grafikblob, m.name, l.bildblob "
                         "from tabellenanzeige t "
                         "join mannschaften m on m.mannschaften_id = t.mannschaften_id "
                         "left outer join vereine v on v.vereine_id = m.vereine_id "
                         "left outer join lv l on l.lv_id = v.lv_id "
                         "where t.flaeche = :Flaeche "
                         "and (m.ausserkonkurrenz is null or m.ausserkonkurrenz in ('', '0')) "
                         "order by t.platz, t.punkte1 desc, t.tordifferenz desc, t.tore1 desc, m.name"))
{
    // Has to come before the first setFont, so that the substitute faces are known when the font
    // is looked up.
    schriftenEinrichten();
    setObjectName(QStringLiteral("FormKorvatSpiel"));
    setWindowTitle(QStringLiteral("Tavlux"));
    // The hall's screen never takes the keyboard from the scorer by appearing; clicked, it does.
    // Nor do the boxes it shows on its own (see exec() for why it is not a modal window).
    setAttribute(Qt::WA_ShowWithoutActivating);
    NimmtKeineTastatur(this);

    // 1. The court and its layout.
    Flaeche = QStringLiteral("0");
    Zweitanzeige = QStringLiteral("1");
    gedreht = QStringLiteral("ja");

    QFont schrift(QStringLiteral("Arial Narrow"));
    schrift.setBold(true);
    setFont(schrift);
    setAutoFillBackground(true);
    SetzeHintergrund(Qt::white);

    Zeichenflaeche = new QWidget(this);
    Zeichenflaeche->setObjectName(QStringLiteral("Zeichenflaeche"));
    // Fixed to the size the layouts were drawn for, whatever the monitor has, so the positions in
    // the rows are used without scaling.
    Zeichenflaeche->setGeometry(0, 0, CanvasWidth, CanvasHeight);
    Zeichenflaeche->setAutoFillBackground(true);

    auto label = [&](const char* name) { return new TLabel(QString::fromLatin1(name), Zeichenflaeche); };
    auto bild = [&](const QString& name, bool stretch = true) { return new TImage(name, Zeichenflaeche, stretch); };

    // Pictures first, so the texts stand in front of them where they overlap.
    Bild = bild(QStringLiteral("Bild"), false);
    Bild->setAutoSize(true);
    Logo = bild(QStringLiteral("Logo"));
    Logo2 = bild(QStringLiteral("Logo2"));
    Logo3 = bild(QStringLiteral("Logo3"));
    Logo4 = bild(QStringLiteral("Logo4"));
    GrafikLinks = bild(QStringLiteral("GrafikLinks"));
    GrafikRechts = bild(QStringLiteral("GrafikRechts"));
    for (int i = 0; i < 8; ++i)
        GPlatz[i] = bild(QStringLiteral("GPlatz%1").arg(i + 1));
    DrawLinie = new TDraw3D(QStringLiteral("DrawLinie"), Zeichenflaeche);

    LWettbewerb = label("LWettbewerb");
    LLangnameLinks = label("LLangnameLinks");
    LLangnameRechts = label("LLangnameRechts");
    LKurznameLinks = label("LKurznameLinks");
    LKurznameRechts = label("LKurznameRechts");
    LToreLinks = label("LToreLinks");
    LToreRechts = label("LToreRechts");
    LTrennungTore = label("LTrennungTore");
    // A default text. SetzeTextFeld replaces it only when the layout row has a text of its own, so
    // it survives the repeated layout passes.
    LTrennungTore->setCaption(QStringLiteral(":"));
    LHalbzeit = label("LHalbzeit");
    LHaelfte = label("LHaelfte");
    // Stands behind LHalbzeit, which holds just the number, so the two fields together read like
    // "1. Halbzeit".
    LHaelfte->setCaption(QStringLiteral(". Halbzeit"));
    LZeit = label("LZeit");
    LSpielname = label("LSpielname");
    LTextSpiele = label("LTextSpiele");
    LTextPunkte = label("LTextPunkte");
    LTextTore = label("LTextTore");
    LTextDiff = label("LTextDiff");
    // Index 0 is place 1: the arrays count from 0, the object names and layout rows from 1.
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::number(i + 1);
        LPlatz[i] = new TLabel(QStringLiteral("LPlatz") + n, Zeichenflaeche);
        LPunkte[i] = new TLabel(QStringLiteral("LPunkte") + n, Zeichenflaeche);
        LTore[i] = new TLabel(QStringLiteral("LTore") + n, Zeichenflaeche);
        LTorDiff[i] = new TLabel(QStringLiteral("LTorDiff") + n, Zeichenflaeche);
        LAnzSpiele[i] = new TLabel(QStringLiteral("LAnzSpiele") + n, Zeichenflaeche);
    }

    PMKorvatspiel = new QMenu(this);
    PMKorvatspiel->setObjectName(QStringLiteral("PMKorvatspiel"));
    Schliessen1 = new QAction(QStringLiteral("Schliessen"), this);
    Schliessen1->setObjectName(QStringLiteral("Schliessen1"));
    Schliessen1->setShortcut(QKeySequence(Qt::Key_Escape));
    Schliessen1->setShortcutContext(Qt::WindowShortcut);
    connect(Schliessen1, &QAction::triggered, this, [this] { Schliessen1Click(); });
    PMKorvatspiel->addAction(Schliessen1);
    // Added to the window as well as to the menu, so that Escape closes the window without the
    // menu being open.
    addAction(Schliessen1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PMKorvatspiel->popup(mapToGlobal(pos)); });

    IBEventsKorvatSpiel = new db::Events(datenbank(), this);
    IBEventsKorvatSpiel->setObjectName(QStringLiteral("IBEventsKorvatSpiel"));
    // The number that comes with the name is ignored: the handlers read the current rows instead
    // of adding up events.
    connect(IBEventsKorvatSpiel, &db::Events::eventAlert, this,
            [this](const QString& name, int) { IBEventsKorvatSpielEventAlert(name); });
    // The box is shown from the event loop, never from inside the listener's delivery.
    connect(IBEventsKorvatSpiel, &db::Events::error, this, [this](const QString&) { IBEventsKorvatSpielError(); },
            Qt::QueuedConnection);
    // Keeps firing inside a modal box's event loop, so an open error box does not stop it.
    m_wiederholung = new QTimer(this);
    m_wiederholung->setObjectName(QStringLiteral("Wiederholung"));
    // Only set up here. Verbindungsverlust starts it, and Verbunden or Wiederholen stops it.
    m_wiederholung->setInterval(WiederholungsIntervall);
    connect(m_wiederholung, &QTimer::timeout, this, [this] { Wiederholen(); });

    // 2.-4. The second monitor when there is one, else the only one; another resolution than
    // the layouts' is reported and the window is shown all the same.
    const QList<QScreen*> monitore = QGuiApplication::screens();
    QScreen* monitor = TFormTavlux::Monitor();   // where the launcher sits too
    // Without a screen the window keeps its default geometry and no resolution is reported.
    if (monitor) {
        setScreen(monitor);
        // Desktop coordinates: a second monitor to the right of a 1920 wide one starts at x 1920,
        // so the top left corner is what puts the window on it.
        setGeometry(QRect(monitor->geometry().topLeft(), monitor->geometry().size()));
        const bool passt = monitor->geometry().size() == QSize(CanvasWidth, CanvasHeight);
        // Said once the window is up, on it: a box shown before would stand behind it.
        if (!passt)
            m_aufloesung = monitore.size() >= 2
                               ? QStringLiteral("Bildschirmauflösung des 2. Monitors muss 1920 x 1080 sein!")
                               : QStringLiteral("Bildschirmauflösung muss 1920 x 1080 sein!");
    }
    // After the geometry, so that the window is maximised on the monitor it was just moved to.
    setWindowState(Qt::WindowMaximized);

    // Created last, since an activation may call Aktiviert from here on, and that uses the labels,
    // the events and the retry timer made above.
    m_aktivierung = new TFensterAktivierung(this, [this] { Aktiviert(); }, [this] { FormDeactivate(); });
}

TFormKorvatSpiel::~TFormKorvatSpiel()
{
    // No activation bookkeeping while the window is being torn down.
    delete m_aktivierung;
    // aktiv() tests this pointer and answers false from now on.
    m_aktivierung = nullptr;
    // FormDestroy.
    if (Timer && Timer->parent() == this) {
        // Stopped before it is deleted, so that no further tick calls back into a window that is
        // going away.
        Timer->SetEnabled(false);
        delete Timer;
        // TimerAnlegen creates a timer only while this is null; a stale pointer would be used by
        // the next window.
        Timer = nullptr;
    }
    if (IBEventsKorvatSpiel->registered()) {
        // With the connection gone, unregistering may fail, and an exception leaving a destructor
        // would end the program.
        try {
            IBEventsKorvatSpiel->unregisterEvents();
        } catch (...) {
        }
    }
    if (FormKorvatSpiel == this)
        FormKorvatSpiel = nullptr;
}

void TFormKorvatSpiel::ZeigeNachricht(QWidget* owner, const QString& text)
{
    const QString titel = QCoreApplication::applicationName();
    // With the seam enabled the message is only recorded and no box opens.
    if (dialogseam::enabled()) {
        dialogseam::record({QStringLiteral("nachricht"), titel, text, true, false});
        return;
    }
    ZeigeAlsHinweis(owner, new QMessageBox(QMessageBox::NoIcon, titel, text, QMessageBox::Ok, owner));
}

void TFormKorvatSpiel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown several times. The exchange empties the text before the box is opened,
    // so the resolution is reported once, even if another show event arrives meanwhile.
    if (!m_aufloesung.isEmpty())
        ZeigeNachricht(this, std::exchange(m_aufloesung, QString()));
}

int TFormKorvatSpiel::exec()
{
    // Shown and waited for as a modal window is, but not made modal: the toolkit asks the window
    // manager to activate every modal window it shows, which would hand the scorer's keyboard to
    // the hall's screen. Nothing of the program lies beside it to be blocked: the launcher is
    // behind it, and the boxes it shows are its own.
    QPointer<TFormKorvatSpiel> selbst = this;
    QEventLoop schleife;
    // Either signal ends the wait. Without the second one, a window deleted without being finished
    // would leave the loop running for good.
    connect(this, &QDialog::finished, &schleife, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &schleife, &QEventLoop::quit);
    // Clears the result of an earlier run, so that it cannot be taken for this one's.
    setResult(0);
    show();
    // If the window was closed again during show(), its finished signal has already passed and the
    // loop would wait for nothing.
    if (isVisible())
        schleife.exec(QEventLoop::DialogExec);
    return selbst ? selbst->result() : 0;
}

bool TFormKorvatSpiel::aktiv() const { return m_aktivierung && m_aktivierung->aktiv(); }

void TFormKorvatSpiel::SetzeHintergrund(const QColor& farbe)
{
    // Kept besides the palette so that Hintergrundfarbe can return it. The drawing area fills
    // itself from the palette it inherits from this window and so takes the same colour.
    m_hintergrund = farbe;
    QPalette p = palette();
    p.setColor(QPalette::Window, farbe);
    setPalette(p);
}

QColor TFormKorvatSpiel::Hintergrundfarbe() const { return m_hintergrund; }

void TFormKorvatSpiel::Aktiviert()
{
    // A lost connection is dealt with inside Lesen and goes no further; AktivierungAusfuehren sees
    // only the errors that Lesen passes on, such as an unusable layout value.
    AktivierungAusfuehren([this] { Lesen([this] { FormActivate(); }); }, m_letzterAktivierungsfehler, this);
}

// Runs a reading step and draws a conclusion about the connection from how it ends. Success, and
// also a failure with the connection still open, count as connected; a failure with the connection
// closed counts as an outage and is not rethrown.
void TFormKorvatSpiel::Lesen(const std::function<void()>& schritte)
{
    try {
        schritte();
    } catch (...) {
        // A statement that finds the connection lost drops it, and one that cannot connect leaves
        // it closed: the database cannot be reached. A value the board cannot use, or a refused
        // statement, keeps the connection and is reported as before.
        if (!datenbank().connected()) {
            Verbindungsverlust();
            // From the event loop, not from inside the read that failed; at most once per outage
            // (the listener usually reports the same loss a moment later).
            if (!m_meldungGezeigt)
                QMetaObject::invokeMethod(this, [this] { if (m_getrennt) IBEventsKorvatSpielError(); },
                                          Qt::QueuedConnection);
            return;
        }
        // The database did answer, so an outage ends here too, before the error goes on to the
        // caller.
        Verbunden();
        throw;
    }
    Verbunden();
}

void TFormKorvatSpiel::Verbindungsverlust()
{
    if (m_getrennt)
        return;
    m_getrennt = true;
    // Reached once per outage. Starting a running timer would begin its interval again, so
    // repeated reports of the loss must not push the retry back.
    m_wiederholung->start();
}

void TFormKorvatSpiel::Verbunden()
{
    if (!m_getrennt)
        return;
    // Lesen calls this after every step that got through; only the first one after an outage comes
    // this far. Both flags are reset so that the next outage starts the retries and shows its box
    // again.
    m_getrennt = false;
    m_meldungGezeigt = false;
    m_wiederholung->stop();
    // The box says the board has lost the game; it follows it again, so the box goes.
    if (m_fehlerBox)
        m_fehlerBox->done(mrCancel);
}

void TFormKorvatSpiel::Wiederholen()
{
    if (!m_getrennt || !isVisible()) {
        // A hidden window has nobody to show the game to, and a restored connection needs no
        // retry, so either one stops the timer.
        m_wiederholung->stop();
        return;
    }
    // The whole activation: events registered, layout, display row and standings read anew.
    Aktiviert();
}

// Reads everything anew and must be repeatable, since it runs on every activation and on every
// retry. An exception from any step leaves the later ones undone.
void TFormKorvatSpiel::FormActivate()
{
    // 1.
    setCursor(Qt::BlankCursor);
    // 2. and 3.
    DarstellungLesen();
    // Suche looks only in the cached rows, so they must have been read just before; with an empty
    // cache each activation would insert all these names again.
    for (const QString& name : seedNamen())
        if (!Suche(name))
            DEin(name);
    // 4.
    WarEntscheidungsspiel = false;
    // 5.
    for (int i = 0; i < 8; ++i) {
        // TabelleAnzeigen hides the places it has no team for but leaves their captions, so the
        // texts of earlier standings are removed here.
        LTorDiff[i]->setCaption(QString());
        LAnzSpiele[i]->setCaption(QString());
        LPlatz[i]->setCaption(QString());
        LPunkte[i]->setCaption(QString());
        LTore[i]->setCaption(QString());
        GPlatz[i]->hide();
    }
    for (TLabel* l : {LWettbewerb, LSpielname, LTextSpiele, LTextPunkte, LTextTore, LTextDiff})
        l->setCaption(QString());
    // 6.
    Initialisieren();
    // 7.
    const TDarstellungZeile* hintergrund = Suche(QStringLiteral("Hintergrund-Spiel"));
    // A missing row or an empty colour gives black. Suche is used rather than Nachschlagen, so a
    // missing background row is not inserted.
    SetzeHintergrund(hintergrund && !hintergrund->farbe.isEmpty() ? StringToColor(hintergrund->farbe) : QColor(Qt::black));
    // 8.
    SetzeTextFeld(QStringLiteral("Halbzeit"), LHalbzeit, false);
    // From here each call places one field by its layout row and inserts the row, switched off, if
    // there is none. It needs the game row that Initialisieren has opened, because RegelV asks it
    // for the visibility.
    SetzeTextFeld(QStringLiteral("Name-Lang-Links"), LLangnameLinks, false);
    SetzeTextFeld(QStringLiteral("Name-Lang-Rechts"), LLangnameRechts, false);
    SetzeTextFeld(QStringLiteral("Name-Kurz-Links"), LKurznameLinks, false);
    SetzeTextFeld(QStringLiteral("Name-Kurz-Rechts"), LKurznameRechts, false);
    SetzeTextFeld(QStringLiteral("Tore-Links"), LToreLinks, false);
    SetzeTextFeld(QStringLiteral("Tore-Rechts"), LToreRechts, false);
    SetzeTextFeld(QStringLiteral("Text: Hälfte"), LHaelfte, false);
    SetzeTextFeld(QStringLiteral("Zeit"), LZeit, false);
    SetzeTextFeld(QStringLiteral("Trennung-Tore"), LTrennungTore, false);
    SetzeBild(QStringLiteral("Bild-Spiel"), Bild);
    SetzeBild(QStringLiteral("Logo-Spiel"), Logo);
    SetzeBild(QStringLiteral("Logo2-Spiel"), Logo2);
    SetzeBild(QStringLiteral("Logo3-Spiel"), Logo3);
    SetzeBild(QStringLiteral("Logo4-Spiel"), Logo4);
    SetzeTextFeld(QStringLiteral("Wettbewerb-Spiel"), LWettbewerb, false);
    // Placed here and once more by TabelleAnzeigen, which hides these headings first and brings
    // them back only when the standings have rows.
    SetzeTextFeld(QStringLiteral("TextSpiele-Spiel"), LTextSpiele, false);
    SetzeTextFeld(QStringLiteral("TextPunkte-Spiel"), LTextPunkte, false);
    SetzeTextFeld(QStringLiteral("TextTore-Spiel"), LTextTore, false);
    SetzeTextFeld(QStringLiteral("TextDifferenz-Spiel"), LTextDiff, false);
    SetzeLinie(QStringLiteral("Linie-Spiel"), DrawLinie, false);
    // 9. to 11.
    HoleTore();
    // After HoleTore, because the standings highlight the two teams of the game row read there.
    TabelleAnzeigen();
    TimerAnlegen();
}

void TFormKorvatSpiel::TimerAnlegen()
{
    // The existing timer stays as it is, running or not, so this can be called before every start.
    // HoleTore may have created and started it already when FormActivate gets here.
    if (Timer)
        return;
    Timer = new TMyThreadTimer(this);
    Timer->SetInterval(kCountdownIntervall);
    Timer->OnTimer = [this](TMyThreadTimer* sender) { TimerEvent(sender); };
}

void TFormKorvatSpiel::FormDeactivate()
{
    // Events posted from now on are lost; the next activation reads everything anew.
    try {
        IBEventsKorvatSpiel->unregisterEvents();
    } catch (...) {
        // The mouse pointer comes back even when unregistering fails; the error still goes on to
        // the caller.
        unsetCursor();
        throw;
    }
    unsetCursor();
}

// Inserts a layout row with only its name and both switches at "0". Nothing checks here for an
// existing row, so the caller has to ask Suche first.
void TFormKorvatSpiel::DEin(const QString& name)
{
    IBQKorvatDarstellungEinfueg.setParam(QStringLiteral("text"), name);
    IBQKorvatDarstellungEinfueg.exec();
    TDarstellungZeile z;
    z.name = name;
    z.ausblenden = QStringLiteral("0");
    z.sichtbar = QStringLiteral("0");
    // Appended after the insert has gone through, so a refused insert leaves no row in the cache.
    // Afterwards Suche finds the name without another read.
    m_darstellung.append(z);
}

// Opens the options and the game row, which the layout rules consult, and registers the court's
// events. FormActivate calls it before it places any field.
void TFormKorvatSpiel::Initialisieren()
{
    if (!datenbank().connected())
        return;
    IBQOptionenKorvat.open();
    IBQTore.setParam(QStringLiteral("flaeche"), Flaeche);
    IBQTore.open();
    // Read a second time so that the cache holds the rows just inserted as the database stored
    // them.
    DarstellungLesen();

    // Court "0" listens to "Spielstart1", "Tor1" and so on, so the events of other courts do not
    // arrive here.
    const QString nummer = QString::number(Flaeche.toInt() + 1);
    QStringList namen;
    // The last four names have no branch in EreignisBehandeln; they lead only to the
    // ereignisBehandelt signal.
    for (const char* stamm : {"Spielstart", "Tor", "Spielende", "StartZeit", "StopZeit", "Diashow", "Tabelle",
                              "LeereBildschirm", "TabelleSpiel"})
        namen << QLatin1String(stamm) + nummer;
    // A retry or a second activation comes here with the old registration possibly still in place;
    // it is dropped before the names are replaced.
    if (IBEventsKorvatSpiel->registered())
        IBEventsKorvatSpiel->unregisterEvents();
    IBEventsKorvatSpiel->setEvents(namen);
    IBEventsKorvatSpiel->registerEvents();
}

void TFormKorvatSpiel::DarstellungLesen()
{
    IBQKorvatDarstellung.open();
    // Collected in a local list and handed over at the end, so a read that fails halfway leaves
    // the previous layout in use.
    QList<TDarstellungZeile> zeilen;
    zeilen.reserve(IBQKorvatDarstellung.recordCount());
    for (IBQKorvatDarstellung.first(); !IBQKorvatDarstellung.eof(); IBQKorvatDarstellung.next()) {
        const db::Query& q = IBQKorvatDarstellung;
        TDarstellungZeile z;
        z.name = q.text(QStringLiteral("name"));
        z.links = q.text(QStringLiteral("links"));
        z.oben = q.text(QStringLiteral("oben"));
        z.breite = q.text(QStringLiteral("breite"));
        z.hoehe = q.text(QStringLiteral("hoehe"));
        z.farbe = q.text(QStringLiteral("farbe"));
        z.farbeBlitztabelle = q.text(QStringLiteral("farbeblitztabelle"));
        z.groesse = q.text(QStringLiteral("groesse"));
        z.sichtbar = q.text(QStringLiteral("sichtbar"));
        z.ausblenden = q.text(QStringLiteral("ausblenden"));
        z.ausrichtung = q.text(QStringLiteral("ausrichtung"));
        z.text = q.text(QStringLiteral("text"));
        // Kept apart from the data, because SetzeBild hides the picture on null, while data it
        // cannot recognise leaves the earlier picture standing.
        z.bildBlobNull = q.isNull(QStringLiteral("bildblob"));
        z.bildBlob = q.blob(QStringLiteral("bildblob"));
        zeilen.append(z);
    }
    m_darstellung = zeilen;
}

// Compares the name exactly, letter case included; of several rows with one name the first wins.
// The pointer leads into m_darstellung and is invalid once a row is appended or the layout reread,
// which is why callers copy the row before they work with it.
const TDarstellungZeile* TFormKorvatSpiel::Suche(const QString& name) const
{
    for (const TDarstellungZeile& z : m_darstellung)
        if (z.name == name)
            return &z;
    return nullptr;
}

// Like Suche, but adds a missing row, switched off, to the database and the cache. It still
// returns null that time, and the caller hides its field; the next call finds the row.
const TDarstellungZeile* TFormKorvatSpiel::Nachschlagen(const QString& name)
{
    if (const TDarstellungZeile* z = Suche(name))
        return z;
    // Written at once: Tavlux usually ends by being terminated, so a row left for a later
    // commit would never arrive.
    IBUKorvatDarstellung.clearParams();
    // clearParams has dropped the values of the previous insert, so the columns without a default
    // here are set to null one by one.
    for (const char* spalte : {"BILD", "BREITE", "DARSTELLUNG_ID", "FARBE", "GROESSE", "HOEHE", "LINKS", "OBEN", "TEXT"})
        IBUKorvatDarstellung.setParamNull(QLatin1String(spalte));
    IBUKorvatDarstellung.setParam(QStringLiteral("NAME"), name);
    IBUKorvatDarstellung.setParam(QStringLiteral("SICHTBAR"), QStringLiteral("0"));
    IBUKorvatDarstellung.setParam(QStringLiteral("AUSBLENDEN"), QStringLiteral("0"));
    IBUKorvatDarstellung.setParam(QStringLiteral("AUSRICHTUNG"), QStringLiteral("0"));
    IBUKorvatDarstellung.exec();
    TDarstellungZeile z;
    z.name = name;
    z.sichtbar = QStringLiteral("0");
    z.ausblenden = QStringLiteral("0");
    z.ausrichtung = QStringLiteral("0");
    m_darstellung.append(z);
    return nullptr;
}

// The options are opened only by Initialisieren, so a changed option takes effect with the next
// activation. Without a row the answer is empty and matches none of the values compared with it.
QString TFormKorvatSpiel::Option(const QString& spalte) const
{
    return IBQOptionenKorvat.eof() ? QString() : IBQOptionenKorvat.text(spalte);
}

// Reads the row IBQTore was last opened on. Without a game it is empty, which the rules take as
// neither "j" nor "n".
QString TFormKorvatSpiel::Tore(const QString& spalte) const
{
    return IBQTore.eof() ? QString() : IBQTore.text(spalte);
}

// Decides whether a field is shown. The layout row's own switch comes first; then, if the game
// row's ausblenden is something other than "n", only fields whose own ausblenden is "0" stay. A
// field with sichtbar "1" and ausblenden "1" is therefore shown with "n" or without a game, and
// hidden with "j".
bool TFormKorvatSpiel::RegelV(const TDarstellungZeile& z) const
{
    if (z.sichtbar.isEmpty() || z.sichtbar == QLatin1String("0"))
        return false;
    if (IBQTore.isEmpty() || Tore(QStringLiteral("ausblenden")) == QLatin1String("n"))
        return true;
    return z.ausblenden == QLatin1String("0");
}

QColor TFormKorvatSpiel::Farbregel(const TDarstellungZeile& z, bool Blitztabelle) const
{
    // The second colour needs both the caller's flag, set for the teams now playing, and the
    // option. An empty colour means red here and black below.
    if (Blitztabelle && Option(QStringLiteral("Blitztabelle")) == QLatin1String("1"))
        return z.farbeBlitztabelle.isEmpty() ? QColor(Qt::red) : StringToColor(z.farbeBlitztabelle);
    return z.farbe.isEmpty() ? QColor(Qt::black) : StringToColor(z.farbe);
}

namespace {
// Two overloads under one name, so that Grundlage can colour a text field and a bar with the same
// call.
void farbeSetzen(TLabel* feld, const QColor& farbe) { feld->setFontColor(farbe); }
void farbeSetzen(TDraw3D* feld, const QColor& farbe) { feld->setColor(farbe); }
}

// The part shared by text fields and bars: visibility, colour, position and size. Returns a copy
// of the row for further settings, or nothing when the row was missing, in which case the field is
// already hidden. A number or colour that cannot be converted throws and leaves the field partly
// set.
template <typename Feld>
std::optional<TDarstellungZeile> TFormKorvatSpiel::Grundlage(const QString& Feldbezeichnung, Feld* Feldname,
                                                               bool Blitztabelle)
{
    const TDarstellungZeile* gefunden = Nachschlagen(Feldbezeichnung);
    if (!gefunden) {
        Feldname->hide();
        return std::nullopt;
    }
    const TDarstellungZeile z = *gefunden;
    Feldname->setVisible(RegelV(z));
    farbeSetzen(Feldname, Farbregel(z, Blitztabelle));
    Feldname->move(ganzzahl(z.links, 20), ganzzahl(z.oben, 20));
    if (!z.breite.isEmpty()) {
        Feldname->setAutoSize(false);
        // Only the width changes here; the height follows below for both cases.
        Feldname->resize(ganzzahl(z.breite, 0), Feldname->height());
        if constexpr (std::is_same_v<Feld, TLabel>) {
            // Any other value, an empty one included, leaves the alignment as it was.
            if (z.ausrichtung == QLatin1String("0"))
                Feldname->setHorizontalAlignment(Qt::AlignLeft);
            else if (z.ausrichtung == QLatin1String("1"))
                Feldname->setHorizontalAlignment(Qt::AlignHCenter);
            else if (z.ausrichtung == QLatin1String("2"))
                Feldname->setHorizontalAlignment(Qt::AlignRight);
        }
    } else {
        // Sized by the content: a text field by its text (below); a bar has none and keeps its width.
        Feldname->setAutoSize(true);
    }
    Feldname->resize(Feldname->width(), ganzzahl(z.hoehe, 20));
    return z;
}

// Places a text field by its layout row. A text in the row replaces the caption, so a caption from
// the game or the standings has to be set after this call if it is to win.
void TFormKorvatSpiel::SetzeTextFeld(const QString& Feldbezeichnung, TLabel* Feldname, bool Blitztabelle)
{
    const std::optional<TDarstellungZeile> z = Grundlage(Feldbezeichnung, Feldname, Blitztabelle);
    if (!z)
        return;
    // An empty size gives plus 20, a given one is passed on negative: "48" becomes -48.
    Feldname->setFontHeight(z->groesse.isEmpty() ? 20 : -ganzzahl(z->groesse, 0));
    // A field that sizes itself ends up as large as its text, whatever height was set before.
    Feldname->anpassen();
    if (!z->text.trimmed().isEmpty())
        Feldname->setCaption(z->text);
}

void TFormKorvatSpiel::SetzeLinie(const QString& Feldbezeichnung, TDraw3D* Feldname, bool Blitztabelle)
{
    Grundlage(Feldbezeichnung, Feldname, Blitztabelle);
}

// Loads a picture and returns whether the field may stay visible. With teamgrafik set, unusable
// data empties the field and returns false. For a layout picture, an unknown format still returns
// true and keeps the old picture, and data that cannot be decoded throws.
bool TFormKorvatSpiel::BildLaden(TImage* ziel, const QByteArray& daten, bool teamgrafik, const QString& element)
{
    QBuffer strom;
    strom.setData(daten);
    strom.open(QIODevice::ReadOnly);
    // Judged by the first bytes of the data. BMP and GIF are recognised there but are not shown,
    // so they take the same path as unknown data.
    const TImageFormat format = DMTavlux->GetImageFormat(strom);
    if (format != ifJPG && format != ifPNG) {
        // A team's picture must never stand beside another team: nothing is shown then. A layout
        // picture keeps what it showed.
        if (teamgrafik)
            ziel->clearPicture();
        return !teamgrafik;
    }
    QImage bild;
    if (!bild.loadFromData(daten, format == ifJPG ? "JPG" : "PNG")) {
        if (teamgrafik) {
            ziel->clearPicture();
            return false;
        }
        throw std::runtime_error(QStringLiteral("Das Bild von \"%1\" kann nicht gelesen werden")
                                     .arg(element).toStdString());
    }
    ziel->setPicture(bild);
    return true;
}

void TFormKorvatSpiel::SetzeBild(const QString& Feldbezeichnung, TImage* Feldname)
{
    const TDarstellungZeile* gefunden = Nachschlagen(Feldbezeichnung);
    if (!gefunden) {
        Feldname->hide();
        return;
    }
    const TDarstellungZeile z = *gefunden;
    // Only the row's own switch counts here, not RegelV: a layout picture stays even when the game
    // row has other fields hidden.
    if (z.sichtbar.isEmpty() || z.sichtbar == QLatin1String("0")) {
        Feldname->hide();
        return;
    }
    Feldname->show();
    Feldname->setBounds(ganzzahl(z.links, 20), ganzzahl(z.oben, 20), ganzzahl(z.breite, 100), ganzzahl(z.hoehe, 100));
    if (z.bildBlobNull) {
        Feldname->hide();
        return;
    }
    BildLaden(Feldname, z.bildBlob, false, Feldbezeichnung);
    // Set again because an image that sizes itself, as Bild does, may have taken another size from
    // the picture just loaded.
    Feldname->setBounds(ganzzahl(z.links, 20), ganzzahl(z.oben, 20), ganzzahl(z.breite, 100), ganzzahl(z.hoehe, 100));
    Feldname->show();
}

// Works on the row IBQTabellenAnzeige stands on, so it may be called only from within the loop
// over the standings.
void TFormKorvatSpiel::SetzeBildTabelle(const QString& Feldbezeichnung, TImage* Feldname)
{
    // "0" selects the club's picture, "1" the association's. Any other value leaves the column
    // empty, and no picture is shown.
    const QString lv = Option(QStringLiteral("LVinBild"));
    QString spalte;
    if (lv == QLatin1String("0"))
        spalte = QStringLiteral("grafikblob");
    else if (lv == QLatin1String("1"))
        spalte = QStringLiteral("bildblob");
    const bool quelle = !spalte.isEmpty() && !IBQTabellenAnzeige.isNull(spalte);

    const TDarstellungZeile* gefunden = Nachschlagen(Feldbezeichnung);
    if (!gefunden) {
        Feldname->hide();
        return;
    }
    const TDarstellungZeile z = *gefunden;
    if (!RegelV(z) || !quelle) {
        Feldname->hide();
        return;
    }
    Feldname->show();
    Feldname->setBounds(ganzzahl(z.links, 20), ganzzahl(z.oben, 20), ganzzahl(z.breite, 100), ganzzahl(z.hoehe, 100));
    if (!BildLaden(Feldname, IBQTabellenAnzeige.blob(spalte), true, Feldbezeichnung))
        Feldname->hide();
}

// Reads the court's game completely: competition, names, score, half, clock and team pictures. The
// fields are first put back to their layout and then filled, because the Overtime text and the
// name fitting change position and size directly.
void TFormKorvatSpiel::HoleTore()
{
    // 1. The competition named by the court's table request.
    IBQWettbewerb.setParam(QStringLiteral("Flaeche"), Flaeche);
    IBQWettbewerb.open();
    if (IBQWettbewerb.isEmpty()) {
        LWettbewerb->setCaption(QString());
    } else {
        // The display name goes first; the full name stands in when it is empty.
        const QString anzeige = IBQWettbewerb.text(QStringLiteral("nameanzeige"));
        LWettbewerb->setCaption(!anzeige.isEmpty() ? anzeige : IBQWettbewerb.text(QStringLiteral("wettbewerbsname")));
    }
    // 2.
    for (TLabel* l : {LKurznameLinks, LKurznameRechts, LLangnameLinks, LLangnameRechts, LToreLinks, LToreRechts})
        l->setCaption(QString());
    // 3. Undoes an earlier "Overtime" and an earlier shrinking of the names.
    SetzeTextFeld(QStringLiteral("Text: Hälfte"), LHaelfte, false);
    SetzeTextFeld(QStringLiteral("Zeit"), LZeit, false);
    SetzeTextFeld(QStringLiteral("Halbzeit"), LHalbzeit, false);
    SetzeTextFeld(QStringLiteral("Trennung-Tore"), LTrennungTore, false);
    SetzeTextFeld(QStringLiteral("Name-Kurz-Links"), LKurznameLinks, false);
    SetzeTextFeld(QStringLiteral("Name-Kurz-Rechts"), LKurznameRechts, false);
    // 4.
    IBQTore.setParam(QStringLiteral("flaeche"), Flaeche);
    IBQTore.open();
    // 5. No game on the court.
    if (IBQTore.isEmpty()) {
        // The next call that finds a game brings these fields back, through their layout rows or
        // through the steps below.
        for (QWidget* w : std::initializer_list<QWidget*>{LZeit, LHaelfte, LTrennungTore, LSpielname, GrafikLinks,
                                                          GrafikRechts, LHalbzeit})
            w->hide();
        return;
    }
    // 6.
    const QString halbzeit = Tore(QStringLiteral("halbzeit"));
    if (halbzeit != QLatin1String("V")) {
        LHaelfte->show();
        LHalbzeit->setCaption(halbzeit);
    } else {
        LHaelfte->hide();
        // The word needs far more room than a single digit, so the field is widened and moved to
        // the left edge, keeping its height and row. Step 3 of the next call undoes it.
        LHalbzeit->setHorizontalAlignment(Qt::AlignLeft);
        LHalbzeit->move(50, LHalbzeit->y());
        LHalbzeit->resize(600, LHalbzeit->height());
        LHalbzeit->setCaption(QStringLiteral("Overtime"));
    }
    // 7.
    const QString spielname = Tore(QStringLiteral("spielname"));
    if (!spielname.isEmpty()) {
        // Before the caption, since a text in the layout row would otherwise cover the name of the
        // game.
        SetzeTextFeld(QStringLiteral("Spielname"), LSpielname, false);
        LSpielname->setCaption(spielname);
    } else {
        LSpielname->hide();
    }
    // 8.
    const bool gespiegelt = gedreht == QLatin1String("ja");
    // Mirrored, the left fields read the columns ending in "rechts": LToreLinks shows
    // "torerechts". HoleNurTore makes the same choice for the score, and the two must agree, or a
    // goal would change sides.
    const QString links = gespiegelt ? QStringLiteral("rechts") : QStringLiteral("links");
    const QString rechts = gespiegelt ? QStringLiteral("links") : QStringLiteral("rechts");
    LKurznameLinks->setCaption(Tore(QStringLiteral("namekurz") + links));
    LKurznameRechts->setCaption(Tore(QStringLiteral("namekurz") + rechts));
    LLangnameLinks->setCaption(Tore(QStringLiteral("namelang") + links));
    LLangnameRechts->setCaption(Tore(QStringLiteral("namelang") + rechts));
    LToreLinks->setCaption(Tore(QStringLiteral("tore") + links));
    LToreRechts->setCaption(Tore(QStringLiteral("tore") + rechts));
    // 9.
    SetzeAnzeigeMannschaftenNamen();
    // 10.
    GespeicherteZeit();
    // After the stored time: a row that describes its clock replaces that time with the current
    // one, otherwise the stored time stays.
    UhrAusZeile();
    // 11.
    Teamgrafik(QStringLiteral("Grafik-Links"), GrafikLinks, IBQGrafikLinks, Tore(QStringLiteral("mannschaft") + links));
    Teamgrafik(QStringLiteral("Grafik-Rechts"), GrafikRechts, IBQGrafikRechts, Tore(QStringLiteral("mannschaft") + rechts));
}

// Shows one team's picture beside the score. Suche is used here, so a missing layout row is not
// inserted, and only the value "1" switches the picture on.
void TFormKorvatSpiel::Teamgrafik(const QString& element, TImage* grafik, db::Query& abfrage, const QString& mannschaft)
{
    const TDarstellungZeile* gefunden = Suche(element);
    if (!gefunden || gefunden->sichtbar != QLatin1String("1")) {
        grafik->hide();
        return;
    }
    const TDarstellungZeile z = *gefunden;
    abfrage.setParam(QStringLiteral("Mannschaft"), mannschaft);
    abfrage.open();
    const QString lv = Option(QStringLiteral("LVinBild"));
    QString spalte;
    if (lv == QLatin1String("0"))
        spalte = QStringLiteral("grafikblob");
    else if (lv == QLatin1String("1"))
        spalte = QStringLiteral("bildblob");
    // No row means an unknown team or one without a club, because the query joins the clubs
    // strictly.
    if (spalte.isEmpty() || abfrage.isEmpty() || abfrage.isNull(spalte)) {
        grafik->hide();
        return;
    }
    if (!BildLaden(grafik, abfrage.blob(spalte), true, element)) {
        grafik->hide();
        return;
    }
    grafik->setBounds(ganzzahl(z.links, 1), ganzzahl(z.oben, 1), ganzzahl(z.breite, 10), ganzzahl(z.hoehe, 10));
    grafik->show();
}

// The short way for a goal: score and clock only, without names, pictures or layout. The reopened
// game row also serves TabellenRegel, which runs next.
void TFormKorvatSpiel::HoleNurTore()
{
    IBQTore.setParam(QStringLiteral("flaeche"), Flaeche);
    IBQTore.open();
    const bool gespiegelt = gedreht == QLatin1String("ja");
    LToreLinks->setCaption(Tore(gespiegelt ? QStringLiteral("torerechts") : QStringLiteral("torelinks")));
    LToreRechts->setCaption(Tore(gespiegelt ? QStringLiteral("torelinks") : QStringLiteral("torerechts")));
    UhrAusZeile();
    // The hall sees the goal now, not only after the standings that may follow have been read.
    if (isVisible()) {
        // repaint draws at once, while a plain update would wait for the event loop, that is,
        // until the standings are done.
        LToreLinks->repaint();
        LToreRechts->repaint();
    }
}

// Shrinks both short names to a common size at which each fits its field. It needs the captions in
// place and the font sizes fresh from the layout: it can only reduce, so without the reset in
// HoleTore a short name would stay small after a long one.
void TFormKorvatSpiel::SetzeAnzeigeMannschaftenNamen()
{
    auto passend = [](TLabel* l) {
        int groesse = l->fontSize();
        QFont f = l->font();
        auto breite = [&](int punkte) {
            // Points to pixels at 96 per inch: 48 points are 64 pixels. The lower bound is there
            // because a pixel size must be above zero.
            f.setPixelSize(std::max(1, TLabel::mulDiv(punkte, 96, 72)));
            return QFontMetrics(f).horizontalAdvance(l->caption());
        };
        // Stops at 6 points, so a very long name may still be wider than its field.
        while (groesse > 6 && breite(groesse) > l->width())
            --groesse;
        return groesse;
    };
    const int links = passend(LKurznameLinks);
    const int rechts = passend(LKurznameRechts);
    // If the left name fits at 40 and the right one at 33, both are drawn at 33.
    const int kleiner = std::min(links, rechts);
    LKurznameLinks->setFontSize(kleiner);
    LKurznameRechts->setFontSize(kleiner);
}

// Needs a freshly opened game row. The result is kept in WarEntscheidungsspiel for the end of the
// game and for a stopped clock. In other games the standings are redrawn only with the
// Blitztabelle option at "1"; otherwise they stay as they are.
void TFormKorvatSpiel::TabellenRegel()
{
    WarEntscheidungsspiel = Tore(QStringLiteral("ausblenden")) == QLatin1String("j");
    if (WarEntscheidungsspiel)
        LeereTabelle();
    else if (Option(QStringLiteral("Blitztabelle")) == QLatin1String("1"))
        TabelleAnzeigen();
}

void TFormKorvatSpiel::IBEventsKorvatSpielEventAlert(const QString& EventName)
{
    Lesen([&] { EreignisBehandeln(EventName); });
    // Also sent when the connection was lost during the step, as Lesen then returns normally; not
    // sent when it throws.
    emit ereignisBehandelt(EventName);
}

void TFormKorvatSpiel::EreignisBehandeln(const QString& EventName)
{
    // Compares the whole name with the stem plus 1, 2 or 3, so "Tor" does not also catch
    // "Torwart1".
    auto ist = [&](const char* stamm) {
        for (int n = 1; n <= 3; ++n)
            if (EventName == QLatin1String(stamm) + QString::number(n))
                return true;
        return false;
    };
    if (ist("Spielende")) {
        // Whether the standings appear is decided by the flag from the last start or goal, not by
        // the row read here.
        HoleTore();
        if (WarEntscheidungsspiel)
            LeereTabelle();
        else
            TabelleAnzeigen();
    } else if (ist("Spielstart")) {
        // First the row, then the rule: TabellenRegel reads the ausblenden value that HoleTore has
        // just fetched.
        HoleTore();
        TabellenRegel();
    } else if (ist("Tor")) {
        HoleNurTore();
        TabellenRegel();
    } else if (ist("StartZeit")) {
        // Where the match window's clock stands, when its row says so: a start and a stop that
        // arrive together then end as the clock is. Without the columns the board counts on
        // from the time it read last.
        IBQTore.setParam(QStringLiteral("flaeche"), Flaeche);
        IBQTore.open();
        if (!UhrAusZeile())
            ZeitStarten();
    } else if (ist("StopZeit")) {
        // Stopped whatever the row says, because without its clock columns UhrAusZeile would leave
        // the timer running.
        if (Timer)
            Timer->SetEnabled(false);
        HoleTore();   // a row whose clock runs again starts the countdown again
        if (WarEntscheidungsspiel)
            LeereTabelle();
        else if (Option(QStringLiteral("Blitztabelle")) == QLatin1String("1"))
            TabelleAnzeigen();
    }
}

void TFormKorvatSpiel::IBEventsKorvatSpielError()
{
    // The listener has gone with its connection: the board tries again by itself and says so
    // once, however often the loss is reported until the connection is back.
    Verbindungsverlust();
    if (m_meldungGezeigt)
        return;
    // Set before the box is opened, so a further report arriving meanwhile does not open a second
    // one.
    m_meldungGezeigt = true;
    // Beside nobody's work: the hall's screen shows it on itself, without taking the keyboard,
    // and it closes with the mouse or when the board follows the game again.
    m_fehlerBox = qobject_cast<TFormFehler*>(
        ZeigeHinweis(this, HinweisArt::MeldungTavlux, QString(), QStringLiteral("Fehler bei den Ereignissen !")));
}

void TFormKorvatSpiel::Schliessen1Click() { close(); }

void TFormKorvatSpiel::ZeitStarten()
{
    // In 64 bits: the fields may hold anything, the largest seconds too.
    const qint64 sekunden = qint64(Sekunden) + 1;
    // Only the field is cut to 32 bits; the length below uses the full sum. The raised value also
    // keeps Countdownschritt from ending a start at 0:00 at once.
    Sekunden = static_cast<std::int32_t>(std::min<qint64>(sekunden, std::numeric_limits<std::int32_t>::max()));
    Radballzeit = begrenzt(qint64(Minuten) * 60000 + sekunden * 1000);
    Startzeit = platform::GetTickCount();
    TimerAnlegen();
    Timer->SetEnabled(true);
}

void TFormKorvatSpiel::TimerEvent(TMyThreadTimer*)
{
    // Behind whatever waits on the user-interface thread already, such as a database event.
    QMetaObject::invokeMethod(this, [this] { Countdownschritt(); }, Qt::QueuedConnection);
}

void TFormKorvatSpiel::Countdownschritt()
{
    // The step was queued and may arrive after the clock was stopped or the timer deleted; it must
    // then not overwrite the time shown.
    if (!Timer || !Timer->Enabled())
        return;
    // Tests the time last shown. Once that is 0:00 the next step stops the timer, so it does not
    // run on between games.
    if (Minuten <= 0 && Sekunden <= 0) {
        Timer->SetEnabled(false);
        ZeitZeigen(0);
        return;
    }
    Restzeit();
}

void TFormKorvatSpiel::Restzeit()
{
    // Unsigned subtraction stays right when the 32-bit counter wraps: a start at 4294967000 and a
    // reading of 704 give 1000 ms. A signed or wider type would break this.
    const std::uint32_t vergangen = platform::GetTickCount() - Startzeit;
    // Past the end the rest is 0; a plain difference would wrap to a huge time.
    const std::uint32_t rest = vergangen < Radballzeit ? Radballzeit - vergangen : 0;
    ZeitZeigen(rest);
}

// Updates the two fields together with the caption, since Countdownschritt and ZeitStarten go on
// from the fields. 125999 ms become 2 and 5, shown as "2:05".
void TFormKorvatSpiel::ZeitZeigen(std::uint32_t ms)
{
    // Whole remaining minutes, as the match window counts them.
    Minuten = static_cast<std::int32_t>(ms / 60000);
    Sekunden = static_cast<std::int32_t>(ms % 60000 / 1000);
    LZeit->setCaption(zeitText(Minuten, Sekunden));
}

// Needs IBQTore on a row; both callers have made sure of that. A row with 3 minutes and 75 seconds
// shows "4:15".
void TFormKorvatSpiel::GespeicherteZeit()
{
    // The time as a countdown would start from it: a row written from outside with odd values
    // (the largest integer as seconds, negative minutes) shows a time within the model, seconds
    // beyond a minute carried over, never "0:2147483647".
    ZeitZeigen(begrenzt(qint64(IBQTore.integer(QStringLiteral("minuten"))) * 60000
                        + qint64(IBQTore.integer(QStringLiteral("sekunden"))) * 1000));
}

// Sets the clock as the game row describes it and returns true. Without a row, without a usable
// uhrlaeuft value, or with "1" but no start or length, it changes nothing and returns false, and
// the caller decides how to go on.
bool TFormKorvatSpiel::UhrAusZeile()
{
    if (IBQTore.eof())
        return false;
    const QString laeuft = Tore(QStringLiteral("uhrlaeuft"));
    if (laeuft == QLatin1String("1") && !IBQTore.isNull(QStringLiteral("uhrstart"))
        && !IBQTore.isNull(QStringLiteral("uhrdauer"))) {
        // Both programs read the same tick counter; its value is 32 bits wide, so only the low
        // 32 bits of the column count. A length outside the model neither fails nor counts up.
        Startzeit = static_cast<std::uint32_t>(IBQTore.text(QStringLiteral("uhrstart")).toLongLong());
        Radballzeit = begrenzt(IBQTore.integer(QStringLiteral("uhrdauer")));
        // On the first activation the game is read before FormActivate creates the timer, so it
        // may not exist yet.
        TimerAnlegen();
        Timer->SetEnabled(true);
        // Shows the time at once instead of after the first tick. As the start lies in the past, a
        // board opened in mid-game joins at the right time.
        Restzeit();
        return true;
    }
    if (laeuft == QLatin1String("0")) {
        if (Timer)
            Timer->SetEnabled(false);
        GespeicherteZeit();
        return true;
    }
    return false;
}

// Rebuilds the standings from nothing: everything is hidden first, and only places with a team are
// shown again. A decision game ends after the hiding, so its board carries no standings.
void TFormKorvatSpiel::TabelleAnzeigen()
{
    // 1.
    for (int i = 0; i < 8; ++i) {
        for (TLabel* l : {LPlatz[i], LPunkte[i], LTore[i], LTorDiff[i], LAnzSpiele[i]})
            l->hide();
        GPlatz[i]->hide();
    }
    for (TLabel* l : {LTextSpiele, LTextPunkte, LTextTore, LTextDiff})
        l->hide();
    // 2.
    if (WarEntscheidungsspiel)
        return;
    // 3.
    IBQTabellenAnzeige.setParam(QStringLiteral("Flaeche"), Flaeche);
    IBQTabellenAnzeige.open();
    // 4.
    if (!IBQTabellenAnzeige.isEmpty()) {
        SetzeTextFeld(QStringLiteral("TextSpiele-Spiel"), LTextSpiele, false);
        SetzeTextFeld(QStringLiteral("TextPunkte-Spiel"), LTextPunkte, false);
        SetzeTextFeld(QStringLiteral("TextTore-Spiel"), LTextTore, false);
        SetzeTextFeld(QStringLiteral("TextDifferenz-Spiel"), LTextDiff, false);
    }
    // 5.
    const QString links = Tore(QStringLiteral("mannschaftlinks"));
    // The ids of the two teams in the current game, compared as text with each row's team below;
    // empty when the court has no game.
    const QString rechts = Tore(QStringLiteral("mannschaftrechts"));
    int n = 0;
    // The board has eight places; further teams in the result are left out.
    for (IBQTabellenAnzeige.first(); !IBQTabellenAnzeige.eof() && n < 8; IBQTabellenAnzeige.next(), ++n) {
        const db::Query& q = IBQTabellenAnzeige;
        const QString nr = QString::number(n + 1);
        SetzeBildTabelle(QStringLiteral("Grafik%1-Spiel").arg(nr), GPlatz[n]);
        // Set before the layout, so that a field sized by its text already measures the name. A
        // text in the layout row would replace it, unlike the four captions set after the layout
        // below.
        LPlatz[n]->setCaption(q.text(QStringLiteral("platz")) + QStringLiteral(". ") + q.text(QStringLiteral("name")));
        const QString team = q.text(QStringLiteral("mannschaften_id"));
        // Marks the rows of the two teams now playing; Farbregel gives them the second colour if
        // the option is on.
        const bool hervorheben = !IBQTore.isEmpty() && (team == links || team == rechts);
        SetzeTextFeld(QStringLiteral("Platz%1-Spiel").arg(nr), LPlatz[n], hervorheben);
        SetzeTextFeld(QStringLiteral("Punkte%1-Spiel").arg(nr), LPunkte[n], hervorheben);
        SetzeTextFeld(QStringLiteral("Tore%1-Spiel").arg(nr), LTore[n], hervorheben);
        SetzeTextFeld(QStringLiteral("Tordifferenz%1-Spiel").arg(nr), LTorDiff[n], hervorheben);
        SetzeTextFeld(QStringLiteral("Anzahlspiele%1-Spiel").arg(nr), LAnzSpiele[n], hervorheben);
        LTore[n]->setCaption(q.text(QStringLiteral("tore1")));
        LTorDiff[n]->setCaption(q.text(QStringLiteral("tordifferenz")));
        LAnzSpiele[n]->setCaption(q.text(QStringLiteral("anzspiele")));
        LPunkte[n]->setCaption(q.text(QStringLiteral("punkte1")));
    }
}

// Takes the teams off the board without touching the database or the headings. The labels mostly
// keep their visibility and lose only their text; TabelleAnzeigen fills and shows them again.
void TFormKorvatSpiel::LeereTabelle()
{
    for (int i = 0; i < 8; ++i) {
        LAnzSpiele[i]->hide();
        for (TLabel* l : {LPlatz[i], LTore[i], LTorDiff[i], LAnzSpiele[i], LPunkte[i]})
            l->setCaption(QString());
        GPlatz[i]->hide();
    }
}
