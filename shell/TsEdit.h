#pragma once

#include <QLineEdit>

// A line edit whose change event fires on every change of its text, typed or set by code, and
// whose exit event fires when the keyboard focus leaves it for another control of its window.
class TsEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TsEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }

signals:
    void Change();
    void Exit();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
