#include "app/ExportMessages.h"

#include <QStringList>

namespace pagrin {

namespace {

QString systemReason(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

} // namespace

QString ExportMessages::cause(const QString& path, const std::error_code& error)
{
    if (!error)
        return path;
    return tr("%1: %2").arg(path, systemReason(error));
}

QString ExportMessages::skipReason(const SkipReason& reason)
{
    QString text;
    switch (reason.kind) {
    case SkipKind::CannotRead:
        text = tr("파일을 읽을 수 없습니다.");
        break;
    case SkipKind::TooLarge:
        text = tr("파일이 너무 큽니다.");
        break;
    case SkipKind::NotAPicture:
        text = tr("그림 파일이 아니거나 손상되었습니다.");
        break;
    case SkipKind::OutOfMemory:
        text = tr("메모리가 부족합니다.");
        break;
    }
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
    Warning warning{tr("Flash Movie 로 내보내기에 실패 했습니다."), QString(), skippedList(skipped)};
    const QString path = QString::fromStdString(result.path);
    const QString templateName = result.templateId == TemplateId::Part ? tr("파트") : tr("인덱스");
    switch (result.failure) {
    case ExportFailure::PartsFolder:
        warning.text = tr("파일을 넣을 폴더를 만들 수 없습니다.");
        warning.informative = cause(path, result.error);
        break;
    case ExportFailure::PartMovie:
    case ExportFailure::IndexMovie:
        warning.informative = cause(path, result.error);
        break;
    case ExportFailure::TemplateMissing:
        warning.informative = tr("프로그램에 %1 템플릿이 없습니다.").arg(templateName);
        break;
    case ExportFailure::TemplateBroken:
        warning.informative = tr("프로그램의 %1 템플릿이 손상되었습니다.").arg(templateName);
        break;
    case ExportFailure::NoPages:
        warning.informative = tr("내보낼 수 있는 그림이 없습니다.");
        break;
    case ExportFailure::None:
        break;
    }
    return warning;
}

Warning ExportMessages::skipped(const std::vector<SkippedPicture>& skipped)
{
    return {tr("그림 %1개를 건너뛰었습니다.").arg(skipped.size()),
            tr("건너뛴 그림은 무비에 들어가지 않았습니다."), skippedList(skipped)};
}

} // namespace pagrin
