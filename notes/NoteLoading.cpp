// How a note window is built from its stored row: one way for start-up, the archive's restore
// and the archive's preview.

#include "TfSObject.h"

#include "Errors.h"
#include "Lang.h"
#include "NoteSizes.h"
#include "NotesLog.h"
#include "Settings.h"
#include "TDataSet.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TfFunctional.h"

#include <QLabel>
#include <QLayout>

namespace {

// The pictures of a preview whose text could not be read: they are stored apart from it.
void previewPictures(TFunctional &content, int id)
{
    try {
        content.form->readPictures(content.funcobj);
    } catch (const EDamagedDatabase &e) {
        qCWarning(lcNotes, "the pictures of note %d cannot be read: %s", id,
                  qPrintable(e.message()));
    }
}

} // namespace

int TfSObject::rowAttribute(TDataSet &row, const char *column, int fallback)
{
    TField field = row.FieldByName(QLatin1String(column));
    if (field.IsNull())
        return fallback;
    try {
        return field.AsInteger();
    } catch (const EDatabaseError &e) {
        qCWarning(lcNotes, "note %d: %s Using %d.",
                  row.FieldByName(QStringLiteral("nid_object")).AsInteger(),
                  qPrintable(e.message()), fallback);
        return fallback;
    }
}

void TfSObject::loadFromRow(TDataSet &row, const std::function<void()> &placed)
{
    const Settings &s = m_settings;
    m_id = row.FieldByName(QStringLiteral("nid_object")).AsInteger();
    // A missing attribute takes what a new note would get.
    const int defaultW = qMax(MinimumNoteSide, s.number(SettingKey::edW));
    const int defaultH = qMax(MinimumNoteSide, s.number(SettingKey::edH));
    const int unrolledHeight = rowAttribute(row, "h", defaultH);
    setUnrolledSize(QSize(rowAttribute(row, "w", defaultW), unrolledHeight));
    setRollState(rowAttribute(row, "st", -1));
    move(rowAttribute(row, "l", s.number(SettingKey::edX)),
         rowAttribute(row, "t", s.number(SettingKey::edY)));
    // Any non-zero value stands for on top (a file edited by hand may hold 1).
    m_topmost = rowAttribute(row, "tm", -1) != 0 ? -1 : 0;
    m_arch = 0;
    if (placed)
        placed();
    applyTopMost();
    m_lbTag = rowAttribute(row, "cl", 1);
    setPnlColors(this);
    m_typeObject = rowAttribute(row, "ty", 1);
    getObject();
    readShortCuts();
    // Painted again: the content made since takes the colour too.
    setPnlColors(this);
    // A strip height never stored is the usual one, and is stored so.
    m_sObject->form->setStripHeight(rowAttribute(row, "PictureHeight", DefaultStripHeight));
    // Lay the window out at its final size first, so its text is laid out once.
    layout()->activate();
    m_sObject->readData();
    showDragBar();
    setButtonPanel(true, true);
    showTitle();
    if (m_state == 0)
        lbCaption->setText(m_sObject->getFirstLine());
}

void TfSObject::loadPreview(int id, TDataSet *row)
{
    m_id = id;
    m_lbTag = row ? rowAttribute(*row, "cl", 1) : 1;
    getObject();
    setPnlColors(this);
    m_sObject->form->setStripHeight(row ? rowAttribute(*row, "PictureHeight", DefaultStripHeight)
                                        : DefaultStripHeight);
    try {
        m_sObject->readData();
    } catch (const EDamagedDatabase &e) {
        qCWarning(lcNotes, "note %d cannot be read whole: %s", id, qPrintable(e.message()));
        if (m_sObject->funcobj->document()->isEmpty()) {
            m_sObject->funcobj->setPlainText(langText(
                QStringLiteral("2208"),
                QStringLiteral("The text of this note cannot be read: the database is damaged.")));
            previewPictures(*m_sObject, id);
        }
    }
    m_sObject->funcobj->setReadOnly(true);
}
