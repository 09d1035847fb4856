#pragma once

namespace velmora {

struct Station;

// Loads this workstation's receipt printer, A4 preview and label printer settings into
// the station. Missing rows give the defaults; a failed read of the receipt printer row
// switches receipt printing off, of the A4 row gives "사용안함", of the label row keeps
// what the station held.
void PrinterSetupLoad(Station& station);

} // namespace velmora
