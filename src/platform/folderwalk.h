// The files in a folder and in every folder below it.
#pragma once
#include <functional>
#include <string>

#include "pathname.h"  // IsFolder: a link to a folder counts

// Calls `found(file, subfolder)` for every file in `folder` and below, in
// the order of their names compared byte by byte, each folder's entries
// together: `subfolder` is the folder the file is in relative to `folder`
// ("" at the top). Links are not followed out of `folder`: a link to a
// file is taken where the file it names lies inside, a link to a folder is
// never walked (what it names is walked where it is, or lies outside). On
// Windows links and junctions are left out. A folder that cannot be read
// gives no files.
void WalkFolder(
    const std::string& folder,
    const std::function<void(const std::string& file, const std::string& subfolder)>& found);
