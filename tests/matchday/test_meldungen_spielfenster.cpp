// The notices that arrive on their own while a game is played (a live publication's outcome, the
// database out of reach), with the real boxes: the match window keeps the keyboard, so the
// scorer's next goal and the stop at the whistle count and are stored, the notice covers neither
// the score nor the clocks, and the outage notice goes by itself once everything owed is written.
// A box that answers the scorer's own command, and a notice outside a match window, stay modal.
#include "common/defaulthandler.h"
#include "db/error.h"
#include "matchday/kolive.h"
#include "tests/matchday/test_karten_spielfenster.h"
#include "tests/matchday/test_spielen_fixture.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using spielen::Bench;
using testsupport::HttpServer;
using testsupport::TestServer;

namespace {

const QString kLiveMeldung = QStringLiteral("Live - Meldung");
const QString kKeineAntwort = QStringLiteral("Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!");

// The visible message box or plain message of that class (either when none is given).
QWidget* hinweis(const char* klasse = nullptr)
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && (qobject_cast<TFormFehler*>(t) || qobject_cast<QMessageBox*>(t)) &&
            (!klasse || t->inherits(klasse)))
            return t;
    return nullptr;
}

// A notice that came up modal would hold the test in its modal loop: it is recorded and closed.
class ModalWache {
public:
    QStringList modal;
    ModalWache()
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (qobject_cast<TFormFehler*>(m) || qobject_cast<QMessageBox*>(m)) {
                modal << m->windowTitle();
                m->close();
            }
        });
        m_poll.start();
    }

private:
    QTimer m_poll;
};

QString text(QWidget* box)
{
    if (auto* f = qobject_cast<TFormFehler*>(box))
        return f->LFehler->text();
    return qobject_cast<QMessageBox*>(box)->text();
}

QAbstractButton* knopf(QWidget* box)
{
    if (auto* f = qobject_cast<TFormFehler*>(box))
        return f->BitBtnAbbrechen;
    return qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok);
}

// A key as the scorer presses it: to the window that has the keyboard, whichever it is.
void taste(Qt::Key key, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QWindow* fokus = QGuiApplication::focusWindow();
    QVERIFY(fokus);
    QTest::keyClick(fokus, key, mod);
}

// What the scorer must see: the names, the score, the half and the three clocks, on the screen.
QRect spielstand(TFormSpielen* w)
{
    QRect r;
    for (QWidget* t : std::initializer_list<QWidget*>{w->STMannschaftLinks, w->STMannschaftrechts, w->STSpielstandlinks,
                                                      w->STSpielstandrechts, w->STHalbzeit, w->STSpielzeit,
                                                      w->STVLZeitrechts, w->STPausenZeit})
        r |= QRect(t->mapToGlobal(QPoint(0, 0)), t->size());
    return r;
}

// The screen as the scorer sees it, the match window and the notices where they stand, saved
// under the build's tests folder.
void bildschirmfoto(TFormSpielen* w, const QList<QWidget*>& hinweise, const QString& name)
{
    QImage bild(w->screen()->geometry().size(), QImage::Format_RGB32);
    bild.fill(Qt::darkGray);
    QPainter maler(&bild);
    for (QWidget* f : QList<QWidget*>{w} + hinweise)
        maler.drawPixmap(f->geometry().topLeft(), f->grab());
    maler.end();
    QDir().mkpath(QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots"));
    const QString datei = QStringLiteral(KORVAT_BINARY_DIR "/tests/screenshots/") + name + QStringLiteral(".png");
    QVERIFY(bild.save(datei));
    qInfo("screenshot: %s", qPrintable(datei));
}

// The match window holds the keyboard and the activation, the notice neither.
void tastaturBeimSpielfenster(TFormSpielen* w, QWidget* box)
{
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
    QCOMPARE(QGuiApplication::focusWindow(), w->windowHandle());
    QVERIFY(!box->isActiveWindow());
    QVERIFY(!box->isModal());
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(w));
}

}

class TestMeldungenSpielfenster : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;

