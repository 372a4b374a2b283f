#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTextCharFormat>

class QImage;
class Settings;
class TDataSet;
class TRichEdit;
class TfFunctional;

// A note's content: its rich-text editor, the hidden holder form of its picture strip, and the
// loading and saving of text and pictures.
class TFunctional : public QObject
{
    Q_OBJECT
public:
    // The editor starts with the new-note font of settings.
    TFunctional(int ptypeObject, const Settings &settings, QObject *parent = nullptr); // create
    ~TFunctional() override;

    TfFunctional *form = nullptr; // the holder form; owned by this object
    TRichEdit *funcobj = nullptr; // the editor; the note window gives it its parent
    int typeObject = 1;
    int idObj = 0;
    int nid_picture = 0;

    // Loads the note's text and pictures from its row (once, on a fresh object). A formatted
    // text that is missing or cannot be read whole gives way to the stored plain text.
    void readData();
    // Stores the editor's text as RTF into data and as plain text into tData (one update; a
    // note whose row is gone is not written).
    void saveData();
    // Stores a dropped picture as a row of the note: fileBytes are the dropped file's bytes,
    // image the picture decoded from them (or null: decoded here when needed), pictureType its
    // extension (".jpg", lower case) and fileName its full path. Sets nid_picture; errors of
    // the picture's encoding and of the database are raised.
    void addPicture(const QByteArray &fileBytes, const QImage &image, const QString &pictureType,
                    const QString &fileName);
    // The first non-empty line of the text, else the file name of the first picture, else "".
    // At most FirstLineLimit characters of it: nothing that shows the line (tray caption and
    // hint, caption bar, window title, head column) shows more.
    QString getFirstLine() const;
    static constexpr qsizetype FirstLineLimit = 4096;
    // The editor's text as lines, each followed by CRLF (what tData stores).
    QString plainText() const;
    // Colours the editor and the strip's two arrow panels.
    void setColor(const QColor &cl);
    void insertText(const QString &s);

    // The format of the note's text where nothing else is given: the new-note font of the
    // settings as they were when the content was made.
    const QTextCharFormat &noteFormat() const { return m_noteFormat; }

private:
    // Shows text as stored in tData (lines ending in CRLF), in the note's format.
    void showPlainText(const QString &text);
    // A text emptied of every character keeps the note's format for what is typed next.
    void keepNoteFormat();

    QTextCharFormat m_noteFormat;
};

// The character format of a new note's text, from the new-note font settings.
QTextCharFormat newNoteFormat(const Settings &settings);
