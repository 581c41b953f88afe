// The library's numbered errors and the string table behind them.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brantag::core {

inline constexpr std::int32_t kObjectErrorBase = static_cast<std::int32_t>(0x80040000u);

// A raised error. Library errors carry kObjectErrorBase + n, other failures
// their runtime number (6, 9, 53, 70, ...).
class TagError : public std::exception {
 public:
  TagError(std::int32_t number, std::string source, std::string description)
      : m_number(number), m_source(std::move(source)), m_description(std::move(description)) {}
  std::int32_t Number() const noexcept { return m_number; }
  const std::string& Source() const noexcept { return m_source; }
  const std::string& Description() const noexcept { return m_description; }
  const char* what() const noexcept override { return m_description.c_str(); }

 private:
  std::int32_t m_number;
  std::string m_source;
  std::string m_description;
};

// Message of library code n (101..114, 1000), placeholders not replaced.
std::string_view ErrorMessage(int n);

// Raises kObjectErrorBase + n with the message of n, every occurrence of
// placeholder i replaced by value i. Lists of unequal length raise code 1000.
[[noreturn]] void RaiseError(int n, std::string_view source,
                             std::initializer_list<std::string_view> placeholders = {},
                             std::initializer_list<std::string_view> values = {});

// Runtime failures that are not the library's own.
inline constexpr std::int32_t kErrOverflow = 6;
inline constexpr std::int32_t kErrOutOfMemory = 7;
inline constexpr std::int32_t kErrSubscript = 9;
inline constexpr std::int32_t kErrFileNotFound = 53;
inline constexpr std::int32_t kErrDeviceIO = 57;
inline constexpr std::int32_t kErrDiskFull = 61;
inline constexpr std::int32_t kErrPermission = 70;
inline constexpr std::int32_t kErrPathAccess = 75;

std::string_view RuntimeMessage(std::int32_t number);
[[noreturn]] void RaiseRuntime(std::int32_t number, std::string_view source);
// A failed system call on a path: errno picks the runtime number; the
// description adds the path and the system's reason.
[[noreturn]] void RaiseErrno(int err, std::string_view source, std::string_view path);

}  // namespace brantag::core
