// WebP files through their reader; see fuzz_reader.h.
#include "fuzz_reader.h"
#include "talpavcl/readers/webpsource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzReader<WebpFileSource>(data, size);
}
