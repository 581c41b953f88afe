// One language component: answers GetResourceString(id) with the UTF-8 text of a number.
#include <algorithm>
#include <iterator>

namespace {
struct Entry {
    int id;
    const char* text;
};

// LANGUAGE_TEXTS names the file with the entries and is set by the build, one language per
// component.
constexpr Entry kTexts[] = {
#include LANGUAGE_TEXTS
};

constexpr bool sortedById()
{
    // Equal neighbours fail too, so a duplicate number does not compile.
    for (std::size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].id >= kTexts[i].id)
            return false;
    return true;
}
static_assert(sortedById(), "texts must be listed by rising number");
} // namespace

extern "C" __attribute__((visibility("default"))) const char* GetResourceString(int id)
{
    const Entry* end = std::end(kTexts);
    // The binary search relies on the order asserted above; an unknown number yields nullptr.
    const Entry* it = std::lower_bound(std::begin(kTexts), end, id, [](const Entry& e, int v) { return e.id < v; });
    return (it != end && it->id == id) ? it->text : nullptr;
}
