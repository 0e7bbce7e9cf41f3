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
#include <optional>
#include <QTimer>
#include <QToolButton>

void TFormSpielen::Signal(db::StoredProc& Prozedur)
{
    Prozedur.execProc();   // executed and committed: listeners see the event now
    if (NachSignal)
        NachSignal();
}

namespace {

void Setze(db::Query& q, const std::vector<std::pair<QString, std::optional<QString>>>& werte)
{
    for (const auto& [name, wert] : werte) {
        if (wert)
            q.setParam(name, *wert);
        else
            q.setParamNull(name);
    }
}

void Signalisiere(db::Database& d, const char* Prozedur)
{
    db::StoredProc p(d, QString::fromLatin1(Prozedur));
    p.execProc();   // executed and committed: listeners see the event now
    if (TFormSpielen::NachSignal)
        TFormSpielen::NachSignal();
}

}

// The window's state as it stands when it is handed to the writer: what the writer's thread
// needs, copied, and what it wrote.
struct TFormSpielen::Zustand {
    unsigned teile = 0;
    QString spiel, tore1, tore2, halbzeitTore1, halbzeitTore2;
    Parameter zeile;
    bool signale = false;
    bool uhrLaeuft = false;
    kolive::Blitzdaten blitz;
    unsigned geschrieben = 0;   // set on the writer's thread; read here once the job is back
    unsigned fehlerTeil = 0;
    std::optional<db::Error> abgelehnt;   // the database refused fehlerTeil in the last write
};

void TFormSpielen::SetzeAnzeigeKomplett(bool AnzeigeEvent)
{
    Schreibe(TeilAnzeige | (AnzeigeEvent ? TeilTor1 : 0u));
}

TFormSpielen::Parameter TFormSpielen::AnzeigeZeile() const
{
    Parameter p{{QStringLiteral("Flaeche"), Spielflaeche},
                {QStringLiteral("Minuten"), QString::number(MRest)},
                {QStringLiteral("Sekunden"), QString::number(SRest)},
                {QStringLiteral("Halbzeit"), STHalbzeit->text().left(1)},
                {QStringLiteral("Ausblenden"),
                 Spielwert(QStringLiteral("art")) == QLatin1String("e") ? QStringLiteral("j") : QStringLiteral("n")}};
    SetzeAnzeige(Spielflaechenwerte().gedreht, p);
    p.emplace_back(QStringLiteral("Spielname"), Spielwert(QStringLiteral("spielname")));
    // The playing-time countdown as it runs here, so that a scoreboard reading the row at any
    // moment counts on in step (both programs share the machine's tick counter). Injury time and
    // pause are not shown there.
    const bool laeuft = SpielzeitLaeuft();
    p.emplace_back(QStringLiteral("UhrLaeuft"), laeuft ? QStringLiteral("1") : QStringLiteral("0"));
    p.emplace_back(QStringLiteral("UhrStart"), laeuft ? std::optional(QString::number(Startzeit)) : std::nullopt);
    p.emplace_back(QStringLiteral("UhrDauer"), laeuft ? std::optional(QString::number(Radballzeit)) : std::nullopt);
    return p;
}

void TFormSpielen::SetzeAnzeige(const QString& Option, Parameter& Einfuegen) const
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

    Einfuegen.emplace_back(QStringLiteral("NLLinks"), links.lang);
    Einfuegen.emplace_back(QStringLiteral("NLRechts"), rechts.lang);
    Einfuegen.emplace_back(QStringLiteral("NKLinks"), links.kurz);
    Einfuegen.emplace_back(QStringLiteral("NKRechts"), rechts.kurz);
    Einfuegen.emplace_back(QStringLiteral("ToreLinks"), QString::number(links.tore));
    Einfuegen.emplace_back(QStringLiteral("Torerechts"), QString::number(rechts.tore));
    Einfuegen.emplace_back(QStringLiteral("Mannschaftlinks"), links.id);
    Einfuegen.emplace_back(QStringLiteral("Mannschaftrechts"), rechts.id);
    Einfuegen.emplace_back(QStringLiteral("Spiel_Id"), Spielwert(QStringLiteral("spiel_id")));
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

