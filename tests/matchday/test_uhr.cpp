// The match window's game clock against the fake tick counter: the countdowns of play, injury
// time and pause, what the scoreboard is told, the wrap of the tick counter, and the
// end-of-play sound as SDL's disk driver writes it.
#include "platform/audio.h"
#include "tests/matchday/test_spielen_fixture.h"
#include <QFile>
#include <QPushButton>
#include <QToolButton>

using spielen::Bench;
using spielen::meldungen;
using spielen::toene;

// The tests set the fake tick counter themselves, so real waiting is left to the sound file. A
// countdown of play or pause starts with the shown time plus one second and displays the whole
// seconds left, rounded down: 4:00 starts at 241000 ms.
class TestUhr : public QObject {
    Q_OBJECT
    std::unique_ptr<Bench> b;
    // Holds the sound file for the whole run and is deleted with the test object.
    QTemporaryDir m_dir;
    QString m_audioFile;

    Bench& bench(const QString& discipline = QStringLiteral("U13"))   // 4 minutes a half
    {
        // The old Bench must be gone before the new one is built. The assignment alone would build
        // the new one first and destroy the old one after it.
        b.reset();
        b = std::make_unique<Bench>(discipline);
        return *b;
    }
    // Returns the whole output written so far, over all tests, so callers compare counts before
    // and after. A file that cannot be opened gives an empty array.
    QByteArray played() const
    {
        QFile f(m_audioFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Waits until the disk driver has written `ms` more of output than it had at `from`.
    void waitOutput(qsizetype from, int ms)
    {
        // 44100 frames a second at four bytes each: 2500 ms are 110250 frames, or 441000 bytes.
        // Dividing before the multiplication by four keeps the amount at whole frames.
        const qsizetype want = from + qsizetype(ms) * 44100 / 1000 * 4;
        // A new QFileInfo on each try reads the size afresh, since one object may keep a cached
        // value. The limit leaves ten seconds beyond the awaited output.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_audioFile).size() >= want, ms + 10000);
    }

private slots:
    void initTestCase()
    {
        // The end-of-play sound goes to a file the tests read.
        m_audioFile = m_dir.filePath("ausgabe.raw");
        // SDL reads the driver and the file name when audio is initialised, so both variables must
        // be set before initialise().
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", m_audioFile.toLocal8Bit());
        QVERIFY2(platform::audio::initialise(), platform::audio::lastError().constData());
        // Set here by hand, because no main window is created in these tests to do it.
        SoundVorhanden = true;
    }
    void cleanupTestCase()
    {
        SoundVorhanden = false;
        platform::audio::shutdown();
    }
    // Destroys the window and its data after each data row too, also when a check has failed.
    void cleanup() { b.reset(); }

    void clockText_data()
    {
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<QString>("text");
        QTest::newRow("7:05") << 7 << 5 << "7:05";
        QTest::newRow("0:00") << 0 << 0 << "0:00";
        QTest::newRow("12:30") << 12 << 30 << "12:30";
        QTest::newRow("0:10") << 0 << 10 << "0:10";
        QTest::newRow("75:09") << 75 << 9 << "75:09";
    }
    // Seconds are padded to two digits, minutes are not, and minutes past 59 do not turn into
    // hours: 75 and 9 give "75:09".
    void clockText()
    {
        QFETCH(int, m);
        QFETCH(int, s);
        QTEST(TFormSpielen::ZeitText(m, s), "text");
    }

    void aHalfOfFourMinutes()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        // The sound file keeps growing from test to test, so its size and its number of sounds are
        // noted first and the later checks count from there.
        const qsizetype before = played().size();
        const int toeneVorher = int(toene(played()).size());
        QCOMPARE(w->STSpielzeit->text(), QString("4:00"));
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        QVERIFY(Timer->Enabled());
        // The interval settles how often the clock is looked at; the time itself comes from the
        // tick counter.
        QCOMPARE(Timer->Interval(), 300u);
        QVERIFY(!w->BitBtnOK->isEnabled());
        QVERIFY(!w->BitBtnAbbrechen->isEnabled());
        // signals_() hands over the signals so far and empties the list, so a later check sees
        // just what came since.
        QCOMPARE(b->signals_(), QStringList{"StartZeit1"});
        QCOMPARE(b->rowTime(), QString("4:0 1"));   // the start writes the time shown

        // Elapsed ms since the start -> the clock shown after that tick.
        const QList<std::pair<quint32, const char*>> steps{
            {300, "4:00"}, {999, "4:00"}, {1000, "4:00"}, {1001, "3:59"}, {60999, "3:00"}, {61001, "2:59"},
            {234999, "0:06"}, {235001, "0:05"}, {239000, "0:02"}, {240000, "0:01"}};
        const quint32 start = b->now;
        for (const auto& [elapsed, shown] : steps) {
            // The entries are measured from the start and do not add up. After 1000 ms, 240000 of
            // the 241000 are left and show 4:00; after 1001 ms, 239999 are left and show 3:59.
            b->setTime(start + elapsed);
            Timer->DoTimer();
            QCOMPARE(w->STSpielzeit->text(), QString(shown));
        }
        QVERIFY(SoundGesetzt);   // the volume step came at 0:05
        QCOMPARE(b->signals_(), QStringList());
        QCOMPARE(uhrKnopfText(w), QString("SBStarten"));

        // The end: stopped once, the scoreboard told once, the horn once.
        b->setTime(start + 240001);
        // 999 ms are left, which rounds down to 0:00. Play ends as soon as the clock shows zero,
        // not a second later.
        Timer->DoTimer();
        QCOMPARE(w->STSpielzeit->text(), QString("0:00"));
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
        QVERIFY(!Timer->Enabled());
        QVERIFY(w->BitBtnOK->isEnabled());
        QCOMPARE(b->rowTime(), QString("0:0 1"));
        QCOMPARE(b->signals_(), QStringList{"StopZeit1"});
        // Ticks that arrive after the end must not signal a second time.
        b->tick(5000);
        Timer->DoTimer();
        QCOMPARE(b->signals_(), QStringList());

        waitOutput(before, 2500);
        // toene() yields one length per sound. The new one must last a second within a tenth, that
        // is between 39690 and 48510 frames.
        const QList<int> t = toene(played());
        QCOMPARE(t.size(), toeneVorher + 1);
        // One second of horn, resampled to the output's rate.
        QVERIFY2(t.last() > 44100 * 9 / 10 && t.last() < 44100 * 11 / 10, qPrintable(QString::number(t.last())));
        QCOMPARE(meldungen(), QStringList());
    }

    void stopStoresTheTimeOfTheStop_data()
    {
        QTest::addColumn<quint32>("elapsed");
        QTest::addColumn<bool>("tickBefore");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("before the first tick") << 200u << false << "4:00" << "4:0 1";
        // 241000 less 1800 leaves 239200 ms, so the stop must show 3:59 although no tick has
        // updated the clock.
        QTest::newRow("a second passed since the last tick") << 1800u << false << "3:59" << "3:59 1";
        QTest::newRow("ticked, then stopped a little later") << 61500u << true << "2:59" << "2:59 1";
        // The row stores seconds without padding: 0:07 in the window is 0:7 there.
        QTest::newRow("one digit seconds") << 233100u << true << "0:07" << "0:7 1";
    }
    // Stops play at a given time after the start and checks that window and row both hold the time
    // of the stop, not that of the last tick.
    void stopStoresTheTimeOfTheStop()
    {
        QFETCH(quint32, elapsed);
        QFETCH(bool, tickBefore);
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        if (tickBefore)
            b->tick(elapsed - 400);
        // Moves the counter without a tick, so the stop itself has to work out the time. In the
        // ticked rows these 400 ms complete the total, 61100 + 400 = 61500.
        b->setTime(b->now + (tickBefore ? 400 : elapsed));
        QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
        QTEST(w->STSpielzeit->text(), "shown");
        QTEST(b->rowTime(), "stored");
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StopZeit1"}));
        QVERIFY(!Timer->Enabled());
        QVERIFY(w->BitBtnOK->isEnabled());

        // Quick starts and stops give no time away and add none.
        for (int i = 0; i < 5; ++i) {
            // Each start adds the extra second again: from 3:59 it runs 240000 ms, and 100 ms
            // later 239900 are left, still 3:59. Without it every quick stop would cost a second.
            QTest::mouseClick(w->SBStarten, Qt::LeftButton);
            b->setTime(b->now + 100);
            QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
        }
        QTEST(w->STSpielzeit->text(), "shown");
        QTEST(b->rowTime(), "stored");
    }

    void tickCounterWrapsAround()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        // Play starts 701 ticks before 2^32. After 300 and 1500 more the counter stands at 1099,
        // but the difference modulo 2^32 is still 1800 ms, which gives 3:59.
        b->setTime(0xFFFFFFFFu - 700);
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(300);
        QCOMPARE(w->STSpielzeit->text(), QString("4:00"));
        b->tick(1500);   // past 2^32
        QVERIFY(b->now < 2000);
        QCOMPARE(w->STSpielzeit->text(), QString("3:59"));
        b->tick(60000);
        QCOMPARE(w->STSpielzeit->text(), QString("2:59"));
        QCOMPARE(uhrKnopfText(w), QString("SBStarten"));
    }

