/*
 * Loads the language file named in the settings and puts its texts on the main menu, the archive,
 * settings and about forms, and on every note. getCaptions drives it: openLanguageFile chooses the
 * combo entry and makes iniLang, which every later step reads through langText. keepTexts then
 * copies a fixed set of keys into langTexts, which the about and help items, and other parts
 * later, read by number.
 */
#include "Lang.h"

#include "Forms.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "TMain.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TsRadioGroup.h"
#include "ui_TfOptions.h"

#include <QAction>
#include <QLabel>

std::unique_ptr<IniFile> iniLang;
// Filled only by keepTexts; a key it did not store gives an empty string from value().
QHash<int, QString> langTexts;

QString langText(const QString &key)
{
    const QString fallback = QLatin1Char('#') + key;
    // Null until openLanguageFile has run, so texts asked for before the first getCaptions come
    // back as "#1002" and the like.
    if (!iniLang)
        return fallback;
    return iniLang->ReadString(QStringLiteral("TERMS"), key, fallback);
}

QString helpDocumentPath()
{
    const int index = fOptions ? fOptions->ui->cbLang->currentIndex() : -1;
    // fOptions is dereferenced only when index >= 0, and index is -1 when fOptions is null, so the
    // check order matters.
    if (index < 0 || index >= fOptions->lFilesLang.size())
        return QString();
    QString name = fOptions->lFilesLang.at(index);
    // Every ".lng" in the name is replaced, e.g. "en.lng" becomes exePath + "help/en.hlp".
    name.replace(QStringLiteral(".lng"), QStringLiteral(".hlp"));
    return exePath + QStringLiteral("help/") + name;
}

namespace {

void setRadioTexts(TsRadioGroup *group, const QString &key)
{
    group->setTitle(langText(key));
    // Key "2006" gives the title, then items from "2006.000" and "2006.001"; each group has
    // exactly two choices.
    group->setItems({langText(key + QStringLiteral(".000")), langText(key + QStringLiteral(".001"))});
}

void openLanguageFile()
{
    QComboBox *box = fOptions->ui->cbLang;
    const QString stored = Main->getParamByName(QStringLiteral("cbLang"));
    // Matched exactly and case-sensitively, so a stored name differing only in case falls back
    // too.
    int position = box->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored name that no file carries falls back to the first listed file.
    if (position < 0 && box->count() > 0)
        position = 0;
    // With an empty combo, position stays -1 and the combo shows no selection.
    box->setCurrentIndex(position);
    // The bounds check covers a combo and lFilesLang of different lengths; the path is then empty.
    const QString file = position >= 0 && position < fOptions->lFilesLang.size()
                             ? exePath + QStringLiteral("lang/") + fOptions->lFilesLang.at(position)
                             : QString();
    // Made anew on each call, so the previous language's reader is dropped; with an empty path
    // every lookup falls back.
    iniLang = std::make_unique<IniFile>(file);
}

void captionMainForm()
{
    Main->New1->setText(langText(QStringLiteral("1002")));
    Main->mnuMainArh->setText(langText(QStringLiteral("1003")));
    Main->mnuOptions->setText(langText(QStringLiteral("1004")));
    Main->Autorun->setText(langText(QStringLiteral("1005")));
    Main->ExitItem->setText(langText(QStringLiteral("1006")));
}

void captionArchive()
{
    fArchive->setWindowTitle(langText(QStringLiteral("2002")));
}

void captionOptions()
{
    Ui::TfOptions &o = *fOptions->ui;
    fOptions->setWindowTitle(langText(QStringLiteral("2004")));
    o.gbNew->setTitle(langText(QStringLiteral("2005")));
    setRadioTexts(o.rgScreenPosition, QStringLiteral("2006"));
    setRadioTexts(o.rgSize, QStringLiteral("2007"));
    setRadioTexts(o.rgColor, QStringLiteral("2008"));
    setRadioTexts(o.rgStyle, QStringLiteral("2009"));
    o.lbX->setText(langText(QStringLiteral("2010")));
    o.lbY->setText(langText(QStringLiteral("2011")));
    o.lbW->setText(langText(QStringLiteral("2012")));
    o.lbH->setText(langText(QStringLiteral("2013")));
    o.gbMain->setTitle(langText(QStringLiteral("2014")));
    o.lbLang->setText(langText(QStringLiteral("2015")));
    o.cbAutoStart->setText(langText(QStringLiteral("2016")));
    setRadioTexts(o.rgToDeleteArchive, QStringLiteral("2017"));
    setRadioTexts(o.rgAutoSave, QStringLiteral("2018"));
    setRadioTexts(o.rgAutoClose, QStringLiteral("2019"));
    setRadioTexts(o.rgPalette, QStringLiteral("2034"));
    o.gbArchive->setTitle(langText(QStringLiteral("2020")));
    setRadioTexts(o.rgArchive, QStringLiteral("2021"));
    o.bApply->setText(langText(QStringLiteral("2022")));
    o.bDefault->setText(langText(QStringLiteral("2023")));
    o.bOk->setText(langText(QStringLiteral("2024")));
    o.bCancel->setText(langText(QStringLiteral("2025")));
    setRadioTexts(o.rgFind, QStringLiteral("2026"));
    o.lbCaptFont->setText(langText(QStringLiteral("2028")));
    o.bFontSet->setText(langText(QStringLiteral("2029")));
}

void keepTexts()
{
    // Only these keys are cached; adding a text read through langTexts needs its key here.
    static const int kept[] = {2030, 2031, 2201, 3001, 3002, 3003, 3004, 3005,
                               4001, 4002, 5001, 5002, 5003, 5004, 5005, 5006};
    for (int key : kept)
        langTexts.insert(key, langText(QString::number(key)));
}

void captionAboutAndHelpItems()
{
    // Reads langTexts, so it must run after keepTexts, or these labels become empty.
    Main->mnuHelp->setText(langTexts.value(4001));
    Main->mnuAbout->setText(langTexts.value(4002));
    fAbout->Label1->setText(langTexts.value(5001));
    fAbout->Label3->setText(langTexts.value(5002));
    fAbout->Label4->setText(langTexts.value(5003));
    fAbout->Label5->setText(langTexts.value(5004));
    fAbout->Label9->setText(langTexts.value(5005));
    fAbout->Label10->setText(langTexts.value(5006));
}

void captionHiddenOptions()
{
    Ui::TfOptions &o = *fOptions->ui;
    setRadioTexts(o.rgShowPictures, QStringLiteral("2032"));
    setRadioTexts(o.rgShowPictFileName, QStringLiteral("2033"));
    o.bApply->setToolTip(langText(QStringLiteral("12009")));
    o.bDefault->setToolTip(langText(QStringLiteral("12010")));
    o.bOk->setToolTip(langText(QStringLiteral("12011")));
    o.bCancel->setToolTip(langText(QStringLiteral("12012")));
}

} // namespace

void TMain::getCaptions()
{
    // Must come first: every later step reads iniLang; keepTexts must precede
    // captionAboutAndHelpItems.
    openLanguageFile();
    captionMainForm();
    captionArchive();
    captionOptions();
    keepTexts();
    captionAboutAndHelpItems();
    captionHiddenOptions();
    // Each open note re-captions itself after the shared texts are in place.
    for (TfSObject *note : std::as_const(listSObjects))
        note->setCapts();
}
