// The four entry points of the component server; nothing else leaves the library.
#include "ComBase.h"
#include "Objects.h"
#include "Registration.h"

namespace brantag::component {

namespace {

// Creates objects of the one class fixed at construction. CreateInstance only passes the stored id
// on to CreateObject, so the same factory type works for each id that IsServedClass accepts.
class ClassFactory final : public RefCounted<IClassFactory> {
 public:
  explicit ClassFactory(const GUID& clsid) : m_clsid(clsid) {}
  HRESULT QueryInterface(const GUID& riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* a_pOuter, const GUID& riid, void** ppv) noexcept override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (a_pOuter) return CLASS_E_NOAGGREGATION;
    return CreateObject(m_clsid, riid, ppv);
  }
  // Locks go into the same counter as live objects, so a client that holds one lock and no object
  // still gets S_FALSE from DllCanUnloadNow.
  HRESULT LockServer(bool a_bLock) noexcept override {
    if (a_bLock)
      ServerUsage().fetch_add(1);
    else
      ServerUsage().fetch_sub(1);
    return S_OK;
  }

 private:
  GUID m_clsid;
};

}  // namespace

}  // namespace brantag::component

using namespace brantag;

BRANTAG_ENTRY HRESULT DllGetClassObject(const GUID* rclsid, const GUID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!rclsid || !riid) return E_INVALIDARG;
  if (!component::IsServedClass(*rclsid)) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    auto* factory = new component::ClassFactory(*rclsid);  // owned by its reference count
    const HRESULT hr = factory->QueryInterface(*riid, ppv);
    // Gives up the construction reference. After a successful query the count falls from 2 to 1
    // and the caller owns the factory; after E_NOINTERFACE it falls from 1 to 0 and the factory
    // deletes itself.
    factory->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

BRANTAG_ENTRY HRESULT DllCanUnloadNow() { return component::ServerUsage().load() == 0 ? S_OK : S_FALSE; }

BRANTAG_ENTRY HRESULT DllRegisterServer() { return component::RegisterClasses(); }

BRANTAG_ENTRY HRESULT DllUnregisterServer() { return component::UnregisterClasses(); }
