// Reference counting, the server's live-object count and error info for
// the component objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "../ErrConsts.h"
#include "brantag/brantag.h"

namespace brantag::component {

// Objects alive plus LockServer locks; DllCanUnloadNow answers S_OK at zero.
std::atomic<long>& ServerUsage();

// Counts itself among the live objects for as long as it exists.
struct LiveObject {
  LiveObject() noexcept { ServerUsage().fetch_add(1); }
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;
  ~LiveObject() { ServerUsage().fetch_sub(1); }
};

// Implements IUnknown's counting for a final class; QueryInterface is the class's own.
template <class Interface>
class RefCounted : public Interface {
 public:
  std::uint32_t AddRef() noexcept override { return ++m_refs; }
  std::uint32_t Release() noexcept override {
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  std::atomic<std::uint32_t> m_refs{1};
  LiveObject m_live;
};

class Blob final : public RefCounted<IBlob> {
 public:
  explicit Blob(std::string value) : m_value(std::move(value)) {}
  HRESULT QueryInterface(const GUID& riid, void** ppv) noexcept override;
  const char* Data() const noexcept override { return m_value.c_str(); }
  std::uint32_t Size() const noexcept override { return static_cast<std::uint32_t>(m_value.size()); }

 private:
  std::string m_value;
};

class ErrorInfo final : public RefCounted<IErrorInfo> {
 public:
  ErrorInfo(std::int32_t number, std::string source, std::string description)
      : m_number(number), m_source(std::move(source)), m_description(std::move(description)) {}
  HRESULT QueryInterface(const GUID& riid, void** ppv) noexcept override;
  std::int32_t Number() const noexcept override { return m_number; }
  const char* Source() const noexcept override { return m_source.c_str(); }
  const char* Description() const noexcept override { return m_description.c_str(); }

 private:
  std::int32_t m_number;
  std::string m_source;
  std::string m_description;
};

// The last failure of one object.
class LastError {
 public:
  void Clear() noexcept { m_set = false; }
  HRESULT Set(std::int32_t number, std::string_view source, std::string_view description) noexcept;
  HRESULT Get(IErrorInfo** out) const noexcept;

 private:
  bool m_set = false;
  std::int32_t m_number = 0;
  std::string m_source;
  std::string m_description;
};

HRESULT HResultOf(std::int32_t number) noexcept;

// Runs a member's body; no exception gets past it.
template <class Body>
HRESULT Guarded(LastError& error, std::string_view source, Body&& body) noexcept {
  error.Clear();
  try {
    body();
    return S_OK;
  } catch (const core::TagError& e) {
    return error.Set(e.Number(), e.Source(), e.Description());
  } catch (const std::bad_alloc&) {
    return error.Set(core::kErrOutOfMemory, source, core::RuntimeMessage(core::kErrOutOfMemory));
  } catch (const std::exception& e) {
    error.Set(core::kErrPathAccess, source, e.what());
    return E_FAIL;
  } catch (...) {
    error.Set(core::kErrPathAccess, source, "Unexpected failure");
    return E_FAIL;
  }
}

// Hands a new text out as an IBlob.
HRESULT MakeBlob(std::string value, IBlob** out);

}  // namespace brantag::component
