// The interface texts of the chosen language, applied to every form and note window.

#include "Boxes.h"
#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "SqlFunctions.h"
#include "TMain.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfHelp.h"
#include "TfOptions.h"
#include "TfSObject.h"

#include <QAction>
#include <QDir>
#include <QTimer>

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

// Language files that cannot be read are named once, when they were found: the language of one
// of them may be the one chosen, which the program then shows in English.
void tellUnreadableFiles(bool chosenOpened)
{
    const QStringList unreadable = std::exchange(languageFiles.unreadable, {});
    if (unreadable.isEmpty())
        return;
    QStringList files;
    for (const QString &path : unreadable)
        files.append(QDir::toNativeSeparators(path));
    const QString text =
        chosenOpened
            ? langText(QStringLiteral("15611"),
                       QStringLiteral("Tackly cannot read the language file %1, so its language "
                                      "is not offered in the settings. Put a sound copy of the "
                                      "file in its place, then start Tackly again."))
            : langText(QStringLiteral("15610"),
                       QStringLiteral("Tackly cannot read the language file %1, so it shows its "
                                      "texts in English. Put a sound copy of the file in its "
                                      "place, then start Tackly again."));
    // Once the notes are on the desktop: a notice shown before them would stand under them.
    QTimer::singleShot(
        0, Main, [notice = text.arg(files.join(QStringLiteral(", ")))] { Boxes::notify(notice); });
}

} // namespace

void TMain::getCaptions()
{
    const QString stored = settings.getParamByName(QStringLiteral("cbLang"));
    const int position = openLanguageFile(stored);
    // The settings dialog shows the language opened. A stored name that no file carries stays
    // the setting, for a later start that finds its file again; help is then in English.
    if (position >= 0)
        settings.set(SettingKey::cbLang, languageFiles.names.at(position));
    else if (stored != QLatin1String("n/a"))
        settings.set(SettingKey::cbLang, stored);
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
    fHelp->setCapts();
    for (TfSObject *note : notes->listSObjects())
        note->setCapts();
    tellUnreadableFiles(position >= 0);
}
