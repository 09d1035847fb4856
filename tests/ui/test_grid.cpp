#include "ui/grid.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

class TestGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void columnWidths()
    {
        Grid g(3);
        g.grid().setColumnWidth(0, 0);
        g.grid().setColumnWidth(1, 150);
        QVERIFY(g.isColumnHidden(0));
        QCOMPARE(g.columnWidth(1), 150);
        g.grid().setColumnWidth(0, 40);
        QVERIFY(!g.isColumnHidden(0));
        QCOMPARE(g.columnWidth(0), 40);

        // A view over a model that already has its widths.
        GridModel m(2);
        m.setColumnWidth(1, 0);
        Grid over(&m);
        QVERIFY(over.isColumnHidden(1));
    }

    void signalsSpeakGridRows()
    {
        Grid g(3, 1, 1);
        g.grid().setHeaders({QStringLiteral("번호"), QStringLiteral("이름"), QStringLiteral("금액")});
        g.grid().setDataRows({{"1", "가"}, {"2", "나"}, {"3", "다"}});
        g.resize(400, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));

        QSignalSpy changed(&g, &Grid::rowChanged);
        QSignalSpy clicked(&g, &Grid::cellClicked);
        QSignalSpy doubled(&g, &Grid::cellDoubleClicked);
        QSignalSpy right(&g, &Grid::cellRightClicked);

        const int before = g.currentGridRow(); // focus may already have made row 1 current
        g.setCurrentCell(1, 2);
        QCOMPARE(g.currentGridRow(), 2);
        QCOMPARE(g.currentCol(), 1);
        QCOMPARE(changed.takeFirst(), (QList<QVariant>{before, 2}));

        const QPoint row3 = g.visualRect(g.grid().index(g.grid().viewRow(3), 2)).center();
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, row3);
        QCOMPARE(clicked.takeFirst(), (QList<QVariant>{2, 3}));
        QCOMPARE(changed.takeFirst(), (QList<QVariant>{2, 3}));
        QVERIFY(g.selectionModel()->isRowSelected(g.grid().viewRow(3), {}));

        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, row3);
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0), (QList<QVariant>{2, 3}));

        const QPoint row1 = g.visualRect(g.grid().index(g.grid().viewRow(1), 0)).center();
        QTest::mouseClick(g.viewport(), Qt::RightButton, {}, row1);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(1).toInt(), 1);
        QCOMPARE(g.currentGridRow(), 1);

        const QHeaderView* header = g.horizontalHeader();
        clicked.clear();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0), (QList<QVariant>{1, 0}));
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
