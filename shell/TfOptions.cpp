#include "TfOptions.h"

#include "IniFile.h"
#include "ProgramValues.h"
#include "TMain.h"
#include "ui_TfOptions.h"

#include <QDir>

TfOptions::TfOptions(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfOptions>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fOptions"));
    getLangList();
}

TfOptions::~TfOptions() = default;

void TfOptions::getLangList()
{
    lFilesLang.clear();
    ui->cbLang->clear();
    // Listed by file name, so the order does not depend on the file system.
    const QDir folder(exePath + QStringLiteral("lang"));
    const QStringList files = folder.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const IniFile iniLangList(folder.filePath(file));
        ui->cbLang->addItem(iniLangList.ReadString(QStringLiteral("LANG"), QStringLiteral("LANGNAME"),
                                                   QString()));
        lFilesLang.append(file);
    }
}

void TfOptions::setlbValueFont()
{
    QString text = fontName + QStringLiteral(", ") + QString::number(fontSize);
    if (fontBold == -1)
        text += QStringLiteral(", bold");
    if (fontItalic == -1)
        text += QStringLiteral(", italic");
    if (fontUnder == -1)
        text += QStringLiteral(", underline");
    if (fontStrike == -1)
        text += QStringLiteral(", strikeout");
    ui->lbValueFont->setText(text);
}
