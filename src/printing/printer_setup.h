#pragma once

#include <QString>

namespace velmora {

struct Station;

// Loads this workstation's receipt printer, A4 preview and label printer settings into
// the station. Missing rows give the defaults; a failed read of the receipt printer row
// switches receipt printing off, of the A4 row gives "사용안함", of the label row keeps
// what the station held.
// With a receipt printer on the station, the serial port is opened for direct printing on a
// "COM" port and closed otherwise; a port that cannot be opened switches receipt printing off
// and is returned (empty when there was none), for the window to say so.
QString PrinterSetupLoad(Station& station);

// The port handling of the load, for the settings window after it saved: opens or closes
// the serial port by the station's BillPort, BillSpeed and BillOutput. False when the port
// could not be opened (receipt printing is then off: port "없음", output empty).
bool ApplyBillPort(Station& station);

} // namespace velmora
