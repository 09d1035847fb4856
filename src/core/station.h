#pragma once
// The shared state of the main window that every part of the program reads: who is
// logged in, which PC this is, how it runs and its printer settings.

#include <QString>

namespace velmora {

class Database;
class MessageDialogs;
class StationPrinters;

struct Station
{
    Station(Database& database, MessageDialogs& messages) : db(database), dialogs(messages) {}

    Database& db;
    MessageDialogs& dialogs;

    QString ServerAddress;
    QString StationMode = QStringLiteral("C");
    QString WorkstationId;
    QString ShopTel;
    QString LoggedIn = QStringLiteral("N");
    QString StaffSrl, StaffName, StaffLevel;
    QString QuietClose = QStringLiteral("T");
    QString UpdateState;
    QString ActiveMaster = QStringLiteral("1");
    QString PickingBoardOpen = QStringLiteral("0");
    QString BillPort = QStringLiteral("없음"), BillSpeed = QStringLiteral("br115200");
    QString BillOutput = QStringLiteral("DIRECT"), BillExtraLines = QStringLiteral("0");
    QString A4Preview = QStringLiteral("사용안함");
    QString LabelUse = QStringLiteral("N"), LabelWidth = QStringLiteral("80"),
            LabelHeight = QStringLiteral("40");
    QString TmsServerAddress;
    // The main window's printers (receipt serial port and device layer, label and A4 routes);
    // none where nothing prints.
    StationPrinters* printers = nullptr;
    // The wire code page's converter was found at start; without it nothing prints on the
    // receipt printer and no device is served.
    bool CodePageReady = true;

    bool isServer() const { return StationMode.trimmed() == u"S"; }
};

} // namespace velmora
