#pragma once

#include <QTextEdit>

// A note's rich-text editor. It keeps only what the note's storage can hold: pasted content
// arrives as text with character formats, and dropped files are not inserted as text.
class TRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // The height that shows one line of text in the editor's font.
    int oneLineHeight() const;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void endSelecting();

    bool m_selecting = false; // the left button is held: the text is read-only meanwhile
};
