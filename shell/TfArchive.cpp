#include "TfArchive.h"

TfArchive::TfArchive(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fArchive"));
    setWindowTitle(QStringLiteral("Архив"));
    resize(640, 420);
}
