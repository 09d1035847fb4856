#include "ui/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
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

    // The footer row stays in sight under the lines however far the list is scrolled,
    // and follows the columns when the list scrolls sideways.
    void footerStaysPinned()
    {
        Grid g(4, 1, 1);
        for (int c = 0; c < 4; ++c)
            g.grid().setColumnWidth(c, 150);
        std::vector<QStringList> rows;
        for (int i = 1; i <= 200; ++i)
            rows.push_back({QString::number(i), QStringLiteral("품목"), QString(), QString()});
        g.grid().setDataRows(std::move(rows));
        const int footer = g.grid().RowCount() - 1;
        g.grid().setCell(3, footer, QStringLiteral("합계"));
        g.resize(400, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));

        // the footer's grey shows in the last row-height of the list area, whatever the scroll position
        const QColor footerGrey(0xEE, 0xEE, 0xEE);
        const int rowHeight = g.verticalHeader()->defaultSectionSize();
        auto listBottom = [&] {
            return g.horizontalScrollBar()->isVisible() ? g.horizontalScrollBar()->mapTo(&g, QPoint()).y() - 1
                                                        : g.height() - 1 - g.frameWidth();
        };
        auto bottomColour = [&] {
            QApplication::processEvents();
            const QImage shot = g.grab().toImage();
            return QColor(shot.pixel(g.viewport()->geometry().left() + 75, listBottom() - rowHeight / 2));
        };
        for (bool bottom : {false, true, false}) {
            bottom ? g.scrollToBottom() : g.scrollToTop();
            QCOMPARE(bottomColour(), footerGrey);
        }
        // scrolled to the end, the last line is in full sight above the footer
        g.scrollToBottom();
        QApplication::processEvents();
        const QRect last = g.visualRect(g.grid().index(g.grid().viewRow(footer - 1), 0));
        QVERIFY(last.isValid());
        QVERIFY2(g.viewport()->mapTo(&g, last.bottomLeft()).y() <= listBottom() - rowHeight,
                 qPrintable(QString::number(last.bottom())));
        // below the data rows of a short list the footer still sits at the bottom
        g.grid().setDataRows({{"1", "a"}});
        g.grid().setCell(3, g.grid().RowCount() - 1, QStringLiteral("합계"));
        QCOMPARE(bottomColour(), footerGrey);

        // sideways: the strip's columns move with the list's
        g.grid().setDataRows(std::vector<QStringList>(50, QStringList{"x"}));
        g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
        QApplication::processEvents();
        QTableView* strip = nullptr;
        for (QTableView* v : g.findChildren<QTableView*>())
            if (v != &g && v->isVisible())
                strip = v;
        QVERIFY(strip);
        QCOMPARE(strip->columnViewportPosition(3), g.columnViewportPosition(3));
        QCOMPARE(strip->model()->data(strip->model()->index(0, 3)).toString(), QStringLiteral("합계"));
    }

    // A number is never shown cut: its column widens to fit it, and a column the user
    // sized shows "#" instead. Words are clipped as before and widen nothing.
    void numbersNeverShowCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<bool>("userSized");
        QTest::addColumn<bool>("widens");
        QTest::newRow("amount in a narrow column") << "551,790" << 30 << false << false << true;
        QTest::newRow("total in the footer") << "186,320" << 40 << true << false << true;
        QTest::newRow("negative amount") << "-1,234,567,890" << 50 << false << false << true;
        QTest::newRow("date") << "2024-01-05" << 40 << false << false << true;
        QTest::newRow("time") << "10:11:12" << 20 << false << false << true;
        QTest::newRow("fits already") << "12" << 60 << false << false << false;
        QTest::newRow("column sized by the user") << "551,790" << 30 << false << true << false;
        QTest::newRow("words are not numbers") << "한빛상회 본점 물류센터" << 30 << false << false << false;
    }
    void numbersNeverShowCut()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, footer);
        QFETCH(bool, userSized);
        QFETCH(bool, widens);
        Grid g(3, 1, 1);
        g.grid().setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        g.grid().setDataRows({{"1", "0", "x"}, {"2", "0", "y"}});
        const int row = footer ? g.grid().RowCount() - 1 : 2;
        g.grid().setCell(1, row, text);
        g.grid().setColumnWidth(1, userSized ? 200 : width);
        g.resize(500, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        if (userSized) {
            // a drag on the header's divider
            QHeaderView* h = g.horizontalHeader();
            const int edge = h->sectionViewportPosition(1) + h->sectionSize(1) - 1;
            const int y = h->height() / 2;
            QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            QMouseEvent move(QEvent::MouseMove, QPointF(edge - (200 - width), y),
                             h->viewport()->mapToGlobal(QPointF(edge - (200 - width), y)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &move);
            QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge - (200 - width), y));
            QCOMPARE(g.columnWidth(1), width);
        }
        // the model reset of a new search is no user sizing
        g.grid().setDataRows({{"1", "0", "x"}, {"2", text, "y"}});
        if (!footer)
            QCOMPARE(g.grid().cell(1, row), text);
        g.grab(); // paints, which finds the number too wide
        QApplication::processEvents();
        if (widens) {
            QVERIFY2(g.columnWidth(1) > width, qPrintable(QString::number(g.columnWidth(1))));
            QCOMPARE(g.shownText(1, row), text);
        } else {
            QCOMPARE(g.columnWidth(1), width);
            if (userSized) {
                const QString shown = g.shownText(1, row);
                QVERIFY(!shown.isEmpty());
                QCOMPARE(shown, QString(shown.size(), u'#'));
            } else {
                QCOMPARE(g.shownText(1, row), text);
            }
        }
        // the other columns keep their widths
        QCOMPARE(g.columnWidth(2), g.grid().columnWidth(2));
    }

    // A number the view's edge runs through (a list scrolled sideways) shows "#", not the
    // digits that happen to be in sight; in sight whole, it shows itself.
    void numberAtTheViewsEdge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<bool>("scrolledRight");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<bool>("marked");
        // Two columns of 200: at 300 the second has about 100 in sight, at 215 about 13.
        QTest::newRow("cut by the right edge, whole in the part in sight")
            << "251,950" << false << false << 1 << 300 << false;
        QTest::newRow("footer, whole in the part in sight")
            << "186,320" << true << false << 1 << 300 << false;
        QTest::newRow("too little in sight") << "251,950" << false << false << 1 << 215 << true;
        QTest::newRow("footer with too little in sight") << "186,320" << true << false << 1 << 215 << true;
        QTest::newRow("scrolled into sight") << "251,950" << false << true << 1 << 300 << false;
        QTest::newRow("cut by the left edge") << "2024-01-05" << false << true << 0 << 215 << true;
        QTest::newRow("words are clipped as before")
            << "한빛상회 본점" << false << false << 1 << 215 << false;
    }
    void numberAtTheViewsEdge()
    {
        QFETCH(QString, text);
        QFETCH(bool, footer);
        QFETCH(bool, scrolledRight);
        QFETCH(int, col);
        QFETCH(int, viewWidth);
        QFETCH(bool, marked);
        Grid g(2, 1, 1);
        g.grid().setColumnWidth(0, 200);
        g.grid().setColumnWidth(1, 200);
        g.grid().setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        g.grid().setDataRows({{"x", "y"}});
        const int row = footer ? g.grid().RowCount() - 1 : 1;
        g.grid().setCell(col, row, text);
        g.resize(viewWidth, 200); // the second column starts in sight and ends beyond it
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        if (scrolledRight)
            g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
        g.grab();
        QApplication::processEvents();
        QCOMPARE(g.columnWidth(col), 200); // nothing to widen: the column holds the number
        const QString shown = g.shownText(col, row);
        if (marked) {
            QVERIFY(!shown.isEmpty());
            QCOMPARE(shown, QString(shown.size(), u'#'));
        } else {
            QCOMPARE(shown, text);
        }
    }

    // A column widened for a number keeps the width only while a number shown needs it:
    // once the lines change it goes back to its own width, or to what is shown now.
    void widenedColumnsFollowTheLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("staysWide");
        QTest::newRow("new search") << "reset" << false;
        QTest::newRow("line removed") << "remove" << false;
        QTest::newRow("cell rewritten") << "cell" << false;
        QTest::newRow("footer total emptied") << "footer" << false;
        QTest::newRow("another wide number still shown") << "other" << true;
    }
    void widenedColumnsFollowTheLines()
    {
        QFETCH(QString, change);
        QFETCH(bool, staysWide);
        const QString huge = QStringLiteral("99,999,999,999,999");
        Grid g(3, 1, 1);
        g.grid().setColumnWidth(1, 60);
        g.grid().setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        g.grid().setDataRows({{"1", "12", "x"}, {"2", change == u"footer" ? "34" : huge, "y"}});
        if (change == u"footer")
            g.grid().setCell(1, g.grid().RowCount() - 1, huge);
        g.resize(500, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        auto settle = [&] {
            for (int i = 0; i < 3; ++i) {
                g.grab();
                QApplication::processEvents();
            }
        };
        settle();
        QVERIFY2(g.columnWidth(1) > 100, qPrintable(QString::number(g.columnWidth(1))));
        if (change == u"reset")
            g.grid().setDataRows({{"3", "56", "z"}});
        else if (change == u"remove")
            g.grid().removeRowAt(2);
        else if (change == u"cell")
            g.grid().setCell(1, 2, QStringLiteral("78"));
        else if (change == u"footer")
            ClearFooter(g.grid());
        else
            g.grid().setCell(1, 1, QStringLiteral("-") + huge);
        settle();
        if (staysWide) {
            QVERIFY(g.columnWidth(1) > 100);
            QCOMPARE(g.shownText(1, 1), QStringLiteral("-") + huge);
        } else {
            QCOMPARE(g.columnWidth(1), 60);
        }
        QCOMPARE(g.horizontalScrollBar()->maximum(), 0);
    }

    // A window painted at once (a wait notice shown over it) paints new lines before the grid
    // has settled its widths for them: the width that paint asked for still comes, though
    // nothing repaints a short list later (no scroll bar comes or goes).
    void numberPaintedBeforeTheLinesSettle()
    {
        const QString date = QStringLiteral("2026-12-17");
        Grid g(3);
        g.grid().setColumnWidth(1, 40);
        g.resize(400, 400); // all five lines in sight
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        g.grid().setDataRows(std::vector<QStringList>(5, QStringList{"x", date, "y"}));
        g.setCurrentCell(2, 1); // lays the lines out now: no later layout paints them again
        g.repaint();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(); // no grab(): that would paint again
        QVERIFY(!g.verticalScrollBar()->isVisible());
        QVERIFY2(g.columnWidth(1) > 40, qPrintable(QString::number(g.columnWidth(1))));
        for (int row = 1; row <= 5; ++row)
            QCOMPARE(g.shownText(1, row), date);
    }

    // A heading wider than its column goes onto more lines (between words, or between
    // syllables where a word is wider) and the header grows to hold them: no caption is cut
    // by its section's edges.
    void longHeadingsWrap()
    {
        const QStringList captions{QStringLiteral("주 문 박 스 수 량"), QStringLiteral("품목합계금액"),
                                   QStringLiteral("규 격"), QStringLiteral("완 료  볼  수 량")};
        const QList<int> widths{45, 45, 80, 45};
        Grid g(4);
        g.grid().setHeaders(captions);
        for (int c = 0; c < 4; ++c)
            g.grid().setColumnWidth(c, widths[c]);
        g.resize(400, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        QHeaderView* header = g.horizontalHeader();
        const QFontMetrics fm(header->font());
        QVERIFY2(header->height() >= 3 * fm.height(), qPrintable(QString::number(header->height())));
        const QImage shot = header->grab().toImage();
        for (int c = 0; c < 4; ++c) {
            const int left = header->sectionViewportPosition(c);
            const int right = left + header->sectionSize(c) - 1;
            int top = shot.height(), bottom = -1;
            bool atEdge = false;
            for (int y = 1; y < shot.height() - 1; ++y)
                for (int x = left + 1; x < right - 1; ++x)
                    if (qGray(shot.pixel(x, y)) < 100) { // the caption's ink
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        atEdge = atEdge || x <= left + 1 || x >= right - 2;
                    }
            QVERIFY2(bottom >= 0, qPrintable(captions[c]));
            QVERIFY2(!atEdge, qPrintable(captions[c]));
            // one line for the caption that fits, two or three for the others
            QVERIFY2((bottom - top > fm.height()) == (c != 2), qPrintable(captions[c]));
        }
    }

    // A caption of the footer row wider than its cell spreads over the empty footer cells
    // beside it: leftwards when it keeps to the right, rightwards otherwise; a filled
    // neighbour stops it.
    void footerCaptionSpreads_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("neighbour"); // the footer cell it would spread over
        QTest::addColumn<bool>("spreads");
        QTest::newRow("right-aligned, empty cell on the left") << 2 << true << "" << true;
        QTest::newRow("left-aligned, empty cell on the right") << 2 << false << "" << true;
        QTest::newRow("neighbour holds a total") << 2 << true << "12,345" << false;
    }
    void footerCaptionSpreads()
    {
        QFETCH(int, col);
        QFETCH(bool, right);
        QFETCH(QString, neighbour);
        QFETCH(bool, spreads);
        const QString caption = QStringLiteral("합계 금액");
        Grid g(5, 1, 1);
        const QList<int> widths{0, 80, 45, 60, 80};
        for (int c = 0; c < 5; ++c)
            g.grid().setColumnWidth(c, widths[c]);
        g.grid().setColumnAlignment(col, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        g.grid().setDataRows({{"1", "a", "b", "c", "d"}});
        const int footer = g.grid().RowCount() - 1;
        g.grid().setCell(col, footer, caption);
        g.grid().setCell(right ? col - 1 : col + 1, footer, neighbour);
        g.resize(500, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
        QTableView* strip = nullptr;
        for (QTableView* v : g.findChildren<QTableView*>())
            if (v != &g)
                strip = v;
        QVERIFY(strip);
        const int shownAt = spreads && right ? col - 1 : col;
        QCOMPARE(strip->model()->index(0, shownAt).data().toString(), caption);
        const QRect cell = strip->visualRect(strip->model()->index(0, shownAt));
        const int needed = QFontMetrics(strip->font()).horizontalAdvance(caption);
        QCOMPARE(cell.width() > needed, spreads);
        // the model keeps its cells where they were
        QCOMPARE(g.grid().cell(col, footer), caption);
        QCOMPARE(g.grid().cell(right ? col - 1 : col + 1, footer), neighbour);
    }

    void noFooterNoStrip()
    {
        Grid g(2);
        g.resize(300, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        for (QTableView* v : g.findChildren<QTableView*>())
            QVERIFY(v == &g || !v->isVisible());
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
