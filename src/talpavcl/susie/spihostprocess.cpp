#include "spihostprocess.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/scope.h"
#include "talpavcl/support/helpfile.h"

// Vista's integrity levels, for headers that target XP.
#ifndef SE_GROUP_INTEGRITY
#define SE_GROUP_INTEGRITY 0x00000020L
typedef struct _TOKEN_MANDATORY_LABEL {
  SID_AND_ATTRIBUTES Label;
} TOKEN_MANDATORY_LABEL;
constexpr TOKEN_INFORMATION_CLASS TokenIntegrityLevel = TOKEN_INFORMATION_CLASS(25);
#endif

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

// A helper inherits the handles made inheritable for it, and every process
// started meanwhile would too: helpers start one at a time.
std::mutex& StartMutex() {
  static std::mutex mutex;
  return mutex;
}

// An inheritable copy of one of our handles with only the rights given.
ScopedHandle Inheritable(HANDLE handle, DWORD access) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access, TRUE, 0);
  return ScopedHandle(copy);
}

// Our own token with every privilege but the one to pass through folders
// dropped, the administrators' group only ever denying, and low integrity
// where the system has it: such a process cannot open ours (or any other
// of a higher level) to write to it, end it or suspend it. None where the
// system cannot make it.
ScopedHandle LeastRightsToken() {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
                        &own))
    return ScopedHandle();
  const ScopedHandle ownToken(own);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators))
    return ScopedHandle();
  SID_AND_ATTRIBUTES deny = {administrators, 0};
  HANDLE restricted = nullptr;
  const BOOL made = CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &deny, 0, nullptr, 0,
                                          nullptr, &restricted);
  FreeSid(administrators);
  if (!made) return ScopedHandle();
  ScopedHandle token(restricted);
  SID_IDENTIFIER_AUTHORITY mandatory = {{0, 0, 0, 0, 0, 16}};  // the mandatory label authority
  PSID low = nullptr;
  if (AllocateAndInitializeSid(&mandatory, 1, 0x1000 /* low */, 0, 0, 0, 0, 0, 0, 0, &low)) {
    TOKEN_MANDATORY_LABEL label = {{low, SE_GROUP_INTEGRITY}};
    // Systems before Vista have no integrity levels: the rest stays.
    SetTokenInformation(token.get(), TokenIntegrityLevel, &label,
                        DWORD(sizeof label + GetLengthSid(low)));
    FreeSid(low);
  }
  return token;
}

}  // namespace

SpiHostProcess::SpiHostProcess() : FRequest(new spihost::Block()), FAnswer(new spihost::Block()) {}

SpiHostProcess::~SpiHostProcess() { Finish(); }

spihost::Writer SpiHostProcess::Request(spihost::Op op) {
  spihost::Writer writer(*FRequest);
  FOp = std::uint32_t(op);
  writer.Number(FOp);
  return writer;
}

spihost::Reader SpiHostProcess::Answer() const {
  spihost::Reader reader(*FAnswer);
  reader.Number();  // the operation, checked when it came
  return reader;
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

  const std::lock_guard<std::mutex> lock(StartMutex());
  // The helper waits for requests and signals replies: whatever runs in it
  // can neither signal a request nor take a reply's signal from us.
  const ScopedHandle handed[] = {
      Inheritable(FMapping.get(), FILE_MAP_READ | FILE_MAP_WRITE),
      Inheritable(FRequestEvent.get(), SYNCHRONIZE),
      Inheritable(FReplyEvent.get(), EVENT_MODIFY_STATE),
      Inheritable(GetCurrentProcess(), SYNCHRONIZE),  // to end with us, and for nothing else
  };
  std::wstring command = L"\"" + Utf8ToWide(HelperPath()) + L"\"";
  for (const ScopedHandle& h : handed) {
    if (!h) return false;
    command += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(h.get()));
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // No standard handles: what a plug-in prints goes nowhere.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION info = {};
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
  const ScopedHandle token = LeastRightsToken();
  BOOL started = token && CreateProcessAsUserW(token.get(), nullptr, &command[0], nullptr, nullptr,
                                               TRUE, flags, nullptr, nullptr, &startup, &info);
  // A system that will not start a process with a token of fewer rights
  // starts it with ours; the job still holds it.
  if (!started)
    started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                             &startup, &info);
  if (!started) return false;
  FProcess.reset(info.hProcess);
  const ScopedHandle thread(info.hThread);
  // A program already in a job that forbids another (older systems) runs
  // the helper without one; it still ends when we do (it watches us).
  if (FJob && !AssignProcessToJobObject(FJob.get(), info.hProcess)) FJob.reset();
  ResumeThread(info.hThread);
  return true;
}

