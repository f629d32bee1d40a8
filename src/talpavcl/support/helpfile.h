// Where the program's help file is looked for.
#pragma once
#include <string>

// The help file that belongs to a program: its path up to and including
// the last "." anywhere in it, then "HLP"; ".HLP" appended when the path
// has no dot at all. A dot in a folder name counts too.
std::string HelpFileFor(const std::string& modulePath);

// The running program's own path.
std::string ModuleFileName();

// Sets the application's help file to name, or, when name is empty, to the
// one that belongs to the running program.
void SetupHelpFile(const std::string& name);

// The HTML help page shipped beside a program: its folder and base name
// with the extension "html". Unlike the help file, only a dot in the file
// name counts, so the page is found whatever the folders are called.
std::string HelpPageFor(const std::string& modulePath);
