#pragma once
#include <QString>
#include <memory>

namespace platform {

// Hands a file or web address to the desktop's default program (not waited for).
class Opener {
public:
    virtual ~Opener() = default;
    // False when nothing could open it.
    virtual bool open(const QString& fileOrUrl) = 0;
};

class DesktopOpener final : public Opener {
public:
    bool open(const QString& fileOrUrl) override;
};

Opener& opener();
std::unique_ptr<Opener> setOpener(std::unique_ptr<Opener> replacement);

} // namespace platform
