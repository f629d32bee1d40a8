// Read-only access to the registry: the program only ever looks up where
// other software installed itself, so it never creates or changes a key.
#pragma once
#include <windows.h>

#include <string>

#include "scoped.h"

class TRegistry {
 public:
  // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, or any other open key.
  explicit TRegistry(HKEY rootKey) : FRoot(rootKey) {}

  // Opens `key` below the root for reading; a leading backslash is allowed.
  // A key that does not exist stays missing: false.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey() { FKey.reset(); }

  // The string value `name` of the open key ("" for its default value),
  // in UTF-8, environment references expanded when the
  // value is stored as an expandable string. False when there is no open
  // key, no such value or a value that is not a string.
  bool ReadString(const std::string& name, std::string& value) const;

 private:
  HKEY FRoot;
  ScopedRegKey FKey;
};
