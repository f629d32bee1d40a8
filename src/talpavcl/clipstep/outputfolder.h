// The output folder of a batch clip, examined once before the run.
#pragma once
#include <string>

// TooLong: the name is longer than the system takes, whether or not a
// folder of that name exists.
enum class FolderState { Missing, Folder, NotAFolder, TooLong };

FolderState ExamineFolder(const std::string& name);
// That one folder; its parent must exist. True when it was made.
bool CreateFolder(const std::string& name);
