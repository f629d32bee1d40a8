// PNG files through their reader; see fuzz_reader.h.
#include "fuzz_reader.h"
#include "talpavcl/readers/pngsource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzReader<PngFileSource>(data, size);
}