std::shared_ptr<TFormSpielen::Zustand> TFormSpielen::HoleZustand(unsigned Teile) const
{
    auto z = std::make_shared<Zustand>();
    z->teile = Teile;
    z->spiel = Spiel;
    // tore1 always receives team 1's goals, whichever side it is shown on.
    const QString links = QString::number(TLinks), rechts = QString::number(TRechts);
    z->tore1 = SeitenTausch ? rechts : links;
    z->tore2 = SeitenTausch ? links : rechts;
    z->halbzeitTore1 = m_halbzeitTore1;
    z->halbzeitTore2 = m_halbzeitTore2;
    if (Teile & TeilAnzeige)
        z->zeile = AnzeigeZeile();
    z->signale = Spielflaeche == QLatin1String("0");
    // The clock as it stands now, whatever it did while the signal was owed.
    z->uhrLaeuft = SpielzeitLaeuft();
    z->blitz.Spiel = Spiel;
    z->blitz.Aktuell = m_blitzAktuell;
    z->blitz.spieltag2 = Spielwert(QStringLiteral("spieltag2"));
    z->blitz.Bereitsgespielt = Bereitsgespielt;
    z->blitz.SeitenTausch = SeitenTausch;
    z->blitz.Spielstandlinks = links;
    z->blitz.Spielstandrechts = rechts;
    return z;
}

void TFormSpielen::SendeZustand()
{
    const auto z = HoleZustand(m_offen);
    m_unterwegs = m_offen;
    m_offen = 0;
    m_zustandUnterwegs = true;
    // On the writer's thread, with copies only.
    Gib([z](db::Database& d) { SchreibeZustand(d, *z); }, [this, z](const db::Error* e) { ZustandZurueck(*z, e); });
}

void TFormSpielen::SchreibeZustand(db::Database& d, Zustand& z)
{
    auto teil = [&z](Teil t, const std::function<void()>& f) {
        if (!(z.teile & t) || (z.geschrieben & t))
            return;
        z.fehlerTeil = t;
        f();
        z.geschrieben |= t;
    };
    teil(TeilTore, [&] {
        db::Query q(d, "update spiele set tore1 = :Tore1, tore2 = :Tore2 where spiel_id = :Spiel");
        Setze(q, {{QStringLiteral("Tore1"), z.tore1}, {QStringLiteral("Tore2"), z.tore2}, {QStringLiteral("Spiel"), z.spiel}});
        q.exec();
    });
    teil(TeilHalbzeit, [&] {
        db::Query q(d, "update spiele set halbzeittore1 = :Tore1, halbzeittore2 = :Tore2 where spiel_id = :Spiel");
        Setze(q, {{QStringLiteral("Tore1"), z.halbzeitTore1},
                  {QStringLiteral("Tore2"), z.halbzeitTore2},
                  {QStringLiteral("Spiel"), z.spiel}});
        q.exec();
    });
    // A rewritten row and its TOR1 go in one commit: the scoreboard is told exactly when the
    // row is there, and a goal waits for one commit instead of two. Delete and insert in one
    // transaction, so the court is never left without its row.
    teil(TeilAnzeige, [&] {
        const bool mitTor1 = z.signale && (z.teile & TeilTor1);
        db::Transaction t(d);
        db::Query loeschen(t, "delete from anzeigetore where flaeche = :Flaeche");
        loeschen.setParam(QStringLiteral("Flaeche"), z.zeile.front().second.value_or(QString()));
        loeschen.exec();
        db::Query einfuegen(
            t, "insert into anzeigetore (flaeche, namelanglinks, namelangrechts, namekurzlinks, namekurzrechts, "
               "torelinks, torerechts, minuten, sekunden, halbzeit, mannschaftlinks, mannschaftrechts, ausblenden, "
               "spielname, spiel_id, uhrlaeuft, uhrstart, uhrdauer) "
               "values (:Flaeche, :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, :Torerechts, :Minuten, "
               ":Sekunden, :Halbzeit, :Mannschaftlinks, :Mannschaftrechts, :Ausblenden, :Spielname, :Spiel_Id, "
               ":UhrLaeuft, :UhrStart, :UhrDauer)");
        Setze(einfuegen, z.zeile);
        einfuegen.exec();
        if (mitTor1) {
            db::Query tor1(t, "execute procedure TOR1");
            tor1.exec();
        }
        t.commit();
        if (mitTor1) {
            z.geschrieben |= TeilTor1;
            if (NachSignal)
                NachSignal();
        }
    });
    auto signal = [&](Teil t, const char* prozedur) {
        teil(t, [&] {
            if (z.signale)
                Signalisiere(d, prozedur);
        });
    };
    signal(TeilTor1, "TOR1");
    signal(TeilSpielstart, "SPIELSTART1");
    signal(TeilUhr, z.uhrLaeuft ? "STARTZEIT1" : "STOPZEIT1");
    teil(TeilBlitz, [&] { kolive::SetzeBlitzdaten(d, z.blitz); });
}

