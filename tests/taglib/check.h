// A small assertion harness: TEST(name) { CHECK(...); }, main from RunAll.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace check {

// Collects test functions while static objects are initialised, then runs them one after another
// in one process. TEST defines a static Registrar whose constructor adds the function to a shared
// list, and RunAll walks that list. The checking macros report through Fail, which raises a shared
// failure counter that is not reset between cases. CHECK and CHECK_EQ let the case continue, while
// REQUIRE throws Abort, which RunAll catches before moving on to the next case.
struct Case {
  const char* name;
  void (*fn)();
};

inline std::vector<Case>& Cases() {
  // A function-local static is built on first use, so Registrars may run during static
  // initialisation in any order.
  static std::vector<Case> cases;
  return cases;
}
inline int& Failures() {
  static int failures = 0;
  return failures;
}

struct Registrar {
  Registrar(const char* name, void (*fn)()) { Cases().push_back({name, fn}); }
};

// Ends the current test case (REQUIRE).
struct Abort {};

template <class T>
std::string Show(const T& v) {
  std::ostringstream os;
  // Branch order matters: without the earlier cases for bool and std::uint8_t, streaming would
  // print true as 1 and a byte as a raw character.
  if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    os << "[";
    for (std::size_t i = 0; i < v.size() && i < 64; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X", v[i]);
      os << (i ? " " : "") << b;
    }
    if (v.size() > 64) os << " ... (" << v.size() << " bytes)";
    os << "]";
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    os << '"';
    // Embedded NULs are spelled out, since a stray terminator would otherwise be invisible in a
    // mismatch.
    for (char c : std::string_view(v)) {
      if (c == '\0')
        os << "\\0";
      else
        os << c;
    }
    os << '"';
  } else if constexpr (std::is_same_v<T, bool>) {
    os << (v ? "true" : "false");
  } else if constexpr (std::is_enum_v<T>) {
    os << static_cast<long long>(v);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    os << static_cast<int>(v);
  } else if constexpr (requires(std::ostream& o) { o << v; }) {
    os << v;
  } else {
    os << "<" << sizeof(T) << "-byte value>";
  }
  return os.str();
}

inline void Fail(const char* file, int line, const std::string& what) {
  ++Failures();
  std::fprintf(stderr, "%s:%d: FAILED: %s\n", file, line, what.c_str());
}

inline int RunAll(int argc, char** argv) {
  int ran = 0;
  for (const Case& c : Cases()) {
    // An optional first argument runs only the cases with exactly that name.
    if (argc > 1 && std::string_view(argv[1]) != c.name) continue;
    ++ran;
    const int before = Failures();
    try {
      c.fn();
    } catch (const Abort&) {
    } catch (const std::exception& e) {
      Fail(c.name, 0, std::string("unexpected exception: ") + e.what());
    } catch (...) {
      Fail(c.name, 0, "unexpected exception");
    }
    std::fprintf(stderr, "[%s] %s\n", Failures() == before ? " ok " : "FAIL", c.name);
  }
  std::fprintf(stderr, "%d cases, %d failed checks\n", ran, Failures());
  // Running no case counts as failure, so a misspelled case name cannot pass.
  return (Failures() == 0 && ran > 0) ? 0 : 1;
}

}  // namespace check

#define TEST(name)                                                \
  static void name();                                             \
  static const check::Registrar name##_registrar(#name, &name); \
  static void name()

#define CHECK(cond) \
  ((cond) ? (void)0 : check::Fail(__FILE__, __LINE__, "CHECK(" #cond ")"))

// Because it throws, this also ends the case from inside a helper function; code after it may rely
// on the condition.
#define REQUIRE(cond)                                        \
  do {                                                       \
    if (!(cond)) {                                           \
      check::Fail(__FILE__, __LINE__, "REQUIRE(" #cond ")"); \
      throw check::Abort{};                                  \
    }                                                        \
  } while (0)

// Each operand is bound once, so a call with side effects is not repeated when the failure text is
// built.
#define CHECK_EQ(a, b)                                                                                   \
  do {                                                                                                   \
    const auto& check_a_ = (a);                                                                          \
    const auto& check_b_ = (b);                                                                          \
    if (!(check_a_ == check_b_))                                                                         \
      check::Fail(__FILE__, __LINE__,                                                                    \
                  "CHECK_EQ(" #a ", " #b "): " + check::Show(check_a_) + " != " + check::Show(check_b_)); \
  } while (0)

#define TEST_MAIN \
  int main(int argc, char** argv) { return check::RunAll(argc, argv); }
