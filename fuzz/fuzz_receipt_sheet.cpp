// Any stored texts and numbers as a receipt sheet (see fuzz_targets.h).

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return velmora::fuzz::FuzzReceiptSheet(data, size);
}
