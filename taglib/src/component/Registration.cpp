/*
 * Keeps a per-user text file of lines that pair a class id with a library path. Registering and
 * unregistering both read the file, drop the lines whose key is one of the ids in kClasses and
 * write the rest back; registering also appends fresh lines pointing at the library that holds
 * this code. Lines with other keys pass through in their order. Exceptions and failed steps come
 * back as SELFREG_E_CLASS, so none leave the two entry points.
 */
#include "Registration.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "../FileFunctions.h"

namespace brantag::component {

namespace {

constexpr const GUID* kClasses[] = {&CLSID_clsID3v2, &CLSID_clsFrame, &CLSID_clsText_Frame, &CLSID_clsWeb_Frame,
                                    &CLSID_clsComment_Frame};

// Compares the text before the first '=' with the class ids, ignoring case. The key is upper-cased
// because GuidToString prints upper-case hex, so a line edited to lower case still matches. A line
// without '=' is not ours and is kept.
bool IsOurClassLine(const std::string& line) {
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string key = line.substr(0, eq);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const GUID* g : kClasses)
    if (key == GuidToString(*g)) return true;
  return false;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Creates each missing level in turn: "/home/u/.config" tries "/home", "/home/u", then the whole
// path. Starting at 1 skips the leading slash, which would give an empty name. EEXIST counts as
// success.
bool MakeFolders(const std::string& folder) {
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos == folder.size() || folder[pos] == '/') {
      const std::string part = folder.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Written through a new file and a rename, as every file we change.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) return false;
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  const std::string temp = core::GetNewFileName(path);
  core::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) return false;
  bool ok = ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd.get()) == 0;
  // close comes first in the expression so that it runs even after a failed write; its own failure
  // also stops the rename.
  ok = fd.close() && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string GuidToString(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::string RegistrationFilePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/" + kRegistrationFolder + "/" + kRegistrationFileName;
}

std::string ThisLibraryPath() {
  Dl_info info{};
  // The address of this function lets dladdr find the loaded file that contains it, whichever
  // program loaded it.
  if (::dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

HRESULT RegisterClasses() noexcept {
  try {
    const std::string file = RegistrationFilePath();
    const std::string library = ThisLibraryPath();
    if (file.empty() || library.empty()) return SELFREG_E_CLASS;
    std::vector<std::string> lines;
    for (auto& line : ReadLines(file))
      if (!IsOurClassLine(line)) lines.push_back(line);
    // With the old lines already dropped, registering twice still leaves one line per class, now
    // with the current path.
    for (const GUID* g : kClasses) lines.push_back(GuidToString(*g) + "=" + library);
    return WriteLines(file, lines) ? S_OK : SELFREG_E_CLASS;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT UnregisterClasses() noexcept {
  try {
    const std::string file = RegistrationFilePath();
    if (file.empty()) return SELFREG_E_CLASS;
    struct stat st;
    // Without this early return, WriteLines would create the folders and an empty file just to
    // remove nothing.
    if (::stat(file.c_str(), &st) != 0) return S_OK;  // nothing recorded
    std::vector<std::string> lines;
    for (auto& line : ReadLines(file))
      if (!IsOurClassLine(line)) lines.push_back(line);
    return WriteLines(file, lines) ? S_OK : SELFREG_E_CLASS;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

}  // namespace brantag::component
