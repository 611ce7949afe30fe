/*
 * Shows one clip at a time as a scrolling column of page views and captions. showClip and
 * optionsChanged take down what is out of date and put up a message; the previewer's ready signal
 * then brings showPreview, which builds the new widgets. shown_ is the preview on display and is
 * null while the pane waits or nothing is selected. pageWidgets_ lists the widgets that clearPages
 * deletes before others take their place.
 */
#include "app/PreviewPane.h"

#include "app/ScreenPageView.h"
#include "app/WindowWorkers.h"
#include "core/Clip.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pagrin {

PreviewPane::PreviewPane(const ExportOptions& options, QWidget* parent)
    : QWidget(parent)
    , options_(options)
    , previewer_(new PagePreviewer(windowWorkers(options.workerMemoryMiB), this))
    , scroll_(new QScrollArea(this))
    , content_(new QWidget)
    , pagesLayout_(new QVBoxLayout(content_))
    , message_(new QLabel(content_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    scroll_->setWidget(content_);
    scroll_->setWidgetResizable(true);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pagesLayout_->setContentsMargins(6, 6, 6, 6);
    message_->setObjectName(QStringLiteral("previewMessage"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pagesLayout_->addWidget(message_);
    // The stretch must stay the last item of the layout: showPreview inserts the pages just before
    // it.
    pagesLayout_->addStretch(1);

    connect(previewer_, &PagePreviewer::ready, this, &PreviewPane::showPreview);
    showClip(nullptr);
}

PreviewPane::~PreviewPane() = default;

QSize PreviewPane::sizeHint() const
{
    // Room for a page of the width the options give and its outline, beside
    // the list: at least a screen, and no wider than the options dialog
    // allows, whatever width the settings file holds.
    const int pageWidth = options_.imageAutoSizing
                              ? std::max(ScreenPageView::screenWidth, nearestAllowedPageWidth(options_.imageMaxWidth))
                              : ScreenPageView::screenWidth;
    const qreal ratio = devicePixelRatioF();
    // Reckoned in device pixels and rounded up to whole logical ones: a pageWidth of 600 at ratio
    // 1.5 gives 602 / 1.5 = 401.33, so 402.
    const int view = int(std::ceil((pageWidth + 2 * ScreenPageView::outline) / ratio));
    // The scroll bar's width is counted even while none is needed, so that its appearing does not
    // cut into the page's room.
    const int frame = 2 * scroll_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins margins = pagesLayout_->contentsMargins();
    return QSize(view + frame + margins.left() + margins.right(), QWidget::sizeHint().height());
}

void PreviewPane::showClip(const Clip* clip)
{
    if (clip == nullptr) {
        previewer_->forget();
        clearPages();
        shown_.reset();
        showMessage(tr("Select a picture to see its pages as the player will show them."));
        return;
    }
    // Nothing to do when this clip is the wanted one and its pages are either still awaited
    // (shown_ is null) or on display with the same id and cut. A clip whose cut has changed since
    // goes on to a new request.
    if (previewer_->isWanted(*clip) && (!shown_ || (shown_->clipId == clip->id && shown_->cut == clip->cut)))
        return;
    if (!previewer_->isCached(*clip)) {
        // Until the pages come, the pane says so rather than show another
        // picture's pages.
        clearPages();
        shown_.reset();
        showMessage(tr("Preparing the pages…"));
    }
    previewer_->request(*clip, options_);
}

void PreviewPane::optionsChanged()
{
    previewer_->setOptions(options_);
    // With nothing shown, the waiting message or the prompt to select a picture already stands and
    // is left alone.
    if (shown_) {
        clearPages();
        shown_.reset();
        showMessage(tr("Preparing the pages…"));
    }
}

void PreviewPane::showPreview(std::shared_ptr<const PagePreview> preview)
{
    clearPages();
    // Kept for an unusable picture too, so that showClip can tell it is already dealt with and
    // shownPreview can return it.
    shown_ = preview;
    if (!preview->usable) {
        showMessage(tr("The book will leave this picture out: %1").arg(preview->reason));
    } else {
        message_->hide();
        const int count = int(preview->pages.size());
        const QLocale locale;
        for (int i = 0; i < count; ++i) {
            // pages and jpegBytes run in parallel: entry i of both belongs to the same page, so
            // jpegBytes must be no shorter than pages.
            const QImage& page = preview->pages[size_t(i)];
            auto* view = new ScreenPageView(page, content_);
            QString caption = tr("%1 × %2 pixels, JPEG %3 bytes")
                                  .arg(page.width())
                                  .arg(page.height())
                                  .arg(locale.toString(qlonglong(preview->jpegBytes[size_t(i)])));
            if (count > 1)
                caption = tr("Page %1 of %2: %3").arg(i + 1).arg(count).arg(caption);
            auto* label = new QLabel(caption, content_);
            label->setTextFormat(Qt::PlainText);
            // The hidden message still counts as an item. At first count() is 2 (message,
            // stretch), so the view goes to 1 and its caption to 2; then count() is 4 and the next
            // pair goes to 3 and 4.
            const int at = pagesLayout_->count() - 1;  // before the stretch
            pagesLayout_->insertWidget(at, view);
            pagesLayout_->insertWidget(at + 1, label);
            pageWidgets_.push_back(view);
            pageWidgets_.push_back(label);
        }
        // The pages take their places now rather than at the next turn of the
        // event loop, so that they are never drawn in a passing size.
        pagesLayout_->activate();
    }
    emit previewShown(preview->clipId);
}

void PreviewPane::showMessage(const QString& text)
{
    message_->setText(text);
    message_->show();
}

void PreviewPane::clearPages()
{
    // Deleting a widget also takes it out of its parent and layout. The vector has to be emptied
    // with it, or pageViews and captions would follow dangling pointers.
    for (QWidget* widget : pageWidgets_)
        delete widget;
    pageWidgets_.clear();
}

QString PreviewPane::messageText() const
{
    // isHidden tells whether the label itself was hidden, so the text is returned even while the
    // whole pane is not on screen.
    return message_->isHidden() ? QString() : message_->text();
}

std::vector<ScreenPageView*> PreviewPane::pageViews() const
{
    std::vector<ScreenPageView*> views;
    for (QWidget* widget : pageWidgets_) {
        if (auto* view = qobject_cast<ScreenPageView*>(widget))
            views.push_back(view);
    }
    return views;
}

QStringList PreviewPane::captions() const
{
    QStringList texts;
    for (QWidget* widget : pageWidgets_) {
        // message_ is a QLabel as well but is never put in pageWidgets_, so only captions are
        // found.
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
    }
    return texts;
}

} // namespace pagrin
