// The match window as a whole: its parts, what it loads when shown, how it closes, and its
// live publication. The clock, the scoreboard row and the game commands are in the
// kospielen*.cpp units beside this one.
#include "matchday/kospielen.h"
#include "common/defaulthandler.h"
#include "common/mifehler.h"
#include "common/wexeltimer.h"
#include "db/error.h"
#include "matchday/dmkospiel.h"
#include "matchday/kokartenvergeben.h"
#include "matchday/kolive.h"
#include "matchday/kospielleiter.h"
#include "matchday/koviermeter.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <type_traits>

// Set when a match window is first shown, not when it is built, and cleared by the destructor of
// the window it points to.
TFormSpielen* FormSpielen = nullptr;
// Created by the constructor of the match window and owned by it as a Qt child; the destructor
// compares the parent before deleting it.
TMyThreadTimer* Timer = nullptr;
QBuffer* ZeitStream = nullptr;
// Belongs together with ZeitStream. The window's m_tonErzeugt tells whether this window made the
// sound and has to give it back; 0 stands for no stream.
platform::audio::Handle SoundStream = 0;
float LautStaerke = 1.0f;
bool SoundGesetzt = false;

// Optional hook, empty by default. FormClose calls it inside the database job, right after
// SPIELENDE1 has run, and not when the job is handed in.
std::function<void()> TFormSpielen::NachSignal;
std::function<void()> TFormSpielen::NachErgebnis;
int TFormSpielen::AntwortWarteMs = TFormSpielen::kAntwortWarteMs;

// The label's own handling comes first, then the signal, so that the window can treat a text like
// a button without a subclass for each one.
void TSpielText::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit doppelklick();
}

namespace {

// Called from the constructor's initialiser list, before any query exists. A missing data module
// thus ends the construction with a clear exception instead of a null dereference.
db::Database& lokaleDb()
{
    if (!DMKorvatSpiel)
        throw std::logic_error("Das Datenmodul fehlt");
    return DMKorvatSpiel->IBDBKorvat;
}

// Sizes are in pixels, not points, because the window is laid out in fixed pixel rectangles that
// do not grow with the screen's font scaling.
QFont arial(int pixels, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Starting size of both team names and of the dash between them. NamenAnpassen shrinks the names
// from here, so the row height of 76 has to hold this size.
constexpr int kNamenSchrift = 60;

}

// Builds the window without loading anything: the three queries get their statements here but are
// opened in FormActivate, once Wettbew and Spiel are set. Qt::CustomizeWindowHint with the title
// hint alone leaves out the close button.
TFormSpielen::TFormSpielen(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      IBQWettb(lokaleDb(),
               "select w.wettbewerbsname, w.id, w.turniergruppe, w.ort, w.live, w.eventcode, d.text, w.eventname, "
               "w.verletzungszeit, w.pausenzeit, w.berichtdrucken, w.anzeigeinspiel, d.geschlecht, w.datum "
               "from wettbewerb w join disziplin d on d.diszi_id = w.diszi_id where w.id = :Wettbewerb"),
      IBQSpiel(lokaleDb(),
               "select spiel_id, wettbewerb_id, reihenfolge, mannschaft1, mannschaft2, mannschaft1_id, mannschaft2_id, "
               "anzeige1, anzeige2, spielname, tore1, tore2, halbzeittore1, halbzeittore2, gespielt, art, spieltag, "
               "spieltag2, nichtanwesend1, nichtanwesend2, spielende, anspiel from spiele where spiel_id = :Spiel"),
      IBQOptionen(lokaleDb(), "select * from optionen")
{
    setObjectName(QStringLiteral("FormSpielen"));
    setWindowTitle(QStringLiteral("Spiel"));
    setFixedSize(1064, 581);
    BaueFenster();
    BaueMenue();

    // FormCreate: the thread timer, idle until a countdown starts.
    Timer = new TMyThreadTimer(this);
    Timer->SetInterval(300);
    // The tick goes through Sicher, so a countdown tick that arrives after the game was ended is
    // dropped like a key or a click.
    Timer->OnTimer = [this](TMyThreadTimer*) { Sicher([this] { TimerEvent(); }); };

    // Every few seconds while the database lacks part of the window's state.
    TimerNachholen = new QTimer(this);
    TimerNachholen->setObjectName(QStringLiteral("TimerNachholen"));
    TimerNachholen->setInterval(3000);
    // Behandle and not Sicher: catching up has to go on while OK or Abbrechen waits for the
    // database, just when Sicher drops every command.
    connect(TimerNachholen, &QTimer::timeout, this, [this] { Behandle([this] { Nachholen(); }); });

    // While writes are under way: their answers are handled as they come back.
    TimerAntwort = new QTimer(this);
    TimerAntwort->setObjectName(QStringLiteral("TimerAntwort"));
    TimerAntwort->setInterval(20);
    // Also past Sicher, for the same reason: an answer dropped after OK would leave the window
    // waiting for a write that has long come back.
    connect(TimerAntwort, &QTimer::timeout, this, [this] { Behandle([this] { Abholen(); }); });

    // The scorer plays at the keyboard: a notice arriving meanwhile goes beside the window, clear
    // of the names, the score and the clocks.
    BehaeltTastatur(this, QRect(0, 52, 1064, 440));
}

TFormSpielen::~TFormSpielen()
{
    // FormDestroy: the worker ends before the window goes.
    if (Timer && Timer->parent() == this) {
        // Switched off before the delete. The parent check above keeps a window from deleting the
        // timer of another match window that was built after it.
        Timer->SetEnabled(false);
        delete Timer;
        Timer = nullptr;
    }
    // A window released without closing still gives back the sound it made.
    if (m_tonErzeugt) {
        // FormClose clears m_tonErzeugt after giving the sound back, so a window that was closed
        // in the usual way does not free the stream a second time here.
        platform::audio::StreamFree(SoundStream);
        SoundStream = 0;
        delete ZeitStream;
        ZeitStream = nullptr;
    }
    if (FormSpielen == this)
        FormSpielen = nullptr;
}

// Creates the tool bar, the texts, the clock buttons and OK/Abbrechen, then connects them. The
// positions are absolute and belong to the fixed size of 1064 by 581 set in the constructor.
void TFormSpielen::BaueFenster()
{
    QFont form(QStringLiteral("Segoe UI"));
    form.setPixelSize(13);
    setFont(form);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, 1064, 44);
    ToolBar1->setAutoFillBackground(true);
    auto* leiste = new QHBoxLayout(ToolBar1);
    leiste->setContentsMargins(4, 2, 4, 2);
    leiste->setSpacing(4);
    // The button comes back through the reference to the member pointer. Without Qt::NoFocus a
    // click on a tool would take the keyboard focus away from OK.
    auto werkzeug = [&](QToolButton*& b, const char* name, const QString& hinweis, QStyle::StandardPixmap bild) {
        b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hinweis);
        b->setText(hinweis);
        b->setIcon(style()->standardIcon(bild));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(38);
        leiste->addWidget(b);
    };
    werkzeug(SBSpielprotokollinformationen, "SBSpielprotokollinformationen", QStringLiteral("Spielprotokoll-Informationen"),
             QStyle::SP_FileDialogDetailedView);
    werkzeug(SBKartenvergebenLinks, "SBKartenvergebenLinks", QStringLiteral("Karten Links"), QStyle::SP_MessageBoxWarning);
    werkzeug(SBToorLinks, "SBToorLinks", QStringLiteral("Tor Links"), QStyle::SP_ArrowLeft);
    werkzeug(SBHalzeitWechseln, "SBHalzeitWechseln", QStringLiteral("2. Halbzeit Setzen"), QStyle::SP_BrowserReload);
    werkzeug(SBToorRechts, "SBToorRechts", QStringLiteral("Tor Rechts"), QStyle::SP_ArrowRight);
    werkzeug(SBKartenvergebenrechts, "SBKartenvergebenrechts", QStringLiteral("Karten Rechts"), QStyle::SP_MessageBoxWarning);
    werkzeug(SBVierMeter, "SBVierMeter", QStringLiteral("4 Meter-Schiessen"), QStyle::SP_DialogYesButton);
    leiste->addStretch(1);

