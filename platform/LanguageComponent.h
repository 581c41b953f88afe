#pragma once
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// A language component: a small shared library beside the program that answers
// GetResourceString(id) with the UTF-8 text of a number, or null when it has none.
class LanguageComponent {
public:
    // Loads "lib<name>.so" from the program folder; empty when it is missing or broken.
    static std::unique_ptr<LanguageComponent> create(const QString& name, QString* error = nullptr);
    ~LanguageComponent();
    LanguageComponent(const LanguageComponent&) = delete;
    LanguageComponent& operator=(const LanguageComponent&) = delete;

    std::optional<QString> GetResourceString(int id) const;

private:
    using Fn = const char* (*)(int);
    LanguageComponent(void* handle, Fn fn) : m_handle(handle), m_fn(fn) { }
    void* m_handle;
    Fn m_fn;
};

} // namespace platform
