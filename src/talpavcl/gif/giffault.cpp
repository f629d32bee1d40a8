/*
 * Turns a fault found while decoding into an EInvalidGraphic with that fault's own text, and a
 * stop request into an EFailure.
 */
#include "giffault.h"

#include "platform/exceptions.h"
#include "platform/failuretext.h"

void ThrowInvalidGIF(GIFFault fault) {
  switch (fault) {
    case GIFFault::Busy: throw EInvalidGraphic(FailureOf(FaultText::GifBusy));
    case GIFFault::Header: throw EInvalidGraphic(FailureOf(FaultText::GifHeader));
    case GIFFault::EndsInBlock: throw EInvalidGraphic(FailureOf(FaultText::GifEndsInBlock));
    case GIFFault::EndsInImageData: throw EInvalidGraphic(FailureOf(FaultText::GifEndsInImageData));
    case GIFFault::UnknownBlock: throw EInvalidGraphic(FailureOf(FaultText::GifUnknownBlock));
    case GIFFault::CodeSize: throw EInvalidGraphic(FailureOf(FaultText::GifCodeSize));
    // Shares the throw after the switch, which also catches a value outside the enumeration:
    // returning from a [[noreturn]] function is undefined behaviour.
    case GIFFault::UndefinedCode: break;
  }
  throw EInvalidGraphic(FailureOf(FaultText::GifUndefinedCode));
}

void ThrowGIFStopped() { throw EFailure(StoppedFailure()); }
