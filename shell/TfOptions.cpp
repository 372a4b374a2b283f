#include "TfOptions.h"

#include "AboveNotes.h"
#include "Boxes.h"
#include "Centring.h"
#include "Errors.h"
#include "Failure.h"
#include "Forms.h"
#include "Guarded.h"
#include "Lang.h"
#include "NoteList.h"
#include "Palette.h"
#include "ShellLog.h"
#include "TfArchive.h"
#include "TfFontDialog.h"
#include "TfHelp.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"
#include "ui_TfOptions.h"

#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

const SettingKey editKeys[] = {SettingKey::edX, SettingKey::edY, SettingKey::edW, SettingKey::edH};

void setRadioTexts(TsRadioGroup *group, const QString &key)
{
    group->setTitle(langText(key));
    group->setItems(
        {langText(key + QStringLiteral(".000")), langText(key + QStringLiteral(".001"))});
}

// An edit's text as a number: empty counts as 0; false when it is no 32-bit number.
bool editNumber(const QString &text, int *number)
{
    bool ok = true;
    *number = text.isEmpty() ? 0 : text.toInt(&ok);
    return ok;
}

// Whether text is a number of at least lower; empty counts as 0.
bool atLeast(const QString &text, int lower)
{
    int number = 0;
    return editNumber(text, &number) && number >= lower;
}

QString rangeMessage(int lower, int upper)
{
    return langText(QStringLiteral("15603"), QStringLiteral("Out of range (%1<-->%2)"))
        .arg(lower)
        .arg(upper);
}

// A flag as the settings keep it: -1 on, 0 off.
int flagValue(bool on)
{
    return on ? -1 : 0;
}

} // namespace

TfOptions::TfOptions(Settings &settings, NoteList &notes, QWidget *parent)
    // A tool window: the program shows no task-bar entry while the dialog is open.
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfOptions>())
    , m_settings(settings)
    , m_notes(notes)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fOptions"));
    FontDialog1 = new TfFontDialog(this);
    new AboveNotes(this);
    getLangList();
    showSettings();
    bindControls();
    orderTabStops();
}

TfOptions::~TfOptions() = default;

void TfOptions::showEvent(QShowEvent *event)
{
    // Centred in the work area at every showing (not when it comes back from being minimised).
    if (!event->spontaneous())
        centreInWorkAreaFramed(this);
    QWidget::showEvent(event);
}

void TfOptions::bindControls()
{
    for (const Settings::Entry &e : Settings::table()) {
        const SettingKey key = e.key;
        const QString name = Settings::name(key);
        if (auto *group = findChild<TsRadioGroup *>(name)) {
            connect(group, &TsRadioGroup::Click, this,
                    [this, key, group] { m_settings.set(key, group->ItemIndex()); });
        }
    }
    for (SettingKey key : editKeys) {
        TsEdit *ed = edit(key);
        // A text that fails stays in the edit for the user to mend; the setting keeps the last
        // text that passed. While a size is typed it may pass through values below its bound.
        connect(ed, &TsEdit::Change, this, [this, key, ed] {
            if (checkEdit(key, false))
                m_settings.set(key, ed->text());
        });
        connect(ed, &TsEdit::Exit, this, [this, key] { checkEdit(key, true); });
    }
    connect(ui->cbAutoStart, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.set(SettingKey::cbAutoStart, flagValue(on)); });
    connect(ui->cbLang, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { m_settings.set(SettingKey::cbLang, text); });
    connect(&m_settings, &Settings::changed, this, &TfOptions::showSetting);

    // The buttons read and write the database.
    connectGuarded(ui->bApply, &QPushButton::clicked, this, &TfOptions::bApplyClick);
    connectGuarded(ui->bOk, &QPushButton::clicked, this, &TfOptions::bOkClick);
    connectGuarded(ui->bCancel, &QPushButton::clicked, this, &TfOptions::bCancelClick);
    connectGuarded(ui->bDefault, &QPushButton::clicked, this, &TfOptions::bDefaultClick);
    connect(ui->bFontSet, &QPushButton::clicked, this, &TfOptions::bFontSetClick);
    // Escape closes without storing or restoring: what was changed stays in effect.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &TfOptions::bHelpClick);
}

