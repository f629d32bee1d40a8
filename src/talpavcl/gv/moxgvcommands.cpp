// The command texts GV understands. Arguments go in as they are: GV's
// syntax has no quoting.
#include "moxgv.h"

namespace {
// The result is a plain character pointer, so a caller that adds it to a literal first wraps that
// literal in std::string; two pointers cannot be joined with +.
const char* OnOff(bool on) { return on ? "ON" : "OFF"; }
}  // namespace

bool moxGV::FileOpen(const std::string& name) {
  // The name is tested first, so an empty one gives false and no command is sent.
  return !name.empty() && SendCommand("FileOpen(" + name + ")", false);
}

bool moxGV::FileOpenEx(const std::string& name, moxGVSide side) {
  // An empty name sends nothing, as in FileOpen. A side other than gsLeft goes out as R: a.bmp
  // with gsLeft gives FileOpenEx(a.bmp,L).
  return !name.empty() &&
         SendCommand("FileOpenEx(" + name + (side == gsLeft ? ",L)" : ",R)"), false);
}

bool moxGV::FileClose() { return SendCommand("FileClose()", false); }

bool moxGV::FileSaveEx(const std::string& name, bool first, bool second) {
  // With a.bmp, true and false the text is FileSaveEx(a.bmp,ON,OFF).
  return SendCommand("FileSaveEx(" + name + "," + OnOff(first) + "," + OnOff(second) + ")", false);
}

// GV's syntax has the switch run straight into the first text.
bool moxGV::SetWindowPos(bool on, const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d, const std::string& e) {
  // With on true, a "0" and b "5" the text begins SetWindowPos(-10,5, and goes on with c.
  return SendCommand(std::string("SetWindowPos(") + (on ? "-1" : "1") + a + "," + b + "," + c +
                         "," + d + "," + e + ")",
                     false);
}

bool moxGV::ClipCopy() { return SendCommand("ClipCopy()", false); }
bool moxGV::ClipCopyViewImage() { return SendCommand("ClipCopyViewImage()", false); }
bool moxGV::ClipPaste() { return SendCommand("ClipPaste()", false); }

bool moxGV::SetWallPaper(bool tile) {
  return SendCommand(tile ? "SetWallPaper(TILE)" : "SetWallPaper(CENTER)", false);
}

bool moxGV::Quantize(moxGVQuantize mode, const std::string& first, const std::string& second,
                     bool on) {
  // Each text brings its own comma, and a mode other than gqOn and gqOff is sent as AUTO. gqOn
  // with "16", "8" and true gives Quantize(ON,16,8,ON).
  const char* modeText = mode == gqOn ? "ON," : mode == gqOff ? "OFF," : "AUTO,";
  return SendCommand(
      std::string("Quantize(") + modeText + first + "," + second + "," + OnOff(on) + ")", false);
}

bool moxGV::ZoomRate(const std::string& rate) {
  return SendCommand("ZoomRate(" + rate + ")", false);
}

bool moxGV::Aspect(const std::string& value, moxGVAspect kind) {
  // The text also closes the command, so nothing may follow it: "2" with gaH gives Aspect(2,H).
  const char* kindText = kind == gaW   ? ",W)"
                         : kind == gaH ? ",H)"
                         : kind == gaI ? ",I)"
                         : kind == gaD ? ",D)"
                                       : ",Other)";
  return SendCommand("Aspect(" + value + kindText, false);
}

bool moxGV::Rotate(bool right) { return SendCommand(right ? "Rotate(R)" : "Rotate(L)", false); }
bool moxGV::ShowGV(bool on) { return SendCommand(std::string("ShowGV(") + OnOff(on) + ")", false); }
bool moxGV::IconGV(bool on) { return SendCommand(std::string("IconGV(") + OnOff(on) + ")", false); }

bool moxGV::AutoAspect(bool on) {
  return SendCommand(std::string("AutoAspect(") + OnOff(on) + ")", false);
}

bool moxGV::AutoResize(bool on) {
  return SendCommand(std::string("AutoResize(") + OnOff(on) + ")", false);
}

bool moxGV::PartMAGCheck(moxGVMAGCheck mode) {
  switch (mode) {
    case gmAuto: return SendCommand("PartMAGCheck(AUTO)", false);
    case gmSemiAuto: return SendCommand("PartMAGCheck(SemiAUTO)", false);
    case gmManual: return SendCommand("PartMAGCheck(Manual)", false);
    case gmNoCheck: return SendCommand("PartMAGCheck(NoCheck)", false);
  }
  // Reached only by a value outside the four cases: nothing is sent, whereas Quantize and Aspect
  // fall back to a default text.
  return false;
}

bool moxGV::ViewDraft() { return SendCommand("ViewDraft()", false); }
bool moxGV::ExitGV() { return SendCommand("ExitGV()", false); }
