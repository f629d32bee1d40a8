#include "moxgv.h"

#include <windows.h>

#include <cstring>
#include <exception>
#include <mutex>

#include "moxgvstream.h"
#include "platform/application.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmplayout.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/win32/registry.h"
#include "talpavcl/support/textpath.h"

namespace {

constexpr unsigned kTextFormat = 1;
// GV answers "DIB" in format 18, not in the system's CF_DIB.
constexpr unsigned kDIBFormat = 18;

// There is one GV: loads on other threads wait for their turn. A handler
// run while a load waits may load a picture of its own on the same thread.
std::recursive_mutex gvExchange;

// A waiting thread keeps answering messages sent to it: a DDE link starts by
// sending to every top-level window, those of its conversations too.
std::unique_lock<std::recursive_mutex> TakeTurn() {
  std::unique_lock<std::recursive_mutex> turn(gvExchange, std::defer_lock);
  while (!turn.try_lock()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return turn;
}

}  // namespace

moxGV::moxGV(TComponent* owner) : TDdeClientConv(owner) { FindGVPath(); }

moxGV::~moxGV() = default;

void moxGV::FindGVPath() {
  FEnable = false;
  TRegistry registry(HKEY_CURRENT_USER);
  std::string path;
  if (registry.OpenKeyReadOnly("\\Software\\Zentaf\\GV\\Path") && registry.ReadString("", path))
    SetGVPath(path);
}

void moxGV::SetGVPath(const std::string& path) {
  FGVPath = path;
  FUnanswering = false;
  // Quoted: "C:\Program Files\GV\gv.exe" unquoted would start C:\Program.
  ServiceApplication = "\"" + path + "\" /DDE ";
  CheckGVPath();
}

void moxGV::CheckGVPath() { FEnable = IsFile(FGVPath); }

void moxGV::SetEnable(bool on) {
  FEnable = on;
  if (on) {
    FUnanswering = false;
    CheckGVPath();
  }
}

bool moxGV::Connect() {
  if (!FEnable) return false;
  if (Connected()) return true;
  return SetLink("GV", "System");
}

void moxGV::Disconnect() {
  SendCommand("ExitGV()", false);
  CloseLink();
}

bool moxGV::SendCommand(const std::string& text, bool wait) { return ExecuteMacro(text, wait); }

moxGVReply moxGV::RequestItem(const std::string& item, unsigned format) {
  const auto data = RequestData(item, format);
  if (LastRequestTimedOut()) FWaitedOut = true;
  if (!data) return std::nullopt;
  std::vector<char> reply(data->size() + 1, '\0');
  if (!data->empty()) std::memcpy(reply.data(), data->data(), data->size());
  return reply;
}

bool moxGV::LoadPicture(const std::string& fileName, TBitmap& bitmap, const ReadContext& context) {
  if (!FEnable || FUnanswering || !IsFile(fileName)) return false;
  // GV takes ANSI names only.
  const std::string ansi = AnsiFileName(fileName);
  if (ansi.empty()) return false;
  const auto turn = TakeTurn();
  FWaitedOut = false;
  const bool connected = Connect();
  const bool result = connected && FileOpen(ansi) && WaitForDIB() && ReceiveDIB(bitmap, context);
  if (!connected || FWaitedOut) {
    FUnanswering = true;
    EndServer();  // it would only wait there, or hang, one process per file
  }
  Disconnect();
  return result;
}

// Until GV has the picture, keeping the program's windows alive meanwhile.
// A GV that has gone or never gets there ends the wait.
bool moxGV::WaitForDIB() {
  const DWORD start = GetTickCount();
  for (;;) {
    const moxGVReadiness readiness = DIBReadiness();
    if (readiness == moxGVReadiness::Ready) break;
    // GV has answered: it could not read the file. It stays in use.
    if (readiness == moxGVReadiness::Failed) return false;
    if (!Connected() || ServerExited()) return false;
    if (GetTickCount() - start >= PollLimit) {
      FWaitedOut = true;
      return false;
    }
    Application->ProcessMessages();
    Application->WaitForMessage(10);
  }
  return true;
}

moxGVReadiness moxGV::DIBReadiness() {
  const moxGVReply reply = RequestItem("DIBRequest", kTextFormat);
  if (!reply) return moxGVReadiness::NotYet;
  if (std::strcmp(reply->data(), "OK") == 0) return moxGVReadiness::Ready;
  return std::strcmp(reply->data(), "NG") == 0 ? moxGVReadiness::Failed : moxGVReadiness::NotYet;
}

bool moxGV::ReceiveDIB(TBitmap& bitmap, const ReadContext& context) {
  const moxGVReply block = RequestItem("DIB", kDIBFormat);
  if (!block) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(block->data());
  const std::size_t size = block->size() - 1;  // without the NUL that RequestItem added
  if (size < kInfoHeaderSize || LoadLE32(data) != kInfoHeaderSize) return false;
  SetColorTable(CreateColorTable(data, size));
  moxGVStream stream(data, size);
  FBitCount = stream.BitCount;
  if (!stream.Complete()) return false;
  const Failure failure = DecodeBitmapStream(stream, bitmap, context);
  if (EndsTheLoad(failure)) throw EFailure(failure);
  return failure.Ok();
}

bool moxGV::RequestWindowRect(TRect& rect, std::int32_t& number) {
  const moxGVReply reply = RequestItem("WindowRect", kTextFormat);
  if (!reply) return false;
  const char* p = reply->data();
  std::int32_t values[5];
  for (int i = 0; i < 5; ++i) {
    values[i] = ReadDecimal(p);
    // One separator after each of the first four; never past the reply's end.
    if (i < 4 && *p) ++p;
  }
  rect = TRect(values[0], values[1], values[0] + values[2], values[1] + values[3]);
  number = values[4];
  return true;
}

void moxGV::SetColorTable(ColorTablePtr table) { FColorTable = std::move(table); }

std::string moxGV::GetFilter() const {
  if (!FEnable) return "";
  return std::string("ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.RGB;*.DIB") + "|GIF|*.GIF" + "|JEIDAﾃﾞｼﾞﾀﾙｶﾒﾗ|*.J6I" +
         "|JPEG|*.JPG;*.JPEG" + "|MAG,MAKI|*.MAG" + "|PhotoCD|*.PCD" +
         "|Pi,PIC,PIC2|*.PI;*.PIC;*.P2" + "|Mac PICT|*.PICT" + "|Cyber-Shot|*.PMP" +
         "|QLD|*.Q0;*.Q4" + "|QVﾃﾞｼﾞﾙﾀﾙｶﾒﾗ|*.CAM" + "|SunRaster|*.RAS" + "|TIFF|*.TIF;*.TIFF" +
         "|XBM|*.X;*.XBM" + "|LZH|*.LZH" + "|ZIP|*.ZIP";
}
