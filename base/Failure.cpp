#include "Failure.h"

#include <new>
#include <system_error>

namespace phonalyx {

Failure::Failure(long number, QString description)
    : m_number(number)
    , m_description(std::move(description))
    , m_utf8(m_description.toStdString())
{}

namespace {

long numberOf(const std::error_code& code)
{
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return FailureNumber::PermissionDenied;
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory)
        return FailureNumber::PathNotFound;
    return FailureNumber::ApplicationDefined;
}

} // namespace

Failure Failure::fromCurrentException()
{
    try {
        throw;
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::bad_alloc&) {
        return Failure(FailureNumber::OutOfMemory, QStringLiteral("Out of memory"));
    } catch (const std::system_error& error) {
        return Failure(numberOf(error.code()), QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        return Failure(FailureNumber::ApplicationDefined, QString::fromUtf8(error.what()));
    } catch (...) {
        return Failure(FailureNumber::ApplicationDefined, QStringLiteral("Unknown failure"));
    }
}

} // namespace phonalyx