    // The generic parameter creates whatever type the member has, a plain label or a TSpielText
    // with a double click. Plain text format shows a team name with characters such as < as it is,
    // not as markup.
    auto text = [&](auto*& t, const char* name, const QString& inhalt, const QRect& lage, const QFont& schrift,
                    Qt::Alignment ausrichtung) {
        using T = std::remove_reference_t<decltype(*t)>;
        t = new T(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setTextFormat(Qt::PlainText);
        t->setText(inhalt);
        t->setGeometry(lage);
        t->setFont(schrift);
        t->setAlignment(ausrichtung);
    };
    const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignVCenter, links = Qt::AlignLeft | Qt::AlignVCenter,
                        mitte = Qt::AlignCenter;

    // The row is symmetric in the 1064 pixels: 8 + 500 = 508 starts the dash, 508 + 48 = 556 the
    // right name, which ends at 1056 and leaves 8 on the right too. Names are aligned towards the
    // dash.
    text(STMannschaftLinks, "STMannschaftLinks", QString(), QRect(8, 52, 500, 76), arial(kNamenSchrift, true), rechts);
    text(StaticText1, "StaticText1", QStringLiteral("-"), QRect(508, 52, 48, 76), arial(kNamenSchrift, true), mitte);
    text(STMannschaftrechts, "STMannschaftrechts", QString(), QRect(556, 52, 500, 76), arial(kNamenSchrift, true), links);
    // Same outer edges as the names: 8 + 474 = 482 for the colon, 482 + 100 = 582 for the right
    // score, which ends at 1056 again.
    text(STSpielstandlinks, "STSpielstandlinks", QStringLiteral("0"), QRect(8, 126, 474, 236), arial(200, true), rechts);
    text(StaticText2, "StaticText2", QStringLiteral(":"), QRect(482, 126, 100, 236), arial(200, true), mitte);
    text(STSpielstandrechts, "STSpielstandrechts", QStringLiteral("0"), QRect(582, 126, 474, 236), arial(200, true), links);

    // The number is right-aligned and ends at 290, where the next text begins, so the two labels
    // read as one: 1. Hälfte. SetzeSTHalbzeit-style changes touch the number alone.
    text(STHalbzeit, "STHalbzeit", QStringLiteral("1"), QRect(8, 366, 282, 52), arial(40, false), rechts);
    text(StaticText3, "StaticText3", QStringLiteral(". Hälfte"), QRect(290, 366, 160, 52), arial(40, false), links);
    text(StaticText4, "StaticText4", QStringLiteral(" Restspielzeit"), QRect(460, 366, 270, 52), arial(40, false), links);
    text(STSpielzeit, "STSpielzeit", QStringLiteral("0:00"), QRect(730, 366, 200, 52), arial(40, true), links);

    text(StaticText5, "StaticText5", QStringLiteral("VL-Zeit"), QRect(408, 424, 170, 24), arial(16, false), mitte);
    text(STVLZeitrechts, "STVLZeitrechts", QStringLiteral("0:00"), QRect(408, 448, 170, 44), arial(36, true), mitte);
    text(StaticText6, "StaticText6", QStringLiteral("Halbzeit"), QRect(590, 424, 170, 24), arial(16, false), mitte);
    text(STPausenZeit, "STPausenZeit", QStringLiteral("0:00"), QRect(590, 448, 170, 44), arial(36, true), mitte);
    text(StAnspiel, "StAnspiel", QStringLiteral("Anspiel:"), QRect(16, 496, 370, 80), arial(20, false),
         Qt::AlignLeft | Qt::AlignTop);

    Gruppe1 = new QButtonGroup(this);
    // One of the four clock buttons is down at a time. Checking one releases the others, so the
    // colours cannot show two clocks running.
    Gruppe1->setExclusive(true);
    // The button that is down shows from afar which clock runs: play green, injury time and
    // pause amber, stopped red.
    auto uhrKnopf = [&](QToolButton*& b, const char* name, const QString& beschriftung, const QRect& lage,
                        const char* farbe) {
        b = new QToolButton(this);
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #8a8a8a; border-radius: 3px; background: #f4f4f4; }"
                                        "QToolButton:pressed { background: #dcdcdc; }"
                                        "QToolButton:checked { background: %1; color: white; border: 2px solid #303030; }")
                             .arg(QLatin1String(farbe)));
        b->setObjectName(QString::fromLatin1(name));
        b->setText(beschriftung);
        b->setCheckable(true);
        b->setGeometry(lage);
        b->setFont(arial(18, true));
        b->setFocusPolicy(Qt::NoFocus);
        Gruppe1->addButton(b);
    };
    // The key named in each caption is plain text; the shortcut itself is bound in BaueMenue. Both
    // places have to change together, for example Strg+F8 here and Qt::Key_F8 there.
    uhrKnopf(SBStarten, "SBStarten", QStringLiteral("&Start Strg+F8"), QRect(16, 432, 180, 56), "#2e7d32");
    uhrKnopf(SBAnhalten, "SBAnhalten", QStringLiteral("Sto&p Strg+F6"), QRect(204, 432, 180, 56), "#b71c1c");
    uhrKnopf(SBVLZeitrechts, "SBVLZeitrechts", QStringLiteral("Start Strg+F12"), QRect(408, 496, 170, 40), "#e08a00");
    uhrKnopf(SBHalbzeit, "SBHalbzeit", QStringLiteral("Start Strg+F10"), QRect(590, 496, 170, 40), "#e08a00");
    SBAnhalten->setChecked(true);

    BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(800, 528, 120, 40);
    BitBtnOK->setFont(arial(16, true));
    // Enter presses OK. Abbrechen gives up autoDefault below so that it does not take over this
    // role when it gets the focus.
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), this);
    BitBtnAbbrechen->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    BitBtnAbbrechen->setGeometry(932, 528, 120, 40);
    BitBtnAbbrechen->setFont(arial(16, true));
    BitBtnAbbrechen->setAutoDefault(false);

    // Connected to clicked, which setChecked does not send. FormActivate can therefore put Stop
    // down without running SBAnhaltenClick.
    auto klick = [this](QAbstractButton* b, void (TFormSpielen::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { Sicher([this, handler] { (this->*handler)(); }); });
    };
    klick(SBStarten, &TFormSpielen::SBStartenClick);
    klick(SBAnhalten, &TFormSpielen::SBAnhaltenClick);
    klick(SBVLZeitrechts, &TFormSpielen::VerletzungRechtsClick);
    klick(SBHalbzeit, &TFormSpielen::SBHalbzeitClick);
    klick(BitBtnOK, &TFormSpielen::BitBtnOKClick);
    klick(BitBtnAbbrechen, &TFormSpielen::BitBtnAbbrechenClick);
    klick(SBSpielprotokollinformationen, &TFormSpielen::SBSpielprotokollinformationenClick);
    klick(SBKartenvergebenLinks, &TFormSpielen::SBKartenvergebenLinksClick);
    klick(SBToorLinks, &TFormSpielen::TorLinksClick);
    klick(SBHalzeitWechseln, &TFormSpielen::SBHalbzeitWechselnClick);
    klick(SBToorRechts, &TFormSpielen::TorRechtsClick);
    klick(SBKartenvergebenrechts, &TFormSpielen::SBKartenvergebenrechtsClick);
    klick(SBVierMeter, &TFormSpielen::SBVierMeterClick);

    // Same path as a button click, including the gate and the error handling of Sicher; a double
    // click on a text has no way round them.
    auto doppel = [this](TSpielText* t, void (TFormSpielen::*handler)()) {
        connect(t, &TSpielText::doppelklick, this, [this, handler] { Sicher([this, handler] { (this->*handler)(); }); });
    };
    // Both names, both scores and the separators between them act as one area: a double click
    // anywhere in it swaps the sides.
    for (TSpielText* t : {STMannschaftLinks, STMannschaftrechts, STSpielstandlinks, STSpielstandrechts, StaticText1, StaticText2})
        doppel(t, &TFormSpielen::SeiteClick);
    doppel(STHalbzeit, &TFormSpielen::MHalbzeitClick);
    doppel(STSpielzeit, &TFormSpielen::RestspielzeitClick);
    doppel(STVLZeitrechts, &TFormSpielen::VLZeitClick);
    doppel(STPausenZeit, &TFormSpielen::PausenzeitClick);

    BitBtnOK->setFocus(Qt::OtherFocusReason);
}

