#pragma once
// Printing one receipt sheet: through the POS printer device layer or over the serial
// port, and the routing the print triggers share (the board's "주문서인쇄", the picking
// phone's print request, the status window's "출 력").

#include "printing/bill_sheet.h"

namespace velmora {

class Database;
class MessageDialogs;
class PosPrinter;
class SerialBillPort;
struct Station;

// The logical device the receipt printer is set up under.
inline const QString BillDeviceName = QStringLiteral("Velmora1");

enum class BillRoute { None, Device, Serial };

// Device layer when the output is exactly "OPOS" and the port a "COM" port; the serial
// port for any other output on a "COM" port but COM2; else nothing.
BillRoute BillRouteFor(const QString& billOutput, const QString& billPort);

// Both print one sheet and return true when every line was handed to the printer. A
// failure ends the sheet where it is and leaves a line naming the printer and the error
// on standard error; the device layer also shows its open and claim failures.
bool BillPrintOPOS(Database& db, MessageDialogs& dialogs, PosPrinter& printer, const QString& deviceName,
                   const BillRequest& request, int extraLines);
bool BillPrintDirect(Database& db, SerialBillPort& port, const BillRequest& request, int extraLines);

// Prints on the output the station's printer settings choose; false when the settings
// choose none, the station has no receipt printer or the sheet did not go out whole.
// `dialogs` replaces the station's (a device's print shows no dialog).
bool RouteBillPrint(Station& station, const BillRequest& request, MessageDialogs* dialogs = nullptr);

// The picking phone's print request. The partner is the one of the order row (open order,
// or completed sale or purchase by recordState and direction), never one the phone names.
// True when the sheet was handed to the printer; false when the order number is 0, the
// order is not there, the settings choose no printer or printing failed. Shows nothing
// but the device layer's open and claim failures; throws nothing.
bool PickingSMSPrint(Station& station, const QString& regdate, qint64 saleNo, const QString& recordState,
                     const QString& direction, MessageDialogs* dialogs = nullptr);

// A phone's print request as the hub hands it over (the office program in server mode and
// velmora-hub alike): PickingSMSPrint with texts as the phone sent them, showing no dialog;
// what the printer layer would show goes to standard error. False also when the order
// number is no number.
bool PrintForDevice(Station& station, const QString& regdate, const QString& saleNo, int recordState,
                    int direction);

} // namespace velmora
