// Program side of Brantag, header only: loads libbrantag.so, creates objects
// through its class factory and wraps them so that a failure becomes a C++
// exception of the program's own.
//
//   brantag::ID3v2 tag = brantag::ID3v2::Create();   // throws brantag::LoadError
//   tag.ReadTag(path);                               // throws brantag::Error
//   if (tag.HasTag()) title = tag.GetFrameValue(brantag::eTitle);
//   tag.SetFrameValue(brantag::eArtist, "Ärzte");
//   tag.WriteTag(path);                              // a_bIgnoreReadOnly = true
//   tag.ReadTagFrom(openFile, path, true);           // false: the library predates it
//
// The library is found through the registration file (see brantag.h); when
// that has no entry for the class, or the entry does not load, libbrantag.so
// beside the running executable is used. The program needs no link to the
// library: only libdl.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "brantag/brantag.h"

namespace brantag {

// A failure reported by the library: number, source and description as the
// library gives them (number vbObjectError + n for its own errors).
class Error : public std::runtime_error {
 public:
  Error(std::int32_t number, std::string source, std::string description)
      : std::runtime_error(description), m_number(number), m_source(std::move(source)),
        m_description(std::move(description)) {}
  std::int32_t Number() const noexcept { return m_number; }
  const std::string& Source() const noexcept { return m_source; }
  const std::string& Description() const noexcept { return m_description; }

 private:
  std::int32_t m_number;
  std::string m_source;
  std::string m_description;
};

// The library could not be found, loaded or asked for an object.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Holds one reference to a library object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  static ComPtr Attach(T* p) {
    ComPtr c;
    c.m_p = p;
    return c;
  }
  ComPtr(const ComPtr& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  ~ComPtr() { reset(); }
  void reset() noexcept {
    if (m_p) std::exchange(m_p, nullptr)->Release();
  }
  T* get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  // For out parameters: releases what is held and hands out the slot.
  T** put() noexcept {
    reset();
    return &m_p;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

 private:
  T* m_p = nullptr;
};

namespace client_detail {

inline std::string GuidText(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

inline std::string RegistrationFile() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    return {};
  return base + "/" + kRegistrationFolder + "/" + kRegistrationFileName;
}

// The library path registered for the class, or "".
inline std::string RegisteredPath(const GUID& clsid) {
  const std::string file = RegistrationFile();
  if (file.empty()) return {};
  std::ifstream in(file);
  const std::string key = GuidText(clsid);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq);
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!k.empty() && std::isspace(static_cast<unsigned char>(k.back()))) k.pop_back();
    if (k == key) {
      std::string path = line.substr(eq + 1);
      while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
      return path;
    }
  }
  return {};
}

inline std::string ExecutableFolder() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

}  // namespace client_detail

// One loaded copy of the library. Unloaded when the last Module goes, if
// the library then holds no objects (DllCanUnloadNow).
class Module {
 public:
  // Loads the library file at path; LoadError with the loader's reason when
  // it is missing or is not a Brantag component server.
  static std::shared_ptr<Module> Load(const std::string& path) {
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      throw LoadError("The tag library " + path + " could not be loaded: " + (why ? why : "unknown reason"));
    }
    auto module = std::shared_ptr<Module>(new Module(handle, path));
    module->m_getClassObject = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(handle, "DllGetClassObject"));
    module->m_canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(handle, "DllCanUnloadNow"));
    module->m_register = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(handle, "DllRegisterServer"));
    module->m_unregister = reinterpret_cast<PFN_DllUnregisterServer>(::dlsym(handle, "DllUnregisterServer"));
    if (!module->m_getClassObject || !module->m_canUnloadNow)
      throw LoadError("The file " + path + " is not a Brantag component server (entry points missing).");
    return module;
  }

  // The library serving the class: the registered one, else the one beside
  // the executable. The message names every place tried.
  static std::shared_ptr<Module> LoadFor(const GUID& clsid) {
    std::string tried;
    const std::string registered = client_detail::RegisteredPath(clsid);
    if (!registered.empty()) {
      try {
        return Load(registered);
      } catch (const LoadError& e) {
        tried = std::string(e.what()) + " ";
      }
    }
    const std::string folder = client_detail::ExecutableFolder();
    const std::string beside = (folder.empty() ? std::string(".") : folder) + "/" + kLibraryFileName;
    try {
      return Load(beside);
    } catch (const LoadError& e) {
      throw LoadError(tried + e.what() + " (class " + client_detail::GuidText(clsid) + ")");
    }
  }

  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (!m_canUnloadNow || m_canUnloadNow() == S_OK) ::dlclose(m_handle);
    // Objects still alive keep the code mapped; it stays loaded for the process.
  }

  const std::string& Path() const { return m_path; }
  HRESULT CanUnloadNow() const { return m_canUnloadNow(); }
  HRESULT RegisterServer() const { return m_register ? m_register() : E_NOTIMPL; }
  HRESULT UnregisterServer() const { return m_unregister ? m_unregister() : E_NOTIMPL; }

  // A new object of the class through the library's class factory.
  template <class Interface>
  ComPtr<Interface> Create(const GUID& clsid, const GUID& iid) const {
    ComPtr<IClassFactory> factory;
    HRESULT hr = m_getClassObject(&clsid, &IID_IClassFactory, factory.put_void());
    if (Failed(hr) || !factory)
      throw LoadError("The tag library " + m_path + " does not serve the class " + client_detail::GuidText(clsid) +
                      " (error " + Hex(hr) + ").");
    ComPtr<Interface> object;
    hr = factory->CreateInstance(nullptr, iid, object.put_void());
    if (Failed(hr) || !object)
      throw LoadError("The tag library " + m_path + " could not create an object of the class " +
                      client_detail::GuidText(clsid) + " (error " + Hex(hr) + ").");
    return object;
  }

 private:
  Module(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
  static std::string Hex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
  }

  void* m_handle;
  std::string m_path;
  PFN_DllGetClassObject m_getClassObject = nullptr;
  PFN_DllCanUnloadNow m_canUnloadNow = nullptr;
  PFN_DllRegisterServer m_register = nullptr;
  PFN_DllUnregisterServer m_unregister = nullptr;
};

