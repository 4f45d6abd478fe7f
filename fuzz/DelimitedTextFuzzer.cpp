// Fuzz target: delimited text from bytes, read, converted and saved.

#include "fuzz/FuzzScratch.h"
#include "fuzz/WorkbookRoundTrip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    phonalyx::fuzz::roundTripWorkbook(phonalyx::fuzz::writeScratchFile("input.csv", data, size));
    return 0;
}
