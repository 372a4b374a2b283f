#include "Forms.h"

#include "Guarded.h"
#include "HotKeys.h"

#include "TApplication.h"
#include "TMain.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfChoiceDelete.h"
#include "TfFunctional.h"
#include "TfHelp.h"
#include "TfMesageDlg.h"
#include "TfOptions.h"

#include <QWidget>

TfOptions *fOptions = nullptr;
TfFunctional *fFunctional = nullptr;
TfArchive *fArchive = nullptr;
TfChoiceDelete *fChoiceDelete = nullptr;
TfHelp *fHelp = nullptr;
TfMesageDlg *fMesageDlg = nullptr;
TfAbout *fAbout = nullptr;

namespace {

QStringList &creationLog()
{
    static QStringList log;
    return log;
}

template<typename Form, typename... Args>
void create(Form *&form, Args &&...args)
{
    if (form)
        return;
    form = new Form(std::forward<Args>(args)...);
    creationLog().append(form->objectName());
}

template<typename Form>
void destroy(Form *&form)
{
    delete form;
    form = nullptr;
}

} // namespace

void createForms(std::unique_ptr<HotKeys> hotKeys, std::unique_ptr<Shell> shell)
{
    // From here on an error that escapes a handler is shown in the program's message box.
    setErrorReport(&TApplication::showException);
    create(Main, std::move(hotKeys), std::move(shell));
    create(fOptions, Main->settings, *Main->notes);
    // Apply in the settings dialog gives every form the texts of the language stored.
    QObject::connect(fOptions, &TfOptions::languageStored, Main, &TMain::getCaptions,
                     Qt::UniqueConnection);
    create(fFunctional, Main->settings);
    create(fArchive, Main->settings, *Main->notes);
    // A note the archive cannot restore or delete for damage leads to the repair of the file.
    QObject::connect(fArchive, &TfArchive::damagedFile, Main, &TMain::repairDamagedFile,
                     Qt::UniqueConnection);
    create(fChoiceDelete);
    create(fHelp, Main->settings);
    create(fMesageDlg);
    create(fAbout, Main->shell());
}

void createMessageForm()
{
    create(fMesageDlg);
}

void destroyForms()
{
    destroy(fAbout);
    destroy(fMesageDlg);
    destroy(fHelp);
    destroy(fChoiceDelete);
    destroy(fArchive);
    destroy(fFunctional);
    destroy(fOptions);
    destroy(Main);
}

QStringList createdForms()
{
    return creationLog();
}
