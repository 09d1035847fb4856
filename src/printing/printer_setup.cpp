/*
 * Loads this PC's printer settings from "Tsystem_setup" into the Station and brings the receipt
 * printer's serial port in line with them. PrinterSetupLoad runs the receipt, A4 and label loaders
 * in turn; ApplyBillPort can also be called alone once the Station's Bill fields are set. Database
 * errors are absorbed by each loader, so one failing group does not stop the next. The only
 * failure handed back is the name of a receipt port that could not be opened.
 */
#include "printing/printer_setup.h"

#include "core/database.h"
#include "core/log_line.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/receipt_output.h"

namespace velmora {

namespace {

// Puts settings and port into the same "off" state, so later prints find no receipt route.
// BillSpeed keeps its value, which has no effect while the port is "없음".
void receiptPrintingOff(Station& st)
{
    st.BillPort = QStringLiteral("없음");
    st.BillExtraLines = QStringLiteral("0");
    st.BillOutput.clear();
    if (st.printers)
        st.printers->billprint1().close();
}

void closeSerialPort(Station& st)
{
    if (st.printers)
        st.printers->billprint1().close();
}

// The receipt port that could not be opened, or empty.
QString loadStationPrinters(Station& st)
{
    try {
        QSqlQuery q = st.db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3, setup_key4
                                                    FROM "Tsystem_setup"
                                                    WHERE setup_part = 'billprint' AND setup_srl = :vsetupsrl)"),
                                   {{"vsetupsrl", st.WorkstationId}});
        // Without a row for this PC the port is off, but BillOutput and BillSpeed keep their
        // earlier values.
        if (!q.next()) {
            st.BillPort = QStringLiteral("없음");
            st.BillExtraLines = QStringLiteral("0");
            closeSerialPort(st);
            return {};
        }
        const QString port = q.value(0).toString().trimmed();
        const QString speed = q.value(1).toString().trimmed();
        const QString output = q.value(2).toString().trimmed();
        // Passing through an int stores a plain number as text. This runs before any port field
        // changes.
        st.BillExtraLines = QString::number(TextToInt(q.value(3).toString().trimmed()));
        if (port == u"없음" || port.startsWith(QStringLiteral("LPT"))) {
            st.BillPort = port;
            closeSerialPort(st);
        } else if (port.startsWith(QStringLiteral("COM"))) {
            // ApplyBillPort reads all three fields from the Station, so they must be set before
            // the call.
            st.BillPort = port;
            st.BillOutput = output;
            st.BillSpeed = speed;
            if (!ApplyBillPort(st))
                return port;
        }
    } catch (const std::exception&) {
        // An exception turns receipt printing off but returns an empty name: it is not reported as
        // a port that failed to open.
        receiptPrintingOff(st);
    }
    return {};
}

void loadA4Preview(Station& st)
{
    try {
        // One setting for all PCs, kept in every PC's row: the first row speaks for all.
        st.A4Preview = st.db.QueryValue(QStringLiteral(R"(SELECT setup_key1 FROM "Tsystem_setup"
                                                         WHERE setup_part = 'a4preview'
                                                         ORDER BY setup_srl LIMIT 1)"),
                                        {}, QStringLiteral("사용안함"));
    } catch (const DbError&) {
        // Without a readable setting, A4 sheets go straight to the default printer, with no
        // preview.
        st.A4Preview = QStringLiteral("사용안함");
    }
}

void loadLabelPrinter(Station& st)
{
    try {
        QSqlQuery q =
            st.db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3 FROM "Tsystem_setup"
                                                    WHERE setup_part = 'labelprint' AND setup_srl = :vsetupsrl)"),
                         {{"vsetupsrl", st.WorkstationId}});
        // No row means labels are off, with 80 × 40 mm as the size. After a DbError the three
        // fields keep what the Station held before.
        if (q.next()) {
            st.LabelUse = q.value(0).toString().trimmed();
            st.LabelWidth = q.value(1).toString().trimmed();
            st.LabelHeight = q.value(2).toString().trimmed();
        } else {
            st.LabelUse = QStringLiteral("N");
            st.LabelWidth = QStringLiteral("80");
            st.LabelHeight = QStringLiteral("40");
        }
    } catch (const DbError&) {
    }
}

} // namespace

// Returns false only when a COM port for direct output cannot be configured; "nothing to open"
// counts as success. On false the Station's receipt settings have already been switched off.
bool ApplyBillPort(Station& station)
{
    if (!station.printers)
        return true;
    SerialBillPort& port = station.printers->billprint1();
    if (station.BillPort == u"없음" || station.BillPort.startsWith(QStringLiteral("LPT"))) {
        port.close();
        return true;
    }
    if (!station.BillPort.startsWith(QStringLiteral("COM")))
        return true;
    // Closed before the output is tested, so a port left open by earlier settings is released for
    // "OPOS" as well, which does not print through this object.
    port.close();
    if (station.BillOutput == u"OPOS")
        return true;
    if (port.configure(station.BillPort, station.BillSpeed))
        return true;
    // Logged before switching off, because receiptPrintingOff overwrites BillPort and closes the
    // port whose target and error are reported here.
    LogLine(QStringLiteral("velmora: receipt printer %1 (%2): %3")
                .arg(station.BillPort, port.target(), port.errorString()),
            LogLevel::Warning);
    receiptPrintingOff(station);
    return false;
}

QString PrinterSetupLoad(Station& station)
{
    // The failed port is kept until the end so that the A4 and label settings are loaded even when
    // the receipt printer is not available.
    const QString failedPort = loadStationPrinters(station);
    loadA4Preview(station);
    loadLabelPrinter(station);
    return failedPort;
}

} // namespace velmora
