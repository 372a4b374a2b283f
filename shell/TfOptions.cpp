#include "TfOptions.h"

#include "Lang.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"
#include "ui_TfOptions.h"

#include <QSignalBlocker>

namespace {

void setRadioTexts(TsRadioGroup *group, const QString &key)
{
    group->setTitle(langText(key));
    group->setItems(
        {langText(key + QStringLiteral(".000")), langText(key + QStringLiteral(".001"))});
}

} // namespace

TfOptions::TfOptions(Settings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfOptions>())
    , m_settings(settings)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fOptions"));
    getLangList();
    showSettings();
    bindControls();
}

TfOptions::~TfOptions() = default;

void TfOptions::bindControls()
{
    for (const Settings::Entry &e : Settings::table()) {
        const SettingKey key = e.key;
        const QString name = Settings::name(key);
        if (auto *group = findChild<TsRadioGroup *>(name)) {
            connect(group, &TsRadioGroup::Click, this,
                    [this, key, group] { m_settings.set(key, group->ItemIndex()); });
        } else if (auto *edit = findChild<TsEdit *>(name)) {
            connect(edit, &TsEdit::Change, this,
                    [this, key, edit] { m_settings.set(key, edit->text()); });
        }
    }
    connect(ui->cbAutoStart, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.set(SettingKey::cbAutoStart, on ? -1 : 0); });
    connect(ui->cbLang, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { m_settings.set(SettingKey::cbLang, text); });
    connect(&m_settings, &Settings::changed, this, &TfOptions::showSetting);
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
    } else if (auto *edit = findChild<TsEdit *>(name)) {
        if (edit->text() != m_settings.text(key))
            edit->setText(m_settings.text(key));
    } else if (key == SettingKey::cbAutoStart) {
        ui->cbAutoStart->setChecked(m_settings.number(key) != 0);
    } else if (key == SettingKey::cbLang) {
        const QString language = m_settings.text(key);
        if (ui->cbLang->currentText() != language)
            ui->cbLang->setCurrentIndex(languageFiles.position(language));
    } else {
        setlbValueFont();
    }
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
    if (s.fontBold() == -1)
        text += QStringLiteral(", bold");
    if (s.fontItalic() == -1)
        text += QStringLiteral(", italic");
    if (s.fontUnder() == -1)
        text += QStringLiteral(", underline");
    if (s.fontStrike() == -1)
        text += QStringLiteral(", strikeout");
    ui->lbValueFont->setText(text);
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
    setRadioTexts(o.rgShowPictures, QStringLiteral("2032"));
    setRadioTexts(o.rgShowPictFileName, QStringLiteral("2033"));
    o.bApply->setToolTip(langText(QStringLiteral("12009")));
    o.bDefault->setToolTip(langText(QStringLiteral("12010")));
    o.bOk->setToolTip(langText(QStringLiteral("12011")));
    o.bCancel->setToolTip(langText(QStringLiteral("12012")));
    // New radio items leave the groups without a choice: show the settings again.
    showSettings();
}