// Builds the context menu, which also carries the keyboard commands. Many entries share their
// handler with a button of BaueFenster, so a change to such a handler affects button, menu and key
// alike.
void TFormSpielen::BaueMenue()
{
    PMSpiel = new QMenu(this);
    PMSpiel->setObjectName(QStringLiteral("PMSpiel"));
    auto eintrag = [this](QAction*& a, const char* name, const QString& beschriftung, const QKeySequence& taste,
                          void (TFormSpielen::*handler)()) {
        a = PMSpiel->addAction(beschriftung);
        a->setObjectName(QString::fromLatin1(name));
        // An entry given {} has no key of its own and is reached through the menu, or through a
        // button or double click with the same handler.
        if (!taste.isEmpty())
            a->setShortcut(taste);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, handler] { Sicher([this, handler] { (this->*handler)(); }); });
        addAction(a);   // the shortcut works while the window has the focus
    };
    eintrag(N2HalbzeitSetzen1, "N2HalbzeitSetzen1", QStringLiteral("2. Halbzeit Setzen"), {}, &TFormSpielen::SBHalbzeitWechselnClick);
    eintrag(Verlaengerung, "Verlaengerung", QStringLiteral("Verlängerung"), {}, &TFormSpielen::VerlaengerungClick);
    PMSpiel->addSeparator();
    // F5 and F9 count a goal for the left and the right side; with Shift the same keys take it
    // back, see the two entries further down.
    eintrag(TorLinks, "TorLinks", QStringLiteral("Tor Links"), QKeySequence(Qt::Key_F5), &TFormSpielen::TorLinksClick);
    eintrag(TorRechts, "TorRechts", QStringLiteral("Tor Rechts"), QKeySequence(Qt::Key_F9), &TFormSpielen::TorRechtsClick);
    eintrag(N4MeterSchiessen1, "N4MeterSchiessen1", QStringLiteral("4 Meter-Schiessen"), {}, &TFormSpielen::SBVierMeterClick);
    PMSpiel->addSeparator();
    eintrag(TorLinksZurueck, "TorLinksZurueck", QStringLiteral("Tor Links Zurück"), QKeySequence(Qt::SHIFT | Qt::Key_F5),
            &TFormSpielen::TorLinksZurueckClick);
    eintrag(TorRechtsZurueck, "TorRechtsZurueck", QStringLiteral("Tor Rechts Zurück"), QKeySequence(Qt::SHIFT | Qt::Key_F9),
            &TFormSpielen::TorRechtsZurueckClick);
    PMSpiel->addSeparator();
    eintrag(Anhalten, "Anhalten", QStringLiteral("&Anhalten"), QKeySequence(Qt::CTRL | Qt::Key_F6), &TFormSpielen::AnhaltenClick);
    eintrag(Starten, "Starten", QStringLiteral("&Starten"), QKeySequence(Qt::CTRL | Qt::Key_F8), &TFormSpielen::StartenClick);
    eintrag(Halbzeit, "Halbzeit", QStringLiteral("&Halbzeit"), QKeySequence(Qt::CTRL | Qt::Key_F10), &TFormSpielen::SBHalbzeitClick);
    eintrag(HalbzeitEnde, "HalbzeitEnde", QStringLiteral("Halbzeit &Ende"), QKeySequence(Qt::CTRL | Qt::Key_E),
            &TFormSpielen::HalbzeitEndeClick);
    eintrag(Verletzung, "Verletzung", QStringLiteral("Verletzung"), QKeySequence(Qt::CTRL | Qt::Key_F12),
            &TFormSpielen::VerletzungRechtsClick);
    PMSpiel->addSeparator();
    eintrag(Restspielzeit, "Restspielzeit", QStringLiteral("Korrektur &Restspielzeit"), {}, &TFormSpielen::RestspielzeitClick);
    eintrag(VLZeitrechts, "VLZeitrechts", QStringLiteral("Korrektur &Verletzungszeit"), {}, &TFormSpielen::VLZeitClick);
    eintrag(Pausenzeit, "Pausenzeit", QStringLiteral("Korrektur &Pausenzeit"), {}, &TFormSpielen::PausenzeitClick);
    PMSpiel->addSeparator();
    eintrag(Seite, "Seite", QStringLiteral("Seite Vertauschen"), {}, &TFormSpielen::SeiteClick);
    PMSpiel->addSeparator();
    eintrag(TabelleAnzeigen, "TabelleAnzeigen", QStringLiteral("Tabelle Anzeigen"), QKeySequence(Qt::CTRL | Qt::Key_T),
            &TFormSpielen::TabelleAnzeigenClick);
    eintrag(SpielAnzeigen, "SpielAnzeigen", QStringLiteral("Spiel Anzeigen"), QKeySequence(Qt::CTRL | Qt::Key_S),
            &TFormSpielen::SpielAnzeigenClick);
}

