#pragma once
// The order sheet and delivery statement of the 42-column receipt printer: the data one
// sheet shows, read in one go, and the exact bytes of each printed line (code page 949
// text and the printer's ESC/POS commands). Reading everything before the first byte goes
// out means a database failure never leaves half a sheet on the paper.

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace velmora {

class Database;

// One sheet: the parameters of BillPrintOPOS / BillPrintDirect.
struct BillRequest
{
    qint64 memberSrl = 0;
    QString regdate;                           // yyyymmdd
    QString direction = QStringLiteral("OUT"); // "IN": a purchase; anything else a sale
    QString recordState = QStringLiteral("0"); // "3": completed record; else an open order
    qint64 saleNo = 0;                         // sale_no, or buy_no for "IN"

    bool completed() const { return recordState == u"3"; }
    bool purchase() const { return completed() && direction == u"IN"; }
};

struct BillPartner
{
    QString company, tel, sido, gugun, dong, ri, bunji, apt;
    QString totalTab = QStringLiteral("0"); // receivable as stored
    qint64 lastPayPrice = 0;
    QString lastPayDate;
};

struct BillHeader
{
    QString regdate, regtime, type, deliveryDate, deliveryTime;
    // Taken off a delivered order's lines when it was booked (PDA line discounts).
    qint64 discount = 0;
};

struct BillLine
{
    QString goodsName;
    qint64 quantity = 0;
    qint64 price = 0;
    qint64 boxInEa = 0;
    qint64 ballInEa = 0;
};

struct BillSheet
{
    BillRequest request;
    BillPartner partner;
    BillHeader header;
    std::vector<BillLine> lines;
};

// Which output the sheet goes to: the device layer labels an open order's last payment
// "최종입금", the serial path "최종결제".
enum class BillPath { Direct, Device };

// Reads the partner, the header and the lines of one sheet. Throws DbError.
BillSheet ReadBillSheet(Database& db, const BillRequest& request);

// The sheet's lines in printing order, each with its line feed where it has one. Throws
// NumberRangeError when an amount or a sum leaves the 64-bit range.
QList<QByteArray> ComposeBillSheet(const BillSheet& sheet, int extraLines, BillPath path);

// regdate followed by the order number left-padded with "0" to 5 digits.
QString OrderCode(const QString& regdate, qint64 saleNo);

} // namespace velmora
