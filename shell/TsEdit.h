#pragma once

#include <QLineEdit>

// A line edit whose change event fires on every change of its text, typed or set by code.
class TsEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TsEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }

signals:
    void Change();
};
