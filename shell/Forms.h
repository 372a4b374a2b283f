#pragma once

#include <QStringList>
#include <memory>

class HotKeys;
class Shell;

class TfAbout;
class TfArchive;
class TfChoiceDelete;
class TfFunctional;
class TfHelp;
class TfMesageDlg;
class TfOptions;

// The program-wide forms, created once at start-up and living until exit.
extern TfOptions *fOptions;
extern TfFunctional *fFunctional; // made in its place in the creation order; nothing uses it
extern TfArchive *fArchive;
extern TfChoiceDelete *fChoiceDelete;
extern TfHelp *fHelp;
extern TfMesageDlg *fMesageDlg;
extern TfAbout *fAbout;

// Creates Main and then the other forms, in the program's fixed order; each only once.
// hotKeys: the program's global keys; null means the desktop's own. shell: what opens files and
// addresses; null means the desktop's programs.
void createForms(std::unique_ptr<HotKeys> hotKeys = nullptr,
                 std::unique_ptr<Shell> shell = nullptr);
// The message form alone, when start-up stopped before it was made (a damaged file).
void createMessageForm();
// Frees the forms, the newest first and Main last.
void destroyForms();
// The object names of the forms in the order they were created in this run.
QStringList createdForms();
