// The message box and the yes/no box: their make-up, the measured-width rule, the test seam, and
// the real modal boxes driven by keys.
#include "common/dialogseam.h"
#include "common/mifehler.h"
#include "matchday/miloeschabfrage.h"
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Runs action on the modal box once it is up (from inside its modal loop) and the platform has
// made it the active window: keys pressed before that, its mnemonics among them, which Qt
// matches only in the active window, would be lost on a slow machine. The box found and the focus
// widget at that moment are handed to the action.
void whenModal(std::function<void(QDialog* box)> action)
{
    // The timer lives on the heap because the box opens only after whenModal has returned. It
    // serves one box and then frees itself, so each box needs its own call, made before the
    // blocking exec() or FrageJaNein().
    auto* poll = new QTimer;
    poll->setInterval(10);
    // The action is captured by value, since the parameter is gone by the time the timer fires.
    // Whatever the action itself captured by reference must live until the box has closed.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->isActiveWindow())
            return;
        // Stopped before the action runs, so that events processed during the action cannot start
        // it a second time. deleteLater() is used because this code still runs inside the timer's
        // own signal.
        poll->stop();
        poll->deleteLater();
        action(box);
    });
    poll->start();
}

void pressKey(QDialog* box, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The focus widget is looked up anew for each key, so a key after Tab goes to the newly
    // focused button. A key the button ignores travels on to its parent, which is how Esc reaches
    // the dialog.
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, key, mods);
}

// 11 is a size in points, so the width in pixels depends on the device. That is why aroundWidth()
// takes a widget to measure for.
QFont measureFont() { return QFont(QStringLiteral("Segoe UI"), 11); }

// The longest text of repeated words whose measured width is at most limit, and the same text one
// character longer, which measures more than limit.
std::pair<QString, QString> aroundWidth(int limit, const QWidget* device)
{
    const QFontMetrics fm(measureFont(), device);
    QString text;
    const QString source = QStringLiteral("Spielstand wirklich übernehmen und das Spiel beenden ");
    int i = 0;
    // The whole text is measured again for each added character, because single widths need not
    // add up to the width of the text. i moves on only when a character was taken, so after the
    // loop it still points at the first one that did not fit.
    while (fm.horizontalAdvance(text + source[i % source.size()]) <= limit)
        text += source[i++ % source.size()];
    // Widths are whole pixels: for a limit of 548 the first text measures at most 548 and the
    // second at least 549, the two sides of the rule in labelTopRule().
    return {text, text + source[i % source.size()]};
}

