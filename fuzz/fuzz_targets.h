#pragma once
// The fuzz targets' bodies, compiled once into the fuzz library; each target's own file
// only hands libFuzzer's input to one of them (and so parses no Qt header).

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// Device wire text from any bytes: decoding, framing in arbitrary reads, part and field
// splitting, the login gate and the error reply code (framing_fuzz.cpp).
int FuzzFraming(const uint8_t* data, size_t size);

// Any bytes as the reads of one connection of a device server, through the servers'
// framing and request guard, against the fuzz centre (protocol_fuzz.cpp). The first byte
// chooses how the connection starts (bits 0-1: not logged in, logged in as the centre's
// staff member or partner, or as someone else) and how the rest is cut into reads (bit 7:
// one read; otherwise pieces of pseudo-random length); the connection then closes, so an
// unfinished last request is carried out as the server does. Checked: every text sent is
// one message ended by its "$", no transaction stays open, the open orders' totals match
// their lines.
int FuzzPda(const uint8_t* data, size_t size);
int FuzzOrderingApp(const uint8_t* data, size_t size);
int FuzzPickingPhones(const uint8_t* data, size_t size);
int FuzzPickingSystem(const uint8_t* data, size_t size);

// Any file as a CSV import of any kind (csv_import_fuzz.cpp).
int FuzzCsvImport(const uint8_t* data, size_t size);

// Any stored texts and numbers as a receipt sheet (receipt_sheet_fuzz.cpp).
int FuzzReceiptSheet(const uint8_t* data, size_t size);

} // namespace velmora::fuzz
