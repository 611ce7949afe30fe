/*
 * Turns the end of an export into the texts of a warning: a heading, an informative line and a
 * list with one picture or file to a line. failure() picks its sentences by the kind of failure
 * and takes the cause from the system's error, while skipped() and keptFiles() tell what an export
 * left out or left in place. The reason for a picture is worded in skipReason(), which
 * skippedList() uses for each of its lines.
 */
#include "app/ExportMessages.h"

#include <QDir>

#include <QStringList>

namespace pagrin {

namespace {

QString systemReason(const std::error_code& error)
{
    // The system words its messages in the encoding of the locale, unlike the paths and names
    // here, which fromStdString() reads as UTF-8.
    return QString::fromLocal8Bit(error.message());
}

} // namespace

QString ExportMessages::cause(const QString& path, const std::error_code& error)
{
    if (!error)
        return path;
    // Both values go in with one arg() call: a path that itself holds "%2" is not filled in again,
    // as it would be by two calls in a row.
    return tr("%1: %2").arg(path, systemReason(error));
}

QString ExportMessages::skipReason(const SkipReason& reason)
{
    QString text;
    switch (reason.kind) {
    case SkipKind::CannotRead:
        text = tr("The file cannot be read.");
        break;
    case SkipKind::TooLarge:
        text = tr("The file is too large.");
        break;
    case SkipKind::NotAPicture:
        text = tr("The file is not a picture or is damaged.");
        break;
    case SkipKind::OutOfMemory:
        text = tr("There is not enough memory.");
        break;
    }
    // A system error goes before the detail: with both set, only the error stands in the
    // parentheses, and with neither the bare sentence is returned.
    if (reason.error)
        return tr("%1 (%2)").arg(text, systemReason(reason.error));
    if (!reason.detail.empty())
        return tr("%1 (%2)").arg(text, QString::fromStdString(reason.detail));
    return text;
}

QString ExportMessages::skippedList(const std::vector<SkippedPicture>& skipped)
{
    QStringList lines;
    for (const SkippedPicture& picture : skipped)
        lines.append(tr("%1: %2").arg(picture.name, skipReason(picture.reason)));
    return lines.join(QLatin1Char('\n'));
}

Warning ExportMessages::failure(const ExportResult& result, const std::vector<SkippedPicture>& skipped)
{
    // The general sentence stands unless a case below replaces it; ExportFailure::None leaves it
    // without an informative line.
    Warning warning{tr("Exporting the Flash movie failed."), QString(), skippedList(skipped)};
    const QString path = QString::fromStdString(result.path);
    const QString templateName = result.templateId == TemplateId::Part ? tr("part") : tr("index");
    switch (result.failure) {
    case ExportFailure::PartsFolder:
        warning.text = tr("Cannot create the folder to put the files in.");
        warning.informative = cause(path, result.error);
        break;
    case ExportFailure::PartMovie:
    case ExportFailure::IndexMovie:
        warning.informative = cause(path, result.error);
        break;
    case ExportFailure::TemplateMissing:
        warning.informative = tr("The program has no %1 template.").arg(templateName);
        break;
    case ExportFailure::TemplateBroken:
        warning.informative = tr("The program's %1 template is damaged.").arg(templateName);
        break;
    case ExportFailure::NoPages:
        warning.informative = tr("There is no picture that can be exported.");
        break;
    case ExportFailure::None:
        break;
    }
    return warning;
}

Warning ExportMessages::skipped(const std::vector<SkippedPicture>& skipped)
{
    return {tr("Skipped %1 pictures.").arg(skipped.size()),
            tr("The skipped pictures are not in the movies."), skippedList(skipped)};
}

Warning ExportMessages::keptFiles(const QString& partsFolder, const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list.append(QString::fromStdString(name));
    return {tr("The parts folder held files that are not part movies; they were kept."), QDir::toNativeSeparators(partsFolder), list.join(QLatin1Char('\n'))};
}

} // namespace pagrin
