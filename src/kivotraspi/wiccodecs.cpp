#include "wiccodecs.h"

#include <algorithm>

#include "platform/filename.h"
#include "platform/win32/scoped.h"

namespace {

// The plug-in interface speaks the ANSI code page.
std::string Ansi(const std::wstring& text) { return AnsiText(WideToUtf8(text)); }

// The two-call string getters of the codec information.
template <typename Getter>
std::wstring ReadText(Getter get) {
  UINT length = 0;
  if (FAILED(get(0, nullptr, &length)) || length == 0) return {};
  std::wstring text(length, L'\0');
  if (FAILED(get(length, text.data(), &length))) return {};
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// ".tif,.tiff" becomes "*.tif;*.tiff"; some systems list them with ";" already.
std::string Patterns(const std::wstring& extensions) {
  std::string out;
  std::size_t start = 0;
  while (start <= extensions.size()) {
    std::size_t end = extensions.find_first_of(L",;", start);
    if (end == std::wstring::npos) end = extensions.size();
    std::wstring one = extensions.substr(start, end - start);
    while (!one.empty() && one.front() == L' ') one.erase(0, 1);
    if (!one.empty()) {
      if (!out.empty()) out += ';';
      out += '*';
      if (one.front() != L'.') out += '.';
      out += Ansi(one);
    }
    start = end + 1;
  }
  return out;
}

// "PNG Decoder" reads as "PNG" among the open dialog's file kinds.
std::wstring Description(std::wstring name) {
  const std::wstring suffix = L" Decoder";
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

std::vector<CodecPattern> ReadPatterns(IWICBitmapDecoderInfo* info) {
  UINT count = 0, bytes = 0;
  if (FAILED(info->GetPatterns(0, nullptr, &count, &bytes)) || count == 0 || bytes == 0) return {};
  // WIC lays the records and the bytes they point at out in one block.
  std::vector<std::uint64_t> block((bytes + 7) / 8);
  auto* records = reinterpret_cast<WICBitmapPattern*>(block.data());
  if (FAILED(info->GetPatterns(bytes, records, &count, &bytes))) return {};
  std::vector<CodecPattern> out;
  for (UINT i = 0; i < count; ++i) {
    const WICBitmapPattern& p = records[i];
    // A pattern counted from the end cannot be checked on a file's first bytes.
    if (p.EndOfStream || p.Position.QuadPart > 0xFFFF || p.Length == 0) continue;
    CodecPattern one;
    one.Position = std::uint32_t(p.Position.QuadPart);
    one.Bytes.assign(p.Pattern, p.Pattern + p.Length);
    one.Mask.assign(p.Mask, p.Mask + p.Length);
    out.push_back(std::move(one));
  }
  return out;
}

// Bits a pattern requires to be set. Files are full of zero bytes, so
// required zeros tell little; fewer ones than a byte's worth recognise
// too much.
constexpr int kStrongPatternBits = 8;

int CheckedBits(const CodecPattern& p) {
  int bits = 0;
  for (std::size_t i = 0; i < p.Mask.size(); ++i)
    for (std::uint8_t b = p.Mask[i] & p.Bytes[i]; b; b &= std::uint8_t(b - 1)) ++bits;
  return bits;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// `extensions` as "*.tga;*.tpic".
bool HasExtension(const std::string& fileName, const std::string& extensions) {
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || fileName.find_first_of("\\/", dot) != std::string::npos)
    return false;
  const std::string ext = fileName.substr(dot);
  std::size_t start = 0;
  while (start < extensions.size()) {
    std::size_t end = extensions.find(';', start);
    if (end == std::string::npos) end = extensions.size();
    const std::string one = extensions.substr(start, end - start);  // "*.tga"
    if (one.size() == ext.size() + 1 &&
        std::equal(ext.begin(), ext.end(), one.begin() + 1,
                   [](char a, char b) { return Lower(a) == Lower(b); }))
      return true;
    start = end + 1;
  }
  return false;
}

std::vector<Codec> ReadCodecs() {
  std::vector<Codec> codecs;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CreateFactory(factory.put()))) return codecs;
  ComPtr<IEnumUnknown> items;
  if (FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault,
                                                items.put())))
    return codecs;
  for (;;) {
    ComPtr<IUnknown> item;
    ULONG got = 0;
    if (items->Next(1, item.put(), &got) != S_OK || got != 1) break;
    ComPtr<IWICBitmapDecoderInfo> info;
    if (FAILED(
            item->QueryInterface(IID_IWICBitmapDecoderInfo, reinterpret_cast<void**>(info.put()))))
      continue;
    GUID container;
    if (FAILED(info->GetContainerFormat(&container)) || !IsOurContainer(container)) continue;
    Codec codec;
    for (const GUID& own :
         {GUID_ContainerFormatJpeg, GUID_ContainerFormatPng, GUID_ContainerFormatTiff,
          GUID_ContainerFormatIco, GUID_ContainerFormatWebp})
      codec.OwnReadersRead |= IsEqualGUID(container, own) != 0;
    codec.Description = Ansi(Description(
        ReadText([&](UINT n, WCHAR* s, UINT* got) { return info->GetFriendlyName(n, s, got); })));
    codec.Extensions = Patterns(
        ReadText([&](UINT n, WCHAR* s, UINT* got) { return info->GetFileExtensions(n, s, got); }));
    codec.Patterns = ReadPatterns(info.get());
    codec.WeakPatterns = true;
    for (const CodecPattern& p : codec.Patterns)
      if (CheckedBits(p) >= kStrongPatternBits) codec.WeakPatterns = false;
    if (codec.Description.empty() || codec.Extensions.empty()) continue;
    codecs.push_back(std::move(codec));
  }
  return codecs;
}

bool Matches(const CodecPattern& p, const std::uint8_t* head, std::size_t size) {
  if (p.Position > size || p.Bytes.size() > size - p.Position) return false;
  for (std::size_t i = 0; i < p.Bytes.size(); ++i)
    if ((head[p.Position + i] & p.Mask[i]) != (p.Bytes[i] & p.Mask[i])) return false;
  return true;
}

}  // namespace

HRESULT CreateFactory(IWICImagingFactory** factory) {
  // COM comes up once on each thread that calls and stays: a picture opened
  // by one call is decoded by the next, and the codecs' objects must outlive
  // the call. A thread that has COM in another apartment keeps it.
  thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return com;
  return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IWICImagingFactory, reinterpret_cast<void**>(factory));
}

const std::vector<Codec>& Codecs() {
  static const std::vector<Codec> codecs = ReadCodecs();
  return codecs;
}

bool RecognisedByCodecs(const std::string& fileName, const std::uint8_t* head, std::size_t size) {
  for (const Codec& codec : Codecs()) {
    if (codec.WeakPatterns && !HasExtension(fileName, codec.Extensions)) continue;
    for (const CodecPattern& p : codec.Patterns)
      if (Matches(p, head, size)) return true;
  }
  return false;
}

bool IsOurContainer(const GUID& container) {
  return !IsEqualGUID(container, GUID_ContainerFormatBmp) &&
         !IsEqualGUID(container, GUID_ContainerFormatGif);
}
