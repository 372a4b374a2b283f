// The interface texts of the chosen language, applied to every form and note window.

#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "SqlFunctions.h"
#include "TMain.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfOptions.h"
#include "TfSObject.h"

#include <QAction>

namespace {

void captionMainForm()
{
    Main->New1->setText(langText(QStringLiteral("1002")));
    Main->mnuMainArh->setText(langText(QStringLiteral("1003")));
    Main->mnuOptions->setText(langText(QStringLiteral("1004")));
    Main->Autorun->setText(langText(QStringLiteral("1005")));
    Main->ExitItem->setText(langText(QStringLiteral("1006")));
}

void captionHelpAndAboutItems()
{
    Main->mnuHelp->setText(langTexts.value(4001));
    Main->mnuAbout->setText(langTexts.value(4002));
}

} // namespace

void TMain::getCaptions()
{
    const int position = openLanguageFile(settings.getParamByName(QStringLiteral("cbLang")));
    // The settings dialog shows the language opened.
    if (position >= 0)
        settings.set(SettingKey::cbLang, languageFiles.names.at(position));
    // Qt's own texts and the order of titles follow the language too.
    const QLocale locale = languageFiles.locale(position);
    useQtTexts(locale);
    setCollationLocale(locale);
    captionMainForm();
    fArchive->setCapts();
    fOptions->setCapts();
    keepTexts();
    captionHelpAndAboutItems();
    fAbout->setCapts();
    for (TfSObject *note : notes->listSObjects())
        note->setCapts();
}
