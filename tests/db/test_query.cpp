// The database layer against the real server: parameters, fields, transactions, reconnect, info.
#include "db/error.h"
#include "db/query.h"
#include "tests/support/testdb.h"
#include <QtTest>

using testsupport::TestDatabase;

// Runs each test against a fresh TestDatabase holding one empty table, probe, with columns of the
// types the tests need. A typical test writes through one db::Query with named parameters and
// reads back through a second, so binding and fetching are both checked against what the server
// stored. Queries built on a Database need no explicit commit, while queries built on a
// db::Transaction share it and take effect only with its commit(). positionalParameters checks the
// SQL rewriting alone.
class TestQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> t;

    void ddl(const QString& sql) { db::Query q(t->db(), sql); q.exec(); }

private slots:
    // Qt Test calls this before every test function and again for every data row, so rows of one
    // table-driven test never see each other's inserts.
    void init()
    {
        t = std::make_unique<TestDatabase>();
        ddl("create table probe (id integer, zahl integer, text varchar(50), lang blob sub_type text, bild blob, "
            "zeit timestamp, betrag numeric(9,2))");
    }

    void positionalParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from t where a = :A and b=:b_2" << "select * from t where a = ? and b=?" << QStringList{"A", "B_2"};
        // Each occurrence gets its own placeholder and its own entry in the list, in order of
        // appearance and in upper case, so entry i names the i-th question mark.
        QTest::newRow("repeated") << ":x + :X" << "? + ?" << QStringList{"X", "X"};
        QTest::newRow("literal") << "select ':no' from t where a = :yes" << "select ':no' from t where a = ?" << QStringList{"YES"};
        // The doubled quote does not end the literal, so :no stays text and only :yes after the
        // closing quote becomes a parameter.
        QTest::newRow("doubled quote") << "'it''s :no' || :yes" << "'it''s :no' || ?" << QStringList{"YES"};
        QTest::newRow("quoted name") << "select \":no\" from t" << "select \":no\" from t" << QStringList{};
        QTest::newRow("comments") << "-- :no\nselect /* :no */ :yes" << "-- :no\nselect /* :no */ ?" << QStringList{"YES"};
        QTest::newRow("time literal") << "values ('12:30')" << "values ('12:30')" << QStringList{};
    }
    void positionalParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        QStringList found;
        QCOMPARE(db::toPositional(sql, &found), expected);
        QCOMPARE(found, names);
    }

    void emptyTextIsNullForNonTextOnly()
    {
        db::Query ins(t->db(), "insert into probe (id, zahl, text, zeit, betrag) values (1, :Zahl, :Text, :Zeit, :Betrag)");
        // The same empty string goes to four column types: the integer, timestamp and numeric
        // columns store NULL, the varchar keeps an empty text.
        ins.setParam("Zahl", "");
        ins.setParam("Text", "");
        ins.setParam("Zeit", "");
        ins.setParam("Betrag", "");
        ins.exec();
        db::Query q(t->db(), "select zahl, text, zeit, betrag, zahl is null as zahl_null from probe");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QVERIFY(q.isNull("zahl"));
        QVERIFY(q.isNull("zeit"));
        QVERIFY(q.isNull("betrag"));
        QVERIFY(!q.isNull("text"));
        QCOMPARE(q.text("text"), QString(""));
        // A NULL reads as 0 through integer(), so only isNull() tells it from a stored zero.
        QCOMPARE(q.integer("zahl"), 0);
        QCOMPARE(q.text("zahl_null"), QString("TRUE"));
    }

    void textConvertsOrFails_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("stored");
        QTest::newRow("number") << "42" << true << "42";
        QTest::newRow("negative") << "-1" << true << "-1";
        QTest::newRow("blanks") << " 7 " << true << "7";
        QTest::newRow("word") << "abc" << false << "";
        QTest::newRow("fraction to integer") << "1x" << false << "";
    }
    void textConvertsOrFails()
    {
        QFETCH(QString, value);
        QFETCH(bool, ok);
        db::Query ins(t->db(), "insert into probe (id, zahl) values (1, :Zahl)");
        ins.setParam("Zahl", value);
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(db::Error, ins.exec());
            // This count runs on the same connection right after the failure, so it also shows
            // that the failed insert does not block later statements.
            db::Query q(t->db(), "select count(*) as n from probe");
            q.open();
            QCOMPARE(q.integer("n"), 0);   // the failed write left nothing and no open transaction
            return;
        }
        ins.exec();
        db::Query q(t->db(), "select zahl from probe");
        q.open();
        QFETCH(QString, stored);
        // The column is selected as zahl and read as ZAHL: field names ignore case.
        QCOMPARE(q.text("ZAHL"), stored);
    }

    void textRoundTripsExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("leading zero") << "01067";
        // SQL comparison ignores trailing blanks, so the where clause would match a trimmed value
        // as well; the comparison of the fetched text is what catches a loss.
        QTest::newRow("trailing blanks") << "ab  ";
        QTest::newRow("umlauts") << "Jürgen Größe-Äßler";
        QTest::newRow("quote") << "O'Neill; drop table probe";
        // A value that looks like a parameter must arrive as plain data, not be scanned for names
        // again.
        QTest::newRow("colon") << ":Name";
    }
    void textRoundTripsExactly()
    {
        QFETCH(QString, value);
        db::Query ins(t->db(), "insert into probe (id, text) values (1, :Text)");
        // Set as text here and as TEXT below, while both statements say :Text: parameter names
        // ignore case.
        ins.setParam("text", value);
        ins.exec();
        db::Query q(t->db(), "select text from probe where text = :Text");
        q.setParam("TEXT", value);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("Text"), value);
    }

    void blobsRoundTrip()
    {
        QString lang;
        // Seven of the nine characters take two bytes in UTF-8, so cutting a character in half
        // while moving the blob would show as damaged text.
        for (int i = 0; i < 30000; ++i)
            lang += QChar(u"äöüßÄÖÜ-x"[i % 9]);
        QByteArray bild;
        for (int i = 0; i < 200000; ++i)
            bild.append(char(i * 7));
        db::Query ins(t->db(), "insert into probe (id, lang, bild) values (1, :Lang, :Bild)");
        ins.setParam("Lang", lang);
        ins.setParamBlob("Bild", bild);
        ins.exec();
        db::Query q(t->db(), "select lang, bild from probe");
        q.open();
        QCOMPARE(q.text("lang"), lang);
        QCOMPARE(q.blob("bild"), bild);
    }

    void tooLongTextIsAnError()
    {
        db::Query ins(t->db(), "insert into probe (id, text) values (1, :Text)");
        // One character more than varchar(50) holds; the insert must fail rather than store a
        // shortened text.
        ins.setParam("Text", QString(51, 'x'));
        QVERIFY_THROWS_EXCEPTION(db::Error, ins.exec());
    }

    void readFetchesAllRowsAndNavigates()
    {
        db::Query ins(t->db(), "insert into probe (id) values (:Id)");
        // One query object is executed 250 times with only the parameter changed, so exec() must
        // leave it reusable.
        for (int i = 1; i <= 250; ++i) {
            ins.setParam("Id", QString::number(i));
            ins.exec();
        }
        db::Query q(t->db(), "select id from probe order by id");
        q.open();
        // The full count is known straight after open(), before any next(), so all rows have been
        // fetched by then.
        QCOMPARE(q.recordCount(), 250);
        int n = 0, last = 0;
        for (q.first(); !q.eof(); q.next()) {
            ++n;
            last = q.integer("id");
        }
        QCOMPARE(n, 250);
        QCOMPARE(last, 250);
        QVERIFY_THROWS_EXCEPTION(db::Error, q.text("id"));    // past the end
        // Back on a valid row, so that the error below can only come from the unknown field name
        // and not from the position.
        q.first();
        QVERIFY_THROWS_EXCEPTION(db::Error, q.text("gibtsnicht"));
    }

    void insertReturning()
    {
        ddl("create sequence gen_probe");
        db::Query ins(t->db(), "insert into probe (id, text) values (next value for gen_probe, :T) returning id");
        ins.setParam("T", "a");
        ins.exec();
        // The returned row can be read right after exec(), without open() or first().
        QCOMPARE(ins.recordCount(), 1);
        const int first = ins.integer("id");
        // T keeps its value between executions; the new row replaces the old one, and the sequence
        // has moved on by one.
        ins.exec();
        QCOMPARE(ins.integer("id"), first + 1);
    }

    void sharedTransactionIsAllOrNothing()
    {
        {
            db::Transaction scope(t->db());
            db::Query a(scope, "insert into probe (id) values (1)");
            db::Query b(scope, "insert into probe (id, zahl) values (2, :Zahl)");
            a.exec();
            b.setParam("Zahl", "kein wert");
            // The first insert succeeded in the same transaction, so the count of 0 below shows
            // that leaving the scope undoes it too.
            QVERIFY_THROWS_EXCEPTION(db::Error, b.exec());
        }   // not committed: rolled back
        db::Query q(t->db(), "select count(*) as n from probe");
        q.open();
        QCOMPARE(q.integer("n"), 0);

        db::Transaction scope(t->db());
        db::Query a(scope, "insert into probe (id) values (1)");
        a.exec();
        db::Database other;
        t->connect(other);
        db::Query seen(other, "select count(*) as n from probe");
        seen.open();
        QCOMPARE(seen.integer("n"), 0);   // uncommitted work is invisible elsewhere
        scope.commit();
        // Opening again has to read the current state: a query still bound to its first snapshot
        // would report 0 here.
        seen.open();
        QCOMPARE(seen.integer("n"), 1);
    }

    void reconnectsAtNextStatementAfterClose()
    {
        db::Query q(t->db(), "select count(*) as n from probe");
        q.open();
        t->db().close();
        QVERIFY(!t->db().connected());
        int connects = 0;
        // Installed only after the close, so it counts just the reconnect that open() makes by
        // itself.
        t->db().beforeConnect = [&](db::Database&) { ++connects; };
        q.open();
        QVERIFY(t->db().connected());
        QCOMPARE(connects, 1);
    }

    void errorsCarryFirebirdsMessage()
    {
        db::Query q(t->db(), "select * from gibt_es_nicht");
        try {
            q.open();
            QFAIL("no error");
        } catch (const db::Error& e) {
            // Firebird turns unquoted names into upper case, hence the capitals for a table
            // written in lower case above.
            QVERIFY2(e.message().contains("GIBT_ES_NICHT"), qPrintable(e.message()));
        }
        db::Database bad;
        testsupport::TestServer::instance().configure(bad, t->connection());
        bad.setPassword("falsch");
        QVERIFY_THROWS_EXCEPTION(db::Error, bad.open());
    }

    // A write says how many rows it touched: an UPDATE of a row that is gone touched none.
    void rowsAffected_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("insert") << "insert into probe (id) values (3)" << 1;
        // Rows 1 and 2 are inserted before the statement under test, so id < 3 touches both, while
        // id = 42 below matches nothing and still succeeds.
        QTest::newRow("update two") << "update probe set zahl = 5 where id < 3" << 2;
        QTest::newRow("update gone") << "update probe set zahl = 5 where id = 42" << 0;
        QTest::newRow("delete one") << "delete from probe where id = 1" << 1;
    }
    void rowsAffected()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        ddl("insert into probe (id) values (1)");
        ddl("insert into probe (id) values (2)");
        db::Query q(t->db(), sql);
        q.exec();
        QCOMPARE(q.rowsAffected(), rows);
    }

    void storedProcedureCommits()
    {
        ddl("create procedure p_ins as begin insert into probe (id) values (99); end");
        db::StoredProc p(t->db(), "P_INS");
        p.execProc();
        // execProc() must end its own transaction; the second connection then confirms that it
        // ended with a commit, as it could not see row 99 otherwise.
        QVERIFY(!p.transaction().active());
        db::Database other;
        t->connect(other);
        db::Query q(other, "select count(*) as n from probe where id = 99");
        q.open();
        QCOMPARE(q.integer("n"), 1);
    }

    void databaseInformation()
    {
        db::Database& d = t->db();
        QCOMPARE(d.sqlDialect(), 3);
        QCOMPARE(d.pageSize(), 8192);
        QVERIFY(d.currentMemory() > 0);
        // On-disk structure 12.0 belongs to Firebird 3.0, so this check and the next tie the tests
        // to that server generation.
        QCOMPARE(d.odsVersion(), QString("12.0"));
        QVERIFY2(d.engineVersion().startsWith("3.0."), qPrintable(d.engineVersion()));
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
