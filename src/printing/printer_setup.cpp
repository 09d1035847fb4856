#include "printing/printer_setup.h"

#include "core/database.h"
#include "core/station.h"
#include "core/text.h"

namespace velmora {

namespace {

void loadReceiptPrinter(Station& st)
{
    try {
        QSqlQuery q = st.db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3, setup_key4
                                                    FROM "Tsystem_setup"
                                                    WHERE setup_part = 'billprint' AND setup_srl = :vsetupsrl)"),
                                   {{"vsetupsrl", st.WorkstationId}});
        if (!q.next()) {
            st.BillPort = QStringLiteral("없음");
            st.BillExtraLines = QStringLiteral("0");
            return;
        }
        const QString port = q.value(0).toString().trimmed();
        const QString speed = q.value(1).toString().trimmed();
        const QString output = q.value(2).toString().trimmed();
        st.BillExtraLines = QString::number(TextToInt(q.value(3).toString().trimmed()));
        if (port == u"없음" || port.startsWith(QStringLiteral("LPT"))) {
            st.BillPort = port;
        } else if (port.startsWith(QStringLiteral("COM"))) {
            // The receipt printer opens the serial port from these values.
            st.BillPort = port;
            st.BillOutput = output;
            st.BillSpeed = speed;
        }
    } catch (const std::exception&) {
        st.BillPort = QStringLiteral("없음");
        st.BillExtraLines = QStringLiteral("0");
        st.BillOutput.clear();
    }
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

void PrinterSetupLoad(Station& station)
{
    loadReceiptPrinter(station);
    loadA4Preview(station);
    loadLabelPrinter(station);
}

} // namespace velmora
