/*
 * Checks the functions that feed the order board, without any window. Each database test fills a
 * fresh TestDatabase through the insert helpers, reads it back as rows of display text and picks
 * cells by the MasterCol and DetailCol positions. List 1 takes the ordinary orders and list 2 the
 * PDA orders (order type 3). The last tests cancel an order and check what is deleted and what the
 * audit log receives. Fields a test leaves out come from the helpers' defaults, and several tests
 * rely on these being date 20240105 and sale number 1.
 */
#include "board/order_board.h"
#include "core/station.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Keeps the order of the rows, so comparing with a list checks the sorting as well as the
// selection.
QList<qint64> saleNos(const std::vector<QStringList>& rows)
{
    QList<qint64> out;
    for (const QStringList& r : rows)
        out.append(r.at(MasterCol::SaleNo).toLongLong());
    return out;
}

// Monday is bit 1; group 7 holds partner 1 only.
void boardFixture(Database& db)
{
    // Bit n of the mask stands for weekday n counted from Sunday as 0, so Monday is 1 << 1 =
    // 0b0000010 and Tuesday is 1 << 2 = 0b0000100.
    insertPartner(db, {.srl = 1, .company = QStringLiteral("월요상회"), .group = 7, .weekdays = 0b0000010});
    insertPartner(db, {.srl = 2, .company = QStringLiteral("화요마트"), .weekdays = 0b0000100});
    insertPartner(db, {.srl = 3, .company = QStringLiteral("일요가게"), .weekdays = 0b0000001});
    // Orders 6 and 7 must appear in neither list: 6 has state 2, and member 99 of order 7 has no
    // partner row. The other five cover both states and both lists.
    insertOrder(db, {.saleNo = 1, .member = 1, .orderType = 2, .state = 1});
    insertOrder(db, {.saleNo = 2, .member = 2, .orderType = 4, .state = 0});
    insertOrder(db, {.saleNo = 3, .member = 1, .orderType = 3, .state = 0}); // PDA, waiting
    insertOrder(db, {.saleNo = 4, .member = 3, .orderType = 3, .state = 1}); // PDA
    insertOrder(db, {.saleNo = 5, .member = 2, .orderType = 1, .state = 1});
    insertOrder(db, {.saleNo = 6, .member = 1, .orderType = 2, .state = 2}); // in picking
    insertOrder(db, {.saleNo = 7, .member = 99, .orderType = 2, .state = 1}); // partner gone
}

} // namespace

