/*
 * Wraps the library's tag and frame classes as reference-counted objects that report failure by
 * HRESULT instead of by exception. CreateObject picks the class for an id, and Hand returns it
 * through the requested interface. Calls into the library run inside Guarded, which clears the
 * object's LastError, records an exception there and returns the matching code; the client has to
 * fetch the details with GetErrorInfo before its next guarded call on that object. Texts come in
 * as pointer plus length and go out as new IBlob objects that the caller must release.
 */
#include "Objects.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "../FrameFactory.h"
#include "../ID3v2.h"
#include "../TagSource.h"
#include "ComBase.h"

namespace brantag::component {

namespace {

// A null pointer gives an empty view whatever len says. Otherwise len decides, so the text may
// contain the NUL characters that separate strings inside the library.
std::string_view Text(const char* s, std::uint32_t len) { return s ? std::string_view(s, len) : std::string_view(); }

// The client's open file as the tag reader's source; its failures raise as ReadTag's would.
class ClientFile final : public core::TagSource {
 public:
  ClientFile(IFileBytes& bytes, std::string path) : m_bytes(bytes), m_path(std::move(path)) {}
  std::uint64_t Size() override { return m_bytes.Size(); }
  // Repeats ReadAt until out is full or the source delivers zero bytes, so short reads are joined
  // and the result can be smaller than out. The exact flag is passed on unchanged and does not
  // affect the loop.
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out, bool exact) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // ReadAt counts in 32 bits while out.size() may be larger, so one request covers at most 1
      // GiB: 2.5 GiB takes requests of 1, 1 and 0.5 GiB if each is filled.
      const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(out.size() - done, std::size_t{1} << 30));
      std::uint32_t got = 0;
      const std::int32_t err = m_bytes.ReadAt(offset + done, out.data() + done, count, exact, &got);
      if (err != 0) core::RaiseErrno(err, "ID3v2::ReadTag", m_path);
      // A count above the request would make the returned total include bytes that were never
      // asked for, so it is raised as a device error.
      if (got > count) core::RaiseRuntime(core::kErrDeviceIO, "ID3v2::ReadTag");
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  // Held without AddRef: the adapter exists only within one ReadTagFrom call, during which the
  // client's own reference has to keep the source alive.
  IFileBytes& m_bytes;
  std::string m_path;
};

class ID3v2Object final : public RefCounted<_clsID3v2_2> {
 public:
  HRESULT QueryInterface(const GUID& riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    // One pointer answers all four ids, which relies on _clsID3v2_2 extending the other interfaces
    // by single inheritance.
    if (riid == IID_IUnknown || riid == IID__clsID3v2 || riid == IID__clsID3v2_2 || riid == IID_ISupportErrorInfo) {
      *ppv = static_cast<_clsID3v2_2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetErrorInfo(IErrorInfo** a_ppError) noexcept override { return m_error.Get(a_ppError); }

  HRESULT get_HasTag(bool* a_pHasTag) noexcept override {
    if (!a_pHasTag) return E_POINTER;
    // This member does not go through Guarded, so it clears the old failure itself; GetErrorInfo
    // then answers S_FALSE, as after a guarded success.
    m_error.Clear();
    *a_pHasTag = m_tag.HasTag();
    return S_OK;
  }
  HRESULT ReadTag(const char* a_sfile) noexcept override {
    return Guarded(m_error, "ID3v2::ReadTag", [&] { m_tag.ReadTag(a_sfile ? a_sfile : ""); });
  }
  HRESULT WriteTag(const char* a_sfile, bool a_bIgnoreReadOnly) noexcept override {
    return Guarded(m_error, "clsID3v2::WriteTag", [&] { m_tag.WriteTag(a_sfile ? a_sfile : "", a_bIgnoreReadOnly); });
  }
  HRESULT RemoveTag(const char* a_sfile, bool a_bIgnoreReadOnly) noexcept override {
    return Guarded(m_error, "clsID3v2::RemoveTag", [&] { m_tag.RemoveTag(a_sfile ? a_sfile : "", a_bIgnoreReadOnly); });
  }
  HRESULT GetFrameValue(eID3FrameIDs a_eFrameID, IBlob** a_ppValue) noexcept override {
    if (!a_ppValue) return E_POINTER;
    *a_ppValue = nullptr;
    // MakeBlob runs only once GetFrameValue has returned, so if that throws, the output keeps the
    // null set above.
    return Guarded(m_error, "clsID3v2::GetFrameValue", [&] { MakeBlob(m_tag.GetFrameValue(a_eFrameID), a_ppValue); });
  }
  HRESULT SetFrameValue(eID3FrameIDs a_eFrameID, const char* a_sData, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "clsID3v2::SetFrameValue", [&] { m_tag.SetFrameValue(a_eFrameID, Text(a_sData, a_len)); });
  }
  HRESULT put_CommentLanguage(const char* a_sLang, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "clsID3v2::CommentLanguage", [&] { m_tag.CommentLanguage(Text(a_sLang, a_len)); });
  }
  HRESULT ReadTagFrom(IFileBytes* a_pSource, const char* a_sfile, std::uint32_t a_options) noexcept override {
    if (!a_pSource) return E_POINTER;
    // Unknown option bits are refused rather than ignored. This return and the one above bypass
    // Guarded, so an earlier error record stays as it was.
    if ((a_options & ~std::uint32_t{eSkipPictures}) != 0) return E_INVALIDARG;
    return Guarded(m_error, "ID3v2::ReadTag", [&] {
      ClientFile file(*a_pSource, a_sfile ? a_sfile : "");
      m_tag.ReadTagFrom(file, (a_options & eSkipPictures) != 0);
    });
  }

