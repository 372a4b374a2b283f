#pragma once

#include "RtfCharProps.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

struct RtfFontDef
{
    QString name;
    int charset = 1; // \fcharsetN; 1 is the default character set
};

// The font and colour tables of a document, and what turns RTF properties into formats.
class RtfFormatTables
{
public:
    explicit RtfFormatTables(const QTextCharFormat &defaultFormat);

    // Text without a known font, size or colour takes those of the default format.
    QTextCharFormat format(const RtfCharProps &props) const;

    QHash<int, RtfFontDef> fonts;
    QList<QColor> colors; // index 0 stands for the automatic colour

private:
    QTextCharFormat m_defaultFormat;
};

// Puts text into a document: characters gather into a run that is inserted once the properties
// change or the paragraph ends. Every paragraph ends with \par, the last one too, so a paragraph
// opens only when something follows its \par.
class RtfDocumentBuilder
{
public:
    RtfDocumentBuilder(QTextDocument *doc, const RtfFormatTables &tables);

    void appendChar(char16_t ch, const RtfCharProps &props);
    // props and alignment are those in force at the \par.
    void endParagraph(const RtfCharProps &props, Qt::Alignment alignment);
    void finish(const RtfCharProps &props, Qt::Alignment alignment);

private:
    void openParagraph();
    void flush();
    void closeBlock(const RtfCharProps &props, Qt::Alignment alignment);

    QTextCursor m_cursor;
    const RtfFormatTables &m_tables;
    QString m_pending;
    RtfCharProps m_pendingProps;
    bool m_paragraphPending = false;
    RtfCharProps m_pendingParagraphProps;
};
