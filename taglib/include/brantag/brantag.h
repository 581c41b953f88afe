// Brantag: ID3v2.3 tag reader and writer, served as an in-process component.
//
// The shared library exports exactly four plain C functions (see the end of
// this file). Everything else is reached through the abstract interfaces
// below: a client asks DllGetClassObject for the class factory of a class id,
// creates an object through it and calls the object's members through its
// vtable. Objects are reference counted (AddRef/Release); the library may be
// unloaded once DllCanUnloadNow answers S_OK.
//
// No C++ exception ever leaves the library. Every member returns an HRESULT:
// S_OK, or a failure whose details (number, source, description) the object
// hands out through ISupportErrorInfo::GetErrorInfo until its next call.
// The library's own errors use vbObjectError + 101..114 (and + 1000) as both
// HRESULT and error number; other failures (a file-system error, an index out
// of range) carry a small runtime error number (53, 61, 70, 75, 9, 6, 7) and
// the HRESULT 0x800A0000 | number.
//
// Strings cross the boundary as UTF-8: const char* plus length going in,
// IBlob objects coming out.
//
// brantag/client.h holds the header-only program side: loading the library,
// smart pointers and wrappers that turn failures into brantag::Error.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(BRANTAG_BUILDING_LIBRARY)
#define BRANTAG_ENTRY extern "C" __attribute__((visibility("default")))
#else
#define BRANTAG_ENTRY extern "C"
#endif