// The helper ends with us, within the memory it may take, starts no other
// process and touches no window, clipboard or desktop setting outside its
// job. Where the system does not hold a job to its memory limit (Wine),
// Call watches it.
void SpiHostProcess::LimitJob() {
  if (!FJob) return;
  JOBOBJECT_BASIC_UI_RESTRICTIONS ui = {};
  ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                           JOB_OBJECT_UILIMIT_WRITECLIPBOARD | JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                           JOB_OBJECT_UILIMIT_DISPLAYSETTINGS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                           JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_EXITWINDOWS;
  SetInformationJobObject(FJob.get(), JobObjectBasicUIRestrictions, &ui, sizeof ui);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
  limits.BasicLimitInformation.ActiveProcessLimit = 1;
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
  if (++FSerial == 0) ++FSerial;
  const std::uint32_t serial = FSerial;
  FBlock->Serial = serial;
  InterlockedExchange(&FBlock->Answered, 0);
  FBlock->Size = FRequest->Size;
  std::memcpy(FBlock->Data, FRequest->Data, FRequest->Size);
  InterlockedExchange(&FBlock->Abort, 0);
  // A signal from before, or from whatever runs in the helper, is no answer.
  ResetEvent(FReplyEvent.get());
  SetEvent(FRequestEvent.get());

  const HANDLE waits[] = {FReplyEvent.get(), FProcess.get()};
  LONG progress = FBlock->Progress;
  const DWORD started = GetTickCount();
  DWORD since = started;
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kPoll);
    if (woke == WAIT_OBJECT_0 && FBlock->Answered == LONG(serial)) {
      // Copied at once: whatever runs in the helper may still write.
      FAnswer->Size = std::min<std::uint32_t>(FBlock->Size, sizeof FBlock->Data);
      std::memcpy(FAnswer->Data, FBlock->Data, FAnswer->Size);
      if (spihost::Reader(*FAnswer).Number() == FOp) return End::Answered;
      Finish();
      return End::Tampered;
    }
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
      if (WaitForSingleObject(FReplyEvent.get(), kStopGrace) != WAIT_OBJECT_0 ||
          FBlock->Answered != LONG(serial))
        Finish();
      return End::Stopped;
    }
    const DWORD now = GetTickCount();
    if (FBlock->Progress != progress) {
      progress = FBlock->Progress;
      since = now;
    } else if (now - since >= AnswerTimeout) {
      Finish();
      return End::NoAnswer;
    }
    // Progress reported for ever is no answer either.
    if (now - started >= CallLimit) {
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
  // The helper names the block, and whatever runs in it may name another:
  // all of it must be memory that reads, or reading it would fault here.
  for (std::size_t at = 0; FPicture && at < bytes;) {
    MEMORY_BASIC_INFORMATION region = {};
    const auto* address = static_cast<const std::uint8_t*>(FPicture.get()) + at;
    if (!VirtualQuery(address, &region, sizeof region) || region.State != MEM_COMMIT ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
      FPicture.reset();
    else
      at += region.RegionSize -
            std::size_t(address - static_cast<const std::uint8_t*>(region.BaseAddress));
  }
  FPictureSerial = serial;
  FPictureBytes = bytes;
  return static_cast<const std::uint8_t*>(FPicture.get());
}

void SpiHostProcess::ReleasePicture() {
  if (FPictureBytes > kKeptPictureView) FPicture.reset();
}
