#include "TfArchive.h"

#include "Lang.h"

TfArchive::TfArchive(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fArchive"));
    setWindowTitle(QStringLiteral("Архив"));
    resize(640, 420);
}

void TfArchive::setCapts()
{
    setWindowTitle(langText(QStringLiteral("2002")));
}

void TfArchive::writeResultCount() {}