namespace brantag {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// Runtime errors (not the library's own) travel as 0x800A0000 | number.
inline constexpr std::uint32_t kRuntimeErrorFacility = 0x800A0000u;
constexpr HRESULT HResultFromRuntimeError(std::int32_t number) {
  return static_cast<HRESULT>(kRuntimeErrorFacility | static_cast<std::uint32_t>(number & 0xFFFF));
}

// ---- error numbers -------------------------------------------------------

inline constexpr std::int32_t vbObjectError = static_cast<std::int32_t>(0x80040000u);

enum eBrantagErrors : std::int32_t {
  errInvalidFieldID = vbObjectError + 101,      // never raised
  errInvalidFrameID = vbObjectError + 102,      // FrameID write
  errInvalidFrameObject = vbObjectError + 103,  // frame collection Add
  errInvalidCommentFrame = vbObjectError + 104,
  errInvalidTextFrame = vbObjectError + 105,
  errInvalidWebFrame = vbObjectError + 106,
  errInvalidFlags = vbObjectError + 107,
  errUnknownFrameID = vbObjectError + 108,
  errFileNotFound = vbObjectError + 109,
  errFrameHeaderSize = vbObjectError + 110,
  errFileReadOnly = vbObjectError + 111,
  errInvalidFileSize = vbObjectError + 112,
  errArraySize = vbObjectError + 113,
  errUnreadableTag = vbObjectError + 114,  // WriteTag over a tag it cannot read
  errReplaceArraySize = vbObjectError + 1000,
};

// Runtime error numbers the library passes on for failures that are not its own.
enum eRuntimeErrors : std::int32_t {
  rtOverflow = 6,
  rtOutOfMemory = 7,
  rtSubscriptOutOfRange = 9,
  rtFileNotFound = 53,
  rtDeviceIOError = 57,
  rtDiskFull = 61,
  rtPermissionDenied = 70,
  rtPathFileAccessError = 75,
};

// ---- frame identifiers -----------------------------------------------------

enum eID3FrameIDs : std::int32_t {
  eTrack = 1,       // TRCK
  eTitle = 2,       // TIT2
  eArtist = 3,      // TPE1
  eAlbum = 4,       // TALB
  eYear = 5,        // TYER
  eGenre = 6,       // TCON
  eComment = 7,     // COMM
  eComposer = 8,    // TCOM
  eOrigArtist = 9,  // TOPE
  eCopyright = 10,  // TCOP
  eURL = 11,        // WXXX
  eEncodedBy = 12,  // TENC
};

// ---- component identifiers -----------------------------------------------

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// Type library "Brantag" and the enumeration eID3FrameIDs.
inline constexpr GUID LIBID_Brantag = {0xEB42F753, 0x2EDF, 0x4545, {0x8E, 0xB8, 0xAB, 0x9C, 0xE1, 0xF0, 0x2D, 0x53}};
inline constexpr GUID GUID_eID3FrameIDs = {0x8AC05329, 0xEC9A, 0x4211, {0xAD, 0x63, 0x0E, 0x2B, 0x4A, 0x89, 0xCF, 0x80}};

// Class ids.
inline constexpr GUID CLSID_clsID3v2 = {0x01B3B50D, 0x105C, 0x4E0A, {0xAF, 0x9A, 0x16, 0x4F, 0xCA, 0x2D, 0xE5, 0x18}};
inline constexpr GUID CLSID_clsFrame = {0xF6D9CD66, 0x1475, 0x4615, {0xB8, 0x91, 0x5A, 0x7A, 0xD7, 0x74, 0x74, 0x05}};
inline constexpr GUID CLSID_clsText_Frame = {0xFF377FAD, 0x5C81, 0x4A8D, {0x9E, 0x67, 0x83, 0x21, 0x60, 0x82, 0x50, 0x13}};
inline constexpr GUID CLSID_clsWeb_Frame = {0x5E4C9313, 0x0390, 0x4C00, {0x96, 0x6E, 0xCB, 0xBA, 0xDB, 0x73, 0x71, 0xB7}};
inline constexpr GUID CLSID_clsComment_Frame = {0xA0E2EB31, 0x9F83, 0x4994, {0x82, 0x86, 0x64, 0xC7, 0xC9, 0x64, 0x9C, 0xD1}};

// Interface ids.
inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr GUID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr GUID IID_IBlob = {0x6F1C2A4E, 0x3B5D, 0x4E8A, {0x9C, 0x71, 0x2D, 0x4B, 0x8E, 0x0A, 0x51, 0x37}};
inline constexpr GUID IID__clsID3v2 = {0x197A8EA6, 0xF706, 0x4FC2, {0xA8, 0x38, 0x43, 0xE2, 0xE1, 0x6D, 0x99, 0xBB}};
inline constexpr GUID IID__clsFrame = {0xAA26E38B, 0x9808, 0x4D5C, {0x95, 0x79, 0x22, 0x2A, 0xCF, 0xAD, 0x91, 0x15}};
inline constexpr GUID IID__clsText_Frame = {0xCE2822B8, 0x5CC4, 0x4535, {0xA3, 0x9F, 0x4A, 0xED, 0xD8, 0x58, 0x62, 0xE7}};
inline constexpr GUID IID__clsWeb_Frame = {0xD5A93280, 0x97D0, 0x4365, {0xA5, 0x73, 0x3F, 0xEB, 0x32, 0xB3, 0x7C, 0x72}};
inline constexpr GUID IID__clsComment_Frame = {0x3D1B5C0F, 0x9A9C, 0x4BF8, {0x9A, 0x4F, 0x3E, 0x51, 0xF1, 0x48, 0x98, 0xBC}};
// Served from library version 2 on (ask QueryInterface; older libraries answer E_NOINTERFACE).
inline constexpr GUID IID__clsID3v2_2 = {0x6CE7518D, 0xDEAE, 0x434C, {0xA9, 0xE3, 0xE5, 0xCF, 0x77, 0xCA, 0xD2, 0x3E}};

// ---- interfaces --------------------------------------------------------------

struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& riid, void** ppv) noexcept = 0;
  virtual std::uint32_t AddRef() noexcept = 0;
  virtual std::uint32_t Release() noexcept = 0;

 protected:
  ~IUnknown() = default;  // objects die through Release only
};

// Bytes handed out by the library (text is UTF-8). Valid until Release.
struct IBlob : IUnknown {
  virtual const char* Data() const noexcept = 0;  // always followed by a NUL byte
  virtual std::uint32_t Size() const noexcept = 0;

 protected:
  ~IBlob() = default;
};

struct IErrorInfo : IUnknown {
  virtual std::int32_t Number() const noexcept = 0;
  virtual const char* Source() const noexcept = 0;
  virtual const char* Description() const noexcept = 0;

 protected:
  ~IErrorInfo() = default;
};

// The failure of the object's last member call (S_FALSE and no object when
// that call succeeded).
struct ISupportErrorInfo : IUnknown {
  virtual HRESULT GetErrorInfo(IErrorInfo** a_ppError) noexcept = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* a_pOuter, const GUID& riid, void** ppv) noexcept = 0;
  virtual HRESULT LockServer(bool a_bLock) noexcept = 0;

 protected:
  ~IClassFactory() = default;
};

