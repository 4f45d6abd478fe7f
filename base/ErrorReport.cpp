#include "ErrorReport.h"

#include "base/ProductInfo.h"

namespace phonalyx {

QString ApplicationErrorText(const QString& location, int line, const QString& description)
{
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + kSupportEmail;
}

void ReportApplicationError(Prompts& prompts, const QString& location, int line,
                            const QString& description)
{
    prompts.showMessage({ApplicationErrorText(location, line, description),
                         kApplicationErrorCaption, MessageIcon::Exclamation, MessageButtons::Ok});
}

} // namespace phonalyx
