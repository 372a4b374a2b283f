// The interface texts of the chosen language, applied to every form and note window.

#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "TMain.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfOptions.h"
#include "TfSObject.h"

#include <QAction>
#include <QLabel>

namespace {

void captionMainForm()
{
    Main->New1->setText(langText(QStringLiteral("1002")));
    Main->mnuMainArh->setText(langText(QStringLiteral("1003")));
    Main->mnuOptions->setText(langText(QStringLiteral("1004")));
    Main->Autorun->setText(langText(QStringLiteral("1005")));
    Main->ExitItem->setText(langText(QStringLiteral("1006")));
}

void captionAboutAndHelpItems()
{
    Main->mnuHelp->setText(langTexts.value(4001));
    Main->mnuAbout->setText(langTexts.value(4002));
    fAbout->Label1->setText(langTexts.value(5001));
    fAbout->Label3->setText(langTexts.value(5002));
    fAbout->Label4->setText(langTexts.value(5003));
    fAbout->Label5->setText(langTexts.value(5004));
    fAbout->Label9->setText(langTexts.value(5005));
    fAbout->Label10->setText(langTexts.value(5006));
}

} // namespace

void TMain::getCaptions()
{
    const int position = openLanguageFile(settings.getParamByName(QStringLiteral("cbLang")));
    // The settings dialog shows the language opened.
    if (position >= 0)
        settings.set(SettingKey::cbLang, languageFiles.names.at(position));
    captionMainForm();
    fArchive->setCapts();
    fOptions->setCapts();
    keepTexts();
    captionAboutAndHelpItems();
    for (TfSObject *note : notes->listSObjects())
        note->setCapts();
}
