/*
 * Turns one order into address labels. ReadLabelTexts fetches the partner and the line count and
 * builds five text lines and a bar code; LabelPrint checks its input, reads those texts and then
 * drives the printer layer through open, set-up, pages and close. All reading is done before the
 * printer is opened, so an order without data never reaches it. LabelPrintingOn decides from the
 * station's settings whether labels are offered at all.
 */
#include "printing/label_print.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/bill_sheet.h"

#include <QSqlQuery>
#include <optional>

namespace velmora {

namespace {

// A number out of range counts as 0, which here means no copies or a label below the minimum size,
// instead of an exception reaching the caller.
int intOr0(const QString& s)
{
    try {
        return TextToInt(s);
    } catch (const NumberRangeError&) {
        return 0;
    }
}

} // namespace

std::optional<LabelTexts> ReadLabelTexts(Database& db, const QString& regdate, qint64 saleNo,
                                         qint64 memberSrl, const QString& recordState)
{
    db.EnsureConnected();
    QSqlQuery p = db.select(QStringLiteral(R"(SELECT user_company, user_tel, user_sido, user_gugun, user_dong,
                                                     user_ri, user_bunji, user_apt
                                              FROM "member" WHERE member_srl = :vmembersrl)"),
                            {{"vmembersrl", memberSrl}});
    // Eight empty strings up front: when the partner has no row, the label lines are built from
    // blanks instead of reading past the end of the list.
    QStringList f(8);
    if (p.next())
        for (int i = 0; i < 8; ++i)
            f[i] = p.value(i).toString().trimmed();
    const QString table =
        recordState == u"3" ? QStringLiteral("sale_detail") : QStringLiteral("sale_detail_tmp");
    // The table name is joined into the statement because SQL cannot bind identifiers; it is one
    // of two literals, while the caller's values are bound. The count stays text because it is
    // also printed on the first line.
    const QString count =
        db.QueryValue(QStringLiteral(R"(SELECT COUNT(goods_srl) FROM ")") + table +
                          QStringLiteral(R"(" WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                      {{"vregdate", regdate}, {"vsaleno", saleNo}}, QStringLiteral("0"));
    if (TextToInt64(count) == 0)
        return std::nullopt;
    LabelTexts t;
    t.lines << QString::number(memberSrl) + u' ' + f[0] + QStringLiteral(" (") + count + u')' << f[1]
            << f[2] + u' ' + f[3] + u' ' + f[4] + u' ' + f[5] << f[6] + u' ' + f[7]
            << regdate.left(4) + QStringLiteral("년 ") + regdate.mid(4, 2) + QStringLiteral("월 ") +
                   regdate.mid(6, 2) + QStringLiteral("일");
    t.barcode = OrderCode(regdate, saleNo);
    return t;
}

int LabelPrint(Database& db, MessageDialogs& dialogs, LabelPrinter& printer, int width, int height,
               const QString& regdate, qint64 saleNo, qint64 memberSrl, const QString& copies,
               const QString& recordState)
{
    auto noData = [&] {
        dialogs.ShowMessageDialog(QStringLiteral("데이터 확인"), 1,
                                  QStringLiteral("출력할 데이터가 존재하지 않습니다."));
        return 0;
    };
    // Zero stands for "not given" in both numbers, so these cases end before the database is
    // asked.
    if (regdate.trimmed().isEmpty() || saleNo == 0 || memberSrl == 0)
        return noData();
    std::optional<LabelTexts> texts;
    try {
        texts = ReadLabelTexts(db, regdate.trimmed(), saleNo, memberSrl, recordState);
    } catch (const DbError&) {
        // Half-read data would print wrong labels.
        return noData();
    }
    if (!texts)
        return noData();

    auto printerError = [&](int n) {
        dialogs.ShowMessageDialog(QStringLiteral("프린터확인"), 1,
                                  QStringLiteral("프린터와 연결 할 수 없습니다.") + QString::number(n));
    };
    int printed = 0;
    // The page is set up smaller than the label, 4 mm in width and 2 mm in height: an 80 × 40
    // label gives "76" and "38".
    if (const int r = printer.LK_OpenPrinter(LabelPrinterName); r != 0) {
        printerError(r);
    } else if (const int s = printer.LK_SetupPrinter(QString::number(width - 4), QString::number(height - 2),
                                                     0, QStringLiteral("3.1"), QStringLiteral("0"), 8, 6, 1);
               s != 0) {
        printerError(s);
    } else {
        // Zero or a negative number of copies skips the loop and returns 0 without a message.
        const int n = intOr0(copies);
        for (int copy = 0; copy < n; ++copy) {
            printer.LK_StartPage();
            int y = 10;
            // The five lines start at dots 10, 70, 130, 190 and 250, which keeps them above the
            // bar code at 320.
            for (const QString& line : texts->lines) {
                printer.LK_PrintDeviceFont(2, y, 0, 8, 1, 2, 0, line);
                y += 60;
            }
            printer.LK_PrintBarCode(40, 320, 0, QStringLiteral("3"), 2, 4, 96, 1, texts->barcode);
            printer.LK_EndPage();
            ++printed;
        }
    }
    // Reached after a failed open or set-up too, so a LabelPrinter must accept being closed when
    // it was never opened.
    printer.LK_ClosePrinter();
    return printed;
}

bool LabelPrintingOn(const Station& station)
{
    return station.LabelUse == u"Y" && intOr0(station.LabelWidth) >= 40 && intOr0(station.LabelHeight) >= 20;
}

} // namespace velmora
