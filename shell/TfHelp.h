#pragma once

#include <QWidget>

class QTextBrowser;

// The help window: the help document of the language chosen in the settings dialog, loaded
// anew every time the window becomes active.
class TfHelp : public QWidget
{
    Q_OBJECT
public:
    explicit TfHelp(QWidget *parent = nullptr);

    QTextBrowser *WebBrowser1 = nullptr;

    void FormActivate();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