void TFormSpielen::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, unlike exec, so this handler does not wait while the menu is open.
    // Accepting the event keeps it from going on to the owner window.
    PMSpiel->popup(event->globalPos());
    event->accept();
}

// Gate for everything the scorer can trigger and for the clock tick. Once m_beendet is set, the
// handler is dropped without a message; before that it runs under Behandle.
void TFormSpielen::Sicher(const std::function<void()>& Handler)
{
    // OK or Abbrechen waits for the database: the game stays as it is stored.
    if (!m_beendet)
        Behandle(Handler);
}

// Runs a handler so that no exception gets out into Qt's event loop. A lost connection counts as
// an outage and goes to Ausfall while the window is activated and not yet closed; every other
// error, and a lost connection before or after that time, is shown by the default handler.
void TFormSpielen::Behandle(const std::function<void()>& Handler)
{
    try {
        Handler();
    } catch (const db::Error& e) {
        // A step that found the database out of reach after the window's own state was taken
        // care of (the live publication, say) is part of the outage already reported.
        if (e.connectionLost() && m_aktiviert && !m_geschlossen)
            Ausfall(&e);
        else
            KorvatApplication::showCurrentException();
    } catch (...) {
        KorvatApplication::showCurrentException();
    }
}

namespace spielzeit {

// Limits a stored number of minutes to 0 up to kMaxMinuten, so -5 becomes 0.
int Minuten(int gespeichert) { return std::clamp(gespeichert, 0, kMaxMinuten); }

// Milliseconds for M minutes and S seconds: 10 and 30 give 600000 + 30000 = 630000. The sum is
// made in 64 bits and then limited, so a negative time becomes 0 and a huge one stops at
// 2147483647 instead of wrapping in the conversion.
quint32 Laenge(qint64 M, qint64 S)
{
    return quint32(std::clamp<qint64>(M * 60000 + S * 1000, 0, std::numeric_limits<qint32>::max()));
}

// Reads the data module's query, which FormActivate opens for the competition; the value is that
// of the query's last opening.
int Spielzeit()
{
    db::Query& q = DMKorvatSpiel->IBQSpielzeit;
    if (q.isEmpty())
        return 0;   // a competition without its discipline
    q.first();
    return Minuten(q.integer(QStringLiteral("spielzeit")));
}

}

