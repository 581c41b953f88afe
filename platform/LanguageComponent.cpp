/*
 * Binds one C function of a shared library to an object that owns the library's handle, so the
 * function pointer stays valid as long as the object lives.
 */
#include "platform/LanguageComponent.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace platform {

std::unique_ptr<LanguageComponent> LanguageComponent::create(const QString& name, QString* error)
{
    const QString path = QDir(programFolder()).filePath(QStringLiteral("lib%1.so").arg(name));
    // RTLD_NOW makes a library with unresolved symbols fail here, not at its first call;
    // RTLD_LOCAL keeps its symbols out of later loaded libraries.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    auto fn = reinterpret_cast<Fn>(::dlsym(handle, "GetResourceString"));
    if (!fn) {
        if (error)
            *error = QStringLiteral("%1 has no GetResourceString").arg(path);
        ::dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<LanguageComponent>(new LanguageComponent(handle, fn));
}

LanguageComponent::~LanguageComponent()
{
    if (m_handle)
        ::dlclose(m_handle);
}

std::optional<QString> LanguageComponent::GetResourceString(int id) const
{
    const char* text = m_fn(id);
    if (!text)
        return std::nullopt;
    // Copied into a QString, so the text outlives the library.
    return QString::fromUtf8(text);
}

} // namespace platform
