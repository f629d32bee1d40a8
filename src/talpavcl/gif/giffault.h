// What is wrong with a GIF, named where it is found.
#pragma once

enum class GIFFault {
  Busy,  // a load started while another waits out a delay
  Header,
  EndsInBlock,
  EndsInImageData,
  UnknownBlock,
  CodeSize,
  UndefinedCode,
};

// EInvalidGraphic with the fault's reason.
[[noreturn]] void ThrowInvalidGIF(GIFFault fault);
// A stop request ends the load.
[[noreturn]] void ThrowGIFStopped();