void TfOptions::orderTabStops()
{
    // The left column top to bottom, the right one, then the buttons from left to right. The
    // radio groups make their items at run time, so the form's own order would put them first.
    Ui::TfOptions &o = *ui;
    const QList<QWidget *> controls = {o.cbLang,      o.rgAutoSave, o.rgToDeleteArchive,
                                       o.rgAutoClose, o.rgPalette,  o.rgShowPictures,
                                       o.rgArchive,   o.rgFind,     o.rgScreenPosition,
                                       o.edX,         o.edY,        o.rgSize,
                                       o.edW,         o.edH,        o.rgColor,
                                       o.rgStyle,     o.bFontSet,   o.rgShowPictFileName,
                                       o.bApply,      o.bDefault,   o.bOk,
                                       o.bCancel,     o.cbAutoStart};
    QList<QWidget *> stops;
    for (QWidget *control : controls) {
        if (qobject_cast<TsRadioGroup *>(control)) {
            const auto items = control->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            stops.append(QList<QWidget *>(items.cbegin(), items.cend()));
        } else {
            stops.append(control);
        }
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops.at(i - 1), stops.at(i));
}

TsEdit *TfOptions::edit(SettingKey key) const
{
    return findChild<TsEdit *>(Settings::name(key));
}

void TfOptions::showSettings()
{
    for (const Settings::Entry &e : Settings::table())
        showSetting(e.key);
}

void TfOptions::showSetting(SettingKey key)
{
    const QString name = Settings::name(key);
    if (auto *group = findChild<TsRadioGroup *>(name)) {
        group->setItemIndex(m_settings.choice(key));
        if (key == SettingKey::rgScreenPosition || key == SettingKey::rgSize)
            setEnabledEd();
    } else if (auto *ed = findChild<TsEdit *>(name)) {
        if (!m_keepEditTexts && ed->text() != m_settings.text(key))
            ed->setText(m_settings.text(key));
        if (atLeast(m_settings.text(key), Settings::lowerBound(key)))
            m_accepted[key] = m_settings.text(key);
    } else if (key == SettingKey::cbAutoStart) {
        ui->cbAutoStart->setChecked(m_settings.number(key) != 0);
    } else if (key == SettingKey::cbLang) {
        const QString language = m_settings.text(key);
        // A name that no file carries shows as no choice, and stays the setting.
        const QSignalBlocker blocker(ui->cbLang);
        if (ui->cbLang->currentText() != language)
            ui->cbLang->setCurrentIndex(languageFiles.position(language));
    } else {
        setlbValueFont();
    }
}

void TfOptions::setEnabledEd()
{
    const bool position = ui->rgScreenPosition->ItemIndex() != 0;
    ui->edX->setEnabled(position);
    ui->edY->setEnabled(position);
    const bool size = ui->rgSize->ItemIndex() != 1;
    ui->edW->setEnabled(size);
    ui->edH->setEnabled(size);
}

void TfOptions::getLangList()
{
    languageFiles.getLangList();
    // Listing the names chooses none: the language stays what the settings say.
    const QSignalBlocker blocker(ui->cbLang);
    ui->cbLang->clear();
    ui->cbLang->addItems(languageFiles.names);
    showSetting(SettingKey::cbLang);
}

void TfOptions::setlbValueFont()
{
    const Settings &s = m_settings;
    QString text = s.fontName() + QStringLiteral(", ") + QString::number(s.fontSize());
    const struct
    {
        int flag;
        const char *key;
        const char *word;
    } styles[] = {{s.fontBold(), "15606", "bold"},
                  {s.fontItalic(), "15607", "italic"},
                  {s.fontUnder(), "15608", "underline"},
                  {s.fontStrike(), "15609", "strikeout"}};
    for (const auto &style : styles) {
        if (style.flag == -1)
            text += QStringLiteral(", ") +
                    langText(QLatin1String(style.key), QLatin1String(style.word));
    }
    ui->lbValueFont->setText(text);
}

// ---- checks of the position and size edits ----

void TfOptions::inputError(TsEdit *edit, const QString &message)
{
    const QScopedValueRollback<bool> reporting(m_reporting, true);
    Boxes::message(message, Boxes::Kind::Plain,
                   langText(QStringLiteral("15601"), QStringLiteral("Input error")), this);
    edit->setFocus();
}

bool TfOptions::checkNumber(TsEdit *edit, int lower, int upper)
{
    for (QChar c : edit->text()) {
        if (c < u'0' || c > u'9') {
            inputError(edit, langText(QStringLiteral("15602"), QStringLiteral("Must be a number")));
            return false;
        }
    }
    int number = 0;
    // Digits past the 32-bit range are a number greater than any screen.
    if (!editNumber(edit->text(), &number) || number > upper) {
        inputError(edit, rangeMessage(lower, upper));
        return false;
    }
    return true;
}