// Frame interface shared by the three frame kinds. Text is UTF-8; the
// library decodes and encodes it by the frame's text-encoding byte.
struct _clsFrame : ISupportErrorInfo {
  virtual HRESULT put_FrameID(const char* a_sFrameID, std::uint32_t a_len) noexcept = 0;
  virtual HRESULT get_FrameID(IBlob** a_ppValue) noexcept = 0;
  virtual HRESULT get_FrameSize(std::int32_t* a_pSize) noexcept = 0;
  virtual HRESULT setFlags(const std::uint8_t* a_flags, std::uint32_t a_count) noexcept = 0;
  virtual HRESULT getFlags(std::uint8_t* a_flags, std::uint32_t a_count) noexcept = 0;  // a_count >= 2
  virtual HRESULT parseBytes(const std::uint8_t* a_bytes, std::uint32_t a_count) noexcept = 0;
  virtual HRESULT getBytes(IBlob** a_ppBytes) noexcept = 0;
  virtual HRESULT get_TextEncoding(std::uint8_t* a_pEnc) noexcept = 0;
  virtual HRESULT put_TextEncoding(std::uint8_t a_enc) noexcept = 0;
  virtual HRESULT get_Data(IBlob** a_ppValue) noexcept = 0;
  virtual HRESULT put_Data(const char* a_sData, std::uint32_t a_len) noexcept = 0;

 protected:
  ~_clsFrame() = default;
};

struct _clsText_Frame : _clsFrame {
 protected:
  ~_clsText_Frame() = default;
};

struct _clsWeb_Frame : _clsFrame {
  virtual HRESULT get_Description(IBlob** a_ppValue) noexcept = 0;
  virtual HRESULT put_Description(const char* a_sDesc, std::uint32_t a_len) noexcept = 0;

 protected:
  ~_clsWeb_Frame() = default;
};

struct _clsComment_Frame : _clsFrame {
  virtual HRESULT get_Language(IBlob** a_ppValue) noexcept = 0;
  virtual HRESULT put_Language(const char* a_sLang, std::uint32_t a_len) noexcept = 0;
  virtual HRESULT get_Description(IBlob** a_ppValue) noexcept = 0;
  virtual HRESULT put_Description(const char* a_sDesc, std::uint32_t a_len) noexcept = 0;

 protected:
  ~_clsComment_Frame() = default;
};

// The tag of one mp3 file. Paths are UTF-8 file-system paths.
struct _clsID3v2 : ISupportErrorInfo {
  // Whether the last ReadTag found an ID3v2.3 (or v2.4) tag; true after WriteTag.
  virtual HRESULT get_HasTag(bool* a_pHasTag) noexcept = 0;
  // Empties the frames, then reads the file's tag.
  virtual HRESULT ReadTag(const char* a_sfile) noexcept = 0;
  // Puts the current frames in front of the file's audio (the client's
  // default for a_bIgnoreReadOnly is true).
  virtual HRESULT WriteTag(const char* a_sfile, bool a_bIgnoreReadOnly) noexcept = 0;
  // Cuts the tag off the file and empties the frames.
  virtual HRESULT RemoveTag(const char* a_sfile, bool a_bIgnoreReadOnly) noexcept = 0;
  // Text of the first frame with that id, NUL characters removed; "" if none. The comment is
  // the COMM frame without a description: frames players describe (iTunNORM) are not it.
  virtual HRESULT GetFrameValue(eID3FrameIDs a_eFrameID, IBlob** a_ppValue) noexcept = 0;
  // Sets the text of the first frame with that id, or adds one.
  virtual HRESULT SetFrameValue(eID3FrameIDs a_eFrameID, const char* a_sData, std::uint32_t a_len) noexcept = 0;
  // The comment's language ("deu", "eng"): among several comments without a description the
  // one in this language is read and written first, and a new comment gets it ("XXX" until set).
  virtual HRESULT put_CommentLanguage(const char* a_sLang, std::uint32_t a_len) noexcept = 0;

 protected:
  ~_clsID3v2() = default;
};