namespace datenbank {

void MeldeNichtAusgefuehrt(const QString& Was, const db::Error& e)
{
    KorvatApplication::showError(KorvatApplication::noAnswerText(e.message(), Was));
}

bool Versuche(const QString& Was, const std::function<void()>& Befehl)
{
    try {
        Befehl();
        return true;
    } catch (const db::Error& e) {
        if (!e.connectionLost())
            throw;
        MeldeNichtAusgefuehrt(Was, e);
        return false;
    }
}

}

QWidget* TFormSpielen::MeldungsBesitzer()
{
    // Never shown (the results commands' use), the boxes belong to the caller's window.
    return isVisible() ? static_cast<QWidget*>(this) : parentWidget();
}

// Field and table names that belong to the court in Spielflaeche. The court counts from 0 and the
// names from 1, so "1" gives gedreht2, TABELLESPIEL2 and SpielendetonBlob2. The first blob name
// has no number, which is why the names are written out and not put together.
TFormSpielen::Flaeche TFormSpielen::Spielflaechenwerte()
{
    if (Spielflaeche == QLatin1String("0"))
        return {QStringLiteral("gedreht1"), QStringLiteral("TABELLESPIEL1"), QStringLiteral("SpielendetonBlob")};
    if (Spielflaeche == QLatin1String("1"))
        return {QStringLiteral("gedreht2"), QStringLiteral("TABELLESPIEL2"), QStringLiteral("SpielendetonBlob2")};
    if (Spielflaeche == QLatin1String("2"))
        return {QStringLiteral("gedreht3"), QStringLiteral("TABELLESPIEL3"), QStringLiteral("SpielendetonBlob3")};
    throw std::logic_error("Unbekannte Spielfläche " + Spielflaeche.toStdString());
}

// A field of the game row, or an empty text when the game was not found, so callers need no check
// of their own.
QString TFormSpielen::Spielwert(const QString& Feld) const
{
    return IBQSpiel.eof() ? QString() : IBQSpiel.text(Feld);
}

QString TFormSpielen::Option(const QString& Feld) const
{
    return IBQOptionen.eof() ? QString() : IBQOptionen.text(Feld);
}

QString TFormSpielen::LiveUpload()
{
    db::Query& q = DMKorvatSpiel->IBQKorvatSpiel;
    if (q.isEmpty())
        return {};
    // The query belongs to the data module and may stand elsewhere, so its position is set before
    // reading. Without a row the mode is empty, which FormActivate treats as not "2".
    q.first();
    return q.text(QStringLiteral("liveupload"));
}

int TFormSpielen::SpielzeitMinuten() const { return spielzeit::Spielzeit(); }

// Seconds get a leading zero, minutes do not: 5 and 7 give 5:07, 12 and 30 give 12:30. There is no
// change to hours, 75 minutes stay 75:00. S is expected between 0 and 59.
QString TFormSpielen::ZeitText(int M, int S)
{
    return QString::number(M) + (S >= 10 ? QStringLiteral(":") : QStringLiteral(":0")) + QString::number(S);
}

namespace {

int zahl(const db::Query& q, const QString& feld) { return q.eof() ? 0 : q.integer(feld); }

}

// Turns a stored score into a number to count on from. Empty and "*" give 0, " 3 " gives 3 and
// "-2" gives 0. Other text throws, which during FormActivate ends in the catch block of showEvent
// and closes the window.
int TFormSpielen::ToreGespeichert(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("*"))
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return std::max(v, 0);
}

void TFormSpielen::NamenAnpassen()
{
    // A long team name gets a smaller type rather than being cut off.
    for (QLabel* l : {static_cast<QLabel*>(STMannschaftLinks), static_cast<QLabel*>(STMannschaftrechts)}) {
        // Starts again from the full size, so a short name that replaces a long one grows back.
        // Steps of 2 lead from 60 down to 20 at the least; a name still too wide there keeps 20.
        QFont f = arial(kNamenSchrift, true);
        while (f.pixelSize() > 20 && QFontMetrics(f).horizontalAdvance(l->text()) > l->width())
            f.setPixelSize(f.pixelSize() - 2);
        l->setFont(f);
    }
}

void TFormSpielen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    FormSpielen = this;   // the dialogs reach the window on screen through it
    try {
        FormActivate();
    } catch (...) {
        // The window cannot play a game it could not load: report, give back what the loading
        // wrote into the game row, and close (which removes the display row and ends the game
        // on the scoreboard). A database out of reach is said by the caller once the window has
        // gone: a notice beside it would go with it.
        try {
            throw;
        } catch (const db::Error& e) {
            if (e.connectionLost())
                m_nichtGeladen = e.message();
        } catch (...) {
        }
        if (m_nichtGeladen.isEmpty())
            KorvatApplication::showCurrentException();
        Behandle([this] { StelleSpielzeileWiederHer(); });
        QMetaObject::invokeMethod(this, [this] { done(mrCancel); }, Qt::QueuedConnection);
    }
}

