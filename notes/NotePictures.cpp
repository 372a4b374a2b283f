// Pictures on the note: a picture file dropped from the file manager joins the strip and is
// stored; Delete removes the selected ones; the file-name labels follow the settings.

#include "TfSObject.h"

#include "Lang.h"
#include "NoteRows.h"
#include "NoteWindowHelpers.h"
#include "NotesLog.h"
#include "PictureCodec.h"
#include "Rounding.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TfFunctional.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <cmath>

using NoteWindow::extensionOf;

// Sets the height of the strip's file-name labels from the rgShowPictFileName choice: choice 0
// gives 13 and choice 1 gives 0. Any other choice leaves the heights as they are. A note without
// content returns at once, because there is no strip to set.
void TfSObject::setLbls()
{
    if (!m_sObject)
        return;
    const int choice = m_settings.choice(SettingKey::rgShowPictFileName);
    if (choice == 0)
        m_sObject->form->setFileNameLabelHeights(13);
    else if (choice == 1)
        m_sObject->form->setFileNameLabelHeights(0);
}

// Deletes the selected pictures only after the person confirms. The Tag of each selected panel is
// taken as its nid_picture.
void TfSObject::deleteSelectedPictures()
{
    if (!ask(langTexts.value(3001),
             langText(QStringLiteral("15604"), QStringLiteral("Confirmation"))))
        return;
    TfFunctional *form = m_sObject->form;
    QList<int> chosen;
    for (const PicturePanel *panel : form->picturePanels()) {
        if (panel->isSelected())
            chosen.append(panel->Tag);
    }
    // The rows are deleted first, in one transaction. If that fails, the method returns before any
    // panel is removed, so the strip never shows fewer pictures than are stored.
    try {
        deletePictureRows(chosen);
    } catch (const std::exception &e) {
        storeFailed(e);
        return;
    }
    for (int nid_picture : std::as_const(chosen))
        form->removePicturePanel(nid_picture);
    // When the last picture is gone, the scroller and any splitter are hidden. Otherwise the
    // remaining panels are laid out again from the first one.
    if (form->picturePanels().isEmpty()) {
        form->pnScroller->hide();
        if (pspl)
            pspl->hide();
    } else {
        form->layOutFromStart();
    }
}

// Gives the path of a picture this note would take from a drop, or an empty string. The result is
// empty in simple mode, after closing, without content, without data, or when the rgShowPictures
// choice is not 1. Drag entry and drag movement use it to decide on acceptance, and so does the
// drop itself.
QString TfSObject::droppedPicture(const QMimeData *data) const
{
    if (m_simpleMode || m_closed || !m_sObject || !data ||
        m_settings.choice(SettingKey::rgShowPictures) != 1)
        return QString();
    // Only the first file of a drop counts.
    const QUrl first = data->urls().value(0);
    if (!first.isLocalFile())
        return QString();
    const QString path = first.toLocalFile();
    // A folder, or a file whose extension is not a picture type, is refused here, before any
    // reading.
    if (!QFileInfo(path).isFile() || !Pictures::isPictureType(extensionOf(path)))
        return QString();
    return path;
}

namespace {

// Why a picture too large for the program is refused, with the limit in a person's words.
QString tooLargeMessage(const QString &path, QSize size)
{
    const qint64 most = Pictures::maxPixels();
    // Integer division and truncation give the figures. For example, a limit of 16,777,216 pixels
    // reads as 16 million, with a side of 4096.
    const int side = int(std::sqrt(double(most)));
    return langText(QStringLiteral("15100"),
                    QStringLiteral("The picture %1 could not be added: at %2 × %3 pixels it is "
                                   "larger than Tackly takes. A picture may have at most about "
                                   "%4 million pixels, for example %5 × %5. Make it smaller in a "
                                   "picture editor, then drop it again."))
        .arg(QDir::toNativeSeparators(path))
        .arg(size.width())
        .arg(size.height())
        .arg(most / 1000000)
        .arg(side);
}

} // namespace

// Returns true only when the picture was both stored and added to the strip. Every failure is
// reported to the person and returns false.
bool TfSObject::WMDropFiles(const QMimeData *data)
{
    const QString path = droppedPicture(data);
    if (path.isEmpty())
        return false;
    const QString extension = extensionOf(path).toLower();
    // The note changes only for a picture that decodes; its file is read only then.
    QString error;
    const QImage image = Pictures::decodeFile(path, extension, &error);
    QByteArray bytes;
    if (!image.isNull()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (bytes.isEmpty())
            error = file.errorString();
    }
    // Empty bytes cover three cases: a failed decode, a file that would not open, and a file read
    // as empty. The error holds the decoder's reason or the file's reason.
    if (bytes.isEmpty()) {
        qCWarning(lcNotes, "%s cannot be read as a picture: %s", qPrintable(path),
                  qPrintable(error));
        const QSize size = Pictures::fileSize(path, extension);
        // A picture above the pixel limit gets the message that states the limit. Every other
        // failure gets the general one.
        if (Pictures::isTooLarge(size)) {
            reportFailure(tooLargeMessage(path, size), QString());
            return false;
        }
        reportFailure(langText(QStringLiteral("14031"),
                               QStringLiteral("The picture %1 could not be added: the file "
                                              "cannot be read, or it is not a picture that "
                                              "Tackly can show (it may be damaged). Check the "
                                              "file in a picture viewer, or drop another "
                                              "picture."))
                          .arg(QDir::toNativeSeparators(path)),
                      QString());
        return false;
    }
    TfFunctional *form = m_sObject->form;
    const bool firstPicture = form->picturePanels().isEmpty();
    // The first picture sets the strip's height: its own, at most half the note's unrolled
    // height, and never less than the drag bar can take hold of.
    const int noteHeight = m_state == 0 ? m_h : height();
    const int stripHeight =
        qMax(TPSplitter::Margin + 1, qMin(image.height(), roundHalfEven(noteHeight / 2.0)));
    // The picture, the note's type and, for the first picture, the strip height are committed
    // together. On an exception the commit is never reached, and the window's fields below stay
    // unchanged.
    try {
        Transaction transaction(*pDB);
        m_sObject->addPicture(bytes, image, extension, path);
        storePictureNote(transaction, m_id, extension);
        if (firstPicture)
            storeStripHeight(transaction, m_id, stripHeight);
        transaction.commit();
    } catch (const std::exception &e) {
        storeFailed(e);
        return false;
    }
    // Type 2 is set in the window and its content only after the commit, matching the ty=2 that
    // was stored.
    m_typeObject = 2;
    m_sObject->typeObject = 2;
    m_pictureType = extension;
    if (firstPicture) {
        form->setStripHeight(stripHeight);
        fitStrip();
    }
    form->appendPicture(bytes, extension, path, m_sObject->nid_picture);
    // A hidden scroller means the strip is shown for the first time. It is lent to the text, the
    // drag bar is shown, and the head and menu caption are refreshed.
    if (form->pnScroller->isHidden()) {
        form->lendStrip(m_sObject->funcobj);
        form->pnScroller->show();
        showDragBar();
        m_head = m_sObject->getFirstLine();
        setCaptMenu(m_Tag);
    }
    setPnlColors(this);
    form->setVisibleImgScroll();
    return true;
}

void TfSObject::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPicture(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Unlike drag entry, a drag movement over a refused drop is explicitly ignored.
void TfSObject::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPicture(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfSObject::dropEvent(QDropEvent *event)
{
    if (WMDropFiles(event->mimeData()))
        event->acceptProposedAction();
}
