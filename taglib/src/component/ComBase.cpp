/*
 * Supplies the shared usage counter, two read-only value objects and the error record that an
 * object keeps for its client. A failing call stores its number and texts through Set, which
 * returns the HRESULT to pass on; Get later copies them into a fresh ErrorInfo. New objects start
 * with one reference, so they go to the caller without a further AddRef.
 */
#include "ComBase.h"

namespace brantag::component {

std::atomic<long>& ServerUsage() {
  static std::atomic<long> usage{0};
  return usage;
}

HRESULT Blob::QueryInterface(const GUID& riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IBlob) {
    *ppv = static_cast<IBlob*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT ErrorInfo::QueryInterface(const GUID& riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
    *ppv = static_cast<IErrorInfo*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT HResultOf(std::int32_t number) noexcept {
  // The library's own numbers already are failure codes.
  return number < 0 ? number : HResultFromRuntimeError(number);
}

HRESULT LastError::Set(std::int32_t number, std::string_view source, std::string_view description) noexcept {
  try {
    m_source.assign(source);
    m_description.assign(description);
  } catch (...) {
    // If copying the texts fails, both are emptied, but the number is still recorded and returned.
    m_source.clear();
    m_description.clear();
  }
  m_number = number;
  m_set = true;
  return HResultOf(number);
}

HRESULT LastError::Get(IErrorInfo** out) const noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!m_set) return S_FALSE;
  try {
    *out = new ErrorInfo(m_number, m_source, m_description);  // owned by its reference count
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT MakeBlob(std::string value, IBlob** out) {
  if (!out) return E_POINTER;
  *out = new Blob(std::move(value));  // owned by its reference count
  return S_OK;
}

}  // namespace brantag::component