// Loads the game in a fixed order: open the queries, remember the row as it was, set clocks, names
// and score, make the card rows, fill the scoreboard and finally start the live publication.
// Exceptions are left to showEvent, which undoes and closes.
void TFormSpielen::FormActivate()
{
    TDMKorvatSpiel& dm = *DMKorvatSpiel;

    dm.IBQKorvatSpiel.open();
    // A live service that keeps failing is said again for each game.
    dm.Liveversand.NeuesSpiel();

    IBQWettb.setParam(QStringLiteral("Wettbewerb"), Wettbew);
    IBQWettb.open();
    IBQSpiel.setParam(QStringLiteral("Spiel"), Spiel);
    IBQSpiel.open();

    StAnspiel->setText(QStringLiteral("Anspiel:\n") + Spielwert(QStringLiteral("anspiel")));

    // The row's values are remembered before this window writes to it; m_gespieltAlt later goes
    // into ZeileWieGezeigt to put the row back. The raw text is kept beside the flag, since the
    // flag alone would lose any other spelling than J.
    m_gespieltAlt = Spielwert(QStringLiteral("gespielt"));
    Bereitsgespielt = m_gespieltAlt.toUpper() == QLatin1String("J");
    // Keeps the state at opening apart from Bereitsgespielt. Programmende decides by it whether
    // the game goes back as played or as not played.
    m_gespieltBeimZeigen = Bereitsgespielt;
    Tore1Alt = Spielwert(QStringLiteral("tore1"));
    Tore2Alt = Spielwert(QStringLiteral("tore2"));
    m_spielendeAlt = Spielwert(QStringLiteral("spielende"));
    // Null is remembered beside the text, so that a null field can be told from an empty one. A
    // missing row counts as not null for these three, but as null for gespielt.
    m_tore1Null = !IBQSpiel.eof() && IBQSpiel.isNull(QStringLiteral("tore1"));
    m_tore2Null = !IBQSpiel.eof() && IBQSpiel.isNull(QStringLiteral("tore2"));
    m_spielendeNull = !IBQSpiel.eof() && IBQSpiel.isNull(QStringLiteral("spielende"));
    m_gespieltNull = IBQSpiel.eof() || IBQSpiel.isNull(QStringLiteral("gespielt"));

    IBQOptionen.open();

    LadeSpielendeTon();

    // Has to be open before SpielzeitMinuten below, which reads this query and not a parameter.
    dm.IBQSpielzeit.setParam(QStringLiteral("Wettbewerb"), Wettbew);
    dm.IBQSpielzeit.open();
    // The clock shows the time left, so it starts at the full playing time; the half is likewise
    // set to 1 below, also for a game that was played before.
    MRest = SpielzeitMinuten();
    SRest = 0;

    // An allowance below zero counts as none; no countdown made of one counts up or wraps.
    MVLRechts = spielzeit::Minuten(zahl(IBQWettb, QStringLiteral("verletzungszeit")));
    SVLRechts = 0;
    MPausenZeit = spielzeit::Minuten(zahl(IBQWettb, QStringLiteral("pausenzeit")));
    SPausenZeit = 0;
    Verletzungszeit = MVLRechts;

    MLinksId = Spielwert(QStringLiteral("mannschaft1_id"));
    MRechtsId = Spielwert(QStringLiteral("mannschaft2_id"));

    // Only the value "0" selects the display names; any other value, or a missing competition row,
    // shows the full team names. The window title uses the full names in both cases.
    const bool kurz = !IBQWettb.eof() && IBQWettb.text(QStringLiteral("anzeigeinspiel")) == QLatin1String("0");
    STMannschaftLinks->setText(Spielwert(kurz ? QStringLiteral("anzeige1") : QStringLiteral("mannschaft1")));
    STMannschaftrechts->setText(Spielwert(kurz ? QStringLiteral("anzeige2") : QStringLiteral("mannschaft2")));
    NamenAnpassen();

    SeitenTausch = false;
    SBAnhalten->setChecked(true);

    // Starts from the stored score and not from 0, so a game opened again goes on with its goals.
    // The labels are written from the numbers, so a stored "*" shows as 0.
    TLinks = ToreGespeichert(Tore1Alt);
    TRechts = ToreGespeichert(Tore2Alt);
    STSpielstandlinks->setText(QString::number(TLinks));
    STSpielstandrechts->setText(QString::number(TRechts));

    STSpielzeit->setText(ZeitText(MRest, SRest));
    STVLZeitrechts->setText(ZeitText(MVLRechts, SVLRechts));
    STPausenZeit->setText(ZeitText(MPausenZeit, SPausenZeit));
    STHalbzeit->setText(QStringLiteral("1"));

    // The card rows are made before the scoreboard and live steps, so a failure here leaves the
    // game row unwritten by this window.
    KartenZeilen();
    TabellenAnfrage();

    setWindowTitle(QStringLiteral("Spiel   ---   ") + Spielwert(QStringLiteral("reihenfolge")) + QStringLiteral("   ") +
                   Spielwert(QStringLiteral("mannschaft1")) + QStringLiteral(" - ") + Spielwert(QStringLiteral("mannschaft2")));

    SetzeAnzeigeKomplett(true);
    SetzeSpielStart();
    UhrAnhalten();

    if (LiveUpload() == QLatin1String("2")) {
        // The row is written before the publication is asked for, because the XML is built from
        // what is stored. m_blitzGeschrieben notes that there is now something to take back if the
        // loading still fails.
        SetzeBlitzdaten(true);
        m_blitzGeschrieben = true;
        XMLLiveStandard();
    }
    // Last step on purpose: Programmende resets the game row only if this is set, as a failed
    // loading has its own way of giving the row back.
    m_spielGeladen = true;
}

void TFormSpielen::StelleSpielzeileWiederHer()
{
    if (!m_blitzGeschrieben)
        return;
    // The window closes whatever this write meets: it is the game's last, and nothing owed
    // follows it until the closing drops it all.
    m_beendet = true;
    Gib([f = ZeileWieGezeigt(m_gespieltAlt, m_gespieltNull)](db::Database& d) { f(d); }, [](const db::Error* e) {
        if (e)
            throw *e;
    });
    m_blitzGeschrieben = false;
    Abwarten();
}

