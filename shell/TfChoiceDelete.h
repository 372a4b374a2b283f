#pragma once

#include <QDialog>

// A small borderless choice between archiving and deleting; nothing in the program shows it.
class TfChoiceDelete : public QDialog
{
    Q_OBJECT
public:
    explicit TfChoiceDelete(QWidget *parent = nullptr);
};
