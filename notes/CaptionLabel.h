#pragma once

#include <QLabel>

// The caption of a note's caption bar: it takes whatever width the bar's buttons leave, down to
// none, and shows as much of its text as fits, ending in "..." when cut. text() stays whole.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget *parent = nullptr);

    // What is shown of the text in the label's current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
