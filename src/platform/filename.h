// File names are UTF-8 inside the program on every system, as is all other
// text. On Windows every conversion between them and the system's texts is
// here: the wide calls take UTF-8 turned wide, and the outside interfaces
// that take only ANSI names (plug-ins, GV) get a name that fits. The rules
// of names themselves are in pathname.h.
#pragma once
#include <string>

#ifdef _WIN32
// UTF-8 text for the wide calls, and what they give back.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
inline std::wstring WideFileName(const std::string& name) { return Utf8ToWide(name); }
inline std::string FileNameFromWide(const std::wstring& name) { return WideToUtf8(name); }

// For an outside interface that takes only ANSI names (plug-ins, GV): the
// name in the system's ANSI code page, or, where the long name does not
// fit that code page or the ANSI calls' MAX_PATH, the file's short 8.3
// name; "" when the file has no name that fits.
std::string AnsiFileName(const std::string& name);

// Text of the system's ANSI code page (what a plug-in or GV hands over, or
// the name a plug-in was handed) to UTF-8, and UTF-8 to that code page
// where an outside interface takes nothing else; a character the code page
// lacks comes as its best fit or "?", so this is never for naming a file.
std::string FileNameFromAnsi(const std::string& text);
std::string AnsiText(const std::string& utf8);

// A line a script or the console handed over: taken as UTF-8 when it is
// valid UTF-8, else as text of the ANSI code page, which older tools write.
std::string FileNameFromInput(const std::string& line);
#endif
