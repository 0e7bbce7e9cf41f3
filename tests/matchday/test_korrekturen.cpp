// The clock correction dialog and the match window's three corrections: the limits of the
// input, the arrows, and what a correction changes on the window and the scoreboard.
#include "matchday/kospielkorrekturen.h"
#include "tests/matchday/test_spielen_fixture.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using spielen::Bench;
using spielen::meldungen;

namespace {

// Tests the correction dialog in two ways: directly, as a local dialog whose fields are typed
// into, and through the match window, where it runs modally and a timer started by beantworte
// answers it from inside its own event loop. bench makes a fresh fixture with a given playing time
// and has to run before a dialog is created, because the limits expected here follow that value.
// Message boxes are collected as "kind|caption|text", and fetching them with meldungen empties the
// collection, so each comparison sees what came since the last one.
const QString kMinuten = QStringLiteral("meldung|Spielzeit Meldung|Minuten sind NICHT korrekt!!!");
const QString kSekunden = QStringLiteral("meldung|Spielzeit Meldung|Sekunden sind NICHT korrekt!!!");
const QString kMaximum = QStringLiteral("meldung|Spielzeit Meldung|Spielzeit überschreitet das Maximum!!!");

// Goes through key events instead of setText, so that the field's input filter takes part. An
// empty text just clears the field, since keyClicks then sends nothing.
void tippe(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// What the dialog showed when it came up, and how the test answered it.
struct Antwort {
    // Kept as text so that a test can type "07" or leave a field empty.
    QString minuten, sekunden;
    // False cancels the dialog without typing anything.
    bool ok = true;
    QString titel;            // seen
    QString vorher;           // "m:s" the arrows held when it opened
    // Filled on the OK path only; after a cancel it stays empty.
    QStringList meldungen;    // boxes shown by the dialog
};

// Answers the next correction dialog once it is up (it runs modally).
void beantworte(Antwort* a)
{
    // Has no parent and deletes itself once it has answered. The lambda keeps the bare pointer a,
    // so the Antwort has to live until the dialog is closed; the callers hold it as a local while
    // the opening call blocks.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [a, timer] {
        // With no modal widget, or one of another type, the cast gives null and the next timeout
        // tries again.
        auto* d = qobject_cast<TFormspielkorrekturen*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before anything is clicked, so that events handled during the clicks cannot
        // start a second answer.
        timer->stop();
        timer->deleteLater();
        a->titel = d->windowTitle();
        // Read before typing, hence the opening values. The numbers are not padded: seven minutes
        // flat reads "7:0".
        a->vorher = QString::number(d->UpDownMinuten->Position()) + ':' + QString::number(d->UpDownSekunden->Position());
        if (!a->ok) {
            d->BitBtnAbbrechen->click();
            return;
        }
        tippe(d->EMinuten, a->minuten);
        tippe(d->ESekunden, a->sekunden);
        d->BitBtnOK->click();
        a->meldungen = meldungen();
        // Without this cancel the modal loop would go on and the call that opened the dialog would
        // never return to the test.
        if (d->isVisible())   // refused: the dialog stays; leave it
            d->BitBtnAbbrechen->click();
    });
    timer->start();
}

}

class TestKorrekturen : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;

    void bench(int spielzeit = 7)
    {
        // The old bench is destroyed before the new one is built, so two never exist side by side.
        b.reset();
        b = std::make_unique<Bench>();
        // The playing time belongs to the discipline, so the row is found through the
        // competition's diszi_id.
        b->sql(QStringLiteral("update disziplin set spielzeit = %1 where diszi_id = (select diszi_id from wettbewerb where id = %2)")
                   .arg(spielzeit)
                   .arg(b->c.id));
        // Opened after the update, so that it reads the new value; bench(12) later shows up as a
        // maximum of 12 minutes.
        b->dm->IBQSpielzeit.setParam("Wettbewerb", QString::number(b->c.id));
        b->dm->IBQSpielzeit.open();
    }

