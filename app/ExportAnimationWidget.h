#pragma once
// The animation of the export dialog: sheets of paper flying in an arc from an
// open yellow folder at the left to a yellow folder at the right, drawn in
// code on a transparent background so the dialog shows through.

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace pagrin {

inline constexpr int exportAnimationFrames = 20;
inline constexpr int exportAnimationWidth = 272;
inline constexpr int exportAnimationHeight = 60;
inline constexpr int exportAnimationFrameMs = 100;

// Frame `index` (0 .. exportAnimationFrames - 1).
QImage exportAnimationFrame(int index);

// Plays the frames over and over while it is shown.
class ExportAnimationWidget : public QWidget {
    Q_OBJECT

public:
    explicit ExportAnimationWidget(QWidget* parent = nullptr);

    int currentFrame() const { return frame_; }
    bool isPlaying() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<QImage> frames_;
    int frame_ = 0;
    QTimer timer_;
};

} // namespace pagrin
