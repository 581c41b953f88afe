#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/NeverDestroyed.h"

namespace {
std::unique_ptr<Globals>& globalsSlot()
{
    // Holds no connection (its owner lives in main's frame); the tag object inside is released
    // in order by releaseGlobals(), never by a static destructor.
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
    g.ID3v2Object.reset();
}
