#pragma once
// Shared by the tests of the match window's dialogs (cards, goal protocol and four-metre
// shoot-out, referees): a stand-in match window that keeps the state the dialogs read and change,
// writes the score and signals the scoreboard for real, and a helper that acts on a modal dialog
// once it is up.
#include "common/defaulthandler.h"
#include "common/dialogseam.h"
#include "common/installation.h"
#include "db/query.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielenschnittstelle.h"
#include "tests/support/builder.h"
#include "tests/support/testdb.h"
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QWidget>
#include <functional>
#include <memory>

namespace testsupport {

class Spielfenster : public TSpielenSchnittstelle {
public:
    QWidget fenster;
    QString Spiel, MLinksId, MRechtsId;
    int MRest = 7;
    bool SeitenTausch = false;
    int TLinks = 0, TRechts = 0;
    QString STHalbzeit = "1", STMannschaftLinks, STMannschaftrechts, STSpielstandlinks = "0",
            STSpielstandrechts = "0", StAnspiel;
    QString ReihenFolge, Mannschaft1, Mannschaft2;
    QString Blitztabelle = "0";
    QList<bool> anzeigen;   // one entry per scoreboard rewrite: whether it was signalled

    // Plays the match window for a game of the competition, team 1 shown left unless the sides
    // are changed.
    void oeffne(db::Database& d, const Competition::Game& spiel, bool tausch)
    {
        db::Query q(d, "select * from spiele where spiel_id = :Spiel");
        q.setParam("Spiel", QString::number(spiel.id));
        q.open();
        Spiel = q.text("spiel_id");
        ReihenFolge = q.text("reihenfolge");
        Mannschaft1 = q.text("mannschaft1");
        Mannschaft2 = q.text("mannschaft2");
        SeitenTausch = tausch;
        MLinksId = q.text(tausch ? "mannschaft2_id" : "mannschaft1_id");
        MRechtsId = q.text(tausch ? "mannschaft1_id" : "mannschaft2_id");
        STMannschaftLinks = tausch ? Mannschaft2 : Mannschaft1;
        STMannschaftrechts = tausch ? Mannschaft1 : Mannschaft2;
        fenster.setWindowTitle("Spiel   ---   " + ReihenFolge);
        fenster.resize(1064, 581);
        fenster.show();
    }

    QWidget* HoleFenster() override { return &fenster; }
    QString HoleSpiel() const override { return Spiel; }
    QString HoleMLinksId() const override { return MLinksId; }
    QString HoleMRechtsId() const override { return MRechtsId; }
    int HoleMRest() const override { return MRest; }
    bool HoleSeitenTausch() const override { return SeitenTausch; }
    int HoleTLinks() const override { return TLinks; }
    int HoleTRechts() const override { return TRechts; }
    void SetzeTLinks(int tore) override { TLinks = tore; }
    void SetzeTRechts(int tore) override { TRechts = tore; }
    QString HoleSTHalbzeit() const override { return STHalbzeit; }
    QString HoleSTMannschaftLinks() const override { return STMannschaftLinks; }
    QString HoleSTMannschaftrechts() const override { return STMannschaftrechts; }
    QString HoleSTSpielstandlinks() const override { return STSpielstandlinks; }
    QString HoleSTSpielstandrechts() const override { return STSpielstandrechts; }
    void SetzeSTSpielstandlinks(const QString& text) override { STSpielstandlinks = text; }
    void SetzeSTSpielstandrechts(const QString& text) override { STSpielstandrechts = text; }
    void SetzeStAnspiel(const QString& text) override { StAnspiel = text; }
    QString HoleReihenFolge() const override { return ReihenFolge; }
    QString HoleMannschaft1() const override { return Mannschaft1; }
    QString HoleMannschaft2() const override { return Mannschaft2; }
    QString HoleBlitztabelle() const override { return Blitztabelle; }

    void SetzeToreSofort() override
    {
        const QString links = QString::number(TLinks), rechts = QString::number(TRechts);
        db::Query q(DMKorvatSpiel->IBDBKorvat, "update spiele set tore1 = :Tore1, tore2 = :Tore2 where spiel_id = :Spiel");
        q.setParam("Tore1", SeitenTausch ? rechts : links);
        q.setParam("Tore2", SeitenTausch ? links : rechts);
        q.setParam("Spiel", Spiel);
        q.exec();
    }
    void SetzeAnzeigeKomplett(bool AnzeigeEvent) override
    {
        anzeigen << AnzeigeEvent;
        if (AnzeigeEvent)
            DMKorvatSpiel->IBStPTor1.execProc();
    }
};

// The poll of beiDialog still waiting for its dialog; one at a time.
inline QPointer<QTimer>& wartenderDialog()
{
    static QPointer<QTimer> poll;
    return poll;
}
inline void beiDialogAbbrechen() { delete wartenderDialog().data(); }

// Runs action on the first visible modal dialog of type T once it is up (from inside its modal
// loop). gefunden, when given, tells whether it came up; a poll still waiting is dropped by the
// next call or by beiDialogAbbrechen.
template <class T>
void beiDialog(std::function<void(T*)> action, bool* gefunden = nullptr)
{
    beiDialogAbbrechen();
    if (gefunden)
        *gefunden = false;
    auto* poll = new QTimer;
    wartenderDialog() = poll;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, gefunden] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (wartenderDialog() == poll)
            wartenderDialog() = nullptr;
        if (gefunden)
            *gefunden = true;
        // Keyboard shortcuts reach only the active window.
        if (!QTest::qWaitForWindowActive(dialog))
            QTest::qFail("Der Dialog wurde nicht aktiv", __FILE__, __LINE__);
        action(dialog);
    });
    poll->start();
}

// A fresh local database with a tournament, the data module on it as the program has it, and the
// box seam on.
struct Spielumgebung {
    QTemporaryDir ordner;
    TestDatabase t;
    TDMKorvatSpiel dm;
    Competition c;

    Spielumgebung()
    {
        Installation::setCurrent(TestServer::instance().installation(ordner.path(), t.connection()));
        DMKorvatSpiel = &dm;
        CompetitionBuilder b(t.db());
        c = b.tournament();
        dialogseam::enable(true);
        dialogseam::clear();
    }
    ~Spielumgebung()
    {
        beiDialogAbbrechen();
        dialogseam::clear();
        dialogseam::enable(false);
        DMKorvatSpiel = nullptr;
    }

    // Text of the first exception a handler let escape (recorded as an error box), empty when none.
    static QString fehler()
    {
        for (const auto& box : dialogseam::shown())
            if (box.kind == "fehler")
                return box.text;
        return {};
    }

    QString wert(const QString& sql, const QString& feld, const QString& id)
    {
        db::Query q(t.db(), sql);
        q.setParam("Id", id);
        q.open();
        return q.eof() ? QString("<keine Zeile>") : (q.isNull(feld) ? QString("<null>") : q.text(feld));
    }
};

// The test program runs under the program's application class, so that an exception escaping a
// handler is recorded through the box seam as kind "fehler" instead of ending the run.
#define KORVAT_DIALOG_TEST_MAIN(Klasse)                  \
    int main(int argc, char** argv)                      \
    {                                                    \
        KorvatApplication app(argc, argv);               \
        Klasse test;                                     \
        QTEST_SET_MAIN_SOURCE_PATH                       \
        return QTest::qExec(&test, argc, argv);          \
    }

}
