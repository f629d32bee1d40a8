/*
 * Turns the code a helper process ended with into a fault, and a fault into the sentence shown to
 * the user. One table serves both directions: FaultOfCode searches it by code, the two text
 * functions by fault. Faults without a row in it are worded in the switches.
 */
#include "pluginfault.h"

#include <cstdio>

namespace {

struct FaultText {
  PluginFault Fault;
  std::uint32_t Code;  // the exception code it stands for, 0 for none
  const char* English;
  const char* Japanese;
};

// IllegalInstruction has two rows, so both codes give the same fault; Find stops at the first, and
// their words are alike.
const FaultText kFaults[] = {
    {PluginFault::AccessViolation, 0xC0000005, "access violation", "アクセス違反"},
    {PluginFault::StackOverflow, 0xC00000FD, "stack overflow", "スタックオーバーフロー"},
    {PluginFault::IllegalInstruction, 0xC000001D, "illegal instruction", "不正な命令"},
    {PluginFault::IllegalInstruction, 0xC0000096, "illegal instruction", "不正な命令"},
    {PluginFault::DivideByZero, 0xC0000094, "division by zero", "0 による除算"},
    {PluginFault::HeapCorrupted, 0xC0000374, "heap corruption", "ヒープの破壊"},
    {PluginFault::CppException, 0xE06D7363, "C++ exception", "C++ の例外"},
    {PluginFault::Aborted, 0xE0000003, "aborted (an uncaught C++ exception or abort)",
     "強制終了 (C++ の例外または abort)"},
};

const FaultText* Find(PluginFault fault) {
  for (const FaultText& f : kFaults)
    if (f.Fault == fault) return &f;
  return nullptr;
}

std::string Hex(std::uint32_t code) {
  char text[16];
  // Ten characters and the terminator fit the buffer: 5 becomes "0x00000005".
  std::snprintf(text, sizeof text, "0x%08X", unsigned(code));
  return text;
}

}  // namespace

PluginFault FaultOfCode(std::uint32_t code) {
  // The table goes first because its codes also pass the severity test below: 0xC0000005 would
  // otherwise end as OtherException. An exit code of 3 matches no row and gives Exited.
  for (const FaultText& f : kFaults)
    if (f.Code == code) return f.Fault;
  // Exception codes carry the error severity; an exit code seldom does.
  return code >= 0xC0000000 ? PluginFault::OtherException : PluginFault::Exited;
}

std::string PluginFailureText(const PluginFailure& f) {
  const std::string plugin = "plug-in " + f.Plugin;
  switch (f.Fault) {
    case PluginFault::NoAnswer: return plugin + " did not answer (not asked again in this run)";
    case PluginFault::BrokenPicture: return plugin + " handed back a broken picture";
    case PluginFault::Tampered:
      return plugin + " failed: the plug-in helper's answer was tampered with";
    case PluginFault::CannotStart:
      return plugin + " failed: the plug-in helper kivotra-spihost.exe could not be started";
    case PluginFault::OtherException: return plugin + " failed: exception " + Hex(f.Code);
    case PluginFault::Exited:
      return plugin + " failed: ended the process (exit code " + std::to_string(f.Code) + ")";
    // Find answers null for a fault without a row, so each of those needs its own case above. A
    // new PluginFault value needs a row in kFaults or a case in both text functions.
    default: return plugin + " failed: " + Find(f.Fault)->English;
  }
}

std::string PluginFailureTextJapanese(const PluginFailure& f) {
  const std::string plugin = "プラグイン " + f.Plugin;
  // Has the same cases as the English switch, and its default rests on the table in the same way.
  switch (f.Fault) {
    case PluginFault::NoAnswer: return plugin + " が応答しません（以後は使いません）";
    case PluginFault::BrokenPicture: return plugin + " が壊れた画像を返しました";
    case PluginFault::Tampered:
      return plugin + " が異常終了しました: プラグインヘルパーの応答が改ざんされました";
    case PluginFault::CannotStart:
      return plugin + " を実行できません: kivotra-spihost.exe を起動できません";
    case PluginFault::OtherException: return plugin + " が異常終了しました: 例外 " + Hex(f.Code);
    case PluginFault::Exited:
      return plugin + " がプロセスを終了しました (終了コード " + std::to_string(f.Code) + ")";
    default: return plugin + " が異常終了しました: " + Find(f.Fault)->Japanese;
  }
}
