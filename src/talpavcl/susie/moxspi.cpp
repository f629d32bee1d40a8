#include "moxspi.h"

#include <mutex>
#include <set>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/memorybudget.h"
#include "platform/pathname.h"
#include "platform/scope.h"
#include "pluginfault.h"
#include "spifilter.h"
#include "spipicture.h"

namespace {
// The plug-ins that did not answer, by path, for every manager of the
// process: the workers of a run, each with a manager of its own, share
// what one of them waited for.
std::mutex gUnansweredMutex;
std::set<std::string> gUnanswered;
}  // namespace

bool moxSPI::Unanswered() const {
  const std::lock_guard<std::mutex> lock(gUnansweredMutex);
  return gUnanswered.count(Path) != 0;
}

void moxSPI::SetUnanswered(bool unanswered) const {
  const std::lock_guard<std::mutex> lock(gUnansweredMutex);
  if (unanswered)
    gUnanswered.insert(Path);
  else
    gUnanswered.erase(Path);
}

// The result is not passed on; Valid tells whether the plug-in can be used.
moxSPI::moxSPI(const std::string& path, SpiHostProcess& host) : FHost(host) { LoadPlugin(path); }

void moxSPI::Failed(SpiHostProcess::End end) {
  PluginFailure failure{FileName, PluginFault::NoAnswer};
  switch (end) {
    case SpiHostProcess::End::Died:
      failure.Code = FHost.Code();
      failure.Fault = FaultOfCode(failure.Code);
      break;
    case SpiHostProcess::End::NoAnswer: SetUnanswered(true); break;
    case SpiHostProcess::End::Tampered: failure.Fault = PluginFault::Tampered; break;
    case SpiHostProcess::End::CannotStart: failure.Fault = PluginFault::CannotStart; break;
    case SpiHostProcess::End::OverMemory: {
      // Counted as the memory budget's, as our own readers' pictures are:
      // the helper is held to the budget.
      throw EOutOfResources(OverBudgetFailure(FHost.Memory(), FHost.MemoryBudget()));
    }
    case SpiHostProcess::End::Stopped: throw EFailure(StoppedFailure());
    case SpiHostProcess::End::Busy:
    case SpiHostProcess::End::Answered: throw Exception("plug-in helper busy");
  }
  throw ESourceFailed(PluginFailureText(failure), PluginFailureTextJapanese(failure));
}

bool moxSPI::LoadPlugin(const std::string& path) {
  FileName = path.substr(FileNameStart(path));
  Path = path;
  // Cleared first, so that an early return leaves the object unusable; Decode and AskSupported
  // test it. Path is kept for the later requests, which name the plug-in again.
  Valid = false;
  FHost.Request(spihost::Op::Load).Text(path);
  // A plug-in that takes the helper down at its start is simply not used.
  if (FHost.Call() != SpiHostProcess::End::Answered) return false;
  spihost::Reader answer = FHost.Answer();
  if (answer.Number() != spihost::kLoaded) return false;
  LastError = 0;
  const std::uint32_t version = answer.Number();
  Filter = answer.Text();
  if (version == 0 || !answer.Complete()) return false;
  Valid = true;
  return true;
}

void moxSPI::SetSourceFile(const std::string& fileName, const ReadContext& context,
                           const std::string& head) {
  SourceFile = fileName;
  if (AskSupported(context, head)) AskPictureInfo();
}

// The helper asks IsSupported and, when the plug-in takes the file,
// GetPictureInfo at once: one call where the plug-in is asked twice.
// AskPictureInfo then reads what it kept.
bool moxSPI::AskSupported(const ReadContext& context, const std::string& head) {
  Supported = false;
  FOffered = false;
  if (!Valid || Unanswered() || SourceFile.empty()) return false;
  FHost.Request(spihost::Op::Offer).Text(Path).Text(SourceFile).Text(head);
  const SpiHostProcess::End end = FHost.Call(context.Stop);
  if (end != SpiHostProcess::End::Answered) Failed(end);
  spihost::Reader answer = FHost.Answer();
  const std::uint32_t state = answer.Number();
  if (state == spihost::kCannotOpen) throw EFOpenError("cannot open file " + SourceFile);
  if (state != spihost::kAsked) return false;
  Supported = answer.Number() != 0;
  if (!Supported) return false;
  FOffered = true;
  FHasInfoEntry = answer.Number() != 0;
  FInfoResult = std::int32_t(answer.Number());
  answer.Bytes(&FInfo, sizeof FInfo);
  FTextState = std::int32_t(answer.Number());
  FText = answer.Text();
  return Supported;
}

bool moxSPI::AskPictureInfo() {
  // Needs an AskSupported that succeeded for the current file.
  if (!FOffered || !FHasInfoEntry) return false;
  Info = FInfo;
  LastError = FInfoResult;
  // In a state other than these two, InfoText keeps its earlier value. Info and LastError are
  // taken over even when the plug-in reported a failure.
  if (FTextState == spihost::kText) InfoText = FText;
  if (FTextState == spihost::kTextUnlockable) InfoText.reset();
  return LastError == kSpiSuccess;
}

bool moxSPI::DecodePicture(TBitmap& bitmap, ColorTablePtr& table, const TRect* needed,
                           const ReadContext& context) {
  return Decode(false, bitmap, table, needed, context);
}

