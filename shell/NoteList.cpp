#include "Autostart.h"
#include "Errors.h"
#include "Forms.h"
#include "Lang.h"
#include "ProgramValues.h"
#include "TApplication.h"
#include "TFunctional.h"
#include "TMain.h"
#include "TRichEdit.h"
#include "TfFunctional.h"
#include "TfMesageDlg.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"
#include "ui_TfMesageDlg.h"
#include "ui_TfOptions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <cstdio>

namespace {

constexpr std::array<TColor, 5> BrightPalette = {0, 0x00EFC259, 0x004CB682, 0x009B4BCB, 0x003BA9F5};
constexpr std::array<TColor, 5> PalePalette = {0, 0x00F0CAA6, 0x00C0DCC0, 0x00DDDDFF, clInfoBk};
constexpr int WelcomeNote = 9999;
constexpr int SeparatorTag = 999;

Ui::TfOptions &options()
{
    return *fOptions->ui;
}

// An edit's number; an empty edit counts as 0.
int editNumber(const TsEdit *edit)
{
    return edit->text().trimmed().toInt();
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

// A stored attribute, or fallback when the row holds null or something that is no number
// (a file edited by hand): one bad value must not keep the other notes from opening.
int attribute(TDataSet &ds, const char *column, int fallback)
{
    TField field = ds.FieldByName(QLatin1String(column));
    if (field.IsNull())
        return fallback;
    try {
        return field.AsInteger();
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "Tackly: note %d: %s Using %d.\n",
                     ds.FieldByName(QStringLiteral("nid_object")).AsInteger(), qPrintable(e.message()),
                     fallback);
        return fallback;
    }
}

void writeWelcomeAutostart()
{
    Autostart autostart;
    if (autostart.exists())
        return;
    QString error;
    if (autostart.enable(QCoreApplication::applicationFilePath(), &error))
        Main->Autorun->setChecked(true);
    else
        std::fprintf(stderr, "Tackly: %s\n", qPrintable(error));
}

// Builds one stored note's window from the current row of ds.
void loadNote(TDataSet &ds)
{
    Main->CreateObject(true);
    TfSObject *note = fSObject;
    note->id = ds.FieldByName(QStringLiteral("nid_object")).AsInteger();
    // A missing attribute takes what a new note would get, so one bad row stops nothing.
    const int defaultW = qMax(120, editNumber(options().edW));
    const int defaultH = qMax(120, editNumber(options().edH));
    note->h = attribute(ds, "h", defaultH);
    note->resize(attribute(ds, "w", defaultW), note->h);
    note->setRollState(attribute(ds, "st", -1));
    note->move(attribute(ds, "l", editNumber(options().edX)), attribute(ds, "t", editNumber(options().edY)));
    note->topmost = attribute(ds, "tm", -1);
    note->arch = 0;
    if (attribute(ds, "nid_typeobj", 1) == WelcomeNote) {
        centreOnScreen(note);
        options().rgPalette->setItemIndex(1);
        Main->setReColors();
        writeWelcomeAutostart();
    }
    note->applyTopMost();
    note->lbTag = attribute(ds, "cl", 1);
    note->setPnlColors(note);
    note->typeObject = attribute(ds, "ty", 1);
    note->getObject();
    note->readShortCuts();
    note->setPnlColors(note);
    // A strip height never stored is the usual 150 pixels, and is stored so.
    const int stripHeight = attribute(ds, "PictureHeight", 150);
    TfFunctional *form = note->sObject->form;
    form->pnScroller->setFixedHeight(stripHeight);
    form->PictureHeight = stripHeight;
    form->scroller->setFixedHeight(stripHeight);
    // Lay the window out at its final size first, so its text is laid out once.
    note->layout()->activate();
    note->sObject->readData();
    note->menu_showed = true;
    note->buttonsVisible();
    const QString firstLine = note->sObject->getFirstLine();
    note->setWindowTitle(firstLine);
    if (note->state == 0)
        note->lbCaption->setText(firstLine);
    Main->addToMenu();
    note->show();
}

} // namespace

void TMain::setReColors()
{
    TsRadioGroup *palette = options().rgPalette;
    if (palette->ItemIndex() < 0)
        palette->setItemIndex(1);
    if (palette->ItemIndex() == 0)
        colors = BrightPalette;
    else if (palette->ItemIndex() == 1)
        colors = PalePalette;
}

void TMain::CreateObject(bool tolist)
{
    fSObject = new TfSObject;
    fSObject->typeObject = 0;
    if (tolist)
        listSObjects.append(fSObject);
}

