#include "TsEdit.h"

TsEdit::TsEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TsEdit::Change);
}