bool moxSPI::DecodePreview(TBitmap& bitmap, ColorTablePtr& table) {
  return Decode(true, bitmap, table, nullptr, {});
}

// A plug-in of ours that cannot read a file says why, as our own readers do.
void moxSPI::Refused(const Failure& reason) const {
  switch (reason.Kind) {
    case FailureKind::NoMemory:
    case FailureKind::OverBudget: throw EOutOfResources(reason);
    case FailureKind::Stopped: throw EFailure(reason);
    default: throw EInvalidGraphic(reason);
  }
}

// The whole budget a picture must fit: the load's account's, else the helper's.
std::uint64_t moxSPI::Budget(const ReadContext& context) const {
  const TMemoryAccount* account = context.Account;
  return account && account->Budget ? account->Budget->Limit() : FHost.MemoryBudget();
}

// A picture that is told to be larger than the whole budget is refused
// before the plug-in spends the memory on it.
void moxSPI::CheckBudget(const ReadContext& context) const {
  const std::uint64_t budget = Budget(context);
  if (!budget || Info.Width == 0 || Info.Height == 0) return;
  const std::uint64_t needed = std::uint64_t(std::abs(std::int64_t(Info.Width))) *
                                   std::uint64_t(std::abs(std::int64_t(Info.Height))) * 4 +
                               (context.Account ? context.Account->Prepay : 0);
  if (needed <= budget) return;
  throw EOutOfResources(OverBudgetFailure(needed, budget));
}

bool moxSPI::Decode(bool preview, TBitmap& bitmap, ColorTablePtr& table, const TRect* needed,
                    const ReadContext& context) {
  table.reset();
  DecodedLeft = DecodedTop = 0;
  if (!Valid) return false;
  CheckBudget(context);
  const TRect part = needed ? *needed : TRect();
  // A plug-in of ours holds itself to the budget while it reads.
  const std::uint64_t budget = Budget(context);
  FHost.Request(spihost::Op::Picture)
      .Text(Path)
      .Text(SourceFile)
      .Number(preview)
      .Number(std::uint32_t(part.Left))
      .Number(std::uint32_t(part.Top))
      .Number(std::uint32_t(part.Right))
      .Number(std::uint32_t(part.Bottom))
      .Number(std::uint32_t(budget))
      .Number(std::uint32_t(budget >> 32));
  const SpiHostProcess::End end = FHost.Call(context.Stop);
  if (end != SpiHostProcess::End::Answered) Failed(end);
  spihost::Reader answer = FHost.Answer();
  const std::uint32_t state = answer.Number();
  if (state == spihost::kPictureNoEntry) return false;
  LastError = std::int32_t(answer.Number());
  if (state != spihost::kPictureHandedOver && FHost.ReachedMemoryLimit())
    Failed(SpiHostProcess::End::OverMemory);
  if (state == spihost::kPictureFailed) {
    Failure reason;
    reason.Kind = FailureKind(answer.Number());
    reason.English = answer.Text();
    reason.Japanese = answer.Text();
    if (answer.Complete() && reason.Kind != FailureKind::None && !reason.English.empty() &&
        !reason.Japanese.empty())
      Refused(reason);
  }
  if (state == spihost::kPictureBadBlocks) Broken();
  if (state != spihost::kPictureHandedOver) return false;
  const std::size_t headerBytes = answer.Number(), pixelBytes = answer.Number();
  const std::uint32_t mapping = answer.Number(), serial = answer.Number();
  const std::size_t blockBytes = answer.Number();
  DecodedLeft = std::int32_t(answer.Number());
  DecodedTop = std::int32_t(answer.Number());
  if (!answer.Complete() || headerBytes > blockBytes || pixelBytes > blockBytes - headerBytes)
    Broken();
  // Held while it is read into the bitmap: counted before it is mapped.
  const TMemoryCharge charge{context, headerBytes + pixelBytes};
  const std::uint8_t* data = FHost.MapPicture(mapping, serial, blockBytes);
  const TOnExit release([this] { FHost.ReleasePicture(); });
  if (!data) Broken();
  if (!DeliverBitmap(bitmap, data, headerBytes, data + headerBytes, pixelBytes, table, context))
    Broken();
  return true;
}

void moxSPI::Broken() const {
  const PluginFailure failure{FileName, PluginFault::BrokenPicture};
  throw ESourceFailed(PluginFailureText(failure), PluginFailureTextJapanese(failure));
}

bool moxSPI::DeliverBitmap(TBitmap& bitmap, const std::uint8_t* header, std::size_t headerBytes,
                           const std::uint8_t* pixels, std::size_t pixelBytes, ColorTablePtr& table,
                           const ReadContext& context) {
  table.reset();
  std::uint32_t pixelSize = 0;
  std::vector<std::uint8_t> headerPart;
  BitmapFormat format;
  if (!MakePictureHeader(header, headerBytes, pixelBytes, headerPart, pixelSize, &format))
    return false;
  DecodedBitCount = format.BitCount;
  table = CreateColorTable(format, header);

  SetParts(std::move(headerPart), pixels, pixelSize);
  // The stream is empty outside a delivery.
  const TOnExit detach([this] { SetParts({}, nullptr, 0); });
  const Failure failure = DecodeBitmapStream(*this, bitmap, context);
  if (failure.Ok()) return true;
  table.reset();
  if (EndsTheLoad(failure)) throw EFailure(failure);
  return false;
}
