// The component objects: the tag class and the three frame kinds, each a
// thin shell around the library's own classes.
#pragma once

#include "brantag/brantag.h"

namespace brantag::component {

// Creates an object of the class id, answering riid. CLASS_E_CLASSNOTAVAILABLE
// for a class id the library does not serve.
HRESULT CreateObject(const GUID& clsid, const GUID& riid, void** ppv) noexcept;
bool IsServedClass(const GUID& clsid) noexcept;

}  // namespace brantag::component
