#include "spihostprocess.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/filename.h"
#include "talpavcl/support/helpfile.h"

namespace {

constexpr char kHelperName[] = "kivotra-spihost.exe";
constexpr DWORD kPoll = 50;          // ms between looks at Stop, the time-out and memory
constexpr DWORD kStopGrace = 500;    // ms a stopped plug-in may take to return by itself
constexpr std::uint64_t kOwnMemory = std::uint64_t(64) << 20;  // the helper's code, the libraries
// A picture view kept between files holds our address space, one per
// worker: only views up to this size are kept.
constexpr std::size_t kKeptPictureView = std::size_t(32) << 20;

std::string HelperPath() {
  const std::string self = ModuleFileName();
  return self.substr(0, FileNameStart(self)) + kHelperName;
}

}  // namespace

SpiHostProcess::SpiHostProcess() : request_(new spihost::Block()) {}

SpiHostProcess::~SpiHostProcess() { Finish(); }

spihost::Writer SpiHostProcess::Request(spihost::Op op) {
  spihost::Writer writer(*request_);
  writer.Number(std::uint32_t(op));
  return writer;
}

bool SpiHostProcess::Start() {
  mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    spihost::kBlockSize, nullptr));
  requestEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  replyEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  job_.reset(CreateJobObjectW(nullptr, nullptr));
  if (!mapping_ || !requestEvent_ || !replyEvent_) return false;
  view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, spihost::kBlockSize));
  if (!view_) return false;
  block_ = static_cast<spihost::Block*>(view_.get());
  LimitJob();

  // The helper takes its handles out of this process itself: none is
  // inheritable, so helpers start side by side and none gets another's.
  std::wstring command = L"\"" + Utf8ToWide(HelperPath()) + L"\" " +
                         std::to_wstring(GetCurrentProcessId());
  for (HANDLE h : {mapping_.get(), requestEvent_.get(), replyEvent_.get()})
    command += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(h));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // No standard handles: what a plug-in prints goes nowhere.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                                      &startup, &info);
  if (!started) return false;
  process_.reset(info.hProcess);
  const ScopedHandle thread(info.hThread);
  // A program already in a job that forbids another (older systems) runs
  // the helper without one; it still ends when we do (it watches us).
  if (job_ && !AssignProcessToJobObject(job_.get(), info.hProcess)) job_.reset();
  ResumeThread(info.hThread);
  return true;
}

// The helper ends with us, and within the memory it may take. Where the
// system does not hold a job to its memory limit (Wine), Call watches it.
void SpiHostProcess::LimitJob() {
  if (!job_) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (memoryLimit_) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = SIZE_T(std::min<std::uint64_t>(memoryLimit_, 0xFFFFFFFFu));
  }
  SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

void SpiHostProcess::SetMemoryBudget(std::uint64_t bytes) {
  std::lock_guard<std::mutex> lock(starting_);
  memoryBudget_ = bytes;
  memoryLimit_ = bytes ? bytes + kOwnMemory : 0;
  LimitJob();
}

bool SpiHostProcess::Running() {
  std::lock_guard<std::mutex> lock(starting_);
  if (process_) return true;
  if (Start()) return true;
  Clear();
  return false;
}

void SpiHostProcess::StartEarly() { Running(); }

void SpiHostProcess::Finish() {
  std::lock_guard<std::mutex> lock(starting_);
  Clear();
}

void SpiHostProcess::Clear() {
  if (process_) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 1000);
  }
  process_.reset();
  job_.reset();
  picture_.reset();
  block_ = nullptr;
  view_.reset();
  mapping_.reset();
  requestEvent_.reset();
  replyEvent_.reset();
}

std::uint64_t SpiHostProcess::HelperMemory() const {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process_.get(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;  // the memory committed to it
}

bool SpiHostProcess::ReachedMemoryLimit() {
  if (!job_ || !memoryLimit_) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  if (!QueryInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits, nullptr))
    return false;
  // Allocations fail a little below the limit, when a block would cross it.
  const std::uint64_t peak = limits.PeakProcessMemoryUsed;
  if (peak + (memoryLimit_ >> 4) < memoryLimit_) return false;
  memory_ = std::max(peak, memoryLimit_ + 1);
  return true;
}

SpiHostProcess::End SpiHostProcess::Call() {
  if (busy_) return End::Busy;
  if (Calling) Calling();
  if (!Running()) return End::CannotStart;
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  block_->Size = request_->Size;
  std::memcpy(block_->Data, request_->Data, request_->Size);
  InterlockedExchange(&block_->Abort, 0);
  SetEvent(requestEvent_.get());

  const HANDLE waits[] = {replyEvent_.get(), process_.get()};
  LONG progress = block_->Progress;
  DWORD since = GetTickCount();
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kPoll);
    if (woke == WAIT_OBJECT_0) return End::Answered;
    if (woke == WAIT_OBJECT_0 + 1) {
      DWORD exit = 0;
      GetExitCodeProcess(process_.get(), &exit);
      code_ = block_->Fault ? std::uint32_t(block_->Fault) : exit;
      const bool starved = ReachedMemoryLimit();
      Finish();
      return starved ? End::OverMemory : End::Died;
    }
    if (Stop && Stop()) {
      // A plug-in that listens to its progress calls stops by itself.
      InterlockedExchange(&block_->Abort, 1);
      if (WaitForSingleObject(replyEvent_.get(), kStopGrace) != WAIT_OBJECT_0) Finish();
      return End::Stopped;
    }
    if (block_->Progress != progress) {
      progress = block_->Progress;
      since = GetTickCount();
    } else if (GetTickCount() - since >= AnswerTimeout) {
      Finish();
      return End::NoAnswer;
    }
    if (memoryLimit_ && (memory_ = HelperMemory()) > memoryLimit_) {
      Finish();
      return End::OverMemory;
    }
    if (Waiting) Waiting();
  }
}

const std::uint8_t* SpiHostProcess::MapPicture(std::uint32_t mappingInHelper,
                                               std::uint32_t serial, std::size_t bytes) {
  if (picture_ && serial == pictureSerial_ && bytes == pictureBytes_)
    return static_cast<const std::uint8_t*>(picture_.get());
  picture_.reset();
  HANDLE local = nullptr;
  if (!process_ || !bytes ||
      !DuplicateHandle(process_.get(), reinterpret_cast<HANDLE>(std::uintptr_t(mappingInHelper)),
                       GetCurrentProcess(), &local, FILE_MAP_READ, FALSE, 0))
    return nullptr;
  const ScopedHandle mapping(local);
  picture_.reset(MapViewOfFile(local, FILE_MAP_READ, 0, 0, bytes));
  pictureSerial_ = serial;
  pictureBytes_ = bytes;
  return static_cast<const std::uint8_t*>(picture_.get());
}

void SpiHostProcess::ReleasePicture() {
  if (pictureBytes_ > kKeptPictureView) picture_.reset();
}
