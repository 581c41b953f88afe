/*
 * Maps error numbers to message text and throws them as TagError. Library codes are offset by
 * kObjectErrorBase and have their placeholders filled in, while runtime numbers are thrown as they
 * are. System call failures are first folded into the runtime numbers, with the path and the
 * system's reason added. The two lookups return views of string literals, so the raisers copy the
 * text before changing it.
 */
#include "ErrConsts.h"

#include <cerrno>
#include <cstring>

namespace brantag::core {

// An unlisted n gives an empty text, so RaiseError still throws for it, with an empty description.
std::string_view ErrorMessage(int n) {
  switch (n) {
    case 101: return "The field ID, %ID%, supplied is invalid.";
    case 102: return "The frame ID, %ID%, supplied is invalid.";
    case 103: return "The frame object supplied is invalid.";
    case 104: return "The data supplied does not make a valid comment frame.";
    case 105: return "The data supplied does not make a valid text frame";
    case 106: return "The data supplied does not make a valid web frame.";
    case 107: return "The flag data supplied is either invalid or out of an acceptable range.";
    case 108: return "An unknown frame ID (%FRAMEID%)  was supplied.";
    case 109: return "The file, %FILE%, was not found.";
    case 110: return "The frame header data is of an incorrect size.";
    case 111: return "The file %FILE%, is read only";
    case 112: return "The file %FILE% has an invalid file size.";
    case 113: return "The source array and destination array are not the same size";
    case 114: return "The file %FILE% holds an ID3v2 tag of a kind this library cannot read; it was left unchanged.";
    case 1000: return "The replace array size does not match the with array";
    default: return "";
  }
}

void RaiseError(int n, std::string_view source, std::initializer_list<std::string_view> placeholders,
                std::initializer_list<std::string_view> values) {
  std::string message(ErrorMessage(n));
  if (placeholders.size() != 0 || values.size() != 0) {
    // A length mismatch replaces the caller's error: its code n and source are lost.
    if (placeholders.size() != values.size())
      throw TagError(kObjectErrorBase + 1000, "RaiseError", std::string(ErrorMessage(1000)));
    auto value = values.begin();
    for (std::string_view placeholder : placeholders) {
      // An empty placeholder would match at every position and the loop below would never end. Its
      // value is still stepped over, which keeps the later pairs aligned.
      if (!placeholder.empty()) {
        // Replacement text may contain the placeholder itself; never rescan it.
        std::string::size_type pos = 0;
        while ((pos = message.find(placeholder, pos)) != std::string::npos) {
          message.replace(pos, placeholder.size(), *value);
          // With code 109 and the value "a.mp3", %FILE% is found at 10 and the search resumes at
          // 15.
          pos += value->size();
        }
      }
      ++value;
    }
  }
  // The sum is negative as a signed number: code 109 gives 0x8004006D.
  throw TagError(kObjectErrorBase + n, std::string(source), std::move(message));
}

std::string_view RuntimeMessage(std::int32_t number) {
  switch (number) {
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrSubscript: return "Subscript out of range";
    case kErrFileNotFound: return "File not found";
    case kErrDeviceIO: return "Device I/O error";
    case kErrDiskFull: return "Disk full";
    case kErrPermission: return "Permission denied";
    case kErrPathAccess: return "Path/File access error";
    default: return "Application-defined or object-defined error";
  }
}

void RaiseRuntime(std::int32_t number, std::string_view source) {
  throw TagError(number, std::string(source), std::string(RuntimeMessage(number)));
}

void RaiseErrno(int err, std::string_view source, std::string_view path) {
  std::int32_t number;
  switch (err) {
    case ENOENT:
    case ENOTDIR: number = kErrFileNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: number = kErrPermission; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: number = kErrDiskFull; break;
    case EIO: number = kErrDeviceIO; break;
    case ENOMEM: number = kErrOutOfMemory; break;
    // EEXIST, for one, ends here and is raised as 75.
    default: number = kErrPathAccess; break;
  }
  // A full disk gives "Disk full (", the path, ": ", the system's text and ")".
  std::string description(RuntimeMessage(number));
  description += " (";
  description += path;
  description += ": ";
  description += std::strerror(err);
  description += ")";
  throw TagError(number, std::string(source), std::move(description));
}

}  // namespace brantag::core
