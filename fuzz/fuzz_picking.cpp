// Any bytes the picking system can send on its server's connection (see fuzz_targets.h).

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return velmora::fuzz::FuzzPickingSystem(data, size);
}
