// GIF87a / GIF89a decoder: draws every image and plain-text block of a file
// onto a caller's bitmap, honouring the Graphic Control Extension.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "giffault.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/component.h"
#include "platform/readcontext.h"
#include "platform/streams.h"
#include "platform/types.h"

struct GIFCodeTable;

class moxGIF : public TComponent {
 public:
  explicit moxGIF(TComponent* owner);
  ~moxGIF() override;

  // Throws EInvalidGraphic, naming the fault, for data that is not a valid
  // GIF, also for a file that ends inside a block; a file that ends between
  // two blocks keeps what was drawn. The context's stop request throws
  // EFailure Stopped, between two rows or blocks and during a delay. A
  // logical screen too large for a bitmap lets the bitmap's
  // EOutOfResources through.
  virtual void LoadFromStream(TStream& stream, TBitmap& bitmap, const ReadContext& context = {});
  virtual void LoadFromFile(const std::string& fileName, TBitmap& bitmap,
                            const ReadContext& context = {});
  // False when the data does not start with "GIF" or its header is cut short.
  virtual bool ReadHeader(TStream& stream);
  virtual bool IsGIFFile(const std::string& fileName);

  const ColorTable* Palette() const { return FPalette.get(); }
  void SetPalette(ColorTablePtr palette);
  // Whether the last header read had a Global Color Table.
  bool HasGlobalColorTable() const { return FHasGlobalColorTable; }
  // Whether the last picture loaded can show no colour but those of the
  // Global Color Table and black: no image brought a table of its own,
  // nothing was combined with what lay beneath, and the whole bitmap was
  // filled first. Then it has at most 256 colours without counting them.
  bool DrewOnlyGlobalColors() const {
    return FHasGlobalColorTable && !FLocalTableUsed && RasterOp == TCopyMode::cmSrcCopy &&
           FillColor == clNone && !KeepSize;
  }

  bool Enabled = true;
  bool UseTransparency = true;
  bool DrawPlainText = true;
  bool UseDelay = true;
  bool KeepSize = false;
  // Milliseconds between two calls of OnPoll while a stream is decoded
  // (between rows and blocks), so that a long file leaves the window
  // answering and a stop can be asked for. 0: none.
  unsigned MessageInterval = 0;
  // The Global Color Table's background entry; black for a file without one.
  TColor BackgroundColor = clBlack;
  TCopyMode RasterOp = TCopyMode::cmSrcCopy;
  // The logical screen is filled with this colour before the first block;
  // clNone fills it with BackgroundColor.
  TColor FillColor = clNone;

  std::function<void(moxGIF* sender, const TRect& rect)> OnFrame;
  std::function<void(moxGIF* sender, const char* text)> OnComment;
  // The buffer holds the first sub-block (identifier and authentication
  // code) followed by the data sub-blocks' bytes and a zero byte not counted
  // in size; valid during the call.
  std::function<void(moxGIF* sender, const std::uint8_t* buffer, std::uint32_t size)> OnApplication;
  std::function<bool(moxGIF* sender)> OnUserInput;
  // After each frame with a delay or the user input flag, while UseDelay:
  // waits it out (the window's picture control shows the frames). None: no
  // wait.
  std::function<void(moxGIF* sender, unsigned milliseconds, bool untilInput,
                     const ReadContext& context)>
      OnDelay;
  std::function<void(moxGIF* sender)> OnPoll;

 private:
  // Block structure.
  void DecodeImage(TStream& stream);
  void ReadGraphicControl(TStream& stream);
  void ReadComment(TStream& stream);
  void ReadApplication(TStream& stream);
  void ReadPlainText(TStream& stream);
  void FinishImage();
  void DisposeOfPrevious();
  void WaitForDelay();
  void SaveArea();
  void SkipSubBlocks(TStream& stream);
  TColor PaletteColor(int index) const;
  bool TransparencyInForce() const { return (FControlPacked & 1) != 0; }
  int Disposal() const { return (FControlPacked >> 2) & 7; }
  bool UserInputFlag() const { return (FControlPacked & 2) != 0; }
  bool StopRequested() const { return FContext && FContext->StopRequested(); }
  void PollMessages();

  // Image data.
  void DecodeImageData(TStream& stream, const ColorTable* table, bool interlaced);
  int ReadSubBlock(TStream& stream, std::uint8_t* buffer, GIFFault ending = GIFFault::EndsInBlock);
  class DataBytes;
  void DecodeCodes(DataBytes& data, int minCodeSize);
  int PlaceLongString(int code, int position);
  void RowFinished(const std::uint8_t* pixels);
  void EmitRows(const std::uint8_t* pixels, int count);
  void FlushPartialRow();
  bool CopiesAtTheEnd() const;
  void DrawInterlaceCopies();
  void SetRowColors(const ColorTable* table);

  ColorTablePtr FPalette;
  bool FHasGlobalColorTable = false;
  bool FLocalTableUsed = false;
  std::int32_t FScreenWidth = 0;
  std::int32_t FScreenHeight = 0;
  TBitmap* FBitmap = nullptr;
  const ReadContext* FContext = nullptr;  // while a stream is read

  // Graphic control state: the last Graphic Control Extension.
  std::uint8_t FControlPacked = 0;
  std::uint16_t FControlDelay = 0;
  std::uint8_t FTransparentIndex = 0;
  std::int64_t FLastPoll = 0;  // steady clock, milliseconds

  std::int32_t FImageLeft = 0, FImageTop = 0, FImageWidth = 0, FImageHeight = 0;
  std::unique_ptr<TBitmap> FSavedArea;  // what lay under the block, for disposal 3
  TRect FSavedRect;                     // where it goes back
  // The last block's disposal, done when the next block begins.
  int FPendingDisposal = 0;
  TRect FPendingRect;

  std::unique_ptr<std::uint8_t[]> FBlockBuffer;  // 1027 bytes while a stream is read
  std::unique_ptr<GIFCodeTable> FCodeTable;      // while a stream is read
  std::unique_ptr<std::uint8_t[]> FDataBuffer;   // image data gathered from its sub-blocks

  std::int32_t FEndFlag = 0;  // ReadSubBlock read the zero-length block terminator

  // Row state: the row being filled and the last one finished (the partial
  // last row is drawn over what that one left), swapped as rows complete.
  // Each has room for the row, the longest string and an eight-byte store.
  std::unique_ptr<std::uint8_t[]> FRowBuffers;
  std::uint8_t* FRow = nullptr;
  std::uint8_t* FLastRow = nullptr;
  std::int32_t FRowPosition = 0;
  std::int32_t FCurrentRow = 0;
  std::int32_t FPass = 0;
  bool FRowsPlaced = false;  // every row of the image has had its data: the rest is surplus
  std::uint32_t FRowColors[256] = {};     // pixel value -> bitmap pixel; black beyond the table
  std::uint32_t FOpaqueColors[256] = {};  // what the masking steps leave on an opaque pixel
};
