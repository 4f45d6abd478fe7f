#pragma once
// A failure that a guarded handler catches: a description and a number.

#include <QString>
#include <exception>
#include <string>

namespace phonalyx {

// Failure numbers that handlers look at, in the numbering users of the
// original program know.
namespace FailureNumber {
constexpr long Overflow = 6;
constexpr long OutOfMemory = 7;
constexpr long TypeMismatch = 13;
constexpr long FileNotFound = 53;
constexpr long PermissionDenied = 70;
constexpr long PathNotFound = 76;
constexpr long ApplicationDefined = 1004;
constexpr long FileDialogBufferTooSmall = 20476;
} // namespace FailureNumber

class Failure : public std::exception {
public:
    Failure(long number, QString description);

    long number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

    // The failure behind the exception being handled: a Failure as it is, a
    // std::system_error with its number mapped (permission denied 70, no such
    // path 76), out of memory 7, any other exception 1004 with its message.
    static Failure fromCurrentException();

private:
    long m_number;
    QString m_description;
    std::string m_utf8;
};

} // namespace phonalyx