void TFormSpielen::ZustandZurueck(const Zustand& z, const db::Error* e)
{
    m_zustandUnterwegs = false;
    m_unterwegs = 0;
    if (m_geschlossen) {
        // The game is over in the window (ended, left, or the program ends): nothing of it is
        // written any more, so the court's row stays gone.
        m_offen = 0;
        return;
    }
    unsigned offen = z.teile & ~z.geschrieben;
    if (e && !e->connectionLost()) {
        // A value the database refuses is not owed: asking again would be refused again; the
        // parts after it follow with the next retry.
        offen &= ~z.fehlerTeil;
        m_offen |= offen;
        if (m_offen)
            TimerNachholen->start();
        else if (!Unterwegs())
            AusfallVorbei();   // the database answers and is owed nothing more
        throw *e;
    }
    // Owed again with what came meanwhile; the newest state is what will be written.
    m_offen |= offen;
    if (e)
        throw *e;   // the database out of reach: the one who handles it says so
    if (m_offen) {
        // Never after the window's last write: what is owed waits for its answer.
        if (!m_beendet)
            SendeZustand();
    } else if (!Unterwegs()) {
        AusfallVorbei();
    }
}

void TFormSpielen::LetzterAuftrag(unsigned Mit, std::function<int(db::Database&)> Schreiben,
                                  std::function<void(const db::Error*, int)> Fertig)
{
    m_beendet = true;
    const unsigned offen = m_offen;
    m_offen = 0;
    // With the values of a state write still under way, which may yet fail (it is written before
    // this one, so it never undoes it); not its signals, which would only come twice.
    constexpr unsigned kSignale = TeilTor1 | TeilSpielstart | TeilUhr;
    const auto z = HoleZustand((offen | (m_unterwegs & ~kSignale)) & Mit);
    auto zeilen = std::make_shared<int>(0);
    Gib(
        [z, zeilen, Schreiben](db::Database& d) {
            try {
                SchreibeZustand(d, *z);
            } catch (const db::Error& e) {
                if (e.connectionLost())
                    throw;   // nothing of the end is stored
                z->abgelehnt = e;   // the game ends all the same
            }
            *zeilen = Schreiben(d);
        },
        [this, z, zeilen, offen, Fertig](const db::Error* e) {
            m_beendet = false;
            if (m_geschlossen)
                return;   // the program ended the game meanwhile
            // Until the game is over; a value the database refused is not asked again.
            m_offen |= (offen | z->teile) & ~(z->abgelehnt ? z->fehlerTeil : 0u);
            if (m_offen && !TimerNachholen->isActive())
                TimerNachholen->start();
            Fertig(e, *zeilen);
            if (z->abgelehnt)
                throw *z->abgelehnt;   // reported with the database's text
        });
}

