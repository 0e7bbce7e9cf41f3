// The match window and the scoreboard: the court's display row, the table request row and the
// signal procedures whose events the scoreboard follows; and the one writer of the window's state
// to the database, which keeps the game going in the window while the database is out of reach.
#include "common/defaulthandler.h"
#include "common/mifehler.h"
#include "db/error.h"
#include "matchday/dmkospiel.h"
#include "matchday/kolive.h"
#include "matchday/kospielen.h"
#include <QLabel>
#include <QTimer>
#include <QToolButton>

void TFormSpielen::Signal(db::StoredProc& Prozedur)
{
    Prozedur.execProc();   // executed and committed: listeners see the event now
    if (NachSignal)
        NachSignal();
}

void TFormSpielen::SetzeAnzeigeKomplett(bool AnzeigeEvent)
{
    Schreibe(TeilAnzeige | (AnzeigeEvent ? TeilTor1 : 0u));
}

void TFormSpielen::SchreibeAnzeige(bool MitTor1)
{
    // Delete and insert in one transaction, so the court is never left without its row.
    db::Transaction t(DMKorvatSpiel->IBDBKorvat);
    db::Query loeschen(t, "delete from anzeigetore where flaeche = :Flaeche");
    loeschen.setParam(QStringLiteral("Flaeche"), Spielflaeche);
    loeschen.exec();

    db::Query IBQAnzeigeTore(
        t, "insert into anzeigetore (flaeche, namelanglinks, namelangrechts, namekurzlinks, namekurzrechts, torelinks, "
           "torerechts, minuten, sekunden, halbzeit, mannschaftlinks, mannschaftrechts, ausblenden, spielname, spiel_id, "
           "uhrlaeuft, uhrstart, uhrdauer) "
           "values (:Flaeche, :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, :Torerechts, :Minuten, :Sekunden, "
           ":Halbzeit, :Mannschaftlinks, :Mannschaftrechts, :Ausblenden, :Spielname, :Spiel_Id, :UhrLaeuft, :UhrStart, "
           ":UhrDauer)");
    IBQAnzeigeTore.setParam(QStringLiteral("Flaeche"), Spielflaeche);
    IBQAnzeigeTore.setParam(QStringLiteral("Minuten"), QString::number(MRest));
    IBQAnzeigeTore.setParam(QStringLiteral("Sekunden"), QString::number(SRest));
    IBQAnzeigeTore.setParam(QStringLiteral("Halbzeit"), STHalbzeit->text().left(1));
    IBQAnzeigeTore.setParam(QStringLiteral("Ausblenden"),
                            Spielwert(QStringLiteral("art")) == QLatin1String("e") ? QStringLiteral("j") : QStringLiteral("n"));
    SetzeAnzeige(Spielflaechenwerte().gedreht, IBQAnzeigeTore);
    IBQAnzeigeTore.setParam(QStringLiteral("Spielname"), Spielwert(QStringLiteral("spielname")));
    IBQAnzeigeTore.setParam(QStringLiteral("Spiel_Id"), Spielwert(QStringLiteral("spiel_id")));
    // The playing-time countdown as it runs here, so that a scoreboard reading the row at any
    // moment counts on in step (both programs share the machine's tick counter). Injury time and
    // pause are not shown there.
    const bool laeuft = SpielzeitLaeuft();
    IBQAnzeigeTore.setParam(QStringLiteral("UhrLaeuft"), laeuft ? QStringLiteral("1") : QStringLiteral("0"));
    if (laeuft) {
        IBQAnzeigeTore.setParam(QStringLiteral("UhrStart"), QString::number(Startzeit));
        IBQAnzeigeTore.setParam(QStringLiteral("UhrDauer"), QString::number(Radballzeit));
    } else {
        IBQAnzeigeTore.setParamNull(QStringLiteral("UhrStart"));
        IBQAnzeigeTore.setParamNull(QStringLiteral("UhrDauer"));
    }
    IBQAnzeigeTore.exec();
    if (MitTor1) {
        db::Query tor1(t, "execute procedure TOR1");
        tor1.exec();
    }
    t.commit();
}

