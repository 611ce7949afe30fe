#pragma once
// The pane beside the list that shows the selected picture's pages as the
// book will hold them: each page on the player's screen (ScreenPageView),
// with its size in pixels and its JPEG bytes under it; a double page as its
// two halves in showing order; for a picture the export would skip, the
// export's reason.

#include "app/PagePreviewer.h"
#include "core/ExportOptions.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pagrin {

class Clip;
class ScreenPageView;

class PreviewPane : public QWidget {
    Q_OBJECT

public:
    // `options` belongs to the window and outlives the pane.
    explicit PreviewPane(const ExportOptions& options, QWidget* parent = nullptr);
    ~PreviewPane() override;

    // The picture to show; null when none is selected. Its pages are made in
    // the background and shown when they come, unless another picture has
    // been asked for by then.
    void showClip(const Clip* clip);
    // The options have changed: the cache goes, and the picture shown is
    // made again.
    void optionsChanged();

    // What the pane shows now.
    int32_t shownClipId() const { return shown_ ? shown_->clipId : -1; }
    std::shared_ptr<const PagePreview> shownPreview() const { return shown_; }
    QString messageText() const;
    std::vector<ScreenPageView*> pageViews() const;
    QStringList captions() const;

    PagePreviewer& previewer() { return *previewer_; }

    QSize sizeHint() const override;

signals:
    void previewShown(int32_t clipId);

private:
    void showPreview(std::shared_ptr<const PagePreview> preview);
    void showMessage(const QString& text);
    void clearPages();

    const ExportOptions& options_;
    PagePreviewer* previewer_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* pagesLayout_;
    QLabel* message_;
    std::vector<QWidget*> pageWidgets_;  // views and captions, in order
    std::shared_ptr<const PagePreview> shown_;
};

} // namespace pagrin
