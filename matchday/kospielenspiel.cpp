// The commands that change the course of the game in the match window: goals and their
// take-back, halves, overtime and side change, the clock corrections, and ending the game.
#include "common/mifehler.h"
#include "common/wexeltimer.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielen.h"
#include "matchday/kospielkorrekturen.h"
#include "matchday/miloeschabfrage.h"
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QToolButton>
#include <limits>

namespace {

const QString kSpielMeldung = QStringLiteral("Spiel   -   Meldung");

// The game row's result, with the statement of the data module's IBQSpielErgebnis.
QString ergebnisSql() { return DMKorvatSpiel->IBQSpielErgebnis.sql(); }

// The end time of a game: the local time of day in the long time format.
QString jetzt() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

}

bool TFormSpielen::KeineUhrLaeuft()
{
    if (SBStarten->isChecked() || SBVLZeitrechts->isChecked() || SBHalbzeit->isChecked()) {
        ZeigeMeldung(this, kSpielMeldung, QStringLiteral("Erst muß die Zeit angehalten werden !!!"));
        return false;
    }
    return true;
}

bool TFormSpielen::UhrSteht(const QString& Meldung)
{
    if (!SBAnhalten->isChecked()) {
        ZeigeMeldung(this, QString(), Meldung);
        return false;
    }
    return true;
}

namespace {
const QString kKorrekturMeldung =
    QStringLiteral("Korrekturen können NUR vorgenommen werden, wenn die Zeit angehalten wurde !!!");
}

// Goals ------------------------------------------------------------------------------------

void TFormSpielen::SetzeToreSofort() { Schreibe(TeilTore); }

void TFormSpielen::TorZaehlen(bool Links, int Schritt)
{
    int& zaehler = Links ? TLinks : TRechts;
    if (Schritt < 0 && zaehler <= 0)
        return;
    if (Schritt > 0 && zaehler == std::numeric_limits<int>::max())
        return;   // no count beyond the range
    zaehler += Schritt;
    (Links ? STSpielstandlinks : STSpielstandrechts)->setText(QString::number(zaehler));
    const bool sofort = Option(QStringLiteral("Blitztabelle")) == QLatin1String("1");
    Schreibe((sofort ? TeilTore : 0u) | TeilAnzeige | TeilTor1);
    if (LiveUpload() == QLatin1String("2")) {
        SetzeBlitzdaten(true);
        XMLLiveStandard();
    }
}

void TFormSpielen::TorLinksClick()
{
    if (Option(QStringLiteral("ProtokollTore")) == QLatin1String("1")) {
        ToreProtokollieren(false, QStringLiteral("links"));
        return;
    }
    TorZaehlen(true, +1);
}

void TFormSpielen::TorRechtsClick()
{
    if (Option(QStringLiteral("ProtokollTore")) == QLatin1String("1")) {
        ToreProtokollieren(false, QStringLiteral("rechts"));
        return;
    }
    TorZaehlen(false, +1);
}

void TFormSpielen::TorLinksZurueckClick()
{
    if (Option(QStringLiteral("ProtokollTore")) == QLatin1String("1")) {
        ToreProtokollieren(false, QString());
        return;
    }
    TorZaehlen(true, -1);
}

void TFormSpielen::TorRechtsZurueckClick()
{
    if (Option(QStringLiteral("ProtokollTore")) == QLatin1String("1")) {
        ToreProtokollieren(false, QString());
        return;
    }
    TorZaehlen(false, -1);
}

// Halves, overtime, sides ------------------------------------------------------------------

