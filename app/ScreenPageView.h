#pragma once
// One page on the player's screen (playerScreenWidth x playerScreenHeight),
// drawn pixel for pixel on the device whatever its pixel ratio: the page's
// top left corner at the screen's, as the viewer places every page; white
// where the page does not reach, as the movie's background; the screen
// outlined, and whatever of the page lies beyond the first screen (the rest
// of a tall page below it, of a wide one beside it) dimmed, since the player
// shows it only by scrolling.

#include "swf/SwfPlayerScreen.h"

#include <QImage>
#include <QWidget>

namespace pagrin {

class ScreenPageView : public QWidget {
    Q_OBJECT

public:
    static constexpr int screenWidth = playerScreenWidth;
    static constexpr int screenHeight = playerScreenHeight;
    // Device pixels between the widget's corner and the screen's: the outline.
    static constexpr int outline = 1;

    explicit ScreenPageView(QImage page, QWidget* parent = nullptr);

    const QImage& page() const { return page_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize deviceSize() const;

    QImage page_;
    qreal paintedRatio_ = 0;
};

} // namespace pagrin