private slots:
    void cleanup() { b.reset(); }

    void limits_data()
    {
        QTest::addColumn<QString>("minuten");
        QTest::addColumn<QString>("sekunden");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::newRow("the full half") << "7" << "0" << "";
        // Minutes and seconds are each in range here; only together, at 7:01, do they pass the
        // seven minutes.
        QTest::newRow("past the half by a second") << "7" << "1" << kMaximum;
        QTest::newRow("6:59") << "6" << "59" << "";
        QTest::newRow("no time at all") << "0" << "00" << "";
        // The arrows stop at 7 but the keyboard can still enter 8, so the limit has to be checked
        // again on OK.
        QTest::newRow("8 minutes typed") << "8" << "0" << kMaximum;
        QTest::newRow("both empty: minutes first") << "" << "" << kMinuten;
        QTest::newRow("minutes empty") << "" << "5" << kMinuten;
        QTest::newRow("seconds empty") << "3" << "" << kSekunden;
        // 3:60 would equal 4:00 and lie within the half, yet it is refused for its form.
        QTest::newRow("60 seconds are no clock value") << "3" << "60" << kSekunden;
        // 6:99 would also be past the half, at 7:39. The expected message shows that the seconds
        // are checked before the maximum.
        QTest::newRow("99 seconds") << "6" << "99" << kSekunden;
    }
    void limits()
    {
        QFETCH(QString, minuten);
        QFETCH(QString, sekunden);
        QFETCH(QString, message);
        bench();
        TFormspielkorrekturen d;
        QCOMPARE(d.windowTitle(), QString("Formspielkorrekturen"));
        d.UpDownMinuten->SetPosition(4);
        d.UpDownSekunden->SetPosition(30);
        // Shown without exec, so the test keeps control and can read result and visibility after
        // the click.
        d.show();
        QCOMPARE(d.UpDownMinuten->Max(), 7);
        QCOMPARE(d.EMinuten->text() + ':' + d.ESekunden->text(), QString("4:30"));
        tippe(d.EMinuten, minuten);
        tippe(d.ESekunden, sekunden);
        QTest::mouseClick(d.BitBtnOK, Qt::LeftButton);
        if (message.isEmpty()) {
            QCOMPARE(meldungen(), QStringList());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(!d.isVisible());
            // An accepted value is read from the arrows' positions, so typed text must have
            // reached them; "00" arrives as 0.
            QCOMPARE(d.UpDownMinuten->Position(), minuten.toInt());
            QCOMPARE(d.UpDownSekunden->Position(), sekunden.toInt());
        } else {
            // Exactly one box, even when both fields are wrong, and the dialog stays open for
            // another try.
            QCOMPARE(meldungen(), QStringList{message});
            QVERIFY(d.isVisible());
        }
    }

    void pastedTextThatIsNoNumberIsRefused()
    {
        bench();
        TFormspielkorrekturen d;
        d.show();
        d.EMinuten->setText("x");   // what a paste around the digit filter would leave
        d.ESekunden->setText("10");
        d.BitBtnOK->click();
        QCOMPARE(meldungen(), QStringList{kMinuten});
        d.EMinuten->setText("5");
        // Must be refused as a whole, not read as 1 up to the first letter.
        d.ESekunden->setText("1x");
        d.BitBtnOK->click();
        QCOMPARE(meldungen(), QStringList{kSekunden});
        QVERIFY(d.isVisible());
    }

    void typingAndArrows()
    {
        bench(12);
        TFormspielkorrekturen d;
        d.UpDownMinuten->SetPosition(9);
        d.show();
        QCOMPARE(d.UpDownMinuten->Max(), 12);
        // One typed digit only; ten and more are reached with the arrows.
        tippe(d.EMinuten, "12");
        QCOMPARE(d.EMinuten->text(), QString("1"));
        // The position follows the typed text at once, before OK is pressed.
        QCOMPARE(d.UpDownMinuten->Position(), 1);
        d.UpDownMinuten->SetPosition(9);
        QToolButton* hoch = d.UpDownMinuten->findChild<QToolButton*>("Hoch");
        QVERIFY(hoch);
        // Starting at 9, three clicks reach 12 and the fourth must change nothing: the arrows stop
        // at the maximum and do not wrap.
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(hoch, Qt::LeftButton);
        QCOMPARE(d.EMinuten->text(), QString("12"));
        QCOMPARE(d.UpDownMinuten->Position(), 12);
        // The cursor keys inside the field step like the arrow buttons.
        QTest::keyClick(d.EMinuten, Qt::Key_Down);
        QCOMPARE(d.EMinuten->text(), QString("11"));

        // The first step gives 59 and the second is held there; it neither wraps to 0 nor carries
        // into the minutes.
        d.UpDownSekunden->SetPosition(58);
        QTest::keyClick(d.ESekunden, Qt::Key_Up);
        QTest::keyClick(d.ESekunden, Qt::Key_Up);
        QCOMPARE(d.ESekunden->text(), QString("59"));
        tippe(d.ESekunden, "7");
        QCOMPARE(d.UpDownSekunden->Position(), 7);
        d.BitBtnOK->click();
        QCOMPARE(meldungen(), QStringList());
        // Both positions in one number: 11 * 100 + 7 = 1107.
        QCOMPARE(d.UpDownMinuten->Position() * 100 + d.UpDownSekunden->Position(), 1107);
    }

    void windowCorrections_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("minuten");
        QTest::addColumn<QString>("sekunden");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("shown");     // the clock's text afterwards
        QTest::addColumn<QString>("row");       // the display row's time afterwards
        QTest::addColumn<QStringList>("signals");
        QTest::addColumn<QStringList>("boxes");
        const QStringList none;
        // The clock's text pads the seconds ("3:07") while the row does not ("3:7"). Of these
        // clocks only the playing time is expected to change the row and send a signal.
        QTest::newRow("playing time") << "Spielzeit" << "3" << "07" << true << "Korrektur Restspielzeit" << "7:0"
                                      << "3:07" << "3:7 1" << QStringList{"Spielstart1"} << none;
        QTest::newRow("playing time, cancelled") << "Spielzeit" << "3" << "07" << false << "Korrektur Restspielzeit" << "7:0"
                                                 << "7:00" << "7:0 1" << none << none;
        QTest::newRow("injury time") << "VL-Zeit" << "1" << "30" << true << "Korrektur Verletzungszeit" << "2:0"
                                     << "1:30" << "7:0 1" << none << none;
        QTest::newRow("pause") << "Pause" << "0" << "45" << true << "Korrektur Pausenzeit" << "2:0"
                               << "0:45" << "7:0 1" << none << none;
        // The allowance opens at 2:0, but the limit applied is the half of 7 minutes, so 8:00 is
        // refused and the label stays at 2:00.
        QTest::newRow("injury time bounded by the half, not its allowance")
            << "VL-Zeit" << "8" << "0" << true << "Korrektur Verletzungszeit" << "2:0" << "2:00" << "7:0 1" << none
            << QStringList{kMaximum};
    }
    void windowCorrections()
    {
        QFETCH(QString, clock);
        QFETCH(QString, minuten);
        QFETCH(QString, sekunden);
        QFETCH(bool, ok);
        bench();
        TFormSpielen* w = b->openQuiet();
        Antwort a{minuten, sekunden, ok};
        // Has to be set up before the dialog is opened, because the opening call returns only
        // after the dialog has closed.
        beantworte(&a);
        if (clock == "Spielzeit")
            QTest::mouseDClick(w->STSpielzeit, Qt::LeftButton);
        else if (clock == "VL-Zeit")
            w->VLZeitrechts->trigger();
        else
            QTest::mouseDClick(w->STPausenZeit, Qt::LeftButton);
        QTEST(a.titel, "title");
        QTEST(a.vorher, "opened");
        QTEST(a.meldungen, "boxes");
        TSpielText* label = clock == "Spielzeit" ? w->STSpielzeit : clock == "VL-Zeit" ? w->STVLZeitrechts : w->STPausenZeit;
        QTEST(label->text(), "shown");
        QTEST(b->rowTime(), "row");
        QTEST(b->signals_(), "signals");
        // The dialog must not remain as a child of the window, or each correction would leave one
        // behind.
        QVERIFY(!w->findChild<TFormspielkorrekturen*>());   // released
    }

    // Opens each correction by the other way than windowCorrections does: actions for playing time
    // and pause, a double click for injury time.
    void correctedClocksCountOn()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        for (auto [clock, m, s] : {std::tuple{"Spielzeit", "3", "07"}, std::tuple{"VL-Zeit", "1", "30"}, std::tuple{"Pause", "0", "45"}}) {
            Antwort a{m, s, true};
            beantworte(&a);
            if (QString(clock) == "Spielzeit")
                w->Restspielzeit->trigger();
            else if (QString(clock) == "VL-Zeit")
                QTest::mouseDClick(w->STVLZeitrechts, Qt::LeftButton);
            else
                w->Pausenzeit->trigger();
            QCOMPARE(a.meldungen, QStringList());
        }
        // Injury time counts from the corrected value until play starts again.
        QTest::mouseClick(w->SBVLZeitrechts, Qt::LeftButton);
        // The first tick already takes the corrected 1:30 to 1:29.
        b->tick(1);
        QCOMPARE(w->STVLZeitrechts->text(), QString("1:29"));
        // Half-time starts the pause clock, which counts down from the corrected 0:45.
        QTest::mouseClick(w->SBHalbzeit, Qt::LeftButton);
        b->tick(1001);
        QCOMPARE(w->STPausenZeit->text(), QString("0:44"));
        // Starting play puts injury time back to its full 2:00, while the playing time goes on
        // from the corrected 3:07.
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        QCOMPARE(w->STVLZeitrechts->text(), QString("2:00"));
        b->tick(1001);
        QCOMPARE(w->STSpielzeit->text(), QString("3:06"));
    }
};

QTEST_MAIN(TestKorrekturen)
#include "test_korrekturen.moc"
