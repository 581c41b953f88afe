#pragma once
#include <new>
#include <utility>

namespace platform {

// A program-wide object made on first use whose destructor never runs among the static
// objects. Qt ends the program with exit() when its display goes away; the static objects'
// destructors then run after Qt's own are gone, and one that closes a Qt resource crashes.
// What such an object holds is released in order by the program instead.
template <class T>
class NeverDestroyed {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

} // namespace platform
