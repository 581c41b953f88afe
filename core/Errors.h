#pragma once
#include <QString>
#include <stdexcept>

// A failure passed on to the caller, with a number, a description and where it came from.
class AppError : public std::runtime_error {
public:
    AppError(long number, const QString& description, const QString& source = {})
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description), m_source(source)
    {
    }
    long number() const { return m_number; }
    QString description() const { return m_description; }
    QString source() const { return m_source; }

private:
    long m_number;
    QString m_description;
    QString m_source;
};

// The error numbers the program's own helpers raise.
namespace ErrNo {
constexpr long InvalidArgument = 5; // invalid procedure call or argument
constexpr long Overflow = 6;
constexpr long OutOfMemory = 7;
constexpr long CannotCreateComponent = 429;
constexpr long KeyNotFound = 35601; // a tree key that names no node
constexpr long Database = 3000;     // a failed statement
}