void TFormSpielen::SchreibeOffenes(unsigned Teile)
{
    if (m_geschlossen) {
        m_offen = 0;
        return;
    }
    m_offen |= Teile;
    if (!m_zustandUnterwegs && m_offen && !m_beendet)
        SendeZustand();
    Abwarten();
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

void TFormSpielen::Gib(std::function<void(db::Database&)> Schreiben, std::function<void(const db::Error*)> Fertig)
{
    // After the writer found the database out of reach, a server that died comes back first.
    DMKorvatSpiel->SchreiberVorbereiten();
    auto fehler = std::make_shared<std::optional<db::Error>>();
    const auto nummer = DMKorvatSpiel->Schreiber.anstellen([fehler, f = std::move(Schreiben)](db::Database& d) {
        try {
            f(d);
        } catch (const db::Error& e) {
            *fehler = e;
            throw;   // a lost connection is dropped by the writer
        } catch (const std::exception& e) {
            *fehler = db::Error(QString::fromUtf8(e.what()));
        }
    });
    Laufend l{nummer, fehler, std::move(Fertig), {}};
    l.seit.start();
    m_laufend.push_back(std::move(l));
    TimerAntwort->start();
}

bool TFormSpielen::Abwarten()
{
    // Until the oldest write under way is that old: a command that finds the database not
    // answering already does not wait on it again.
    while (!m_laufend.empty()) {
        const qint64 rest = AntwortWarteMs - m_laufend.front().seit.elapsed();
        if (rest <= 0 || !DMKorvatSpiel->Schreiber.abwarten(m_laufend.front().nummer, int(rest)))
            break;
        Abholen();
    }
    return m_laufend.empty();
}

void TFormSpielen::Abholen()
{
    while (!m_laufend.empty() && DMKorvatSpiel->Schreiber.abwarten(m_laufend.front().nummer, 0)) {
        Laufend l = std::move(m_laufend.front());
        m_laufend.pop_front();
        if (m_laufend.empty())
            TimerAntwort->stop();
        const db::Error* e = *l.fehler ? &**l.fehler : nullptr;
        DMKorvatSpiel->SchreiberAntwort(e);
        if (l.fertig)
            l.fertig(e);
    }
    if (!m_laufend.empty() && m_laufend.front().seit.elapsed() >= kKeineAntwortMs)
        KeineAntwort();
}

void TFormSpielen::KeineAntwort()
{
    // A write that has not come back counts as the database not answering; what waits behind it is
    // owed and follows once it is back.
    if (m_gemeldet || m_geschlossen || m_beendet)
        return;   // OK or Abbrechen that waits says so itself
    m_gemeldet = true;
    m_ausfallHinweis = ZeigeHinweis(
        this, HinweisArt::Fehler, QString(),
        QStringLiteral("Die Datenbank antwortet nicht (%1). Das Spiel läuft im Fenster weiter; Anzeige und Spielstand "
                       "werden nachgetragen, sobald sie wieder antwortet")
            .arg(db::keineAntwort(kKeineAntwortMs)));
}

void TFormSpielen::Ausfall(const db::Error* e)
{
    // The retry writes at least the display row, so it also finds out when the database is back.
    m_offen |= TeilAnzeige;
    if (!m_geschlossen && !TimerNachholen->isActive())
        TimerNachholen->start();
    if (m_gemeldet || m_beendet)
        return;   // OK or Abbrechen that waits says so itself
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

void TFormSpielen::Nachholen()
{
    if (m_zustandUnterwegs || m_beendet)
        return;   // the write under way brings the answer, and what is owed follows it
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

bool TFormSpielen::Verlauf(const QString& Was, unsigned Teile, const std::function<void()>& Aendern)
{
    if (m_geschlossen)
        return false;   // the game is over in the window
    // The window never shows a half or a side that the database and the scoreboard do not get.
    const Stand vorher = HoleStand();
    Aendern();
    try {
        SchreibeOffenes(Teile);
        return true;
    } catch (const db::Error& e) {
        // Found at once: taken back before anything is shown, so a retry writes the old state.
        // The half-time score belongs to the change taken back.
        SetzeStand(vorher);
        m_offen &= ~unsigned(TeilHalbzeit);
        if (!e.connectionLost())
            throw;
        m_offen |= Teile & ~unsigned(TeilHalbzeit);   // what reached the database is put back as shown
        Ausfall(nullptr);
        datenbank::MeldeNichtAusgefuehrt(Was, e);
        return false;
    }
}
