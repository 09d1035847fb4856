#pragma once
// Arbitrary bytes as the reads of one device connection, through the framing and the
// request guard of the device servers, against the fuzz centre.

#include "link/protocol.h"

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// The first byte chooses how the connection starts (bits 0-1: not logged in, logged in
// as the centre's staff member or partner, or as someone else) and how the rest is cut
// into reads (bit 7: one read; otherwise pieces of pseudo-random length from the byte).
// The rest is what the device sends; the connection then closes, so an unfinished last
// request is carried out as the server does. Checked: every text sent ends with its one
// "$", no transaction is left open, and the open orders' totals still match their lines.
int FuzzProtocol(DeviceKind kind, const uint8_t* data, size_t size);

} // namespace velmora::fuzz