private slots:
    void init() { TestServer::instance().startServer(); }
    void cleanup()
    {
        testsupport::beiDialogAbbrechen();
        b.reset();
        dialogseam::enable(true);
        TestServer::instance().startServer();
    }

    void hinweisNimmtKeineTasten_data()
    {
        QTest::addColumn<QString>("ausloeser");   // live status, or "ausfall": the server killed
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QString>("textAnfang");
        QTest::newRow("live: server does not answer (503)")
            << "503" << "TFormFehler" << kLiveMeldung << kKeineAntwort;
        QTest::newRow("live: API error (404)") << "404" << "QMessageBox" << QString() << "API Fehler --- 404";
        QTest::newRow("database out of reach")
            << "ausfall" << "QMessageBox" << QString() << "Die Datenbank antwortet nicht (";
    }
    // The notice comes up while the game runs; the goal key and the start and stop keys pressed
    // meanwhile reach the match window, count and are stored.
    void hinweisNimmtKeineTasten()
    {
        QFETCH(QString, ausloeser);
        QFETCH(QString, klasse);
        QFETCH(QString, titel);
        QFETCH(QString, textAnfang);
        const bool ausfall = ausloeser == "ausfall";
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), ausfall ? "0" : "2");
        b->sql("update optionen set blitztabelle = '1'");   // every goal goes into the game row at once
        if (!ausfall)
            b->live->setRoute("/live", {ausloeser.toInt()});
        dialogseam::enable(false);

        ModalWache wache;
        TFormSpielen* w = b->open(0, false, true);   // publishes at its showing
        QVERIFY(QTest::qWaitForWindowActive(w));
        int tore = 0;
        if (ausfall) {
            taste(Qt::Key_F8, Qt::ControlModifier);
            b->tick(2000);
            TestServer::instance().killServer();
            b->t.db().drop(db::Error(QStringLiteral("Der Server ist beendet"), true));
            TFormSpielen::NachSignal = nullptr;   // no listener hears anything meanwhile
            taste(Qt::Key_F5);                    // its write finds the database gone
            ++tore;
        }
        QTRY_VERIFY_WITH_TIMEOUT(hinweis() || !wache.modal.isEmpty(), 20000);
        QCOMPARE(wache.modal, QStringList());
        QPointer<QWidget> box = hinweis();
        QCOMPARE(QString(box->metaObject()->className()), klasse);
        QCOMPARE(box->windowTitle(), titel.isEmpty() ? QCoreApplication::applicationName() : titel);
        QVERIFY2(text(box).startsWith(textAnfang), qPrintable(text(box)));
        QTest::qWait(100);   // a platform that activates the notice all the same has done so
        tastaturBeimSpielfenster(w, box);
        const QRect frei = spielstand(w);
        QVERIFY(w->screen()->availableGeometry().height() > w->frameGeometry().height() + box->frameGeometry().height());
        QVERIFY2(!box->frameGeometry().intersects(frei),
                 qPrintable(QString("notice %1,%2 %3x%4 over the score")
                                .arg(box->x()).arg(box->y()).arg(box->width()).arg(box->height())));

        if (!ausfall)
            taste(Qt::Key_F8, Qt::ControlModifier);
        QVERIFY(w->SBStarten->isChecked());
        b->tick(3000);
        taste(Qt::Key_F5);
        ++tore;
        taste(Qt::Key_F6, Qt::ControlModifier);   // the whistle
        QCOMPARE(w->TLinks, tore);
        QCOMPARE(w->STSpielstandlinks->text(), QString::number(tore));
        QVERIFY(w->SBAnhalten->isChecked());
        QVERIFY(box && box->isVisible());
        tastaturBeimSpielfenster(w, box);

        if (ausfall) {
            TestServer::instance().startServer();
            b->listen();
            // The window's retry writes what is owed; then the notice goes by itself.
            QTRY_VERIFY_WITH_TIMEOUT(w->Offen() == 0u, 20000);
            QTRY_VERIFY(!box);
            QVERIFY(!hinweis());
        } else {
            QTest::mouseClick(knopf(box), Qt::LeftButton);
            QTRY_VERIFY(!box);
        }
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
        QCOMPARE(b->game(0, "tore1, tore2"), QString("%1|0").arg(tore));
        const auto zeile = b->row();
        QCOMPARE(zeile.value("torelinks"), QString::number(tore));
        QCOMPARE(zeile.value("uhrlaeuft"), QString("0"));
        QCOMPARE(TFormSpielen::ZeitText(zeile.value("minuten").toInt(), zeile.value("sekunden").toInt()),
                 w->STSpielzeit->text());
        // Keys after the notice still count.
        taste(Qt::Key_F5);
        QCOMPARE(w->TLinks, tore + 1);
        QCOMPARE(b->game(0, "tore1"), QString::number(tore + 1));
        QCOMPARE(wache.modal, QStringList());
    }

    // The live notice and the outage notice at once: both beside the window, neither over the
    // other nor over the score.
    void zweiHinweiseNebeneinander()
    {
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), "2");
        b->live->setRoute("/live", {503});
        dialogseam::enable(false);
        ModalWache wache;
        TFormSpielen* w = b->open(0, false, true);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_VERIFY_WITH_TIMEOUT(hinweis(), 20000);
        QPointer<QWidget> live = hinweis("TFormFehler");
        TestServer::instance().killServer();
        b->t.db().drop(db::Error(QStringLiteral("Der Server ist beendet"), true));
        TFormSpielen::NachSignal = nullptr;
        taste(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(hinweis("QMessageBox"), 20000);
        QPointer<QWidget> ausfall = hinweis("QMessageBox");
        QVERIFY(live && live->isVisible());
        QVERIFY(!ausfall->frameGeometry().intersects(live->frameGeometry()));
        QVERIFY(!ausfall->frameGeometry().intersects(spielstand(w)));
        QVERIFY(!live->frameGeometry().intersects(spielstand(w)));
        QTest::qWait(100);
        tastaturBeimSpielfenster(w, ausfall);
        bildschirmfoto(w, {live, ausfall}, QStringLiteral("spielfenster_zwei_hinweise"));
        taste(Qt::Key_F5);
        QCOMPARE(w->TLinks, 2);
        TestServer::instance().startServer();
        b->listen();
        QTRY_VERIFY_WITH_TIMEOUT(!ausfall, 20000);
        QVERIFY(live && live->isVisible());   // only the outage is over
        QCOMPARE(b->game(0, "tore1"), QString("2"));
        // Leaving the window takes its notices with it.
        w->hide();
        QTRY_VERIFY(!live);
        QCOMPARE(wache.modal, QStringList());
    }

    void befehlsantwortBleibtModal_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("titel");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QString>("daneben");   // the notice that arrived while the box was up
        const QString erstAnhalten = QStringLiteral("Erst muß die Zeit angehalten werden !!!");
        QTest::newRow("half change refused while the clock runs")
            << "spielfenster" << "Spiel   -   Meldung" << erstAnhalten << QString();
        QTest::newRow("half change refused, a live failure arriving meanwhile")
            << "spielfenster, live" << "Spiel   -   Meldung" << erstAnhalten << kKeineAntwort;
        QTest::newRow("live failure with no match window open")
            << "hauptfenster" << kLiveMeldung << kKeineAntwort << QString();
    }
    // A box answering the scorer's own command, and any notice outside a match window, is the
    // modal box it always was: it has the keyboard until it is closed.
    void befehlsantwortBleibtModal()
    {
        QFETCH(QString, fall);
        QFETCH(QString, titel);
        QFETCH(QString, meldung);
        QFETCH(QString, daneben);
        b = std::make_unique<Bench>(QStringLiteral("Elite Männer"), daneben.isEmpty() ? "0" : "2");
        HttpServer::Route spaet{503};
        spaet.delayMs = 1500;   // the window's publication at its showing fails while the box is up
        b->live->setRoute("/live", spaet);
        dialogseam::enable(false);
        QString gesehen;
        QString neben;
        bool gefunden = false;
        testsupport::beiDialog<TFormFehler>(
            [&](TFormFehler* box) {
                if (!daneben.isEmpty()) {
                    (void)QTest::qWaitFor([&] {
                        for (QWidget* t : QApplication::topLevelWidgets())
                            if (auto* h = qobject_cast<TFormFehler*>(t); h && h != box && h->isVisible())
                                neben = h->LFehler->text();
                        return !neben.isEmpty();
                    }, 20000);
                    QTest::qWait(100);
                }
                const bool aktiv = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 5000);
                gesehen = box->windowTitle() + '|' + box->LFehler->text() + '|' +
                          (box->isModal() && aktiv ? "modal" : "nicht modal");
                QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
                if (box->isVisible()) {
                    gesehen += "|Esc erreichte die Meldung nicht";
                    box->reject();
                }
            },
            &gefunden);
        if (fall.startsWith("spielfenster")) {
            TFormSpielen* w = b->open(0, false, true);
            QVERIFY(QTest::qWaitForWindowActive(w));
            taste(Qt::Key_F8, Qt::ControlModifier);
            QTest::mouseClick(w->SBHalzeitWechseln, Qt::LeftButton);   // returns once the box is closed
            QVERIFY(gefunden);
            QCOMPARE(w->STHalbzeit->text(), QString("1"));
            QCOMPARE(neben, daneben);
        } else {
            QWidget hauptfenster;
            hauptfenster.resize(800, 500);
            hauptfenster.show();
            hauptfenster.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&hauptfenster));
            b->dm->Liveversand.SchreibeAPI(b->live->url("/live"), "<KorvatSpiel/>", [] { return true; }, &hauptfenster);
            QTRY_VERIFY_WITH_TIMEOUT(gefunden, 20000);
        }
        QCOMPARE(gesehen, titel + '|' + meldung + "|modal");
    }
};

// The scorer's laptop: a full HD screen, room beside the match window for a notice.
int main(int argc, char** argv)
{
    QTemporaryDir ordner;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString datei = ordner.filePath("bildschirm.json");
        QFile f(datei);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "Halle", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + datei).toLocal8Bit());
    }
    KorvatApplication app(argc, argv);
    TestMeldungenSpielfenster test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_meldungen_spielfenster.moc"
