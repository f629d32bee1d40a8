// The outside viewer GV, driven over DDE: found through the registry,
// started when it does not answer, and asked to decode pictures the program
// cannot read itself. Windows only. Each object belongs to the thread that
// made it; loads of objects on several threads take turns, as there is
// only one GV.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmapfile/colortable.h"
#include "platform/readcontext.h"
#include "platform/types.h"
#include "platform/win32/ddeclient.h"

class TBitmap;

enum moxGVSide { gsLeft = 0, gsRight = 1 };
enum moxGVQuantize { gqOn = 0, gqOff = 1, gqAuto = 2 };
enum moxGVAspect { gaW = 0, gaH = 1, gaI = 2, gaD = 3, gaOther = 4 };
enum moxGVMAGCheck { gmAuto = 0, gmSemiAuto = 1, gmManual = 2, gmNoCheck = 3 };

enum class moxGVReadiness { NotYet, Ready, Failed };

// A reply of GV: the bytes that came and one NUL after them.
using moxGVReply = std::optional<std::vector<char>>;

class moxGV : public TDdeClientConv {
 public:
  explicit moxGV(TComponent* owner);
  ~moxGV() override;

  // UTF-8, as every file name of the program.
  const std::string& GVPath() const { return FGVPath; }
  bool Enable() const { return FEnable; }
  // GV did not answer in time (it never offered its service, a picture was
  // never ready, a request timed out): it is not asked again until its path
  // is set or it is switched on again, as every file would wait as long.
  bool Unanswering() const { return FUnanswering; }
  // Depth and colour table of the last picture received.
  std::int32_t BitCount() const { return FBitCount; }
  const ColorTable* GetColorTable() const { return FColorTable.get(); }

  // How long a picture may take to be ready in GV, in milliseconds.
  unsigned PollLimit = 30000;

  void FindGVPath();
  void SetGVPath(const std::string& path);
  void CheckGVPath();
  void SetEnable(bool on);

  bool Connect();
  // Asks GV to exit and closes the conversation.
  void Disconnect();
  bool SendCommand(const std::string& text, bool wait);
  moxGVReply RequestItem(const std::string& item, unsigned format);

  // Decodes fileName through GV, which is handed its ANSI name (AnsiFileName),
  // into bitmap: one whole exchange, from starting GV to its exit. On true,
  // BitCount and the colour table describe the picture. A GV this started
  // and that did not answer is ended.
  bool LoadPicture(const std::string& fileName, TBitmap& bitmap, const ReadContext& context = {});
  // "OK": the opened picture is ready; "NG": GV could not read it; any
  // other answer, or none, not yet.
  moxGVReadiness DIBReadiness();
  bool ReceiveDIB(TBitmap& bitmap, const ReadContext& context);
  bool RequestWindowRect(TRect& rect, std::int32_t& number);
  void SetColorTable(ColorTablePtr table);
  // The open dialog's filter of the formats GV reads; empty while switched off.
  std::string GetFilter() const;

  // The commands GV takes, names in the ANSI code page. True when the
  // command went towards GV.
  bool FileOpen(const std::string& name);
  bool FileOpenEx(const std::string& name, moxGVSide side);
  bool FileClose();
  bool FileSaveEx(const std::string& name, bool first, bool second);
  bool SetWindowPos(bool on, const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d, const std::string& e);
  bool ClipCopy();
  bool ClipCopyViewImage();
  bool ClipPaste();
  bool SetWallPaper(bool tile);
  bool Quantize(moxGVQuantize mode, const std::string& first, const std::string& second, bool on);
  bool ZoomRate(const std::string& rate);
  bool Aspect(const std::string& value, moxGVAspect kind);
  bool Rotate(bool right);
  bool ShowGV(bool on);
  bool IconGV(bool on);
  bool AutoAspect(bool on);
  bool AutoResize(bool on);
  bool PartMAGCheck(moxGVMAGCheck mode);
  bool ViewDraft();
  bool ExitGV();

 private:
  bool WaitForDIB();

  std::string FGVPath;
  bool FEnable = false;
  bool FUnanswering = false;
  bool FWaitedOut = false;  // this exchange ran out of time somewhere
  std::int32_t FBitCount = 0;
  ColorTablePtr FColorTable;
};