// Turns a failed member call into brantag::Error with the object's error info.
template <class T>
void ThrowIfFailed(HRESULT hr, T* object, const char* member) {
  if (Succeeded(hr)) return;
  ComPtr<IErrorInfo> info;
  if (object && object->GetErrorInfo(info.put()) == S_OK && info)
    throw Error(info->Number(), info->Source(), info->Description());
  throw Error(hr, member, "Call failed without error information");
}

inline std::string TakeBlob(ComPtr<IBlob>& blob) {
  return blob ? std::string(blob->Data(), blob->Size()) : std::string();
}

// The tag object with the members of clsID3v2, failures thrown as brantag::Error.
class ID3v2 {
 public:
  // Loads the library (see the top of this file) and creates the object.
  static ID3v2 Create() {
    auto module = Module::LoadFor(CLSID_clsID3v2);
    return ID3v2(module, module->Create<_clsID3v2>(CLSID_clsID3v2, IID__clsID3v2));
  }
  static ID3v2 Create(const std::shared_ptr<Module>& module) {
    return ID3v2(module, module->Create<_clsID3v2>(CLSID_clsID3v2, IID__clsID3v2));
  }

  bool HasTag() const {
    bool has = false;
    ThrowIfFailed(m_object->get_HasTag(&has), m_object.get(), "clsID3v2::HasTag");
    return has;
  }
  void ReadTag(const std::string& a_sfile) {
    ThrowIfFailed(m_object->ReadTag(a_sfile.c_str()), m_object.get(), "ID3v2::ReadTag");
  }
  // ReadTag on a file the program has open, read through `source` (see
  // _clsID3v2_2::ReadTagFrom); with skipPictures the pictures the read passes
  // over are left out of the frames. False, with nothing read, when the
  // loaded library is older and does not serve it.
  bool ReadTagFrom(IFileBytes& source, const std::string& a_sfile, bool skipPictures) {
    if (!m_second) return false;
    ThrowIfFailed(m_second->ReadTagFrom(&source, a_sfile.c_str(), skipPictures ? eSkipPictures : eReadWhole),
                  m_second.get(), "ID3v2::ReadTag");
    return true;
  }
  void WriteTag(const std::string& a_sfile, bool a_bIgnoreReadOnly = true) {
    ThrowIfFailed(m_object->WriteTag(a_sfile.c_str(), a_bIgnoreReadOnly), m_object.get(), "clsID3v2::WriteTag");
  }
  void RemoveTag(const std::string& a_sfile, bool a_bIgnoreReadOnly = true) {
    ThrowIfFailed(m_object->RemoveTag(a_sfile.c_str(), a_bIgnoreReadOnly), m_object.get(), "clsID3v2::RemoveTag");
  }
  std::string GetFrameValue(eID3FrameIDs a_eFrameID) const {
    ComPtr<IBlob> value;
    ThrowIfFailed(m_object->GetFrameValue(a_eFrameID, value.put()), m_object.get(), "clsID3v2::GetFrameValue");
    return TakeBlob(value);
  }
  void SetFrameValue(eID3FrameIDs a_eFrameID, std::string_view a_sData) {
    ThrowIfFailed(m_object->SetFrameValue(a_eFrameID, a_sData.data(), static_cast<std::uint32_t>(a_sData.size())),
                  m_object.get(), "clsID3v2::SetFrameValue");
  }
  void CommentLanguage(std::string_view a_sLang) {
    ThrowIfFailed(m_object->put_CommentLanguage(a_sLang.data(), static_cast<std::uint32_t>(a_sLang.size())),
                  m_object.get(), "clsID3v2::CommentLanguage");
  }

  _clsID3v2* Raw() const { return m_object.get(); }
  const std::shared_ptr<Module>& Library() const { return m_module; }

 private:
  ID3v2(std::shared_ptr<Module> module, ComPtr<_clsID3v2> object)
      : m_module(std::move(module)), m_object(std::move(object)) {
    // An older library answers E_NOINTERFACE and m_second stays empty.
    if (Failed(m_object->QueryInterface(IID__clsID3v2_2, m_second.put_void()))) m_second.reset();
  }

  // Declared first so that it is destroyed last: the object goes before the library.
  std::shared_ptr<Module> m_module;
  ComPtr<_clsID3v2> m_object;
  ComPtr<_clsID3v2_2> m_second;  // the same object's second interface, when served
};

}  // namespace brantag