void TMain::NewSObject()
{
    // The row and all its attributes are written together, or not at all.
    if (!pDB->CMD(QStringLiteral("begin immediate")))
        pDB->raiseLastError();
    TfSObject *note = nullptr;
    try {
        CreateObject(true);
        note = fSObject;
        qNewObj->Append();
        qNewObj->FieldByName(QStringLiteral("cnm_object")).SetValue(QStringLiteral("noname"));
        qNewObj->FieldByName(QStringLiteral("nid_typeobj")).SetValue(1);
        qNewObj->FieldByName(QStringLiteral("dtCreate")).SetValue(QDateTime::currentDateTime());
        qNewObj->Post();
        note->id = qNewObj->FieldByName(QStringLiteral("nid_object")).AsInteger();

        TfSObject *previous = lastSObject;
        if (options().rgSize->ItemIndex() != 0 && previous) {
            // A rolled-up previous note lends its unrolled height.
            note->h = previous->state == 0 ? previous->h : previous->height();
            note->resize(previous->width(), note->h);
        } else {
            note->h = editNumber(options().edH);
            note->resize(editNumber(options().edW), note->h);
        }
        if (options().rgScreenPosition->ItemIndex() == 1)
            note->move(editNumber(options().edX), editNumber(options().edY));
        else
            centreOnScreen(note);
        int colour = 1;
        if (previous)
            colour = options().rgColor->ItemIndex() == 0 ? previous->lbTag % 4 + 1 : previous->lbTag;
        note->lbTag = colour;
        note->setPnlColors(note);
        note->topmost = options().rgStyle->ItemIndex() == 0 ? -1 : 0;

        note->show();
        note->state = -1;
        note->typeObject = 1;
        note->applyTopMost();
        note->getObject();
        if (!note->saveParams() || !pDB->CMD(QStringLiteral("commit")))
            pDB->raiseLastError();
    } catch (...) {
        pDB->CMD(QStringLiteral("rollback"));
        if (note) {
            listSObjects.removeAll(note);
            if (fSObject == note)
                fSObject = nullptr;
            delete note;
        }
        throw;
    }
    lastSObject = note;
    note->raise();
    note->activateWindow();
    note->sObject->funcobj->setFocus();
    addToMenu();
    note->menu_showed = true;
    note->buttonsVisible();
}

void TMain::addToMenu()
{
    TfSObject *note = fSObject;
    QAction *top = TrayPopupMenu->actions().value(0);
    if (!noteSeparator) {
        noteSeparator = new QAction(TrayPopupMenu);
        noteSeparator->setSeparator(true);
        noteSeparator->setData(SeparatorTag);
        TrayPopupMenu->insertAction(top, noteSeparator);
        top = noteSeparator;
    }
    const QString firstLine = note->sObject ? note->sObject->getFirstLine() : QString();
    auto *item = new QAction(firstLine.isEmpty() ? QStringLiteral("Без имени") : firstLine, TrayPopupMenu);
    item->setData(menuTag);
    if (note->lbTag >= 1 && note->lbTag <= imlColors.size())
        item->setIcon(imlColors.at(note->lbTag - 1));
    connect(item, &QAction::triggered, this, [this, item] { ObjClick(item); });
    note->Tag = menuTag;
    ++menuTag;
    TrayPopupMenu->insertAction(TrayPopupMenu->actions().value(0), item);
    note->setCaptMenu(note->Tag);
}

void TMain::ObjClick(QAction *item)
{
    const int tag = item->data().toInt();
    for (TfSObject *note : std::as_const(listSObjects)) {
        if (note->Tag == tag) {
            note->raise();
            note->activateWindow();
            if (note->sObject)
                note->sObject->funcobj->setFocus();
        }
    }
}

void TMain::loadObjects()
{
    getParams();
    setReColors();
    if (pDB->Int(QStringLiteral("select count(*) as co from objects")) == 0) {
        NewSObject();
        return;
    }
    pDB->CMD(QStringLiteral("delete from objects where cnm_object is null "));
    const auto ds = pDB->QRY(QStringLiteral("select * from objects where arch=0"));
    while (!ds->Eof()) {
        loadNote(*ds);
        ds->Next();
    }
}

void TMain::New1Click()
{
    try {
        NewSObject();
    } catch (const EDamagedDatabase &) {
        fMesageDlg->resize(fMesageDlg->width(), 200);
        fMesageDlg->ui->cxButton1->setText(options().bOk->text());
        showMesageDlg(langTexts.value(2201), QString(), true);
        QProcess::startDetached(exePath + QStringLiteral("Tackly"), {QStringLiteral("repair")}, exePath);
        close();
    } catch (const std::exception &e) {
        TApplication::reportException(e);
    }
}

void closeNotesAtExit()
{
    // Nothing typed is lost at exit: every open note saves before it is freed.
    while (!listSObjects.isEmpty()) {
        TfSObject *note = listSObjects.takeFirst();
        try {
            note->saveAtExit();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Tackly: a note could not be saved: %s\n", e.what());
        }
        delete note;
    }
    fSObject = nullptr;
    lastSObject = nullptr;
}