void TFormSpielen::SetzeAnzeige(const QString& Option, db::Query& Einfuegen)
{
    const bool gedreht = !IBQOptionen.eof() && IBQOptionen.integer(Option) != 0;

    // The team on the window's left, and on its right; each team's names, goals and id travel
    // together. A mirrored court shows the window's right-hand team on its left.
    struct Seite {
        QString lang, kurz, id;
        int tore;
    };
    const Seite team1{Spielwert(QStringLiteral("mannschaft1")), Spielwert(QStringLiteral("anzeige1")),
                      Spielwert(QStringLiteral("mannschaft1_id")), 0};
    const Seite team2{Spielwert(QStringLiteral("mannschaft2")), Spielwert(QStringLiteral("anzeige2")),
                      Spielwert(QStringLiteral("mannschaft2_id")), 0};
    Seite fensterLinks = SeitenTausch ? team2 : team1;
    Seite fensterRechts = SeitenTausch ? team1 : team2;
    fensterLinks.tore = TLinks;
    fensterRechts.tore = TRechts;
    const Seite& links = gedreht ? fensterRechts : fensterLinks;
    const Seite& rechts = gedreht ? fensterLinks : fensterRechts;

    Einfuegen.setParam(QStringLiteral("NLLinks"), links.lang);
    Einfuegen.setParam(QStringLiteral("NLRechts"), rechts.lang);
    Einfuegen.setParam(QStringLiteral("NKLinks"), links.kurz);
    Einfuegen.setParam(QStringLiteral("NKRechts"), rechts.kurz);
    Einfuegen.setParam(QStringLiteral("ToreLinks"), QString::number(links.tore));
    Einfuegen.setParam(QStringLiteral("Torerechts"), QString::number(rechts.tore));
    Einfuegen.setParam(QStringLiteral("Mannschaftlinks"), links.id);
    Einfuegen.setParam(QStringLiteral("Mannschaftrechts"), rechts.id);
    Einfuegen.setParam(QStringLiteral("Spiel_Id"), Spielwert(QStringLiteral("spiel_id")));
}

void TFormSpielen::SetzeSpielStart() { Schreibe(TeilSpielstart); }

void TFormSpielen::TabellenAnfrage()
{
    {
        db::Transaction t(DMKorvatSpiel->IBDBKorvat);
        db::Query loeschen(t, "delete from anzeige where flaeche = :Flaeche and art = 'TabelleSpiel'");
        loeschen.setParam(QStringLiteral("Flaeche"), Spielflaeche);
        loeschen.exec();
        db::Query einfuegen(t, "insert into anzeige (flaeche, art, wettbewerb_id, seite, blaettern) "
                               "values (:Flaeche, :Art, :Wettbewerb, :Seite, :Blaettern)");
        einfuegen.setParam(QStringLiteral("Flaeche"), Spielflaeche);
        einfuegen.setParam(QStringLiteral("Art"), QStringLiteral("TabelleSpiel"));
        einfuegen.setParam(QStringLiteral("Wettbewerb"), Wettbew);
        einfuegen.setParamNull(QStringLiteral("Seite"));
        einfuegen.setParamNull(QStringLiteral("Blaettern"));
        einfuegen.exec();
        t.commit();
    }
    // The procedure's name comes from the fixed table of the courts, never from data.
    db::StoredProc IBStPTabelleSpiel(DMKorvatSpiel->IBDBKorvat, Spielflaechenwerte().tabelle);
    Signal(IBStPTabelleSpiel);
}

void TFormSpielen::SpielAnzeigenClick()
{
    if (SBStarten->isChecked()) {
        ZeigeMeldung(this, QString(), QStringLiteral("Spiel kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!"));
        return;
    }
    Schreibe(TeilAnzeige | TeilSpielstart);
}

void TFormSpielen::TabelleAnzeigenClick()
{
    // The table is requested once per showing of the window; with the clock stopped this
    // command has nothing further to do.
    if (SBStarten->isChecked())
        ZeigeMeldung(this, QString(), QStringLiteral("Tabelle kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!"));
}

// The window's state and the database ------------------------------------------------------

void TFormSpielen::SchreibeOffenes(unsigned Teile)
{
    if (m_geschlossen) {
        // The game is over in the window (ended, left, or the program ends): a dialog or the
        // clock still finishing writes none of it, so the court's row stays gone.
        m_offen = 0;
        return;
    }
    m_offen |= Teile;
    // Each part leaves the owed ones once it is written. When the database cannot be reached,
    // the part stays owed with everything after it. A value the database refuses is not owed:
    // asking again would be refused again; the parts after it follow with the next retry.
    auto teil = [this](Teil t, const std::function<void()>& schreiben) {
        if (!(m_offen & t))
            return;
        try {
            schreiben();
        } catch (const db::Error& e) {
            if (!e.connectionLost()) {
                m_offen &= ~unsigned(t);
                if (m_offen && !m_geschlossen)
                    TimerNachholen->start();
                else if (!m_offen)
                    AusfallVorbei();   // the database answers and is owed nothing more
            }
            throw;
        }
        m_offen &= ~unsigned(t);
    };
    const bool signale = Spielflaeche == QLatin1String("0");
    auto signal = [signale, this](db::StoredProc& p) {
        if (signale)
            Signal(p);
    };
    TDMKorvatSpiel& dm = *DMKorvatSpiel;
    teil(TeilTore, [this] { ToreSchreiben(); });
    // A rewritten row and its TOR1 go in one commit: the scoreboard is told exactly when the
    // row is there, and a goal waits for one commit instead of two.
    const bool mitTor1 = signale && (m_offen & TeilTor1);
    teil(TeilAnzeige, [&] {
        SchreibeAnzeige(mitTor1);
        if (mitTor1) {
            m_offen &= ~unsigned(TeilTor1);
            if (NachSignal)
                NachSignal();
        }
    });
    teil(TeilTor1, [&] { signal(dm.IBStPTor1); });
    teil(TeilSpielstart, [&] { signal(dm.IBStPSpiel1); });
    // The clock as it stands now, whatever it did while the signal was owed.
    teil(TeilUhr, [&] { signal(SpielzeitLaeuft() ? dm.IBStPStartZeit1 : dm.IBStPStopZeit1); });
    teil(TeilBlitz, [this] {
        kolive::Blitzdaten d;
        d.Spiel = Spiel;
        d.Aktuell = m_blitzAktuell;
        d.spieltag2 = Spielwert(QStringLiteral("spieltag2"));
        d.Bereitsgespielt = Bereitsgespielt;
        d.SeitenTausch = SeitenTausch;
        d.Spielstandlinks = QString::number(TLinks);
        d.Spielstandrechts = QString::number(TRechts);
        kolive::SetzeBlitzdaten(DMKorvatSpiel->IBDBKorvat, d);
    });
    AusfallVorbei();
}

