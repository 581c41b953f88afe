#include "core/TagObject.h"
#include "core/Errors.h"
#include "core/Globals.h"

#include "brantag/client.h"

std::shared_ptr<brantag::ID3v2> createTagObject()
{
    try {
        return std::make_shared<brantag::ID3v2>(brantag::ID3v2::Create());
    } catch (const brantag::LoadError& e) {
        throw AppError(ErrNo::CannotCreateComponent, QString::fromStdString(e.what()), QStringLiteral("Main"));
    }
}

std::shared_ptr<brantag::ID3v2> ownTagObject()
{
    const std::shared_ptr<brantag::ID3v2>& shared = G().ID3v2Object;
    if (!shared)
        return nullptr;
    try {
        return std::make_shared<brantag::ID3v2>(brantag::ID3v2::Create(shared->Library()));
    } catch (const std::exception& e) {
        throw AppError(ErrNo::CannotCreateComponent, QString::fromUtf8(e.what()), QStringLiteral("Main"));
    }
}
