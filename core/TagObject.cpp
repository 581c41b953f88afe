/*
 * Creates a shared tag object and turns a load failure of the tag library into an AppError.
 */
#include "core/TagObject.h"
#include "core/Errors.h"

#include "brantag/client.h"

std::shared_ptr<brantag::ID3v2> createTagObject()
{
    try {
        return std::make_shared<brantag::ID3v2>(brantag::ID3v2::Create());
    } catch (const brantag::LoadError& e) {
        throw AppError(ErrNo::CannotCreateComponent, QString::fromStdString(e.what()), QStringLiteral("Main"));
    }
}
