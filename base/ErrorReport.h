#pragma once
// The "Application Error" report that guarded handlers show for a failure.

#include "base/Prompts.h"

#include <QString>

namespace phonalyx {

inline const QString kApplicationErrorCaption = QStringLiteral("Application Error");

// The report text: description, CR LF, location, "at line ", the line, CR CR,
// and the request to mail a screenshot to support.
QString ApplicationErrorText(const QString& location, int line, const QString& description);

// Shows the report (caption "Application Error", exclamation icon, OK) and
// returns when the user has closed it.
void ReportApplicationError(Prompts& prompts, const QString& location, int line,
                            const QString& description);

} // namespace phonalyx
