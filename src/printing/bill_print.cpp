/*
 * Prints receipt sheets and decides which way they go out. A phone's request enters at
 * PrintForDevice, which parses its texts; PickingSMSPrint looks up the partner of the order, and
 * RouteBillPrint picks the device layer or the serial port from the station's settings. Both
 * outputs take their lines from the same helper, which reads and composes the sheet in full before
 * the first line is sent. Failures are logged and come back as false, so a caller learns that the
 * sheet failed but finds the reason only in the log.
 */
#include "printing/bill_print.h"

#include "core/database.h"
#include "core/log_line.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/receipt_output.h"

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

void report(const QString& target, const QString& error)
{
    LogLine(QStringLiteral("velmora: receipt printer %1: %2").arg(target, error), LogLevel::Warning);
}

// Reads and composes the whole sheet first: a database error prints nothing.
std::optional<QList<QByteArray>> composed(Database& db, const BillRequest& request, int extraLines,
                                          BillPath path)
{
    try {
        return ComposeBillSheet(ReadBillSheet(db, request), extraLines, path);
    } catch (const DbError& e) {
        LogLine(QStringLiteral("velmora: receipt sheet %1: %2")
                    .arg(OrderCode(request.regdate, request.saleNo), e.text()),
                LogLevel::Warning);
    } catch (const NumberRangeError& e) {
        LogLine(QStringLiteral("velmora: receipt sheet %1: %2")
                    .arg(OrderCode(request.regdate, request.saleNo), QString::fromLocal8Bit(e.what())),
                LogLevel::Warning);
    }
    // Both kinds of failure end here, and the callers treat the empty result as nothing printed.
    return std::nullopt;
}

int extraLinesOf(const Station& st)
{
    try {
        // A setting of 25 gives 9 blank lines and one of -3 gives none; a number out of range also
        // counts as none.
        return std::clamp(TextToInt(st.BillExtraLines), 0, 9);
    } catch (const NumberRangeError&) {
        return 0;
    }
}

} // namespace

BillRoute BillRouteFor(const QString& billOutput, const QString& billPort)
{
    // The comparison is case-sensitive, so a port written in small letters selects no printer.
    if (!billPort.startsWith(QStringLiteral("COM")))
        return BillRoute::None;
    // This test comes before the port number is looked at, so the device layer is chosen on COM2
    // as well.
    if (billOutput == u"OPOS")
        return BillRoute::Device;
    try {
        return TextToInt(billPort) == 2 ? BillRoute::None : BillRoute::Serial;
    } catch (const NumberRangeError&) {
        return BillRoute::None;
    }
}

bool BillPrintOPOS(Database& db, MessageDialogs& dialogs, PosPrinter& printer, const QString& deviceName,
                   const BillRequest& request, int extraLines)
{
    const QString notice = QStringLiteral("프린터 전원 및 감열지를\r확인해주세요.");
    bool printed = false;
    // Opening, claiming and enabling must succeed or run in this order, and each failure has its
    // own dialog caption, 2 for open and 1 for claim. The sheet is read only once the device is
    // claimed, so an unreachable printer costs no query.
    if (printer.Open(deviceName) != Opos::Success) {
        report(printer.target(), printer.errorString());
        dialogs.ShowMessageDialog(QStringLiteral("프린터 접속 이상2"), 3, notice);
    } else if (printer.ClaimDevice(100) != Opos::Success) {
        report(printer.target(), printer.errorString());
        dialogs.ShowMessageDialog(QStringLiteral("프린터 접속 이상1"), 3, notice);
    } else {
        printer.setDeviceEnabled(true);
        if (const auto lines = composed(db, request, extraLines, BillPath::Device)) {
            // Assumed true until a line fails; if the sheet could not be composed, the value from
            // the start, false, is returned.
            printed = true;
            for (const QByteArray& line : *lines) {
                // The first refused line ends the loop, so the lines after it, the closing cut
                // among them, are not sent.
                if (printer.PrintNormal(Opos::ReceiptStation, line) != Opos::Success) {
                    report(printer.target(), printer.errorString());
                    printed = false;
                    break;
                }
            }
        }
    }
    // The branches above all come together here, also after a failed open or claim, so the device
    // is not left enabled or open for the next print.
    printer.setDeviceEnabled(false);
    printer.Close();
    return printed;
}

