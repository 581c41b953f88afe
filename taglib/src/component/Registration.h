// The per-user record of which library serves which class id.
#pragma once

#include <string>

#include "brantag/brantag.h"

namespace brantag::component {

std::string GuidToString(const GUID& g);
// $XDG_CONFIG_HOME/Tessarine/components.conf, $HOME/.config/... when unset.
std::string RegistrationFilePath();
// Full path of the loaded library file that holds this code.
std::string ThisLibraryPath();

HRESULT RegisterClasses() noexcept;
HRESULT UnregisterClasses() noexcept;

}  // namespace brantag::component
