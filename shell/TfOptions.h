#pragma once

#include "Settings.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfOptions;
}

// The settings dialog. It shows the program's settings and writes every change of a control into
// them at once, so the rest of the program sees it before anything is stored.
class TfOptions : public QWidget
{
    Q_OBJECT
public:
    explicit TfOptions(Settings &settings, QWidget *parent = nullptr);
    ~TfOptions() override;

    std::unique_ptr<Ui::TfOptions> ui;

    // Takes the texts of the current language.
    void setCapts();
    // Lists the language files and offers their names.
    void getLangList();
    // Describes the new-note font in lbValueFont.
    void setlbValueFont();
    // Shows every setting in its control (the texts of a language leave the groups without items
    // chosen).
    void showSettings();

private:
    void bindControls();
    void showSetting(SettingKey key);

    Settings &m_settings;
};
