// The exception classes of the form library that the program relies on.
#pragma once
#include <stdexcept>
#include <string>

// Messages are UTF-8.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EInvalidGraphic : public Exception {
  using Exception::Exception;
};
class EConvertError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public Exception {
  using Exception::Exception;
};
class EReadError : public Exception {
  using Exception::Exception;
};
class EWriteError : public Exception {
  using Exception::Exception;
};
class EOutOfResources : public Exception {
  using Exception::Exception;
};

// A reader that runs outside code (a plug-in) failed in a way the user is
// told of: the message in kivotra-batch's English, and in the window's
// Japanese.
class ESourceFailed : public Exception {
 public:
  ESourceFailed(const std::string& english, const std::string& japanese)
      : Exception(english), Japanese(japanese) {}
  std::string Japanese;
};