void TFormSpielen::Schreibe(unsigned Teile)
{
    try {
        SchreibeOffenes(Teile);
    } catch (const db::Error& e) {
        if (!e.connectionLost())
            throw;   // a refused value: reported with the database's text
        Ausfall(&e);
    }
}

void TFormSpielen::Ausfall(const db::Error* e)
{
    // The retry writes at least the display row, so it also finds out when the database is back.
    m_offen |= TeilAnzeige;
    if (!m_geschlossen && !TimerNachholen->isActive())
        TimerNachholen->start();
    if (m_gemeldet)
        return;
    m_gemeldet = true;
    // It comes at the first write that fails, while the scorer goes on at the keyboard: a notice
    // beside the window, which goes once the database has everything.
    if (e)
        m_ausfallHinweis = ZeigeHinweis(
            this, HinweisArt::Fehler, QString(),
            QStringLiteral("Die Datenbank antwortet nicht (%1). Das Spiel läuft im Fenster weiter; Anzeige und "
                           "Spielstand werden nachgetragen, sobald sie wieder antwortet")
                .arg(e->message()));
}

void TFormSpielen::AusfallVorbei()
{
    // The database has it all: a failure from now on is news again.
    m_gemeldet = false;
    TimerNachholen->stop();
    if (m_ausfallHinweis)
        m_ausfallHinweis->close();
}

bool TFormSpielen::Versuche(const QString& Was, const std::function<void()>& Befehl)
{
    try {
        Befehl();
        return true;
    } catch (const db::Error& e) {
        if (!e.connectionLost())
            throw;
        Ausfall(nullptr);   // said by the command's report
        datenbank::MeldeNichtAusgefuehrt(Was, e);
        return false;
    }
}

void TFormSpielen::Nachholen()
{
    if (m_geschlossen || m_offen == 0) {
        AusfallVorbei();
        return;
    }
    Schreibe(0);
}

TFormSpielen::Stand TFormSpielen::HoleStand() const
{
    Stand s;
    s.halbzeit = STHalbzeit->text();
    s.haelfte = StaticText3->text();
    s.spielzeit = STSpielzeit->text();
    s.nameLinks = STMannschaftLinks->text();
    s.nameRechts = STMannschaftrechts->text();
    s.standLinks = STSpielstandlinks->text();
    s.standRechts = STSpielstandrechts->text();
    s.linksId = MLinksId;
    s.rechtsId = MRechtsId;
    s.mRest = MRest;
    s.sRest = SRest;
    s.tLinks = TLinks;
    s.tRechts = TRechts;
    s.tausch = SeitenTausch;
    return s;
}

void TFormSpielen::SetzeStand(const Stand& s)
{
    STHalbzeit->setText(s.halbzeit);
    StaticText3->setText(s.haelfte);
    STSpielzeit->setText(s.spielzeit);
    STMannschaftLinks->setText(s.nameLinks);
    STMannschaftrechts->setText(s.nameRechts);
    NamenAnpassen();
    STSpielstandlinks->setText(s.standLinks);
    STSpielstandrechts->setText(s.standRechts);
    MLinksId = s.linksId;
    MRechtsId = s.rechtsId;
    MRest = s.mRest;
    SRest = s.sRest;
    TLinks = s.tLinks;
    TRechts = s.tRechts;
    SeitenTausch = s.tausch;
}

bool TFormSpielen::Verlauf(const QString& Was, unsigned Teile, const std::function<void()>& Aendern,
                           const std::function<void()>& Zuerst)
{
    if (m_geschlossen)
        return false;   // the game is over in the window
    // The window never shows a half or a side that the database and the scoreboard do not get.
    const Stand vorher = HoleStand();
    Aendern();
    try {
        if (Zuerst)
            Zuerst();
        SchreibeOffenes(Teile);
        return true;
    } catch (const db::Error& e) {
        // Taken back before anything is shown: a retry during the report writes the old state.
        SetzeStand(vorher);
        if (!e.connectionLost())
            throw;
        m_offen |= Teile;   // what reached the database before the failure is put back as shown
        Ausfall(nullptr);
        datenbank::MeldeNichtAusgefuehrt(Was, e);
        return false;
    }
}