    void blockedPastTheEndStopsAtTheNextTick()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        // Ten minutes pass before a single tick, far beyond the 241000 ms. The overrun must show
        // as 0:00 and still give one stop signal.
        b->tick(10 * 60000);
        QCOMPARE(w->STSpielzeit->text(), QString("0:00"));
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StopZeit1"}));
    }

    void injuryTimeHasNoExtraSecond()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(30400);   // 3:30 left
        // Starting injury time stops play first, with the same signal and stored row as the stop
        // button. After 30400 ms, 210600 are left, hence 3:30.
        QTest::mouseClick(w->SBVLZeitrechts, Qt::LeftButton);
        QCOMPARE(uhrKnopfText(w), QString("SBVLZeitrechts"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StopZeit1"}));
        QCOMPARE(b->rowTime(), QString("3:30 1"));   // play stopped where it stood
        QVERIFY(!w->BitBtnOK->isEnabled());
        QVERIFY(Timer->Enabled());

        // With no time passed 120000 ms are left and show 2:00; a single millisecond later 119999
        // show 1:59. Play and pause would hold their first value for another second.
        b->tick(0);
        QCOMPARE(w->STVLZeitrechts->text(), QString("2:00"));
        b->tick(1);
        QCOMPARE(w->STVLZeitrechts->text(), QString("1:59"));
        QCOMPARE(w->STSpielzeit->text(), QString("3:30"));
        b->tick(119999);
        QCOMPARE(w->STVLZeitrechts->text(), QString("0:00"));
        // Run out: only the stop button goes down; no signal, OK stays as the start left it.
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
        QVERIFY(!w->BitBtnOK->isEnabled());
        QCOMPARE(b->signals_(), QStringList());
        // The stop button is already down, yet the click must count: it releases OK and sends the
        // stop signal that the run-out did not.
        QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
        QVERIFY(w->BitBtnOK->isEnabled());
        QCOMPARE(b->signals_(), QStringList{"StopZeit1"});
        QCOMPARE(b->rowTime(), QString("3:30 1"));

        // The next start of play renews the allowance.
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        QCOMPARE(w->STVLZeitrechts->text(), QString("2:00"));
    }

    void pauseCountsFromWhatIsLeft()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        // The pause signals a stop even though play has not been started here.
        QTest::mouseClick(w->SBHalbzeit, Qt::LeftButton);
        QCOMPARE(b->signals_(), QStringList{"StopZeit1"});
        QVERIFY(!w->BitBtnOK->isEnabled());
        b->tick(999);
        QCOMPARE(w->STPausenZeit->text(), QString("2:00"));
        // 1001 of 121000 ms have passed; the 119999 left show 1:59.
        b->tick(2);
        QCOMPARE(w->STPausenZeit->text(), QString("1:59"));
        b->tick(45000);
        QCOMPARE(w->STPausenZeit->text(), QString("1:14"));
        QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
        // A second pause continues from what the first left.
        QTest::mouseClick(w->SBHalbzeit, Qt::LeftButton);
        // The stop kept 1:14, so this pause runs 75000 ms; after 1001 of them 73999 are left and
        // show 1:13.
        b->tick(1001);
        QCOMPARE(w->STPausenZeit->text(), QString("1:13"));
        b->tick(73000);
        QCOMPARE(w->STPausenZeit->text(), QString("0:00"));
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
    }

    void countdownsOfAnHourOrMore()
    {
        bench();
        // Changed before openQuiet(), because the window already shows the allowance when it
        // opens.
        b->sql("update wettbewerb set pausenzeit = 75");
        TFormSpielen* w = b->openQuiet();
        QCOMPARE(w->STPausenZeit->text(), QString("75:00"));
        QTest::mouseClick(w->SBHalbzeit, Qt::LeftButton);
        b->tick(300);
        QCOMPARE(w->STPausenZeit->text(), QString("75:00"));
        b->tick(1000);
        QCOMPARE(w->STPausenZeit->text(), QString("74:59"));
        // 4501000 ms at the start less 901300 leaves 3599700, which is 59:59. Passing below the
        // hour does not change the form of the text.
        b->tick(15 * 60000);
        QCOMPARE(w->STPausenZeit->text(), QString("59:59"));
        QCOMPARE(uhrKnopfText(w), QString("SBHalbzeit"));
    }

    void startAtZeroEndsAtOnceAndSoundsAgain()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(240001);
        QCOMPARE(w->STSpielzeit->text(), QString("0:00"));
        // Drops the signals of the first run, so the check below sees those of the second start
        // alone.
        b->signals_();
        qsizetype mark = played().size();
        // Lets the first horn reach the file before the sounds are counted; otherwise it could be
        // taken for the second.
        waitOutput(mark, 1500);
        const int nach1 = int(toene(played()).size());

        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        // From 0:00 just the extra second runs. After 300 ms 700 are left, which shows 0:00 and
        // ends play at the first tick.
        b->tick(300);
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StopZeit1"}));
        mark = played().size();
        waitOutput(mark, 2500);
        QCOMPARE(int(toene(played()).size()), nach1 + 1);
    }

    void noSoundWithoutAudioOrBlob_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("blob");
        QTest::newRow("no audio output") << false << true;
        QTest::newRow("no sound for the court") << true << false;
    }
    void noSoundWithoutAudioOrBlob()
    {
        QFETCH(bool, audio);
        QFETCH(bool, blob);
        bench();
        if (!blob)
            b->sql("update optionen set spielendetonblob = null");
        SoundVorhanden = audio;
        TFormSpielen* w = b->openQuiet();
        const int vorher = int(toene(played()).size());
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(240001);
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
        // Gives a horn that must not come enough time to reach the file before the sounds are
        // counted.
        waitOutput(played().size(), 1500);
        // The flag is shared by all tests, so it is set back before the last two checks, which
        // return on failure.
        SoundVorhanden = true;
        QCOMPARE(int(toene(played()).size()), vorher);
        QCOMPARE(meldungen(), QStringList());
    }

    void restartWhileRunningStartsFromTheShownTime()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        b->tick(20300);   // 3:40 shown
        QCOMPARE(w->STSpielzeit->text(), QString("3:40"));
        // The second start counts from the shown 3:40, not from the 220700 ms left. It runs 221000
        // ms, so 3:40 still stands after 999 ms and 3:39 comes after 1001.
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        QCOMPARE(uhrKnopfText(w), QString("SBStarten"));
        b->tick(999);
        QCOMPARE(w->STSpielzeit->text(), QString("3:40"));
        b->tick(2);
        QCOMPARE(w->STSpielzeit->text(), QString("3:39"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StartZeit1"}));
    }

    void volumeStepOncePerButtonStart()
    {
        bench();
        TFormSpielen* w = b->openQuiet();
        // Preset to true so that the reset by the button can be seen.
        SoundGesetzt = true;
        QTest::mouseClick(w->SBStarten, Qt::LeftButton);
        QVERIFY(!SoundGesetzt);                  // the button starts a new step
        QCOMPARE(platform::audio::GetVolume(), 1.0f);   // and the step leaves the volume as it was
        // 5999 ms are left, which shows 0:05, the point at which the volume step is taken.
        b->tick(235001);
        QCOMPARE(w->STSpielzeit->text(), QString("0:05"));
        QVERIFY(SoundGesetzt);
        QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
        // Ctrl+F8 starts without resetting the step.
        w->Starten->trigger();
        QCOMPARE(uhrKnopfText(w), QString("SBStarten"));
        QVERIFY(SoundGesetzt);
        w->Anhalten->trigger();
        QCOMPARE(uhrKnopfText(w), QString("SBAnhalten"));
        QCOMPARE(b->signals_(), (QStringList{"StartZeit1", "StopZeit1", "StartZeit1", "StopZeit1"}));
    }

    void displayRowTellsWhetherThePlayingTimeRuns_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("clock");   // uhrlaeuft/uhrstart/uhrdauer; %start: the tick of the last start
        QTest::newRow("shown") << "" << "0/null/null";
        // The stored length includes the extra second, so a reader can work out the shown time
        // from the start tick and the length alone.
        QTest::newRow("started") << "start" << "1/%start/241000";
        QTest::newRow("goal while it runs") << "start, +2000, goal" << "1/%start/241000";
        // After 10000 ms, 231000 are left and the clock shows 3:51. The new start runs 231 + 1
        // seconds, and %start is then its own tick.
        QTest::newRow("started again while it runs") << "start, +10000, start" << "1/%start/232000";
        QTest::newRow("stopped") << "start, +2000, stop" << "0/null/null";
        QTest::newRow("injury time") << "start, +2000, injury" << "0/null/null";
        QTest::newRow("pause") << "start, +2000, pause" << "0/null/null";
        QTest::newRow("run down") << "start, +241000" << "0/null/null";
        QTest::newRow("second half") << "start, +2000, stop, second half" << "0/null/null";
    }
    // The display row carries the running countdown, so that a scoreboard reading it at any
    // moment counts on in step: the tick of its start and its length, while it runs.
    void displayRowTellsWhetherThePlayingTimeRuns()
    {
        QFETCH(QString, steps);
        bench();
        TFormSpielen* w = b->openQuiet();
        // What the row says at the moment the start is signalled.
        QStringList beimStart;
        // The hook is static, so the function in place is kept, called first by the replacement
        // and put back later. The replacement reads the row at each start signal to show that it
        // was written before the signal went out.
        const auto warten = TFormSpielen::NachSignal;
        TFormSpielen::NachSignal = [&] {
            warten();
            if (b->signals_().endsWith("StartZeit1"))
                beimStart << uhr();
        };
        quint32 start = 0;
        // An empty text gives no steps, so the first data row checks a window that has just been
        // opened.
        for (const QString& step : steps.split(", ", Qt::SkipEmptyParts)) {
            if (step == "start") {
                // The fake counter stands still during the click, so this is the tick the row must
                // contain.
                start = b->now;
                QTest::mouseClick(w->SBStarten, Qt::LeftButton);
            } else if (step.startsWith('+')) {
                b->tick(step.mid(1).toUInt());
            } else if (step == "goal") {
                w->TorLinks->trigger();
            } else if (step == "stop") {
                QTest::mouseClick(w->SBAnhalten, Qt::LeftButton);
            } else if (step == "injury") {
                QTest::mouseClick(w->SBVLZeitrechts, Qt::LeftButton);
            } else if (step == "pause") {
                QTest::mouseClick(w->SBHalbzeit, Qt::LeftButton);
            } else if (step == "second half") {
                // The change of halves asks a question, and its answer has to be waiting before
                // the click.
                dialogseam::queueAnswer(true);
                QTest::mouseClick(w->SBHalzeitWechseln, Qt::LeftButton);
            } else {
                QFAIL(qPrintable(step));
            }
        }
        // Put back before the checks below, which can return early, because the replacement refers
        // to locals of this function.
        TFormSpielen::NachSignal = warten;
        QFETCH(QString, clock);
        QCOMPARE(uhr(), QString(clock).replace("%start", QString::number(start)));
        for (const QString& s : beimStart)
            QCOMPARE(s.section('/', 0, 0), QString("1"));
        // Counts the word in the steps text, which no other step contains: one record for each
        // start shows that the hook saw them all.
        QCOMPARE(beimStart.size(), int(steps.count("start")));
        meldungen();
    }

    void oddStoredTimesGiveABoundedClockThatRunsDown_data()
    {
        QTest::addColumn<QString>("setting");   // the stored value
        QTest::addColumn<QString>("clock");     // the countdown started
        QTest::addColumn<QString>("shown");     // at the opening
        QTest::addColumn<QString>("later");     // a second and a minute after the start
        QTest::addColumn<QString>("down");      // the button down then
        const QString kMax = QString::number(spielzeit::kMaxMinuten);
        // 1001 ms after a start at kMaxMinuten the clock is one second down, at :59 of the minute
        // before; the text after it is for a further minute.
        const QString sek = QString::number(spielzeit::kMaxMinuten - 1) + ":59";
        const QString min = QString::number(spielzeit::kMaxMinuten - 2) + ":59";
        QTest::newRow("pause -1") << "wettbewerb.pausenzeit = -1" << "pause" << "0:00" << "0:00 0:00" << "SBAnhalten";
        QTest::newRow("pause 100000") << "wettbewerb.pausenzeit = 100000" << "pause" << kMax + ":00" << sek + ' ' + min
                                      << "SBHalbzeit";
        QTest::newRow("injury time -5") << "wettbewerb.verletzungszeit = -5" << "injury" << "0:00" << "0:00 0:00"
                                        << "SBAnhalten";
        // The injury time starts without the extra second.
        QTest::newRow("injury time 100000") << "wettbewerb.verletzungszeit = 100000" << "injury" << kMax + ":00"
                                            << QString(sek).replace(":59", ":58") + ' ' + QString(min).replace(":59", ":58")
                                            << "SBVLZeitrechts";
        QTest::newRow("playing time -7") << "disziplin.spielzeit = -7" << "play" << "0:00" << "0:00 0:00" << "SBAnhalten";
        QTest::newRow("playing time 100000") << "disziplin.spielzeit = 100000" << "play" << kMax + ":00" << sek + ' ' + min
                                             << "SBStarten";
    }
    // Allowances and playing times below zero count as zero; none gives a countdown beyond 31 bits.
    // No clock counts up, shows a negative time or wraps, and the stored values stay as they are.
    void oddStoredTimesGiveABoundedClockThatRunsDown()
    {
        QFETCH(QString, setting);
        QFETCH(QString, clock);
        bench();
        // Splits the setting into its parts: "disziplin.spielzeit = -7" gives the table disziplin,
        // the column spielzeit and the value -7.
        const QString tabelle = setting.section('.', 0, 0), spalte = setting.section('.', 1).section(' ', 0, 0);
        const QString wert = setting.section("= ", 1);
        b->sql(tabelle == "wettbewerb" ? QString("update wettbewerb set %1 = %2").arg(spalte, wert)
                                       : QString("update disziplin set %1 = %2 where diszi_id = (select diszi_id from "
                                                 "wettbewerb where id = %3)").arg(spalte, wert).arg(b->c.id));
        // The disziplin row is looked up by the odd value itself, so the same query also shows at
        // the end whether the value is still there.
        const QString gespeichert = QString("select %1 from %2").arg(spalte, tabelle) +
                                    (tabelle == "wettbewerb" ? QString() : QString(" where %1 = %2").arg(spalte, wert));
        QCOMPARE(b->value(gespeichert), wert);

        TFormSpielen* w = b->openQuiet();
        // Label and button must belong to the same countdown; a clock other than "pause" or
        // "injury" means play.
        TSpielText* label = clock == "pause" ? w->STPausenZeit : clock == "injury" ? w->STVLZeitrechts : w->STSpielzeit;
        QTEST(label->text(), "shown");
        QToolButton* knopf = clock == "pause" ? w->SBHalbzeit : clock == "injury" ? w->SBVLZeitrechts : w->SBStarten;
        QTest::mouseClick(knopf, Qt::LeftButton);
        // A countdown from zero ends at this first tick, and the tick a minute later must leave it
        // at 0:00.
        b->tick(1001);
        QString later = label->text();
        b->tick(60000);
        later += ' ' + label->text();
        QTEST(later, "later");
        QTEST(uhrKnopfText(w), "down");
        QVERIFY(!label->text().startsWith('-'));
        QCOMPARE(b->value(gespeichert), wert);
        meldungen();
    }

private:
    QString uhr()
    {
        // In SQL a NULL makes the whole concatenation NULL, so empty columns are first turned into
        // the word null.
        return b->value("select uhrlaeuft || '/' || coalesce(cast(uhrstart as varchar(20)), 'null') || '/' || "
                        "coalesce(cast(uhrdauer as varchar(20)), 'null') from anzeigetore where flaeche = '0'");
    }

    static QString uhrKnopfText(TFormSpielen* w)
    {
        // Collects all the clock buttons that are down, so comparing with a single name also shows
        // that the other three are up.
        QStringList down;
        for (QToolButton* k : {w->SBStarten, w->SBAnhalten, w->SBVLZeitrechts, w->SBHalbzeit})
            if (k->isChecked())
                down << k->objectName();
        return down.join(',');
    }
};

QTEST_MAIN(TestUhr)
#include "test_uhr.moc"
