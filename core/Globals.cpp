#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/NeverDestroyed.h"

namespace {
std::unique_ptr<Globals>& globalsSlot()
{
    // Holds no connection (its owner lives in main's frame) and no Qt object.
    static platform::NeverDestroyed<std::unique_ptr<Globals>> g(std::make_unique<Globals>());
    return g.get();
}
} // namespace

Globals& G()
{
    return *globalsSlot();
}

void resetGlobals()
{
    releaseGlobals();
    globalsSlot() = std::make_unique<Globals>();
}

void releaseGlobals()
{
    Globals& g = G();
    closeDb();
    g.ExpandedNodes.clear();
}