bool TfOptions::checkMin(TsEdit *edit, int lower, int upper)
{
    if (atLeast(edit->text(), lower))
        return true;
    inputError(edit, rangeMessage(lower, upper));
    return false;
}

bool TfOptions::checkEdit(SettingKey key, bool leaving)
{
    if (m_reporting)
        return true;
    TsEdit *ed = edit(key);
    // The screen is read at every check: it may have changed since the last one.
    const int lower = Settings::lowerBound(key);
    const int upper = Settings::upperBound(key);
    // While typing, a width or height may pass through values below its lower bound.
    if (checkNumber(ed, lower, upper) && (!leaving || checkMin(ed, lower, upper)))
        return true;
    if (leaving) {
        const QScopedValueRollback<bool> keep(m_keepEditTexts, true);
        m_settings.set(key, m_accepted.value(key));
    }
    return false;
}

// ---- buttons ----

bool TfOptions::storeSettings()
{
    // Nothing is stored while an edit holds a text that fails its checks.
    for (SettingKey key : editKeys) {
        if (!checkEdit(key, true))
            return false;
    }
    try {
        m_settings.storeParams();
    } catch (const EDatabaseError &e) {
        qCWarning(lcShell, "settings not stored: %s", e.what());
        Boxes::message(Failure::message(langText(QStringLiteral("14003"),
                                                 QStringLiteral("The settings could not be "
                                                                "stored in %1: %2. %3 Then "
                                                                "press Apply again.")),
                                        pDB->base, e),
                       Boxes::Kind::Warning, windowTitle(), this);
        return false;
    }
    return true;
}

void TfOptions::applyToNotes()
{
    for (TfSObject *note : m_notes.listSObjects()) {
        note->setLbls();
        note->setPnlColors(note);
        note->buttonsUnVisible();
        note->buttonsVisible();
    }
}

bool TfOptions::bApplyClick()
{
    if (!storeSettings())
        return false;
    // The texts of the stored language, then the stored settings again: new radio items leave
    // the groups without a choice.
    emit languageStored();
    m_settings.getParams();
    fArchive->writeResultCount();
    setReColors(m_settings);
    applyToNotes();
    return true;
}

void TfOptions::bOkClick()
{
    if (bApplyClick())
        close();
}

void TfOptions::bCancelClick()
{
    m_settings.getParams();
    // An edit may still hold a text that failed its check and so never reached the settings.
    showSettings();
    close();
}

void TfOptions::bDefaultClick()
{
    m_settings.setDefaults();
    // Each edit shows its default and runs its check, also when the setting kept its value.
    showSettings();
    bApplyClick();
    setEnabledEd();
}

void TfOptions::bFontSetClick()
{
    const Settings &s = m_settings;
    TfFontDialog::Font font;
    font.name = s.fontName();
    font.size = s.fontSize();
    font.color = s.fontColor();
    font.bold = s.fontBold() == -1;
    font.italic = s.fontItalic() == -1;
    font.underline = s.fontUnder() == -1;
    font.strikeOut = s.fontStrike() == -1;
    FontDialog1->setChoice(font);
    if (Boxes::exec(*FontDialog1) != QDialog::Accepted)
        return;
    font = FontDialog1->choice();
    m_settings.set(SettingKey::fontName, font.name);
    m_settings.set(SettingKey::fontSize, font.size);
    m_settings.set(SettingKey::fontColor, font.color);
    m_settings.set(SettingKey::fontBold, flagValue(font.bold));
    m_settings.set(SettingKey::fontItalic, flagValue(font.italic));
    m_settings.set(SettingKey::fontUnder, flagValue(font.underline));
    m_settings.set(SettingKey::fontStrike, flagValue(font.strikeOut));
}

void TfOptions::bHelpClick()
{
    fHelp->showHelp();
}

void TfOptions::setCapts()
{
    Ui::TfOptions &o = *ui;
    setWindowTitle(langText(QStringLiteral("2004")));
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
    o.bFontSet->setToolTip(
        langText(QStringLiteral("15612"), QStringLiteral("Choose the font of new notes")));
    setRadioTexts(o.rgShowPictures, QStringLiteral("2032"));
    setRadioTexts(o.rgShowPictFileName, QStringLiteral("2033"));
    o.bApply->setToolTip(langText(QStringLiteral("12009")));
    o.bDefault->setToolTip(langText(QStringLiteral("12010")));
    o.bOk->setToolTip(langText(QStringLiteral("12011")));
    o.bCancel->setToolTip(langText(QStringLiteral("12012")));
    // New radio items leave the groups without a choice: show the settings again, the font
    // description in the new language.
    showSettings();
}