 private:
  core::clsID3v2 m_tag;
  LastError m_error;
};

// Members every frame kind shares; Interface is the kind's default interface.
template <class Interface>
class FrameObject : public RefCounted<Interface> {
 public:
  // An exception here has no LastError to go to, because the client holds no object yet;
  // CreateObject turns it into a plain code.
  explicit FrameObject(core::FrameKind kind) : m_frame(core::NewFrame(kind)) {}

  HRESULT QueryInterface(const GUID& riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISupportErrorInfo || riid == IID__clsFrame || riid == OwnIid()) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetErrorInfo(IErrorInfo** a_ppError) noexcept override { return m_error.Get(a_ppError); }

  HRESULT put_FrameID(const char* a_sFrameID, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "clsFrame::FrameID", [&] { m_frame->FrameID(Text(a_sFrameID, a_len)); });
  }
  HRESULT get_FrameID(IBlob** a_ppValue) noexcept override {
    return Out(a_ppValue, [&] { return m_frame->FrameID(); });
  }
  HRESULT get_FrameSize(std::int32_t* a_pSize) noexcept override {
    if (!a_pSize) return E_POINTER;
    return Guarded(m_error, "clsFrame::FrameSize", [&] { *a_pSize = m_frame->FrameSize(); });
  }
  HRESULT setFlags(const std::uint8_t* a_flags, std::uint32_t a_count) noexcept override {
    // Null with a count of zero is accepted and becomes an empty span; null with a count is
    // refused before the library would read through it.
    if (!a_flags && a_count) return E_POINTER;
    return Guarded(m_error, "clsFrame::setFlags", [&] { m_frame->setFlags(std::span(a_flags, a_count)); });
  }
  HRESULT getFlags(std::uint8_t* a_flags, std::uint32_t a_count) noexcept override {
    if (!a_flags) return E_POINTER;
    // Both flag bytes are written or neither; in a larger buffer the bytes after the second stay
    // untouched.
    if (a_count < 2) return E_INVALIDARG;
    return Guarded(m_error, "clsFrame::getFlags", [&] {
      const auto flags = m_frame->getFlags();
      a_flags[0] = flags[0];
      a_flags[1] = flags[1];
    });
  }
  HRESULT parseBytes(const std::uint8_t* a_bytes, std::uint32_t a_count) noexcept override {
    if (!a_bytes && a_count) return E_POINTER;
    return Guarded(m_error, "clsFrame::parseBytes", [&] { m_frame->parseBytes(std::span(a_bytes, a_count)); });
  }
  HRESULT getBytes(IBlob** a_ppBytes) noexcept override {
    return Out(a_ppBytes, [&] {
      std::vector<std::uint8_t> bytes;
      m_frame->getBytes(bytes);
      return std::string(bytes.begin(), bytes.end());
    });
  }
  HRESULT get_TextEncoding(std::uint8_t* a_pEnc) noexcept override {
    if (!a_pEnc) return E_POINTER;
    return Guarded(m_error, "clsFrame::TextEncoding", [&] { *a_pEnc = m_frame->TextEncoding(); });
  }
  HRESULT put_TextEncoding(std::uint8_t a_enc) noexcept override {
    return Guarded(m_error, "clsFrame::TextEncoding", [&] { m_frame->TextEncoding(a_enc); });
  }
  HRESULT get_Data(IBlob** a_ppValue) noexcept override {
    return Out(a_ppValue, [&] { return m_frame->Data(); });
  }
  HRESULT put_Data(const char* a_sData, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "clsFrame::Data", [&] { m_frame->Data(Text(a_sData, a_len)); });
  }

 protected:
  virtual const GUID& OwnIid() const noexcept = 0;

  // Common path of the frame getters that return a blob. The output is nulled first, then the
  // getter's string moves into a new blob whose single reference belongs to the caller. A TagError
  // keeps its own source text; other exceptions are recorded under the general name "clsFrame",
  // whichever getter failed.
  template <class Getter>
  HRESULT Out(IBlob** out, Getter&& getter) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded(m_error, "clsFrame", [&] { MakeBlob(getter(), out); });
  }

  std::unique_ptr<core::clsFrame> m_frame;
  LastError m_error;
};

