// The match window and the scoreboard: the court's display row, the table request row and the
// signal procedures whose events the scoreboard follows.
#include "common/mifehler.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielen.h"
#include <QToolButton>

void TFormSpielen::Signal(db::StoredProc& Prozedur)
{
    Prozedur.execProc();   // executed and committed: listeners see the event now
    if (NachSignal)
        NachSignal();
}

void TFormSpielen::SetzeAnzeigeKomplett(bool AnzeigeEvent)
{
    // Delete and insert in one transaction, so the court is never left without its row.
    db::Transaction t(DMKorvatSpiel->IBDBKorvat);
    db::Query loeschen(t, "delete from anzeigetore where flaeche = :Flaeche");
    loeschen.setParam(QStringLiteral("Flaeche"), Spielflaeche);
    loeschen.exec();

    db::Query IBQAnzeigeTore(
        t, "insert into anzeigetore (flaeche, namelanglinks, namelangrechts, namekurzlinks, namekurzrechts, torelinks, "
           "torerechts, minuten, sekunden, halbzeit, mannschaftlinks, mannschaftrechts, ausblenden, spielname, spiel_id) "
           "values (:Flaeche, :NLLinks, :NLRechts, :NKLinks, :NKRechts, :ToreLinks, :Torerechts, :Minuten, :Sekunden, "
           ":Halbzeit, :Mannschaftlinks, :Mannschaftrechts, :Ausblenden, :Spielname, :Spiel_Id)");
    IBQAnzeigeTore.setParam(QStringLiteral("Flaeche"), Spielflaeche);
    IBQAnzeigeTore.setParam(QStringLiteral("Minuten"), QString::number(MRest));
    IBQAnzeigeTore.setParam(QStringLiteral("Sekunden"), QString::number(SRest));
    IBQAnzeigeTore.setParam(QStringLiteral("Halbzeit"), STHalbzeit->text().left(1));
    IBQAnzeigeTore.setParam(QStringLiteral("Ausblenden"),
                            Spielwert(QStringLiteral("art")) == QLatin1String("e") ? QStringLiteral("j") : QStringLiteral("n"));
    SetzeAnzeige(Spielflaechenwerte().gedreht, IBQAnzeigeTore);
    IBQAnzeigeTore.setParam(QStringLiteral("Spielname"), Spielwert(QStringLiteral("spielname")));
    IBQAnzeigeTore.setParam(QStringLiteral("Spiel_Id"), Spielwert(QStringLiteral("spiel_id")));
    IBQAnzeigeTore.exec();
    t.commit();

    if (AnzeigeEvent && Spielflaeche == QLatin1String("0"))
        Signal(DMKorvatSpiel->IBStPTor1);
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

void TFormSpielen::SetzeSpielStart()
{
    if (Spielflaeche == QLatin1String("0"))
        Signal(DMKorvatSpiel->IBStPSpiel1);
}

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
    SetzeAnzeigeKomplett(false);
    SetzeSpielStart();
}

void TFormSpielen::TabelleAnzeigenClick()
{
    // The table is requested once per showing of the window; with the clock stopped this
    // command has nothing further to do.
    if (SBStarten->isChecked())
        ZeigeMeldung(this, QString(), QStringLiteral("Tabelle kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!"));
}