bool BillPrintDirect(Database& db, SerialBillPort& port, const BillRequest& request, int extraLines)
{
    bool printed = false;
    // The port is not opened here; it has to be open already, and a closed one is reported as such
    // with the first line that fails.
    if (const auto lines = composed(db, request, extraLines, BillPath::Direct)) {
        printed = true;
        for (const QByteArray& line : *lines) {
            if (!port.write(line)) {
                report(port.target(),
                       port.isOpen() ? port.errorString() : QStringLiteral("the port is not open"));
                printed = false;
                break;
            }
        }
    }
    // The status is read after each attempt, printed or not, and does not affect the returned
    // value.
    port.readLineStatus();
    return printed;
}

bool RouteBillPrint(Station& station, const BillRequest& request, MessageDialogs* dialogs)
{
    if (!station.printers)
        return false;
    if (!station.CodePageReady) {
        // The sheet would reach the printer as empty lines while reporting success.
        report(QStringLiteral("receipt"), QStringLiteral("code page converter missing: nothing printed"));
        return false;
    }
    StationPrinters& rp = *station.printers;
    switch (BillRouteFor(station.BillOutput, station.BillPort)) {
    case BillRoute::Device:
        // Dialogs passed in take the place of the station's own, which is how a print for a phone
        // stays off the screen.
        return BillPrintOPOS(station.db, dialogs ? *dialogs : station.dialogs, rp.MainOPOSPrinter1(),
                             BillDeviceName, request, extraLinesOf(station));
    case BillRoute::Serial:
        return BillPrintDirect(station.db, rp.billprint1(), request, extraLinesOf(station));
    case BillRoute::None:
        break;
    }
    return false;
}

bool PickingSMSPrint(Station& station, const QString& regdate, qint64 saleNo, const QString& recordState,
                     const QString& direction, MessageDialogs* dialogs)
{
    // Refused before any query is made.
    if (saleNo == 0)
        return false;
    BillRequest request;
    request.regdate = regdate;
    request.saleNo = saleNo;
    request.recordState = recordState;
    request.direction = direction;
    try {
        // The table follows the same two questions that ReadBillSheet asks, open or completed and
        // sale or purchase. The purchase query compares buy_no but keeps the name :vsaleno, so one
        // parameter list serves the three statements.
        QString sql;
        if (!request.completed())
            sql = QStringLiteral(R"(SELECT member_srl FROM "sale_master_tmp"
                                    WHERE regdate = :vregdate AND sale_no = :vsaleno)");
        else if (request.purchase())
            sql = QStringLiteral(R"(SELECT member_srl FROM "buy_master"
                                    WHERE regdate = :vregdate AND buy_no = :vsaleno)");
        else
            sql = QStringLiteral(R"(SELECT member_srl FROM "sale_master"
                                    WHERE regdate = :vregdate AND sale_no = :vsaleno)");
        station.db.EnsureConnected();
        QString status;
        const QString member =
            station.db.QueryValue(sql, {{"vregdate", regdate}, {"vsaleno", saleNo}}, QString(), &status);
        // Without an order row, or with one that names no partner, nothing is printed.
        if (status == u"0" || member.isEmpty())
            return false;
        request.memberSrl = TextToInt64(member);
    } catch (const DbError& e) {
        LogLine(QStringLiteral("velmora: receipt sheet %1: %2").arg(OrderCode(regdate, saleNo), e.text()),
                LogLevel::Warning);
        return false;
    }
    return RouteBillPrint(station, request, dialogs);
}

bool PrintForDevice(Station& station, const QString& regdate, const QString& saleNo, int recordState,
                    int direction)
{
    // Stands in for the station's dialogs during this one call: the message goes to the log and 0
    // is returned at once. The object lives on the stack, which is enough because PickingSMSPrint
    // returns before it goes away.
    class Logged : public MessageDialogs
    {
    public:
        int ShowMessageDialog(const QString& caption, int, const QString& text) override
        {
            LogLine(QStringLiteral("velmora: receipt printer: ") + caption + QStringLiteral(": ") + text,
                    LogLevel::Warning);
            return 0;
        }
    } logged;
    bool ok = false;
    // An empty text or one such as 12a fails here, while 0 is a number and is turned down by
    // PickingSMSPrint instead.
    const qint64 number = saleNo.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    return PickingSMSPrint(station, regdate.trimmed(), number, QString::number(recordState),
                           QString::number(direction), &logged);
}

} // namespace velmora
