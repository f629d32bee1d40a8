// The exception classes of the form library that the program relies on.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>

#include "failure.h"

// Messages are UTF-8.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file's failure on its way to the load or the clip step; the message is
// the reason in English.
class EFailure : public Exception {
 public:
  explicit EFailure(Failure reason) : Exception(reason.English), FReason(std::move(reason)) {}
  const Failure& Reason() const { return FReason; }

 private:
  Failure FReason;
};

// A picture's data is at fault.
class EInvalidGraphic : public EFailure {
 public:
  using EFailure::EFailure;
  explicit EInvalidGraphic(const std::string& message)
      : EFailure({FailureKind::Unreadable, message, message}) {}
};
// Memory refused: by the system, or by the memory budget.
class EOutOfResources : public EFailure {
 public:
  using EFailure::EFailure;
  explicit EOutOfResources(const std::string& message)
      : EFailure({FailureKind::NoMemory, message, message}) {}
};
class EConvertError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public Exception {
 public:
  enum Cause { Other, Missing, NotRegular };
  explicit EFOpenError(const std::string& message, Cause cause = Other)
      : Exception(message), Why(cause) {}
  const Cause Why;  // Missing: nothing of that name; NotRegular: a folder, pipe or device
};
class EReadError : public Exception {
  using Exception::Exception;
};

// A reader that runs outside code (a plug-in) failed in a way the user is
// told of.
class ESourceFailed : public EFailure {
 public:
  ESourceFailed(const std::string& english, const std::string& japanese)
      : EFailure(Unreadable(english, japanese)) {}
};