// The pictures are for looking at only: the results of mkpath() and save() are not checked, so a
// picture that cannot be written fails no test.
void saveShot(QWidget* w, const QString& name)
{
    const QString dir = QStringLiteral(KORVAT_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    w->grab().save(dir + '/' + name + QStringLiteral(".png"));
}

}

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test and each data row, also when a check failed and left the
    // test early. The seam is shared state: left on, it would keep the later tests' real boxes
    // from opening, and whenModal() would wait for a box that never comes.
    void cleanup()
    {
        dialogseam::enable(false);
        dialogseam::clear();
    }

    void messageBoxMakeUp()
    {
        TFormFehler f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Fehler-Meldung"));
        QCOMPARE(f.size(), QSize(698, 234));
        auto* panel = f.findChild<QFrame*>(QStringLiteral("Panel1"));
        auto* image = f.findChild<QLabel*>(QStringLiteral("Image1"));
        auto* label = f.findChild<QLabel*>(QStringLiteral("LFehler"));
        auto* button = f.findChild<QPushButton*>(QStringLiteral("BitBtnAbbrechen"));
        // findChild() gives null when the name or the type does not match. A failed QVERIFY leaves
        // the test here, before the pointers are used.
        QVERIFY(panel && image && label && button);
        QCOMPARE(panel->geometry(), QRect(24, 16, 649, 163));
        QCOMPARE(panel->frameShadow(), QFrame::Sunken);
        // The parent is checked as well because geometry() is relative to it: 24,56 in a panel at
        // 24,16 is 48,72 in the box.
        QCOMPARE(image->parentWidget(), panel);
        QCOMPARE(image->geometry(), QRect(24, 56, 49, 49));
        // The size is taken without the screen's scaling: at a ratio of 2, a pixmap of 96 x 96
        // pixels still counts as 48 x 48.
        QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
        QCOMPARE(label->parentWidget(), panel);
        QCOMPARE(label->geometry(), QRect(72, 67, 569, 52));
        QCOMPARE(label->text(), QStringLiteral("Diese Funktion ist mit diesen Daten   N I C H T   erlaubt"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(label->font().bold());
        // pixelSize() is -1 for a font set in points, so this also proves that the size was given
        // in pixels.
        QCOMPARE(label->font().pixelSize(), 15);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(button->geometry(), QRect(290, 192, 120, 27));
        QCOMPARE(button->text(), QStringLiteral("Abbrechen"));
        QVERIFY(!button->isDefault());
        QCOMPARE(f.font().pixelSize(), 13);

        // The kind is changed on the finished box; the button found above must be the one that
        // gets the new text and becomes the default.
        f.setButtonKind(TFormFehler::bkOK);
        QCOMPARE(button->text(), QStringLiteral("OK"));
        QVERIFY(button->isDefault());
        f.setRed(true);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void questionBoxMakeUp()
    {
        TFormLoeschAbfrage f;
        QCOMPARE(f.windowTitle(), QStringLiteral(" "));
        QCOMPARE(f.size(), QSize(698, 237));
        auto* panel = f.findChild<QFrame*>(QStringLiteral("Panel1"));
        auto* image = f.findChild<QLabel*>(QStringLiteral("Image1"));
        auto* label = f.findChild<QLabel*>(QStringLiteral("LLoeschAbfrage"));
        auto* ja = f.findChild<QPushButton*>(QStringLiteral("BitBtnJa"));
        auto* nein = f.findChild<QPushButton*>(QStringLiteral("BitBtnNein"));
        QVERIFY(panel && image && label && ja && nein);
        QCOMPARE(panel->geometry(), QRect(24, 16, 649, 163));
        QCOMPARE(image->geometry(), QRect(24, 56, 49, 49));
        QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
        QCOMPARE(label->geometry(), QRect(72, 67, 577, 49));
        QCOMPARE(label->text(), TFormFehler::defaultText());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 15);
        QCOMPARE(ja->geometry(), QRect(216, 192, 120, 25));
        QCOMPARE(ja->text(), QStringLiteral("&Ja"));
        // This holds for the box before it is shown. Once it is up, the focus is on BitBtnNein,
        // and realQuestionBox() expects an untouched Enter to answer no.
        QVERIFY(ja->isDefault());
        QCOMPARE(nein->geometry(), QRect(366, 192, 120, 27));
        QCOMPARE(nein->text(), QStringLiteral("&Nein"));
        // Ja comes directly before Nein, so a Tab from Nein goes round the end of the chain to
        // reach Ja. The row "Tab to Ja, Enter" relies on that.
        QCOMPARE(ja->nextInFocusChain(), nein);
    }

    // Each box has its last width that stays and its first that moves: 548 and 549 for the
    // message, 527 and 528 for the question. The label goes up by 7 pixels (67 to 60) in one and
    // by 5 (67 to 62) in the other.
    void labelTopRule_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("top");
        QTest::newRow("message 548 stays") << false << 548 << 67;
        QTest::newRow("message 549 moves") << false << 549 << 60;
        QTest::newRow("message short") << false << 10 << 67;
        QTest::newRow("question 527 stays") << true << 527 << 67;
        QTest::newRow("question 528 moves") << true << 528 << 62;
        QTest::newRow("question long") << true << 900 << 62;
    }
    void labelTopRule()
    {
        QFETCH(bool, question);
        QFETCH(int, width);
        QFETCH(int, top);
        // The rule is asked with plain numbers, so these rows do not depend on the fonts
        // installed; labelMovesByMeasuredWidth() covers the measuring.
        QCOMPARE(question ? TFormLoeschAbfrage::labelTopForWidth(width) : TFormFehler::labelTopForWidth(width), top);
    }

    // The shown boxes measure their caption in Segoe UI 11 pt (whatever font stands in for it).
    void labelMovesByMeasuredWidth()
    {
        {
            // The probe is never shown; it only serves as the device to measure for.
            TFormFehler probe;
            const auto [fits, over] = aroundWidth(548, &probe);
            TFormFehler a, b;
            // The texts are set before show(), so that each box comes up with its final caption
            // and its label position can be read right after.
            a.LFehler->setText(fits);
            b.LFehler->setText(over);
            a.show();
            b.show();
            QCOMPARE(a.LFehler->y(), 67);
            QCOMPARE(b.LFehler->y(), 60);
            saveShot(&b, QStringLiteral("meldung_zweizeilig"));
        }
        {
            TFormLoeschAbfrage probe;
            const auto [fits, over] = aroundWidth(527, &probe);
            TFormLoeschAbfrage a, b;
            a.LLoeschAbfrage->setText(fits);
            b.LLoeschAbfrage->setText(over);
            a.show();
            b.show();
            QCOMPARE(a.LLoeschAbfrage->y(), 67);
            QCOMPARE(b.LLoeschAbfrage->y(), 62);
            saveShot(&b, QStringLiteral("frage_zweizeilig"));
        }
    }

    void tavluxBuildNeverMovesItsLabel()
    {
        TFormFehler f(nullptr, true);
        QCOMPARE(f.LFehler->height(), 20);
        // Far beyond the 548 pixels at which the other variant moves its label: even at 3 pixels a
        // letter this would be 600. The label must still stay at 67.
        f.LFehler->setText(QString(200, QLatin1Char('W')));
        f.show();
        QCOMPARE(f.LFehler->y(), 67);
        QCOMPARE(f.focusWidget(), f.BitBtnAbbrechen);
    }

    void seamRecordsWithoutShowing()
    {
        dialogseam::enable();
        bool sawModal = false;
        // The timer fires as soon as events are processed. A box that really opened would do that
        // in its modal loop and be seen; otherwise it fires in processEvents() below and finds
        // nothing.
        QTimer::singleShot(0, [&] { sawModal = QApplication::activeModalWidget() != nullptr; });
        // Empty caption and text must come out as the box's own defaults, checked in shown[0].
        ZeigeMeldung(nullptr, QString(), QString());
        ZeigeMeldung(nullptr, QStringLiteral("Karten Vergeben   ---   Meldung"), QStringLiteral("Zeile 1\nZeile 2"),
                     true, true);
        // Answers are used up in the order they were queued: yes for the first question, no for
        // the second. The third finds the queue empty and must count as no.
        dialogseam::queueAnswer(true);
        dialogseam::queueAnswer(false);
        QVERIFY(FrageJaNein(nullptr, QStringLiteral("Spielende Abfrage"), QStringLiteral("Spiel beenden?")));
        QVERIFY(!FrageJaNein(nullptr, QStringLiteral("Halbzeit Abfrage"), QStringLiteral("Halbzeit?")));
        QVERIFY(!FrageJaNein(nullptr, QStringLiteral("Leer"), QStringLiteral("Keine Antwort mehr")));
        QCoreApplication::processEvents();
        QVERIFY(!sawModal);

        const QList<dialogseam::Shown> shown = dialogseam::takeShown();
        // Two messages and three questions, in the order of the calls.
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown[0].kind, QStringLiteral("meldung"));
        QCOMPARE(shown[0].caption, QStringLiteral("Fehler-Meldung"));
        QCOMPARE(shown[0].text, TFormFehler::defaultText());
        QVERIFY(!shown[0].okButton && !shown[0].red);
        QCOMPARE(shown[1].caption, QStringLiteral("Karten Vergeben   ---   Meldung"));
        QCOMPARE(shown[1].text, QStringLiteral("Zeile 1\nZeile 2"));
        QVERIFY(shown[1].okButton && shown[1].red);
        QCOMPARE(shown[2].kind, QStringLiteral("frage"));
        QCOMPARE(shown[2].caption, QStringLiteral("Spielende Abfrage"));
        QCOMPARE(shown[2].text, QStringLiteral("Spiel beenden?"));
        QCOMPARE(shown[4].caption, QStringLiteral("Leer"));
        QVERIFY(dialogseam::shown().isEmpty());
    }

    // The real yes/no box: only "Ja" answers yes.
    void realQuestionBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("untouched Enter") << "enter" << false;
        QTest::newRow("untouched Space") << "space" << false;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("closed by its frame") << "close" << false;
        QTest::newRow("Ja clicked") << "clickJa" << true;
        QTest::newRow("Alt+J") << "altJ" << true;
        QTest::newRow("Tab to Ja, Enter") << "tabEnter" << true;
    }
    void realQuestionBox()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        // The action only collects values, and the checks follow after the box has closed: a
        // failed QCOMPARE inside the lambda would leave just the lambda, with the box still open.
        QString caption, text, focused;
        whenModal([&](QDialog* box) {
            caption = box->windowTitle();
            text = box->findChild<QLabel*>(QStringLiteral("LLoeschAbfrage"))->text();
            focused = box->focusWidget() ? box->focusWidget()->objectName() : QString();
            if (how == "enter")
                pressKey(box, Qt::Key_Return);
            else if (how == "space")
                pressKey(box, Qt::Key_Space);
            else if (how == "esc")
                pressKey(box, Qt::Key_Escape);
            else if (how == "close")
                box->close();
            else if (how == "clickJa")
                QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("BitBtnJa")), Qt::LeftButton);
            else if (how == "altJ")
                pressKey(box, Qt::Key_J, Qt::AltModifier);
            else if (how == "tabEnter") {
                pressKey(box, Qt::Key_Tab);
                pressKey(box, Qt::Key_Return);
            }
        });
        QWidget owner;
        owner.show();
        const bool answer = FrageJaNein(&owner, QStringLiteral("Spielstand Abfrage"), QStringLiteral("Spielstand übernehmen?"));
        QCOMPARE(answer, yes);
        QCOMPARE(caption, QStringLiteral("Spielstand Abfrage"));
        QCOMPARE(text, QStringLiteral("Spielstand übernehmen?"));
        QCOMPARE(focused, QStringLiteral("BitBtnNein"));
    }

    void realQuestionBoxResults()
    {
        // exec() tells apart what FrageJaNein() reports alike as no: Esc gives mrNo, closing by
        // the frame mrCancel.
        whenModal([](QDialog* box) { pressKey(box, Qt::Key_Escape); });
        TFormLoeschAbfrage esc;
        QCOMPARE(esc.exec(), int(mrNo));
        whenModal([](QDialog* box) { box->close(); });
        TFormLoeschAbfrage closed;
        QCOMPARE(closed.exec(), int(mrCancel));
        whenModal([](QDialog* box) { pressKey(box, Qt::Key_J, Qt::AltModifier); });
        TFormLoeschAbfrage ja;
        QCOMPARE(ja.exec(), int(mrYes));
    }

    // The real message box: the OK variant closes with Enter, the unchanged one with Esc.
    void realMessageBox_data()
    {
        QTest::addColumn<bool>("okButton");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        QTest::newRow("unchanged, Esc") << false << QList<int>{Qt::Key_Escape} << int(mrCancel);
        QTest::newRow("unchanged, Enter on the focused button") << false << QList<int>{Qt::Key_Return} << int(mrCancel);
        QTest::newRow("OK, Enter") << true << QList<int>{Qt::Key_Return} << int(mrOk);
        // Esc must leave the box open, so Return follows to close it; without a second key exec()
        // would not return. The expected openAfterKey is true, false.
        QTest::newRow("OK, Esc is no key of it") << true << QList<int>{Qt::Key_Escape, Qt::Key_Return} << int(mrOk);
    }
    void realMessageBox()
    {
        QFETCH(bool, okButton);
        QFETCH(QList<int>, keys);
        QFETCH(int, result);
        QList<bool> openAfterKey;
        QString focused;
        whenModal([&](QDialog* box) {
            focused = box->focusWidget() ? box->focusWidget()->objectName() : QString();
            for (int key : keys) {
                pressKey(box, Qt::Key(key));
                // The box can still be asked after the closing key, because it is a local of the
                // test and exec() has not returned yet.
                openAfterKey << box->isVisible();
            }
        });
        TFormFehler box;
        if (okButton)
            box.setButtonKind(TFormFehler::bkOK);
        QCOMPARE(box.exec(), result);
        QCOMPARE(focused, QStringLiteral("BitBtnAbbrechen"));
        QCOMPARE(openAfterKey.last(), false);
        // Checks every key but the last, which is the one that closes. Rows with a single key skip
        // the loop.
        for (int i = 0; i + 1 < openAfterKey.size(); ++i)
            QVERIFY2(openAfterKey[i], "a key that is no key of the box closed it");
    }

    void showMessageReallyAndRelease()
    {
        // QPointer turns null when the box is destroyed, which shows that ZeigeMeldung() does not
        // leave its box behind.
        QPointer<QDialog> seen;
        QString caption, text;
        QColor colour;
        whenModal([&](QDialog* box) {
            seen = box;
            caption = box->windowTitle();
            auto* label = box->findChild<QLabel*>(QStringLiteral("LFehler"));
            text = label->text();
            colour = label->palette().color(QPalette::WindowText);
            // Taken before the key, since Return closes the box.
            saveShot(box, QStringLiteral("meldung_ok_rot"));
            pressKey(box, Qt::Key_Return);
        });
        QWidget owner;
        owner.show();
        ZeigeMeldung(&owner, QStringLiteral("Live - Meldung"), QStringLiteral("<b>Daten</b> gesendet"), true, true);
        QCOMPARE(caption, QStringLiteral("Live - Meldung"));
        QCOMPARE(text, QStringLiteral("<b>Daten</b> gesendet"));
        QCOMPARE(colour, QColor(Qt::red));
        // Waits with the event loop running, so a box released by deleteLater() counts too.
        QTRY_VERIFY(seen.isNull());
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