class TestOrderBoard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsAndFilters_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("allWeekdays");
        // Read just when allWeekdays is false; 0 then means Sunday, not "no day".
        QTest::addColumn<int>("weekday");
        // An empty text means no group filter, "7" means that group, and "0" means the partners
        // without a group.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QList<qint64>>("list1");
        QTest::addColumn<QList<qint64>>("list2");
        // List 2 gives {4, 3} and not {3, 4} because the finished order (state 1) comes before the
        // waiting one (state 0).
        QTest::newRow("완료, all") << false << true << 0 << QString() << QList<qint64>{1, 5} << QList<qint64>{4, 3};
        QTest::newRow("대기: PDA waiting only in list 2")
            << true << true << 0 << QString() << QList<qint64>{2} << QList<qint64>{4, 3};
        // Partner 1 is the Monday partner. Its order 1 is in list 1 and its order 3 in list 2,
        // while its order 6 stays out because it is in picking.
        QTest::newRow("monday") << false << false << 1 << QString() << QList<qint64>{1} << QList<qint64>{3};
        // Partner 2 has no PDA order, so list 2 is empty; its order 2 is missing from list 1
        // because it is still waiting.
        QTest::newRow("tuesday") << false << false << 2 << QString() << QList<qint64>{5} << QList<qint64>{};
        QTest::newRow("sunday") << false << false << 0 << QString() << QList<qint64>{} << QList<qint64>{4};
        QTest::newRow("group 7") << false << true << 0 << QStringLiteral("7") << QList<qint64>{1}
                                 << QList<qint64>{3};
        // Partners 2 and 3 have no group. Order 7 must not slip in here although its missing
        // partner has no group either.
        QTest::newRow("no group") << false << true << 0 << QStringLiteral("0") << QList<qint64>{5}
                                  << QList<qint64>{4};
    }
    void listsAndFilters()
    {
        QFETCH(bool, waiting);
        QFETCH(bool, allWeekdays);
        QFETCH(int, weekday);
        QFETCH(QString, group);
        QFETCH(QList<qint64>, list1);
        QFETCH(QList<qint64>, list2);
        TestDatabase t;
        boardFixture(t.db());
        // The fields are filled by position, and the two bools could be swapped without a compile
        // error.
        const BoardFilter f{waiting, allWeekdays, weekday, group};
        QCOMPARE(saleNos(MasterRows(t.db(), 1, f)), list1);
        QCOMPARE(saleNos(MasterRows(t.db(), 2, f)), list2);
    }

    void listOrderIsStateThenPickingThenTime()
    {
        TestDatabase t;
        Database& db = t.db();
        insertPartner(db, {.srl = 1});
        // State 0 puts this order last although its sale number is the lowest.
        insertOrder(db, {.regdate = QStringLiteral("20240106"), .saleNo = 1, .orderType = 3, .state = 0});
        // Order 9 keeps the default time, which falls between 08:00 and 10:00. It therefore lands
        // between orders 3 and 2, which shows that time and not the sale number decides among
        // orders of equal state and date.
        insertOrder(db, {.regdate = QStringLiteral("20240105"), .saleNo = 9, .orderType = 3, .state = 1});
        insertOrder(db, {.regdate = QStringLiteral("20240105"), .saleNo = 2, .orderType = 3, .state = 1,
                         .regtime = QStringLiteral("100000")});
        insertOrder(db, {.regdate = QStringLiteral("20240105"), .saleNo = 3, .orderType = 3, .state = 1,
                         .regtime = QStringLiteral("080000")});
        QCOMPARE(saleNos(MasterRows(db, 2, {})), (QList<qint64>{3, 9, 2, 1}));
    }

    void rowColumns()
    {
        TestDatabase t;
        Database& db = t.db();
        // Level 95 names a customer level and an online price kind: one row, the customer's name.
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type)
                                         VALUES (95, '우수회원', 2), (95, '온라인가', 0))"));
        // The spaces around the company name are deliberate: the expected row holds the name
        // trimmed.
        insertPartner(db, {.srl = 4, .company = QStringLiteral(" 대성유통 "), .level = 95, .group = 3,
                           .factoryType = QStringLiteral("Y"), .discountCheck = QStringLiteral("N")});
        insertOrder(db, {.regdate = QStringLiteral("20240105"), .saleNo = 12, .member = 4, .orderType = 4,
                         .state = 1, .saleType = 1, .name = QStringLiteral("새우깡 외 2건"), .price = 1234567,
                         .deliveryNo = 0, .regtime = QStringLiteral("101112")});
        const auto rows = MasterRows(db, 1, {});
        // A join on the level number alone would match both level 95 entries and return the order
        // twice.
        QCOMPARE(rows.size(), size_t(1));
        // The complete row in column order, so inserting or moving a column means changing this
        // list too. The date appears twice, as "2024-01-05" for display and as the raw "20240105"
        // that together with the sale number looks the order up again.
        const QStringList expected{QString(),
                                   QStringLiteral("12"),
                                   QStringLiteral("2024-01-05"),
                                   QStringLiteral("대성유통"),
                                   QStringLiteral("새우깡 외 2건"),
                                   QStringLiteral("1,234,567"),
                                   QStringLiteral("반품대기"),
                                   QStringLiteral("우수회원"),
                                   QStringLiteral("20240105"),
                                   QStringLiteral("101112"),
                                   QStringLiteral("4"),
                                   QStringLiteral("1"),
                                   QStringLiteral("스마트폰"),
                                   QStringLiteral("95"),
                                   QStringLiteral("1"),
                                   QStringLiteral("Y"),
                                   QStringLiteral("N"),
                                   QStringLiteral("0"),
                                   QStringLiteral("3"),
                                   QStringLiteral("4")};
        QCOMPARE(rows.front(), expected);
        // Reading a single order must give the same cells as reading the list, because the board
        // mixes rows from both sources.
        QCOMPARE(MasterRow(db, QStringLiteral("20240105"), 12), std::optional<QStringList>(expected));
        QVERIFY(!MasterRow(db, QStringLiteral("20240105"), 13));
    }

    void codeTexts()
    {
        // Order type of sale, state, expected text. Type 1 has a text for states 0 to 2; with type
        // 0 there is none, whatever a state of 1 would mean for type 1.
        const QList<std::tuple<qint64, qint64, QString>> states{{1, 0, QStringLiteral("확정대기")},
                                                                {1, 1, QStringLiteral("반품대기")},
                                                                {1, 2, QStringLiteral("피킹진행")},
                                                                {0, 1, QString()}};
        for (const auto& [type, state, text] : states)
            QCOMPARE(ReturnStateText(type, state), text);
        // The index is the channel code; codes 0 and 5 share one name.
        const QStringList channels{QStringLiteral("포스"), QStringLiteral("Web"), QStringLiteral("수동"),
                                   QStringLiteral("PDA"), QStringLiteral("스마트폰"), QStringLiteral("포스")};
        for (int i = 0; i < channels.size(); ++i)
            QCOMPARE(OrderChannelName(i), channels.at(i));
    }

    void companyStripAndGroups()
    {
        TestDatabase t;
        Database& db = t.db();
        insertPartner(db, {.srl = 5, .company = QStringLiteral("가나상사"), .totalTab = 1500000,
                           .tel = QStringLiteral("02-123-4567"), .lastPayPrice = 30000,
                           .lastPayDate = QStringLiteral("2024-01-02")});
        const auto info = CompanyInfoRead(db, 5);
        QVERIFY(info);
        QCOMPARE(info->company, QStringLiteral("가나상사"));
        QCOMPARE(info->tel, QStringLiteral("02-123-4567"));
        QCOMPARE(info->receivable, QStringLiteral("1,500,000"));
        QCOMPARE(info->lastPayPrice, QStringLiteral("30,000"));
        QCOMPARE(info->lastPayDate, QStringLiteral("2024-01-02"));
        // An unknown partner number and the number 0 both give no information instead of a strip
        // of empty texts.
        QVERIFY(!CompanyInfoRead(db, 6));
        QVERIFY(!CompanyInfoRead(db, 0));

        // Inserted as 2, 1 but expected as 1, 2. By name 강남 would come before 강북, so the expected
        // order is that of the group numbers.
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name) VALUES
                                         (2, '강남'), (1, '강북'))"));
        QStringList shown;
        for (const GroupEntry& e : GroupFilterEntries(db))
            shown << e.code + u':' + e.name;
        // The database groups stand between two fixed entries: the empty code for all partners
        // comes first and "0" for partners without a group last. These are the same codes that the
        // group filter takes.
        QCOMPARE(shown, (QStringList{QStringLiteral(":거래처 전체보기"), QStringLiteral("1:강북"),
                                     QStringLiteral("2:강남"), QStringLiteral("0:그룹 미설정 거래처")}));
    }

    void detailSplitsQuantities_data()
    {
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("box");
        QTest::addColumn<qint64>("ball");
        QTest::addColumn<QStringList>("shown"); // cases, packs, pieces
        // 30 / 12 gives 2 cases and leaves 6, which is 1 pack of 6 and no loose pieces.
        QTest::newRow("30 of 12/6") << qint64(30) << qint64(12) << qint64(6)
                                    << QStringList{"2", "1", "0"};
        // A size of 0 means that the unit is not used, so it must be skipped and not divided by:
        // all 30 go into packs, 30 / 6 = 5.
        QTest::newRow("no case size") << qint64(30) << qint64(0) << qint64(6) << QStringList{"0", "5", "0"};
        QTest::newRow("no sizes") << qint64(30) << qint64(0) << qint64(0) << QStringList{"0", "0", "30"};
        // 11 does not fill a case of 12; 11 / 6 gives 1 pack and leaves 5 pieces.
        QTest::newRow("below a case") << qint64(11) << qint64(12) << qint64(6) << QStringList{"0", "1", "5"};
        QTest::newRow("thousands") << qint64(12005) << qint64(1) << qint64(0)
                                   << QStringList{"12,005", "0", "0"};
    }
    void detailSplitsQuantities()
    {
        QFETCH(qint64, quantity);
        QFETCH(qint64, box);
        QFETCH(qint64, ball);
        QFETCH(QStringList, shown);
        TestDatabase t;
        // Delivering the full quantity makes the three delivered columns expect the same split as
        // the ordered ones.
        insertLine(t.db(), {.quantity = quantity, .price = 1200, .box = box, .ball = ball, .delivered = quantity});
        const auto rows = DetailRows(t.db(), QStringLiteral("20240105"), 1);
        QCOMPARE(rows.size(), size_t(1));
        const QStringList& r = rows.front();
        QCOMPARE((QStringList{r.at(DetailCol::Cases), r.at(DetailCol::Packs), r.at(DetailCol::Pieces)}), shown);
        QCOMPARE((QStringList{r.at(DetailCol::OutCases), r.at(DetailCol::OutPacks), r.at(DetailCol::OutPieces)}),
                 shown);
        QCOMPARE(r.at(DetailCol::Price), QStringLiteral("1,200"));
        // The amount is worked out from the row's texts, so splitting and joining again must lose
        // nothing: 2 × 12 + 1 × 6 + 0 = 30 pieces, times 1,200 is 36,000. The grouping commas have
        // to be removed while reading.
        QCOMPARE(DetailLineAmount(r), quantity * 1200);
    }

    // Lines a device stored can be large enough to wrap a 64-bit amount: no amount then.
    void detailAmountBeyond64Bits()
    {
        // All cells start empty, and an empty count or size has to be read as 0.
        QStringList r(DetailCol::Count);
        r[DetailCol::Pieces] = QStringLiteral("4,611,686,018,427,387,904"); // 2^62
        r[DetailCol::Price] = QStringLiteral("1");
        QCOMPARE(DetailLineAmount(r), std::optional<qint64>(Q_INT64_C(4611686018427387904)));
        // 2^62 × 2 = 2^63, one more than the largest signed 64-bit value, so the multiplication by
        // the price has to be checked.
        r[DetailCol::Price] = QStringLiteral("2");
        QCOMPARE(DetailLineAmount(r), std::nullopt);
        r[DetailCol::Price] = QStringLiteral("1");
        // With price 1 the sum of the pieces itself overflows: 2 × 2^61 + 2^62 = 2^63. Checking
        // just the final multiplication would miss this.
        r[DetailCol::Cases] = QStringLiteral("2");
        r[DetailCol::BoxInEa] = QStringLiteral("2305843009213693952"); // 2 × 2^61 more pieces
        QCOMPARE(DetailLineAmount(r), std::nullopt);
    }

    void detailOrderAndGuards()
    {
        TestDatabase t;
        Database& db = t.db();
        // Two lines share detail number 2 and are inserted with the higher goods number first; the
        // expected order puts goods 3 before goods 5.
        insertLine(db, {.goods = 5, .name = QStringLiteral("둘째"), .detailNo = 2});
        insertLine(db, {.goods = 9, .name = QStringLiteral("첫째"), .detailNo = 1});
        insertLine(db, {.goods = 3, .name = QStringLiteral("셋째"), .detailNo = 2});
        QStringList names;
        for (const QStringList& r : DetailRows(db, QStringLiteral("20240105"), 1))
            names << r.at(DetailCol::GoodsName);
        QCOMPARE(names, (QStringList{QStringLiteral("첫째"), QStringLiteral("셋째"), QStringLiteral("둘째")}));
        // An empty date or a sale number of 0 names no order and gives no lines.
        QVERIFY(DetailRows(db, QStringLiteral(""), 1).empty());
        QVERIFY(DetailRows(db, QStringLiteral("20240105"), 0).empty());
    }

    void cancelWritesAuditRow()
    {
        TestDatabase t;
        Database& db = t.db();
        // The clock is pinned to the day after the order, so the log's own date and time
        // (20240106, 143015) can be told apart from those of the order it describes (20240105,
        // 093000).
        db.pinClock(QDateTime(QDate(2024, 1, 6), QTime(14, 30, 15)));
        ScriptedDialogs dialogs;
        Station station(db, dialogs);
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        insertPartner(db, {.srl = 1});
        insertOrder(db, {.saleNo = 4, .name = QStringLiteral("라면 외 2건"), .regtime = QStringLiteral("093000")});
        // A second order that must survive. Its line below uses goods 11 like order 4 does, so
        // deleting by goods instead of by order would show in the counts.
        insertOrder(db, {.saleNo = 5});
        insertLine(db, {.saleNo = 4, .goods = 11, .name = QStringLiteral("라면"), .quantity = 1200, .price = 1500,
                        .detailNo = 1});
        insertLine(db, {.saleNo = 4, .goods = 12, .name = QStringLiteral("과자"), .quantity = 3, .price = 800,
                        .detailNo = 2});
        insertLine(db, {.saleNo = 4, .goods = 13, .name = QStringLiteral("음료"), .quantity = 24, .price = 12000,
                        .detailNo = 3});
        insertLine(db, {.saleNo = 5, .goods = 11});

        const BoardCancelRequest req{QStringLiteral("20240105"), 4, QStringLiteral("한빛상회"),
                                     QStringLiteral("라면 외 2건")};
        QCOMPARE(CancelBoardOrder(db, station, req), BoardCancelResult::Cancelled);
        QCOMPARE(countRows(db, QStringLiteral("sale_master_tmp")), 1);
        QCOMPARE(countRows(db, QStringLiteral("sale_detail_tmp")), 1);
        // The columns are named one by one because the values are compared by position; the loop
        // bound of 12 has to follow this list.
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT Tsystem_log_srl, table_name, table_regdate, table_regtime,
            table_srl, regdate, regtime, job_gubun, job_title, job_note, officeman_srl, man_name FROM "Tsystem_log")"));
        QVERIFY(q.next());
        QStringList got;
        for (int i = 0; i < 12; ++i)
            got << q.value(i).toString();
        // The note is one text with '\r' between its lines: a heading, the company, date and order
        // name, then one entry per order line in detail number order. Quantities are written as
        // single pieces with grouping commas, not as cases and packs.
        QCOMPARE(got, (QStringList{"1", "sale_master_tmp", "20240105", "093000", "4", "20240106", "143015", "d",
                                   "라면 외 2건",
                                   "<< 주문취소 >>\r[한빛상회] [2024-01-05] [라면 외 2건]"
                                   "\r[품명] 라면(11), [주문] 1,200, [단가] 1,500"
                                   "\r[품명] 과자(12), [주문] 3, [단가] 800"
                                   "\r[품명] 음료(13), [주문] 24, [단가] 12,000",
                                   "7", "김직원"}));
        // The whole cancellation leaves one log row, not one for each of the three lines.
        QVERIFY(!q.next());

        // Gone now: nothing more is written.
        QCOMPARE(CancelBoardOrder(db, station, req), BoardCancelResult::AlreadyProcessed);
        QCOMPARE(countRows(db, QStringLiteral("Tsystem_log")), 1);
    }

    void cancelLeavesOrdersInPicking()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedDialogs dialogs;
        Station station(db, dialogs);
        insertPartner(db, {.srl = 1});
        // State 2 means that picking has started. Cancelling must then report the order as
        // processed and leave the order, its line and the log as they were.
        insertOrder(db, {.saleNo = 4, .state = 2, .deliveryNo = 1});
        insertLine(db, {.saleNo = 4});
        QCOMPARE(CancelBoardOrder(db, station, {QStringLiteral("20240105"), 4, {}, {}}),
                 BoardCancelResult::AlreadyProcessed);
        QCOMPARE(countRows(db, QStringLiteral("sale_master_tmp")), 1);
        QCOMPARE(countRows(db, QStringLiteral("sale_detail_tmp")), 1);
        QCOMPARE(countRows(db, QStringLiteral("Tsystem_log")), 0);
    }
};

QTEST_GUILESS_MAIN(TestOrderBoard)
#include "test_order_board.moc"
