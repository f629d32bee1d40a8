// The plug-in helper as the program sees it: one process of ours
// (kivotra-spihost.exe, beside the program) that makes a plug-in manager's
// calls. Started on the first call with the least rights the system gives,
// kept for the next, and ended when a call does not come back: it faulted,
// hung, was stopped, outgrew its memory, or what answered was not the
// helper. The next call starts a fresh one.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/win32/scoped.h"
#include "spihostprotocol.h"

class SpiHostProcess {
 public:
  SpiHostProcess();
  ~SpiHostProcess();
  SpiHostProcess(const SpiHostProcess&) = delete;
  SpiHostProcess& operator=(const SpiHostProcess&) = delete;

  enum class End {
    Answered,
    Died,        // Code: the exception or exit code it ended with
    NoAnswer,    // no answer and no progress for AnswerTimeout, or none in CallLimit
    Stopped,     // Stop answered true
    OverMemory,  // Memory: what the helper had taken
    CannotStart,
    Busy,      // a call is under way already (a load begun while one waits)
    Tampered,  // the answer to this request was not the helper's
  };

  // The request to send; what it holds is lost by the next call.
  spihost::Writer Request(spihost::Op op);
  // Sends the request and waits for its answer, which Answer() then reads.
  // A stop request set meanwhile ends the call within a second, Stopped.
  End Call(const std::atomic<bool>* stop = nullptr);
  // Read from a copy of its own, after the operation it answers.
  spihost::Reader Answer() const;

  // The helper's picture block the last answer handed over, mapped for
  // reading (null when it cannot be). The view is kept while the helper
  // keeps that block (the same serial), so the next picture costs no new
  // view and no fresh pages; ReleasePicture after each picture drops a
  // large one.
  const std::uint8_t* MapPicture(std::uint32_t mappingInHelper, std::uint32_t serial,
                                 std::size_t bytes);
  void ReleasePicture();

  // Whether the helper reached its memory limit since it started: a plug-in
  // that failed then failed for want of memory. Memory() then tells how
  // much it took.
  bool ReachedMemoryLimit();

  std::uint32_t Code() const { return FCode; }
  std::uint64_t Memory() const { return FMemory; }

  // Called as often while waiting: the window processes its messages.
  std::function<void()> Waiting;
  // How long a plug-in may go without returning or reporting progress.
  unsigned AnswerTimeout = 30000;  // ms
  // How long one call may take, whatever progress it reports.
  unsigned CallLimit = 120000;  // ms
  // Bounds the helper's whole memory, the running one's too, to a memory
  // budget (0: only by the system) and what the helper needs beside it for
  // its own code and the plug-ins' libraries.
  void SetMemoryBudget(std::uint64_t bytes);
  std::uint64_t MemoryBudget() const { return FMemoryBudget; }

 private:
  bool Running();  // started if need be
  bool Start();
  void Finish();
  std::uint64_t HelperMemory() const;
  void LimitJob();

  std::uint64_t FMemoryBudget = 0;
  std::uint64_t FMemoryLimit = 0;

  std::unique_ptr<spihost::Block> FRequest, FAnswer;
  std::uint32_t FOp = 0;
  std::uint32_t FSerial = 0;  // of the last request
  ScopedHandle FMapping, FRequestEvent, FReplyEvent, FJob, FProcess;
  ScopedView FView;
  spihost::Block* FBlock = nullptr;
  ScopedView FPicture;
  std::uint32_t FPictureSerial = 0;
  std::size_t FPictureBytes = 0;
  std::uint32_t FCode = 0;
  std::uint64_t FMemory = 0;
  bool FBusy = false;
};