class FrameBaseObject final : public FrameObject<_clsFrame> {
 public:
  FrameBaseObject() : FrameObject(core::kKindNone) {}

 protected:
  const GUID& OwnIid() const noexcept override { return IID__clsFrame; }
};

class TextFrameObject final : public FrameObject<_clsText_Frame> {
 public:
  TextFrameObject() : FrameObject(core::kKindText) {}

 protected:
  const GUID& OwnIid() const noexcept override { return IID__clsText_Frame; }
};

class WebFrameObject final : public FrameObject<_clsWeb_Frame> {
 public:
  WebFrameObject() : FrameObject(core::kKindWeb) {}
  HRESULT get_Description(IBlob** a_ppValue) noexcept override {
    return Out(a_ppValue, [&] { return m_frame->Description(); });
  }
  HRESULT put_Description(const char* a_sDesc, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "Web_Frame::Description", [&] { m_frame->Description(Text(a_sDesc, a_len)); });
  }

 protected:
  const GUID& OwnIid() const noexcept override { return IID__clsWeb_Frame; }
};

class CommentFrameObject final : public FrameObject<_clsComment_Frame> {
 public:
  CommentFrameObject() : FrameObject(core::kKindComment) {}
  HRESULT get_Language(IBlob** a_ppValue) noexcept override {
    return Out(a_ppValue, [&] { return m_frame->Language(); });
  }
  HRESULT put_Language(const char* a_sLang, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "Comment_Frame::Language", [&] { m_frame->Language(Text(a_sLang, a_len)); });
  }
  HRESULT get_Description(IBlob** a_ppValue) noexcept override {
    return Out(a_ppValue, [&] { return m_frame->Description(); });
  }
  HRESULT put_Description(const char* a_sDesc, std::uint32_t a_len) noexcept override {
    return Guarded(m_error, "Comment_Frame::Description", [&] { m_frame->Description(Text(a_sDesc, a_len)); });
  }

 protected:
  const GUID& OwnIid() const noexcept override { return IID__clsComment_Frame; }
};

// The new object starts at one reference. A successful query raises that to 2 and Release brings
// it back to 1, held by the caller; if riid is refused, Release reaches 0 and the object is
// deleted.
template <class Object>
HRESULT Hand(const GUID& riid, void** ppv) {
  auto* object = new Object();  // owned by its reference count from here on
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();  // the caller's reference, if any, keeps it alive
  return hr;
}

}  // namespace

// Has to list the same ids as CreateObject: an id missing here gets no factory from
// DllGetClassObject, while one missing there fails only at CreateInstance.
bool IsServedClass(const GUID& clsid) noexcept {
  return clsid == CLSID_clsID3v2 || clsid == CLSID_clsFrame || clsid == CLSID_clsText_Frame ||
         clsid == CLSID_clsWeb_Frame || clsid == CLSID_clsComment_Frame;
}

// Being noexcept, it must catch what the constructors throw, since an escaping exception would end
// the process. The output is nulled beforehand, so a failed construction leaves null there.
HRESULT CreateObject(const GUID& clsid, const GUID& riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  try {
    if (clsid == CLSID_clsID3v2) return Hand<ID3v2Object>(riid, ppv);
    if (clsid == CLSID_clsFrame) return Hand<FrameBaseObject>(riid, ppv);
    if (clsid == CLSID_clsText_Frame) return Hand<TextFrameObject>(riid, ppv);
    if (clsid == CLSID_clsWeb_Frame) return Hand<WebFrameObject>(riid, ppv);
    if (clsid == CLSID_clsComment_Frame) return Hand<CommentFrameObject>(riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace brantag::component
