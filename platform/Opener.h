#pragma once
#include <QString>
#include <memory>

namespace platform {

// Hands a file or web address to the desktop's default program.
class Opener {
public:
    virtual ~Opener() = default;
    // False when nothing could open it.
    virtual bool open(const QString& fileOrUrl) = 0;
};

// Runs the desktop's opener (xdg-open) and waits a short while for its answer, keeping the
// windows painted meanwhile: an opener that ends with a failure means no program took the
// file. One still running when the wait ends has handed it over (a program it runs in
// the foreground) and is left to run.
class DesktopOpener final : public Opener {
public:
    explicit DesktopOpener(int answerWaitMs = 3000) : m_answerWaitMs(answerWaitMs) { }
    bool open(const QString& fileOrUrl) override;

private:
    int m_answerWaitMs;
};

Opener& opener();
std::unique_ptr<Opener> setOpener(std::unique_ptr<Opener> replacement);

} // namespace platform