void TFormSpielen::KartenZeilen()
{
    // All card rows of a game or none: a game left with part of its players would never get
    // the others, since rows are only made while the game has none.
    db::Transaction t(DMKorvatSpiel->IBDBKorvat);
    db::Query IBQSportlerSpiel(t, "select * from kartevergeben where spiel_id = :Spiel");
    IBQSportlerSpiel.setParam(QStringLiteral("Spiel"), Spiel);
    IBQSportlerSpiel.open();
    // Opening a game again makes no second set of rows. It also means that a person who becomes
    // active after the first opening gets no row here.
    if (IBQSportlerSpiel.isEmpty()) {
        db::Query IBQSportlerSpielNichtVorhanden(
            t, "select p.vollname, s.spiel_id, mp.mannschaft_id, mp.person_id from spiele s "
               "join mannschaft_person mp on mp.mannschaft_id = s.mannschaft1_id "
               "join person p on p.person_id = mp.person_id where s.spiel_id = :Spiel and mp.aktiv = 'ja'");
        // The same statement as above for the second side. A side without a team id matches
        // nothing in the join and adds no rows, so a game between placeholders of the plan passes
        // through with an empty result.
        db::Query IBQSportlerSpielNichtVorhanden2(
            t, "select p.vollname, s.spiel_id, mp.mannschaft_id, mp.person_id from spiele s "
               "join mannschaft_person mp on mp.mannschaft_id = s.mannschaft2_id "
               "join person p on p.person_id = mp.person_id where s.spiel_id = :Spiel and mp.aktiv = 'ja'");
        // One insert statement serves both sides; each of its four parameters is set anew for each
        // person, so nothing is left over from the one before.
        db::Query einfuegen(t, "insert into kartevergeben (kartevergeben_id, person_id, mannschaft_id, wettbewerb_id, spiel_id) "
                               "values (null, :Person_Id, :Mannschaft_Id, :Wettbewerb_Id, :Spiel_Id)");
        for (db::Query* spieler : {&IBQSportlerSpielNichtVorhanden, &IBQSportlerSpielNichtVorhanden2}) {
            spieler->setParam(QStringLiteral("Spiel"), Spiel);
            spieler->open();
            for (spieler->first(); !spieler->eof(); spieler->next()) {
                einfuegen.setParam(QStringLiteral("Person_Id"), spieler->text(QStringLiteral("person_id")));
                einfuegen.setParam(QStringLiteral("Mannschaft_Id"), spieler->text(QStringLiteral("mannschaft_id")));
                einfuegen.setParam(QStringLiteral("Wettbewerb_Id"), Wettbew);
                einfuegen.setParam(QStringLiteral("Spiel_Id"), spieler->text(QStringLiteral("spiel_id")));
                einfuegen.exec();
            }
        }
    }
    // Reached after both sides are through. An exception on the way leaves this line out, so the
    // rows made so far are not committed.
    t.commit();
}

// Takes the game off the scoreboard and gives back the sound. The database part is handed to the
// writer and reports through Fertig, so it may still be under way when this method returns;
// Abschliessen waits for it afterwards.
void TFormSpielen::FormClose(std::function<void(const db::Error*)> Fertig)
{
    // Copied for the job, which runs later and should not depend on the window's member.
    const QString flaeche = Spielflaeche;
    Gib(
        [flaeche](db::Database& d) {
            db::Query q(d, "delete from anzeigetore where flaeche = :Flaeche");
            q.setParam(QStringLiteral("Flaeche"), flaeche);
            q.exec();
            // The end-of-game procedure is run for court "0"; the other courts just lose their
            // row.
            if (flaeche == QLatin1String("0")) {
                db::StoredProc IBStPSpielende1(d, QStringLiteral("SPIELENDE1"));
                IBStPSpielende1.execProc();
                if (NachSignal)
                    NachSignal();
            }
        },
        std::move(Fertig));
    if (m_tonErzeugt) {
        platform::audio::StreamFree(SoundStream);   // a horn already sounding plays to its end
        // Handle and flag are reset together, so the destructor finds nothing left to free.
        // Deleting a null ZeitStream is harmless when no sound was made.
        SoundStream = 0;
        m_tonErzeugt = false;
    }
    delete ZeitStream;
    ZeitStream = nullptr;
}

// The dialog's own exit path. It adds the closing steps when they have not run yet; m_geschlossen
// keeps them from running twice if Abschliessen was called before. A window that is not visible
// has no scoreboard row to take back here.
void TFormSpielen::done(int r)
{
    if (r != mrNone && isVisible() && !m_geschlossen)
        Abschliessen(QString(), false);
    QDialog::done(r);
}

void TFormSpielen::Abschliessen(const QString& Gespeichert, bool Veroeffentlichen, bool Melden)
{
    m_geschlossen = true;
    TimerNachholen->stop();
    m_offen = 0;
    // Each step is tried, also after one that found the database out of reach; what that left
    // undone is said once. A step not back in a moment is not waited for: what it does not do
    // stays as after an outage (the court's row until the next game is opened). The live
    // publication goes out once built, also after the window is gone, so its step is said when it
    // comes back after that: alone, as a notice, since another game may be played by then.
    struct Bericht {
        QString ausfall;
        QStringList offen;
        bool gesagt = false;
    };
    auto bericht = std::make_shared<Bericht>();
    auto sage = [Gespeichert](const QStringList& offen, const QString& ausfall) {
        const QString folgt = offen.size() > 1 ? QStringLiteral("Anzeige und Live-Upload folgen")
                              : offen[0] == QLatin1String("Anzeige") ? QStringLiteral("Die Anzeige folgt")
                                                                     : QStringLiteral("Der Live-Upload folgt");
        return QStringLiteral("%1 Die Datenbank antwortet nicht (%2). %3 mit dem nächsten Spiel")
            .arg(Gespeichert, ausfall, folgt);
    };
    auto schritt = [bericht, Gespeichert, Melden, sage](const QString& was, bool spaeter) {
        return [bericht, Gespeichert, Melden, sage, was, spaeter](const db::Error* e) {
            if (!e)
                return;
            const bool ausfall = e->connectionLost() && !Gespeichert.isEmpty();
            if (bericht->gesagt && spaeter) {
                const QString text = ausfall ? sage({was}, e->message()) : e->message();
                if (Melden)
                    ZeigeHinweis(QApplication::activeWindow(), HinweisArt::Fehler, QString(), text);
                else
                    Melde(text, false);
            } else if (!ausfall) {
                Melde(e->message(), Melden);
            } else if (!bericht->gesagt) {
                if (bericht->ausfall.isEmpty())
                    bericht->ausfall = e->message();
                bericht->offen << was;
            }
        };
    };
    try {
        if (Veroeffentlichen)
            XMLLiveStandard(schritt(QStringLiteral("Live-Upload"), true));
        FormClose(schritt(QStringLiteral("Anzeige"), false));
    } catch (const std::exception& e) {
        Melde(QString::fromUtf8(e.what()), Melden);
    }
    Abwarten();
    bericht->gesagt = true;
    if (!bericht->ausfall.isEmpty())
        Melde(sage(bericht->offen, bericht->ausfall), Melden);
}

