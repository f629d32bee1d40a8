#include "spihostprocess.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/scope.h"
#include "talpavcl/support/helpfile.h"

namespace {

constexpr char kHelperName[] = "kivotra-spihost.exe";
constexpr DWORD kPoll = 50;        // ms between looks at Stop, the time-out and memory
constexpr DWORD kStopGrace = 500;  // ms a stopped plug-in may take to return by itself
constexpr std::uint64_t kOwnMemory = std::uint64_t(64) << 20;  // the helper's code, the libraries
// A picture view kept between files holds our address space, one per
// worker: only views up to this size are kept.
constexpr std::size_t kKeptPictureView = std::size_t(32) << 20;

std::string HelperPath() {
  const std::string self = ModuleFileName();
  return self.substr(0, FileNameStart(self)) + kHelperName;
}

}  // namespace

SpiHostProcess::SpiHostProcess() : FRequest(new spihost::Block()) {}

SpiHostProcess::~SpiHostProcess() { Finish(); }

spihost::Writer SpiHostProcess::Request(spihost::Op op) {
  spihost::Writer writer(*FRequest);
  writer.Number(std::uint32_t(op));
  return writer;
}

bool SpiHostProcess::Start() {
  FMapping.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    spihost::kBlockSize, nullptr));
  FRequestEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  FReplyEvent.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  FJob.reset(CreateJobObjectW(nullptr, nullptr));
  if (!FMapping || !FRequestEvent || !FReplyEvent) return false;
  FView.reset(MapViewOfFile(FMapping.get(), FILE_MAP_WRITE, 0, 0, spihost::kBlockSize));
  if (!FView) return false;
  FBlock = static_cast<spihost::Block*>(FView.get());
  LimitJob();

  // The helper takes its handles out of this process itself: none is
  // inheritable, so helpers start side by side and none gets another's.
  std::wstring command =
      L"\"" + Utf8ToWide(HelperPath()) + L"\" " + std::to_wstring(GetCurrentProcessId());
  for (HANDLE h : {FMapping.get(), FRequestEvent.get(), FReplyEvent.get()})
    command += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(h));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // No standard handles: what a plug-in prints goes nowhere.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION info = {};
  const BOOL started =
      CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  if (!started) return false;
  FProcess.reset(info.hProcess);
  const ScopedHandle thread(info.hThread);
  // A program already in a job that forbids another (older systems) runs
  // the helper without one; it still ends when we do (it watches us).
  if (FJob && !AssignProcessToJobObject(FJob.get(), info.hProcess)) FJob.reset();
  ResumeThread(info.hThread);
  return true;
}

// The helper ends with us, and within the memory it may take. Where the
// system does not hold a job to its memory limit (Wine), Call watches it.
void SpiHostProcess::LimitJob() {
  if (!FJob) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (FMemoryLimit) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = SIZE_T(std::min<std::uint64_t>(FMemoryLimit, 0xFFFFFFFFu));
  }
  SetInformationJobObject(FJob.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

void SpiHostProcess::SetMemoryBudget(std::uint64_t bytes) {
  FMemoryBudget = bytes;
  FMemoryLimit = bytes ? bytes + kOwnMemory : 0;
  LimitJob();
}

bool SpiHostProcess::Running() {
  if (FProcess) return true;
  if (Start()) return true;
  Finish();
  return false;
}

void SpiHostProcess::Finish() {
  if (FProcess) {
    TerminateProcess(FProcess.get(), 1);
    WaitForSingleObject(FProcess.get(), 1000);
  }
  FProcess.reset();
  FJob.reset();
  FPicture.reset();
  FBlock = nullptr;
  FView.reset();
  FMapping.reset();
  FRequestEvent.reset();
  FReplyEvent.reset();
}

std::uint64_t SpiHostProcess::HelperMemory() const {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(FProcess.get(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;  // the memory committed to it
}

bool SpiHostProcess::ReachedMemoryLimit() {
  if (!FJob || !FMemoryLimit) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (!QueryInformationJobObject(FJob.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits, nullptr))
    return false;
  // Allocations fail a little below the limit, when a block would cross it.
  const std::uint64_t peak = limits.PeakProcessMemoryUsed;
  if (peak + (FMemoryLimit >> 4) < FMemoryLimit) return false;
  FMemory = std::max(peak, FMemoryLimit + 1);
  return true;
}

SpiHostProcess::End SpiHostProcess::Call(const std::atomic<bool>* stop) {
  if (FBusy) return End::Busy;
  if (!Running()) return End::CannotStart;
  const TFlagSet busy(FBusy);
  FBlock->Size = FRequest->Size;
  std::memcpy(FBlock->Data, FRequest->Data, FRequest->Size);
  InterlockedExchange(&FBlock->Abort, 0);
  SetEvent(FRequestEvent.get());

  const HANDLE waits[] = {FReplyEvent.get(), FProcess.get()};
  LONG progress = FBlock->Progress;
  DWORD since = GetTickCount();
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kPoll);
    if (woke == WAIT_OBJECT_0) return End::Answered;
    if (woke == WAIT_OBJECT_0 + 1) {
      DWORD exit = 0;
      GetExitCodeProcess(FProcess.get(), &exit);
      FCode = FBlock->Fault ? std::uint32_t(FBlock->Fault) : exit;
      const bool starved = ReachedMemoryLimit();
      Finish();
      return starved ? End::OverMemory : End::Died;
    }
    if (stop && stop->load()) {
      // A plug-in that listens to its progress calls stops by itself.
      InterlockedExchange(&FBlock->Abort, 1);
      if (WaitForSingleObject(FReplyEvent.get(), kStopGrace) != WAIT_OBJECT_0) Finish();
      return End::Stopped;
    }
    if (FBlock->Progress != progress) {
      progress = FBlock->Progress;
      since = GetTickCount();
    } else if (GetTickCount() - since >= AnswerTimeout) {
      Finish();
      return End::NoAnswer;
    }
    if (FMemoryLimit && (FMemory = HelperMemory()) > FMemoryLimit) {
      Finish();
      return End::OverMemory;
    }
    if (Waiting) Waiting();
  }
}

const std::uint8_t* SpiHostProcess::MapPicture(std::uint32_t mappingInHelper, std::uint32_t serial,
                                               std::size_t bytes) {
  if (FPicture && serial == FPictureSerial && bytes == FPictureBytes)
    return static_cast<const std::uint8_t*>(FPicture.get());
  FPicture.reset();
  HANDLE local = nullptr;
  if (!FProcess || !bytes ||
      !DuplicateHandle(FProcess.get(), reinterpret_cast<HANDLE>(std::uintptr_t(mappingInHelper)),
                       GetCurrentProcess(), &local, FILE_MAP_READ, FALSE, 0))
    return nullptr;
  const ScopedHandle mapping(local);
  FPicture.reset(MapViewOfFile(local, FILE_MAP_READ, 0, 0, bytes));
  FPictureSerial = serial;
  FPictureBytes = bytes;
  return static_cast<const std::uint8_t*>(FPicture.get());
}

void SpiHostProcess::ReleasePicture() {
  if (FPictureBytes > kKeptPictureView) FPicture.reset();
}
