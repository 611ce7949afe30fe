#pragma once
// Send to Player: copies an exported book into the player's "Clix Comics"
// folder, where it replaces a book of that name whole (copyBook), with a
// progress dialog the user can cancel, and says why when the copy fails:
// a full volume and one that takes no writes in so many words.

#include "app/MessageBox.h"
#include "export/ExportResult.h"

#include <QCoreApplication>
#include <QString>

class QWidget;

namespace pagrin {

class SendToPlayer {
    Q_DECLARE_TR_FUNCTIONS(SendToPlayer)

public:
    // Copies the book whose index movie is `indexPath` into `playerFolder`,
    // shows a message when it failed or kept other files, and returns how it
    // ended. Runs the copy on a thread of the pool; returns when it has ended.
    static ExportResult run(const QString& indexPath, const QString& playerFolder, QWidget* owner);

    // The message for a copy that failed.
    static Warning failure(const ExportResult& result);
};

} // namespace pagrin
