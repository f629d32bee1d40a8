// The plug-in list's rules that need no plug-in loaded: the order of the
// list and the open-dialog filter a plug-in's answers make.
#pragma once
#include <functional>
#include <string>

// Plug-ins are kept in the order of their file names compared as unsigned
// bytes, so "IFJPEG.SPI" comes before "ifbmp.spi".
bool PluginNameBefore(const std::string& a, const std::string& b);

// Size of the buffer a plug-in writes each answer into.
constexpr int kPluginInfoBufferSize = 80;

// A plug-in that answers every index would otherwise keep the start-up
// asking for ever.
constexpr int kMaxPluginFormats = 1000;

// Asks index 2k+1 (a format's description) and 2k (its pattern) for k = 1,
// 2, ... until a description is not answered, and joins the answers with
// "|". `ask` answers 0 when the index is not answered. At most
// kMaxPluginFormats formats are asked for.
std::string ReadPluginFilter(const std::function<int(int index, char* buffer, int size)>& ask);

// Appends an item of a filter, with "|" before it unless the text is empty.
void AppendFilterItem(std::string& filter, const std::string& item);
