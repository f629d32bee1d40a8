/*
 * Turns a GIFFault into the exception a caller sees. A fault becomes an EInvalidGraphic with its
 * reason in English and Japanese, while a stop request becomes an EFailure, so a handler can tell
 * a bad file from a load called off.
 */
#include "giffault.h"

#include "platform/exceptions.h"

void ThrowInvalidGIF(GIFFault fault) {
  switch (fault) {
    case GIFFault::Busy:
      throw EInvalidGraphic(Unreadable("the GIF decoder is showing another file",
                                       "GIFデコーダーは別のファイルを表示中です"));
    case GIFFault::Header:
      throw EInvalidGraphic(Unreadable("GIF header is broken", "GIFのヘッダーが不正です"));
    case GIFFault::EndsInBlock:
      throw EInvalidGraphic(
          Unreadable("GIF ends inside a block", "GIFがブロックの途中で終わっています"));
    case GIFFault::EndsInImageData:
      throw EInvalidGraphic(
          Unreadable("GIF ends inside its image data", "GIFが画像データの途中で終わっています"));
    case GIFFault::UnknownBlock:
      throw EInvalidGraphic(
          Unreadable("GIF holds a block of no known kind", "GIFに不明な種類のブロックがあります"));
    case GIFFault::CodeSize:
      throw EInvalidGraphic(
          Unreadable("GIF code size is above 11", "GIFのコードサイズが 11 を超えています"));
    // Leaves for the throw below the switch, which also keeps control from running off the end of
    // a noreturn function.
    case GIFFault::UndefinedCode: break;
  }
  throw EInvalidGraphic(Unreadable("GIF image data holds a code not yet defined",
                                   "GIFの画像データに未定義のコードがあります"));
}

void ThrowGIFStopped() { throw EFailure(StoppedFailure()); }