// The bytes of a file the client has open, handed to ReadTagFrom and used
// only during that call (no reference counting; the client owns it).
struct IFileBytes {
  // The file's size in bytes.
  virtual std::uint64_t Size() noexcept = 0;
  // Copies up to a_count bytes from a_offset into a_buffer and sets *a_pRead
  // to the number copied, less than a_count only at the end of the file.
  // a_bExact: the bytes lie inside a picture being passed over, so nothing
  // around them is wanted (a source that reads ahead should not here).
  // Returns 0, or the errno of the failed read.
  virtual std::int32_t ReadAt(std::uint64_t a_offset, std::uint8_t* a_buffer, std::uint32_t a_count, bool a_bExact,
                              std::uint32_t* a_pRead) noexcept = 0;

 protected:
  ~IFileBytes() = default;
};

// Options of ReadTagFrom.
enum eReadOptions : std::uint32_t {
  eReadWhole = 0,
  // Picture and object frames (APIC, GEOB; PIC, GEO in ID3v2.2) are passed
  // over where their bodies are not read anyway, and left out of the frames.
  eSkipPictures = 1,
};

// The tag object's second interface (library version 2), reached through
// QueryInterface(IID__clsID3v2_2) on any clsID3v2 object; it holds all of
// _clsID3v2 and adds its members at the end.
struct _clsID3v2_2 : _clsID3v2 {
  // ReadTag on a file the client has opened: the tag is read through
  // a_pSource, which the call never keeps. a_sfile names the file in error
  // descriptions only. With eSkipPictures a tag is read as ReadTag reads it,
  // less the pictures passed over; sizes that cannot be trusted without the
  // whole tag (unsynchronisation of the whole tag) make it read everything.
  virtual HRESULT ReadTagFrom(IFileBytes* a_pSource, const char* a_sfile, std::uint32_t a_options) noexcept = 0;

 protected:
  ~_clsID3v2_2() = default;
};

// Creatable classes with their default interfaces, for typed creation
// (brantag::CreateInstance<brantag::clsID3v2>() in client.h).
struct clsID3v2 {
  static constexpr const GUID& clsid = CLSID_clsID3v2;
  using Interface = _clsID3v2;
  static constexpr const GUID& iid = IID__clsID3v2;
};
struct clsFrame {
  static constexpr const GUID& clsid = CLSID_clsFrame;
  using Interface = _clsFrame;
  static constexpr const GUID& iid = IID__clsFrame;
};
struct clsText_Frame {
  static constexpr const GUID& clsid = CLSID_clsText_Frame;
  using Interface = _clsText_Frame;
  static constexpr const GUID& iid = IID__clsText_Frame;
};
struct clsWeb_Frame {
  static constexpr const GUID& clsid = CLSID_clsWeb_Frame;
  using Interface = _clsWeb_Frame;
  static constexpr const GUID& iid = IID__clsWeb_Frame;
};
struct clsComment_Frame {
  static constexpr const GUID& clsid = CLSID_clsComment_Frame;
  using Interface = _clsComment_Frame;
  static constexpr const GUID& iid = IID__clsComment_Frame;
};

// ---- registration ------------------------------------------------------------
//
// DllRegisterServer records "class id = library path" lines, one per
// creatable class, in the per-user file
//     $XDG_CONFIG_HOME/Tessarine/components.conf   ($HOME/.config when unset)
// for example
//     {01B3B50D-105C-4E0A-AF9A-164FCA2DE518}=/usr/lib/vellomar/libbrantag.so
// Lines of other classes are kept. DllUnregisterServer removes this
// library's lines. A client without an entry loads libbrantag.so from the
// folder of its own executable.

inline constexpr const char* kLibraryFileName = "libbrantag.so";
inline constexpr const char* kRegistrationFolder = "Tessarine";
inline constexpr const char* kRegistrationFileName = "components.conf";

using PFN_DllGetClassObject = HRESULT (*)(const GUID* rclsid, const GUID* riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();

}  // namespace brantag

// The four entry points, the only symbols the library exports.
BRANTAG_ENTRY brantag::HRESULT DllGetClassObject(const brantag::GUID* rclsid, const brantag::GUID* riid, void** ppv);
BRANTAG_ENTRY brantag::HRESULT DllCanUnloadNow();
BRANTAG_ENTRY brantag::HRESULT DllRegisterServer();
BRANTAG_ENTRY brantag::HRESULT DllUnregisterServer();