void TFormSpielen::SeitenWechseln()
{
    const QString name = STMannschaftLinks->text();
    STMannschaftLinks->setText(STMannschaftrechts->text());
    STMannschaftrechts->setText(name);
    NamenAnpassen();
    const QString stand = STSpielstandlinks->text();
    STSpielstandlinks->setText(STSpielstandrechts->text());
    STSpielstandrechts->setText(stand);

    const QString m1 = Spielwert(QStringLiteral("mannschaft1_id")), m2 = Spielwert(QStringLiteral("mannschaft2_id"));
    MLinksId = MLinksId == m1 ? m2 : m1;
    MRechtsId = MRechtsId == m1 ? m2 : m1;
    std::swap(TLinks, TRechts);
}

void TFormSpielen::HalbzeitEndeClick()
{
    // A running clock is stopped first, so the scoreboard stops counting the old half.
    if (!SBAnhalten->isChecked()) {
        SBAnhalten->setChecked(true);
        UhrAnhalten();
    }
    Verlauf(QStringLiteral("Das Halbzeitende ist nicht gesetzt."), TeilAnzeige | TeilSpielstart, [this] {
        MRest = SpielzeitMinuten();
        SRest = 0;
        STSpielzeit->setText(ZeitText(MRest, SRest));
        STHalbzeit->setText(QStringLiteral("2"));
    });
}

void TFormSpielen::SBHalbzeitWechselnClick()
{
    if (!KeineUhrLaeuft())
        return;
    if (STHalbzeit->text() != QLatin1String("1")) {
        ZeigeMeldung(this, kSpielMeldung, QStringLiteral("2. Halbzeit oder Verlängerung Halbzeit ist bereits aktiv !!!"));
        return;
    }
    // Only Yes changes the half; closing the box is no consent.
    if (!FrageJaNein(this, QStringLiteral("Halbzeit Abfrage"), QStringLiteral("Wollen sie wirklich die 2. Halbzeit aktivieren?")))
        return;

    // halbzeittore1 is team 1's score, whichever side it is shown on.
    m_halbzeitTore1 = SeitenTausch ? STSpielstandrechts->text() : STSpielstandlinks->text();
    m_halbzeitTore2 = SeitenTausch ? STSpielstandlinks->text() : STSpielstandrechts->text();
    Verlauf(QStringLiteral("Die 2. Halbzeit ist nicht gesetzt."), TeilHalbzeit | TeilAnzeige | TeilUhr, [this] {
        STHalbzeit->setText(QStringLiteral("2"));
        MRest = SpielzeitMinuten();
        SRest = 0;
        STSpielzeit->setText(ZeitText(MRest, SRest));
        SeitenWechseln();
        SeitenTausch = !SeitenTausch;
        UhrStoppen();
    });
}

void TFormSpielen::VerlaengerungClick()
{
    if (!UhrSteht(kKorrekturMeldung))
        return;
    Verlauf(QStringLiteral("Die Verlängerung ist nicht gesetzt."), TeilAnzeige | TeilUhr, [this] {
        STHalbzeit->setText(QStringLiteral("Verlängerung"));
        StaticText3->setText(QString());
        MRest = SpielzeitMinuten();
        SRest = 0;
        STSpielzeit->setText(ZeitText(MRest, SRest));
        UhrStoppen();
    });
}

void TFormSpielen::SeiteClick()
{
    if (!UhrSteht(kKorrekturMeldung))
        return;
    Verlauf(QStringLiteral("Die Seiten sind nicht getauscht."), TeilAnzeige | TeilSpielstart, [this] {
        SeitenWechseln();
        SeitenTausch = !SeitenTausch;
    });
}

