// The output folder of a batch clip, examined once before the run.
#pragma once
#include <string>

enum class FolderState { Missing, Folder, NotAFolder };

FolderState ExamineFolder(const std::string& name);
// That one folder; its parent must exist. True when it was made.
bool CreateFolder(const std::string& name);
