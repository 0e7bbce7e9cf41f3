// The grid whose scroll bars can stay visible, so that its layout does not jump as rows come.
#include "matchday/miscrolldbgrid2.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

namespace {
// Numbering goes on from the current row count: a call with 2 on an empty model gives "Spiel 1"
// and "Spiel 2", and the next call starts at "Spiel 3". The model owns the items.
void addRows(QStandardItemModel& model, int count)
{
    for (int i = 0; i < count; ++i)
        model.appendRow({new QStandardItem(QStringLiteral("Spiel %1").arg(model.rowCount() + 1)),
                         new QStandardItem(QStringLiteral("Team A - Team B"))});
}
}

class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void properties()
    {
        TScrollDBGrid g;
        QVERIFY(!g.AlwaysShowVScroll());
        QVERIFY(!g.AlwaysShowHScroll());
        // Goes through the meta-object system by name, and setProperty returns true only for a
        // declared property.
        QVERIFY(g.setProperty("AlwaysShowVScroll", true));
        QVERIFY(g.AlwaysShowVScroll());
        QCOMPARE(g.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(g.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        g.SetAlwaysShowHScroll(true);
        QCOMPARE(g.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        g.SetAlwaysShowVScroll(false);
        QCOMPARE(g.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }

    void scrollBarStaysAndWidthKeepsUntilScrollingIsNeeded()
    {
        QStandardItemModel model(0, 2);
        addRows(model, 2);
        TScrollDBGrid g;
        g.SetAlwaysShowVScroll(true);
        g.SetAlwaysShowHScroll(false);
        g.verticalHeader()->hide();   // row numbers widen with their digits; the games list has none
        g.setModel(&model);
        g.resize(400, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QVERIFY(g.verticalScrollBar()->isVisible());
        QVERIFY(!g.horizontalScrollBar()->isVisible());
        const int width = g.viewport()->width();
        // The division rounds down to whole rows. With 2 rows present, fitting - 3 more make
        // fitting - 1, which still need no scrolling: if 9 fit, 6 are added and 8 stand there. The
        // 20 further rows then go well past the edge.
        const int fitting = g.viewport()->height() / g.verticalHeader()->defaultSectionSize();
        addRows(model, fitting - 3);
        QCoreApplication::processEvents();
        QCOMPARE(g.viewport()->width(), width);
        addRows(model, 20);
        QCoreApplication::processEvents();
        QCOMPARE(g.viewport()->width(), width);
        QVERIFY(g.verticalScrollBar()->maximum() > 0);
    }

    void withoutThePropertiesItIsThePlainGrid()
    {
        QStandardItemModel model(0, 2);
        addRows(model, 2);
        TScrollDBGrid g;
        g.verticalHeader()->hide();
        g.setModel(&model);
        g.resize(400, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QVERIFY(!g.verticalScrollBar()->isVisible());
        const int width = g.viewport()->width();
        addRows(model, 40);
        // The bar appears only once the layout has been redone, so this polls. The narrower width
        // can be read only afterwards, because the bar takes its space from the viewport.
        QTRY_VERIFY(g.verticalScrollBar()->isVisible());
        QVERIFY(g.viewport()->width() < width);
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
