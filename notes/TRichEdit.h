#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextEdit>
#include <functional>

class QTimer;

// A note's rich-text editor. It keeps only what the note's storage can hold: pasted content
// arrives as text with character formats, and dropped files are not inserted as text.
class TRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);
    ~TRichEdit() override;

    // Paragraphs longer than this keep their layout between paints.
    static constexpr int LongParagraph = 10000;
    // A run of characters without a blank longer than this is broken anywhere, as is then the
    // rest of the text.
    static constexpr int LongWord = 2000;

    // The height that shows one line of text in the editor's font.
    int oneLineHeight() const;
    QSize minimumSizeHint() const override;

    // Milliseconds without input after which the cursor of the text that has the keyboard stops
    // blinking and stays shown: a note at rest wakes the program for nothing.
    static int cursorRestMs;
    // The cursor blinks: the text has the keyboard and had input within cursorRestMs.
    bool cursorBlinks() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void followLongParagraphs(int position, int removed, int added);
    // Runs edit with the line layouts of blocks thrown away first, so that removing many format
    // runs from them costs time in proportion to the runs, not to runs times lines; what edit
    // leaves unchanged of them is laid out again.
    void withoutLines(const QList<QTextBlock> &blocks, const std::function<void()> &edit);
    // Runs edit, which may replace or remove the selection, without the lines of the selected
    // paragraphs.
    void replacingSelection(const std::function<void()> &edit);
    // Runs an undo or a redo without the lines of the long paragraphs.
    void undoingOrRedoing(const std::function<void()> &step);
    // Inserts what source holds with the character formats a note can store.
    void insertStorable(const QMimeData *source);
    void endSelecting();
    // The cursor blinks again (input came), and rests once no input comes for cursorRestMs.
    void wakeCursor();
    void restCursor();

    bool m_selecting = false; // the left button is held: the text is read-only meanwhile
    QTimer *m_cursorRest = nullptr;
    // The program's cursor flash time while this text's cursor rests (the flash time is the
    // program's, and only the text with the keyboard blinks); 0 while it blinks.
    int m_restingFlashTime = 0;
};
