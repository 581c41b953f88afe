#pragma once
#include <memory>
#include <optional>

namespace platform {

struct ShellVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};

// Reports the version of the GUI toolkit the program runs on; tests substitute it.
class VersionProvider {
public:
    virtual ~VersionProvider() = default;
    // Empty when the version cannot be read.
    virtual std::optional<ShellVersion> shellVersion() const = 0;
};

class ToolkitVersionProvider final : public VersionProvider {
public:
    std::optional<ShellVersion> shellVersion() const override;
};

VersionProvider& versionProvider();
std::unique_ptr<VersionProvider> setVersionProvider(std::unique_ptr<VersionProvider> replacement);

} // namespace platform
