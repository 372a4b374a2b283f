#pragma once

#include "Settings.h"

#include <QMap>
#include <QWidget>
#include <memory>

class NoteList;
class TfFontDialog;
class TsEdit;

namespace Ui {
class TfOptions;
}

// The settings dialog. It shows the program's settings and writes every change of a control into
// them at once, so the rest of the program sees it before anything is stored. Apply and Ok store
// them and bring the running program up to date; Cancel reads the stored ones back.
class TfOptions : public QWidget
{
    Q_OBJECT
public:
    // Apply brings every window of notes up to date.
    TfOptions(Settings &settings, NoteList &notes, QWidget *parent = nullptr);
    ~TfOptions() override;

    std::unique_ptr<Ui::TfOptions> ui;
    TfFontDialog *FontDialog1 = nullptr;

    // Takes the texts of the current language.
    void setCapts();
    // Lists the language files and offers their names.
    void getLangList();
    // Describes the new-note font in lbValueFont.
    void setlbValueFont();
    // Shows every setting in its control (the texts of a language leave the groups without items
    // chosen).
    void showSettings();
    // Position edits are off while new notes are centred, size edits while they take the size of
    // the previous one.
    void setEnabledEd();

    // The checks of a position or size edit. Each tells the user what is wrong in a message box
    // and gives the edit the focus back when its text fails; the result says whether it passed.
    // An empty text counts as 0.
    // Digits only, at most upper.
    bool checkNumber(TsEdit *edit, int lower, int upper);
    // At least lower.
    bool checkMin(TsEdit *edit, int lower, int upper);

    // Buttons. Apply returns whether the settings were stored and applied.
    bool bApplyClick();
    void bOkClick();
    void bCancelClick();
    void bDefaultClick();
    void bFontSetClick();
    void bHelpClick();

signals:
    // Apply stored the settings: the owner gives the program the texts of the stored language,
    // before the settings are read back.
    void languageStored();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void bindControls();
    // Tab goes through the controls in the order they stand.
    void orderTabStops();
    void showSetting(SettingKey key);
    TsEdit *edit(SettingKey key) const;
    // The check of an edit while it is typed into, or also its lower bound when it is left. A
    // text that fails when the edit is left goes back out of the settings.
    bool checkEdit(SettingKey key, bool leaving);
    void inputError(TsEdit *edit, const QString &message);
    bool storeSettings();
    void applyToNotes();

    Settings &m_settings;
    NoteList &m_notes;
    // Set while an input error is being shown: the focus moves that the message box causes
    // start no further check.
    bool m_reporting = false;
    // The last text of each edit that passed every check: a text that fails goes back to it in
    // the settings, while the edit keeps what was typed.
    QMap<SettingKey, QString> m_accepted;
    bool m_keepEditTexts = false;
};
