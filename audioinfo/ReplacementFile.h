#pragma once
// The new contents of an existing file, written beside it and put in its place by one
// rename, so that a failure or a kill leaves the old file whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace audioinfo {

// Temporary files are short hidden names in the file's folder, "." + 16 hex digits of a
// hash of the file's name + "-" + slot + ".tagtmp" (the tag library names its own the
// same way): a 255-byte file name still leaves room, no scan takes one for music, and the
// next write of the same file finds what a killed write left.
inline constexpr int kReplacementSlots = 8;
std::string replacementName(const std::string& target, int slot);
// Whether a file name (no folder) is such a temporary name.
bool isReplacementName(std::string_view name);
// Removes the temporary files of the target's slots that no running write holds.
void removeStaleReplacements(const std::string& target);

class ReplacementFile {
public:
    // Creates the temporary file (exclusively, locked until it has taken the target's
    // place) for `target`, a path to an existing regular file, links resolved.
    explicit ReplacementFile(std::string target);
    ~ReplacementFile(); // removes the temporary file unless it was committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool write(const void* data, std::size_t size);
    // Gives the new file the target's mode and owner, flushes it and renames it over the target.
    bool commit();
    // errno of the first failure, 0 when none.
    int error() const { return m_error; }
    std::string errorString() const;

private:
    bool fail(int err);

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
};

} // namespace audioinfo
