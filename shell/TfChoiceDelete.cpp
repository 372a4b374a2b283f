/*
 * A borderless dialog offering two choices, archive or delete, with a button that closes it. The
 * archive choice starts checked; both radio buttons share one parent, so Qt's auto-exclusive radio
 * buttons let only one stay checked.
 */
#include "TfChoiceDelete.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfChoiceDelete::TfChoiceDelete(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fChoiceDelete"));
    auto *layout = new QVBoxLayout(this);
    auto *toArchive = new QRadioButton(QStringLiteral("В архив"), this);
    toArchive->setObjectName(QStringLiteral("sRadioButton1"));
    toArchive->setChecked(true);
    auto *remove = new QRadioButton(QStringLiteral("Удалить"), this);
    remove->setObjectName(QStringLiteral("sRadioButton2"));
    auto *ok = new QPushButton(QStringLiteral("Ок"), this);
    ok->setObjectName(QStringLiteral("sButton1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(toArchive);
    layout->addWidget(remove);
    layout->addWidget(ok);
}
