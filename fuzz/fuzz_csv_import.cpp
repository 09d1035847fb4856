// Any file as a CSV import (see fuzz_targets.h).

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return velmora::fuzz::FuzzCsvImport(data, size);
}