void TFormSpielen::MHalbzeitClick()
{
    if (!UhrSteht(kKorrekturMeldung))
        return;
    STHalbzeit->setText(STHalbzeit->text() == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1"));
}

// Clock corrections -------------------------------------------------------------------------

void TFormSpielen::Korrektur(const QString& Titel, int& M, int& S, TSpielText* Anzeige, bool Spielzeit)
{
    if (!UhrSteht(kKorrekturMeldung))
        return;
    QPointer<TFormspielkorrekturen> dialog = new TFormspielkorrekturen(this);
    dialog->setWindowTitle(Titel);
    dialog->UpDownMinuten->SetPosition(M);
    dialog->UpDownSekunden->SetPosition(S);
    const int ergebnis = dialog->exec();
    if (dialog && ergebnis == QDialog::Accepted) {
        M = dialog->UpDownMinuten->Position();
        S = dialog->UpDownSekunden->Position();
        Anzeige->setText(ZeitText(M, S));
        if (Spielzeit)
            Schreibe(TeilAnzeige | TeilSpielstart);
    }
    delete dialog;
}

void TFormSpielen::RestspielzeitClick()
{
    Korrektur(QStringLiteral("Korrektur Restspielzeit"), MRest, SRest, STSpielzeit, true);
}

void TFormSpielen::VLZeitClick()
{
    Korrektur(QStringLiteral("Korrektur Verletzungszeit"), MVLRechts, SVLRechts, STVLZeitrechts, false);
}

void TFormSpielen::PausenzeitClick()
{
    Korrektur(QStringLiteral("Korrektur Pausenzeit"), MPausenZeit, SPausenZeit, STPausenZeit, false);
}

// Ending the game ---------------------------------------------------------------------------

void TFormSpielen::BitBtnOKClick()
{
    if (!KeineUhrLaeuft())
        return;

    QString spielende = m_spielendeAlt;
    if (m_gespieltAlt.toUpper() != QLatin1String("J"))
        spielende = jetzt();
    else if (FrageJaNein(this, QStringLiteral("Spielende Abfrage"), QStringLiteral("Wollen sie das Spielende neu setzen?")))
        spielende = jetzt();
    if (m_geschlossen)
        return;   // the program ended the game while the question was open

    const QString tore1 = SeitenTausch ? STSpielstandrechts->text() : STSpielstandlinks->text();
    const QString tore2 = SeitenTausch ? STSpielstandlinks->text() : STSpielstandrechts->text();
    const bool endeNull = m_spielendeNull && spielende.isEmpty();
    const QString spiel = Spiel, sql = ergebnisSql();
    // A result that is not stored keeps the window open with the game as shown, to be ended
    // again. What is owed goes before it (the half-time score, the display row), so that the
    // result is the last the game row gets.
    Beende(
        ~0u,
        [=](db::Database& d) {
            db::Query q(d, sql);
            q.setParam(QStringLiteral("Spiel"), spiel);
            q.setParam(QStringLiteral("Tore1"), tore1);
            q.setParam(QStringLiteral("Tore2"), tore2);
            q.setParam(QStringLiteral("Gespielt"), QStringLiteral("J"));
            if (endeNull)
                q.setParamNull(QStringLiteral("Spielende"));
            else
                q.setParam(QStringLiteral("Spielende"), spielende);
            q.exec();
            return q.rowsAffected();
        },
        QStringLiteral("Das Ergebnis ist nicht gespeichert."), [this](int zeilen) {
            if (zeilen == 0) {
                ZeigeMeldung(this, kSpielMeldung,
                             QStringLiteral("Das Ergebnis ist nicht gespeichert: das Spiel ist nicht mehr in der Datenbank !!!"));
                return false;
            }
            // Played only once the result is stored: a failed write leaves the flag as it was.
            Bereitsgespielt = true;
            m_blitzGeschrieben = false;
            if (NachErgebnis)
                NachErgebnis();

            // The result is stored, so the window closes whatever the database does from here: a
            // second OK could not store it again, and Abbrechen would put the old result back over
            // it. The result holds what the live standings row would be given (gespielt "J" and the
            // goals), so the publication is built on it directly.
            const QString modus = LiveUpload();
            Abschliessen(QStringLiteral("Das Ergebnis ist gespeichert."),
                         modus == QLatin1String("1") || modus == QLatin1String("2"));
            done(mrOk);
            return true;
        });
}

void TFormSpielen::BitBtnAbbrechenClick()
{
    if (!KeineUhrLaeuft())
        return;
    if (!FrageJaNein(this, QStringLiteral("Spielende Abfrage"),
                     QStringLiteral("Wollen Sie wirklich ohne Übernahme der Daten beenden?")))
        return;
    if (m_geschlossen)
        return;   // the program ended the game while the question was open

    // The row given back is the last word on it: the goals, live standings and half-time score
    // still owed of the game left are not written, nor the display row, which the closing deletes.
    Beende(0, ZeileWieGezeigt(m_gespieltBeimZeigen ? QStringLiteral("J") : QStringLiteral("N"), false),
           QStringLiteral("Das Spiel ist nicht zurückgesetzt."), [this](int) {
               m_blitzGeschrieben = false;
               Abschliessen(QStringLiteral("Das Spiel ist zurückgesetzt."), LiveUpload() == QLatin1String("2"));
               done(mrCancel);
               return true;
           });
}

void TFormSpielen::Beende(unsigned Mit, std::function<int(db::Database&)> Schreiben, const QString& Nicht,
                          std::function<bool(int)> Danach)
{
    // From here until the database has answered, the game stays as it is: no second OK, no
    // Abbrechen, no goal (Sicher lets no command through).
    LetzterAuftrag(Mit, std::move(Schreiben), [this, Nicht, Danach](const db::Error* e, int zeilen) {
        if (m_wartetHinweis)
            m_wartetHinweis->close();
        if (e) {
            SetzeMenue();
            if (!e->connectionLost())
                throw *e;
            Ausfall(nullptr);   // said by the command's report
            datenbank::MeldeNichtAusgefuehrt(Nicht, *e);
            return;
        }
        if (!Danach(zeilen))
            SetzeMenue();
    });
    SetzeMenue();
    if (!Abwarten() && m_beendet)
        m_wartetHinweis = ZeigeHinweis(this, HinweisArt::Info, QString(),
                                       QStringLiteral("Das Spiel wartet auf die Datenbank, die nicht antwortet. Es wird "
                                                      "gespeichert, sobald sie wieder antwortet; dann schließt sich das "
                                                      "Fenster."));
}

std::function<int(db::Database&)> TFormSpielen::ZeileWieGezeigt(const QString& Gespielt, bool GespieltNull,
                                                                bool MitSpielstand)
{
    // The game row's result as it was when the window was shown; what was NULL becomes NULL again.
    std::vector<std::pair<QString, std::optional<QString>>> werte;
    auto wert = [&werte](const char* name, const QString& v, bool warNull) {
        werte.emplace_back(QString::fromLatin1(name), warNull && v.isEmpty() ? std::nullopt : std::optional(v));
    };
    // A side keeps its stored text ("*", empty, NULL) as long as the window counts the goals it
    // was shown with; tore1 is always team 1's.
    auto tore = [&](const char* name, const QString& alt, bool warNull, int jetzt) {
        if (MitSpielstand && jetzt != ToreGespeichert(alt))
            werte.emplace_back(QString::fromLatin1(name), QString::number(jetzt));
        else
            wert(name, alt, warNull);
    };
    werte.emplace_back(QStringLiteral("Spiel"), Spiel);
    tore("Tore1", Tore1Alt, m_tore1Null, SeitenTausch ? TRechts : TLinks);
    tore("Tore2", Tore2Alt, m_tore2Null, SeitenTausch ? TLinks : TRechts);
    wert("Gespielt", Gespielt, GespieltNull);
    wert("Spielende", m_spielendeAlt, m_spielendeNull);
    return [werte, sql = ergebnisSql()](db::Database& d) {
        db::Query q(d, sql);
        for (const auto& [name, v] : werte) {
            if (v)
                q.setParam(name, *v);
            else
                q.setParamNull(name);
        }
        q.exec();
        return q.rowsAffected();
    };
}
