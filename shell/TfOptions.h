#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui {
class TfOptions;
}

// The settings dialog. Its controls are the live home of the settings: the rest of the program
// reads a setting from the control that edits it.
class TfOptions : public QWidget
{
    Q_OBJECT
public:
    explicit TfOptions(QWidget *parent = nullptr);
    ~TfOptions() override;

    std::unique_ptr<Ui::TfOptions> ui;
    QStringList lFilesLang; // language file names, in the order of the items of cbLang

    void getLangList();
    void setlbValueFont();
};
