/*
 * Turns a reason and its values into a Failure that carries a kind and a finished sentence in
 * English and in Japanese. FailureOf finds the reason's row in one constant table and fills the
 * numbered marks of both sentences from the same list of values. A value may itself be a reason,
 * whose words then come from that table too, each language into its own sentence. OpenFailure
 * turns a failed open into one of these reasons. The table is the only thing shared and does not
 * change, so calls need no order and no lock.
 */
#include "failuretext.h"

#include <utility>

#include "exceptions.h"

namespace {

struct FaultTextRow {
  FaultText Text;
  // Goes into the Failure unchanged. Where one text is a value inside another, the outer row's
  // kind counts and the inner one's is dropped.
  FailureKind Kind;
  const char* English;   // kivotra-batch's
  const char* Japanese;  // the window's, UTF-8
};

constexpr FailureKind kUnreadable = FailureKind::Unreadable;
constexpr FailureKind kNoMemory = FailureKind::NoMemory;

// Rows are found by Text, so their order is free except for the first, which RowOf falls back to.
// A mark's number is the value's place in the list, not its place in the sentence: for the values
// {name, 100, 250} EndsEarly reads "ends at byte 100 of 250", while the Japanese puts 250 before
// 100. Renumbering the marks of one language alone would swap its values.
const FaultTextRow kFaultTexts[] = {
    {FaultText::NoFileName, kUnreadable, "no file name", "ファイル名がありません"},
    {FaultText::NoSuchFile, kUnreadable, "no such file", "ファイルがありません"},
    {FaultText::NotRegularFile, kUnreadable, "not a regular file", "通常のファイルではありません"},
    {FaultText::CannotOpen, kUnreadable, "cannot be opened", "開けません"},
    {FaultText::CannotRead, kUnreadable, "cannot be read", "読み込めません"},
    {FaultText::EmptyFile, kUnreadable, "empty file", "空のファイルです"},
    {FaultText::NoReader, kUnreadable, "not a picture that any reader takes",
     "どの読み込み方法でも読めない画像です"},
    {FaultText::EndsEarly, kUnreadable, "%1 ends at byte %2 of %3",
     "%1が %3 バイトのうち %2 バイトで終わっています"},
    {FaultText::NoMemory, kNoMemory, "not enough memory", "メモリが足りません"},
    {FaultText::NoMemoryForSize, kNoMemory, "no memory for a picture of %1 x %2",
     "%1 x %2 の画像のメモリが確保できません"},
    {FaultText::OverBudget, FailureKind::OverBudget,
     "needs more memory than the memory budget (%1 of %2)",
     "使用できるメモリを超えます (%2 のうち %1 が必要)"},
    {FaultText::BudgetTaken, kNoMemory,
     "needs more of the memory budget than other files leave free (%1 of %2)",
     "他のファイルが使用中で、使用できるメモリが足りません (%2 のうち %1 が必要)"},
    {FaultText::Stopped, FailureKind::Stopped, "stopped", "中止しました"},
    {FaultText::CannotWrite, FailureKind::Unwritable, "cannot be written%1", "書き込めません%1"},
    {FaultText::CutOutTooLarge, kNoMemory, "cut-out is too large", "切り出す画像が大きすぎます"},
    {FaultText::Bitmap, kUnreadable, "bitmap", "ビットマップ"},
    {FaultText::NotBitmap, kUnreadable, "not a bitmap file", "ビットマップファイルではありません"},
    {FaultText::BitmapHeaderSize, kUnreadable, "bitmap header size %1 is unknown",
     "ビットマップのヘッダーサイズ %1 は不明です"},
    {FaultText::BitmapCompression, kUnreadable, "bitmap compression %1 is unknown",
     "ビットマップの圧縮形式 %1 は不明です"},
    {FaultText::BitmapDepth, kUnreadable, "bitmap depth %1 is not 1, 4, 8, 16, 24 or 32",
     "ビットマップの色深度 %1 は 1, 4, 8, 16, 24, 32 のどれでもありません"},
    {FaultText::BitmapDepthCompression, kUnreadable,
     "bitmap depth %1 does not go with compression %2",
     "ビットマップの色深度 %1 は圧縮形式 %2 と合いません"},
    {FaultText::BitmapPlanes, kUnreadable, "bitmap planes %1 is not 1",
     "ビットマップのプレーン数 %1 は 1 ではありません"},
    {FaultText::BitmapNoPixels, kUnreadable, "bitmap of %1 x %2 has no pixels",
     "ビットマップの大きさ %1 x %2 には画素がありません"},
    {FaultText::BitmapTooLarge, kUnreadable, "bitmap of %1 x %2 is larger than a picture may be",
     "ビットマップの大きさ %1 x %2 は大きすぎます"},
    {FaultText::BitmapRunLengthTopDown, kUnreadable, "run-length bitmap stored top-down",
     "ランレングス圧縮のビットマップが上から下へ格納されています"},
    {FaultText::BitmapMask, kUnreadable, "bitmap colour mask %1 is not one run of bits",
     "ビットマップのカラーマスク %1 が連続していません"},
    {FaultText::BitmapPixelsInHeader, kUnreadable,
     "bitmap pixels start at byte %1, inside its header",
     "ビットマップの画素の位置 %1 がヘッダーの中です"},
    {FaultText::GifBusy, kUnreadable, "the GIF decoder is showing another file",
     "GIFデコーダーは別のファイルを表示中です"},
    {FaultText::GifHeader, kUnreadable, "GIF header is broken", "GIFのヘッダーが不正です"},
    {FaultText::GifEndsInBlock, kUnreadable, "GIF ends inside a block",
     "GIFがブロックの途中で終わっています"},
    {FaultText::GifEndsInImageData, kUnreadable, "GIF ends inside its image data",
     "GIFが画像データの途中で終わっています"},
    {FaultText::GifUnknownBlock, kUnreadable, "GIF holds a block of no known kind",
     "GIFに不明な種類のブロックがあります"},
    {FaultText::GifCodeSize, kUnreadable, "GIF code size is above 11",
     "GIFのコードサイズが 11 を超えています"},
    {FaultText::GifUndefinedCode, kUnreadable, "GIF image data holds a code not yet defined",
     "GIFの画像データに未定義のコードがあります"},
    {FaultText::BrokenData, kUnreadable, "broken %1 data: %2", "%1 のデータが壊れています: %2"},
    {FaultText::BrokenIcon, kUnreadable, "broken icon: %1", "アイコンが壊れています: %1"},
    {FaultText::FileEndsEarly, kUnreadable, "the file ends early",
     "ファイルが途中で終わっています"},
    {FaultText::BadBitstream, kUnreadable, "bad bitstream", "ビットストリームが不正です"},
    {FaultText::BadAnimation, kUnreadable, "bad animation", "アニメーションが不正です"},
    {FaultText::BadAnimationFrame, kUnreadable, "bad animation frame",
     "アニメーションのコマが不正です"},
    {FaultText::NoFrames, kUnreadable, "an animation without frames", "コマがありません"},
    {FaultText::WebPFeature, kUnreadable, "a WebP feature not read", "読めない WebP の機能です"},
    {FaultText::IconNoPicture, kUnreadable, "no picture in its directory",
     "ディレクトリに画像がありません"},
    {FaultText::IconNotIconForm, kUnreadable, "its picture is not in a form icons take",
     "画像がアイコンの形式ではありません"},
    {FaultText::IconPicture, kUnreadable, "icon picture", "アイコンの画像"},
    {FaultText::IconMask, kUnreadable, "icon mask", "アイコンのマスク"},
};

// The reference is into the constant table, so it stays valid after the call. A text without a row
// would read "no file name".
const FaultTextRow& RowOf(FaultText text) {
  for (const FaultTextRow& row : kFaultTexts)
    if (row.Text == text) return row;
  return kFaultTexts[0];  // every text has its row: the table test holds it
}

// One pass, so that a value's own "%2" stays as it is.
std::string Filled(const char* words, std::initializer_list<FaultValue> values, bool english) {
  std::string s;
  for (const char* c = words; *c; ++c) {
    // At the last character c[1] is the closing zero, so the test stays inside the string. One
    // digit is read: "%12" is mark 1 followed by a plain "2". No byte of a longer UTF-8 character
    // equals "%" or a digit, so the Japanese words can be scanned byte by byte.
    const bool mark = c[0] == '%' && c[1] >= '1' && c[1] <= '9';
    const std::size_t n = mark ? std::size_t(c[1] - '1') : 0;
    // A mark with no value is copied as it stands, its "%" here and its digit on the next turn. So
    // CannotWrite without a cause still needs an empty value, or the "%1" would show.
    if (!mark || n >= values.size()) {
      s += *c;
      continue;
    }
    const FaultValue& v = values.begin()[n];
    s += english ? v.English : v.Japanese;
    // Skips the "%"; the loop's own step then skips the digit.
    ++c;
  }
  return s;
}

}  // namespace

// Takes the row's words unfilled, so marks of their own would stay in the result. BrokenData with
// {"WebP", FaultText::BadBitstream} gives "broken WebP data: bad bitstream".
FaultValue::FaultValue(FaultText words)
    : English(RowOf(words).English), Japanese(RowOf(words).Japanese) {}

Failure OpenFailure(const EFOpenError& error) {
  switch (error.Why) {
    case EFOpenError::Missing: return FailureOf(FaultText::NoSuchFile);
    case EFOpenError::NotRegular: return FailureOf(FaultText::NotRegularFile);
    // Leaves the switch for the general text below, as a value with no case here would.
    case EFOpenError::Other: break;
  }
  return FailureOf(FaultText::CannotOpen);
}

Failure FailureOf(FaultText text, std::initializer_list<FaultValue> values) {
  const FaultTextRow& row = RowOf(text);
  return {row.Kind, Filled(row.English, values, true), Filled(row.Japanese, values, false)};
}
