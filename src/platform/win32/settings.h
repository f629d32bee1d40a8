// The program's own settings, kept for the user in the registry under
// HKEY_CURRENT_USER\Software\Kivotra: the choices the user made that
// outlive the program. Other software's keys are only read (registry.h).
#pragma once
#include <string>

// The value `name`, or `otherwise` when none is stored or it cannot be read.
bool ReadSetting(const std::string& name, bool otherwise);
// False when the registry refused it; the choice then holds until the end.
bool WriteSetting(const std::string& name, bool value);
// The same for text, UTF-8.
std::string ReadSetting(const std::string& name, const std::string& otherwise);
bool WriteSetting(const std::string& name, const std::string& value);
