#pragma once
// The window's messages at the end of an export: the failure with its cause
// (the path and the system's reason), and the pictures that were skipped,
// each with its reason. The engine hands up kinds and the libraries' own
// words; the sentences are made here.

#include "app/MessageBox.h"
#include "export/ExportResult.h"
#include "core/SkipReason.h"

#include <QCoreApplication>
#include <QString>

#include <string>
#include <vector>

namespace pagrin {

struct SkippedPicture {
    QString name;
    SkipReason reason;
};

class ExportMessages {
    Q_DECLARE_TR_FUNCTIONS(ExportMessages)

public:
    // The message for a failed export; the skipped pictures, if any, in its
    // details.
    static Warning failure(const ExportResult& result, const std::vector<SkippedPicture>& skipped);

    // The message after an export that skipped pictures: how many, and each
    // with its reason in the details.
    static Warning skipped(const std::vector<SkippedPicture>& skipped);

    // The message after an export that found files of other kinds in the
    // parts folder `partsFolder` and kept them there.
    static Warning keptFiles(const QString& partsFolder, const std::vector<std::string>& names);

    static QString skipReason(const SkipReason& reason);
    // "PATH: REASON".
    static QString cause(const QString& path, const std::error_code& error);

private:
    static QString skippedList(const std::vector<SkippedPicture>& skipped);
};

} // namespace pagrin
