// The system's still-picture decoders, as this plug-in offers them.
#pragma once
#include <wincodec.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CodecPattern {
  std::uint32_t Position = 0;
  std::vector<std::uint8_t> Bytes, Mask;
};

struct Codec {
  std::string Description;  // for the open dialog, in the ANSI code page
  std::string Extensions;   // "*.tif;*.tiff"
  std::vector<CodecPattern> Patterns;
  // Its patterns ask for so few set bits that other files match them too
  // (TGA, icons); a name with one of its extensions must back them up.
  bool WeakPatterns = false;
  // Its format is one the plug-in's own readers read first.
  bool OwnReadersRead = false;
};

// Every decoder installed, read once per process; bitmap and GIF files are
// left to the program's own readers.
const std::vector<Codec>& Codecs();

// The system's factory, or none when COM or the codecs are not there.
// COM is started on the calling thread first.
HRESULT CreateFactory(IWICImagingFactory** factory);

// Whether a decoder of ours recognises a file by its first bytes (and, for
// weak patterns, by its name's extension too).
bool RecognisedByCodecs(const std::string& fileName, const std::uint8_t* head, std::size_t size);

// Whether pictures of this container are ours to decode.
bool IsOurContainer(const GUID& container);
