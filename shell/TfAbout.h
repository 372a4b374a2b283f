#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class Shell;

// The about box: a borderless white box, shown modally from the tray menu, with the program's
// web site and mail address as links.
class TfAbout : public QDialog
{
    Q_OBJECT
public:
    // The links are opened through shell.
    explicit TfAbout(Shell &shell, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr; // the web site
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr; // the mail address
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Button1 = nullptr;

    // Takes the texts of the current language.
    void setCapts();

    void Button1Click();
    // Open the web site, and a new mail to the address, with the desktop's programs.
    void Label6Click();
    void Label8Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The texts that the box keeps by itself, not among the program's kept texts.
    void setOwnTexts();
    QLabel *link(const char *name, int x, int y, const QString &caption);
    void openAddress(const QString &url);

    Shell &m_shell;
};