// Box false is for situations in which nobody should have to confirm a box, such as the end of the
// program; the text then goes to the log.
void TFormSpielen::Melde(const QString& Text, bool Box)
{
    if (Box)
        KorvatApplication::showError(Text);
    else
        qWarning("KorvatSpiel: %s", qPrintable(KorvatApplication::exceptionText(Text)));
}

void TFormSpielen::Programmende()
{
    if (!m_aktiviert || m_geschlossen || !isVisible())
        return;
    // The clock stops where it stands; nothing more of the game is written but its end.
    if (Timer)
        Timer->SetEnabled(false);
    // A window that could not load its game has given its row back already; OK or Abbrechen that
    // waits for its write has handed over the game's last write, which nothing may follow.
    if (m_spielGeladen && !m_beendet) {
        auto zeile = m_gespieltBeimZeigen ? ZeileWieGezeigt(QStringLiteral("J"), false)
                                          : ZeileWieGezeigt(QStringLiteral("N"), false, true);
        Gib([zeile](db::Database& d) { zeile(d); }, [](const db::Error* e) {
            if (e)
                Melde(QStringLiteral("Das Spiel ist beim Programmende nicht zurückgesetzt: ") + e->message(), false);
        });
        m_blitzGeschrieben = false;
    }
    Abschliessen(QString(), false, false);
    QDialog::done(mrCancel);
}

// Qt calls this for Esc. Going through BitBtnAbbrechenClick gives the key the same effect as the
// button instead of closing the dialog straight away.
void TFormSpielen::reject()
{
    // Esc belongs to Abbrechen, and only while Abbrechen can be pressed.
    if (BitBtnAbbrechen->isEnabled())
        Sicher([this] { BitBtnAbbrechenClick(); });
}

// Reached by other ways of closing a window as well, such as Alt+F4.
void TFormSpielen::closeEvent(QCloseEvent* event)
{
    // The window has no close button; OK and Abbrechen are its only ways out.
    event->ignore();
}

void TFormSpielen::SetzeBlitzdaten(bool Aktuell)
{
    // Written with the rest of the window's state (owed while the database is out of reach).
    m_blitzAktuell = Aktuell;
    Schreibe(TeilBlitz);
}

void TFormSpielen::XMLLiveStandard(std::function<void(const db::Error*)> Fehler)
{
    db::Query& einstellung = DMKorvatSpiel->IBQKorvatSpiel;
    QString link;
    if (!einstellung.isEmpty()) {
        einstellung.first();
        link = einstellung.text(QStringLiteral("apilink"));
    }
    // Built by the writer after what it writes before, so it holds the newest stored state. It
    // goes to the publisher when the answer is handled here, or, should the window not wait for it
    // any more (closed, gone), as soon as the writer has built it.
    std::function<void(const db::Error&)> nichtGebaut;
    if (Fehler)
        nichtGebaut = [Fehler](const db::Error& e) { Fehler(&e); };
    const auto bestellung = DMKorvatSpiel->Liveversand.Bestellen(link, DMKorvatSpiel->InternetPruefung(),
                                                                 MeldungsBesitzer(), std::move(nichtGebaut));
    Gib(
        [bestellung, wettbew = Wettbew, modus = LiveUpload()](db::Database& d) {
            bestellung->Bauen([&] { return kolive::BaueLiveXML(d, wettbew, modus); });
        },
        [bestellung](const db::Error*) {
            if (const db::Error* e = bestellung->Abholen())
                throw *e;
        });
    if (!Fehler)
        Abwarten();
}

QString TFormSpielen::HoleSTHalbzeit() const { return STHalbzeit->text(); }
QString TFormSpielen::HoleSTMannschaftLinks() const { return STMannschaftLinks->text(); }
QString TFormSpielen::HoleSTMannschaftrechts() const { return STMannschaftrechts->text(); }
QString TFormSpielen::HoleSTSpielstandlinks() const { return STSpielstandlinks->text(); }
QString TFormSpielen::HoleSTSpielstandrechts() const { return STSpielstandrechts->text(); }
// These setters change the text alone; the counted goals in TLinks and TRechts stay as they are,
// so a caller has to keep both in step.
void TFormSpielen::SetzeSTSpielstandlinks(const QString& text) { STSpielstandlinks->setText(text); }
void TFormSpielen::SetzeSTSpielstandrechts(const QString& text) { STSpielstandrechts->setText(text); }
void TFormSpielen::SetzeStAnspiel(const QString& text) { StAnspiel->setText(text); }

// Cards, goal protocol, four-metre shoot-out and referees: dialogs of their own that work on
// this window through TSpielenSchnittstelle.
void TFormSpielen::ToreProtokollieren(bool VierMeter, const QString& Spielseite)
{
    koviermeter::ToreProtokollieren(*this, VierMeter, Spielseite);
}
// The flag names the side on screen: true for left, false for right.
void TFormSpielen::SBKartenvergebenLinksClick() { kokartenvergeben::KartenVergeben(*this, true); }
void TFormSpielen::SBKartenvergebenrechtsClick() { kokartenvergeben::KartenVergeben(*this, false); }
void TFormSpielen::SBVierMeterClick() { ToreProtokollieren(true, QStringLiteral("alle")); }
void TFormSpielen::SBSpielprotokollinformationenClick() { kospielleiter::Spielprotokollinformationen(*this); }
