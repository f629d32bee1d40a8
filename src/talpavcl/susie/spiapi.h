// The Susie plug-in interface: the five exports of a 32-bit plug-in DLL,
// looked up by their plain names, stdcall (the callee removes the
// arguments). Needs nothing but <windows.h>, so a plug-in project can
// include it as well as the host.
//
// A plug-in built with mingw-w64 links with -Wl,--kill-at (or a .def file)
// so that its stdcall exports carry no "@n" decoration.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Filled by GetPictureInfo. Packed, 26 bytes, little-endian.
#pragma pack(push, 1)
struct PictureInfo {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Width;
  std::int32_t Height;
  std::uint16_t XDensity;
  std::uint16_t YDensity;
  std::int16_t ColorDepth;  // bits per pixel
  HLOCAL TextHandle;        // the picture's text information, or 0; the caller frees it
};
#pragma pack(pop)

static_assert(sizeof(HLOCAL) == 4, "the plug-in interface is 32-bit");
static_assert(sizeof(PictureInfo) == 26, "PictureInfo is 26 bytes");
static_assert(offsetof(PictureInfo, Left) == 0 && offsetof(PictureInfo, Top) == 4 &&
                  offsetof(PictureInfo, Width) == 8 && offsetof(PictureInfo, Height) == 12 &&
                  offsetof(PictureInfo, XDensity) == 16 && offsetof(PictureInfo, YDensity) == 18 &&
                  offsetof(PictureInfo, ColorDepth) == 20 &&
                  offsetof(PictureInfo, TextHandle) == 22,
              "PictureInfo has the published layout");

// Input flags of GetPictureInfo, GetPicture and GetPreview: the first
// argument is a file name and the second an offset into that file.
constexpr unsigned kSpiInputFile = 0;
// Answer of GetPictureInfo, GetPicture and GetPreview when they succeed.
constexpr int kSpiSuccess = 0;

// Told how far a decode is (done of total); a non-zero answer asks the
// plug-in to stop.
using SpiProgressCallback = int(WINAPI*)(int done, int total, std::int32_t data);

// Index 0: the interface version text; 2k+1: description of the k-th format;
// 2k: its file pattern (such as "*.JPG"). Answers 0 when the index is not
// answered, otherwise the length of the text put in the buffer.
using GetPluginInfoProc = int(WINAPI*)(int index, LPSTR buffer, int bufferLength);
// handleOrBytes is the open file's handle when its upper 16 bits are 0, else
// the address of the file's first bytes. Non-zero: the plug-in takes the file.
using IsSupportedProc = int(WINAPI*)(LPCSTR fileName, std::uint32_t handleOrBytes);
using GetPictureInfoProc = int(WINAPI*)(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                                        PictureInfo* info);
// On success *header holds a BITMAPINFOHEADER with any bit-field masks and
// colour entries after it, *pixels the pixel rows; both are local memory
// that the caller frees.
using GetPictureProc = int(WINAPI*)(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                                    HLOCAL* header, HLOCAL* pixels, SpiProgressCallback progress,
                                    std::int32_t data);
using GetPreviewProc = GetPictureProc;

// Our own plug-ins' sixth export, which no outside plug-in has:
// GetPicture, the picture written into memory the host gives, so that a
// host in another process shares it without a copy. Once the plug-in knows
// the sizes it asks `memory` for one block of headerBytes + pixelBytes,
// then writes the header (and colour entries) at its start and the pixel
// rows after it. A null answer fails the call as out of memory.
using SpiPictureMemory = void*(WINAPI*)(std::uint32_t headerBytes, std::uint32_t pixelBytes,
                                        void* memoryData);
using GetPictureIntoProc = int(WINAPI*)(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                                        SpiPictureMemory memory, void* memoryData,
                                        SpiProgressCallback progress, std::int32_t data);

// Our own plug-ins' seventh export, for our own host: GetPictureInto for
// only the part of the picture the host needs, read within its memory
// budget, and the reader's own reason when it fails.
struct SpiPicturePart {
  // As shown, right and bottom excluded; an empty part asks for the whole.
  std::int32_t Left, Top, Right, Bottom;
  std::uint64_t Budget;  // bytes the read may hold at most; 0: no bound
};
constexpr std::size_t kSpiReasonSize = 1024;
struct SpiPartAnswer {
  // Where the picture handed over lies in the whole, as shown.
  std::int32_t Left, Top;
  // Set when the call fails: the kind of the reason (FailureKind's value,
  // 0 for none given) and its English and Japanese (UTF-8) words.
  std::int32_t FailureKind;
  char English[kSpiReasonSize];
  char Japanese[kSpiReasonSize];
};
using GetPicturePartProc = int(WINAPI*)(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                                        const SpiPicturePart* part, SpiPartAnswer* answer,
                                        SpiPictureMemory memory, void* memoryData,
                                        SpiProgressCallback progress, std::int32_t data);

// A plug-in defines KIVOTRA_SPI_PLUGIN before including this header: its
// exports are then declared here, checked against the types above.
#ifdef KIVOTRA_SPI_PLUGIN
extern "C" {
__declspec(dllexport) int WINAPI GetPluginInfo(int index, LPSTR buffer, int bufferLength);
__declspec(dllexport) int WINAPI IsSupported(LPCSTR fileName, std::uint32_t handleOrBytes);
__declspec(dllexport) int WINAPI
    GetPictureInfo(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, PictureInfo* info);
__declspec(dllexport) int WINAPI
    GetPicture(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, HLOCAL* header,
               HLOCAL* pixels, SpiProgressCallback progress, std::int32_t data);
__declspec(dllexport) int WINAPI
    GetPreview(LPCSTR source, std::int32_t offsetOrLength, unsigned flags, HLOCAL* header,
               HLOCAL* pixels, SpiProgressCallback progress, std::int32_t data);
__declspec(dllexport) int WINAPI
    GetPictureInto(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                   SpiPictureMemory memory, void* memoryData, SpiProgressCallback progress,
                   std::int32_t data);
__declspec(dllexport) int WINAPI
    GetPicturePart(LPCSTR source, std::int32_t offsetOrLength, unsigned flags,
                   const SpiPicturePart* part, SpiPartAnswer* answer, SpiPictureMemory memory,
                   void* memoryData, SpiProgressCallback progress, std::int32_t data);
}
static_assert(std::is_same<decltype(&GetPluginInfo), GetPluginInfoProc>::value, "GetPluginInfo");
static_assert(std::is_same<decltype(&IsSupported), IsSupportedProc>::value, "IsSupported");
static_assert(std::is_same<decltype(&GetPictureInfo), GetPictureInfoProc>::value, "GetPictureInfo");
static_assert(std::is_same<decltype(&GetPicture), GetPictureProc>::value, "GetPicture");
static_assert(std::is_same<decltype(&GetPreview), GetPreviewProc>::value, "GetPreview");
static_assert(std::is_same<decltype(&GetPictureInto), GetPictureIntoProc>::value, "GetPictureInto");
static_assert(std::is_same<decltype(&GetPicturePart), GetPicturePartProc>::value, "GetPicturePart");
#endif
