#pragma once

#include <QWidget>

class QTextBrowser;
class Settings;

// The help window: the help document of the language chosen in the settings dialog, loaded
// anew every time the window becomes active.
class TfHelp : public QWidget
{
    Q_OBJECT
public:
    explicit TfHelp(const Settings &settings, QWidget *parent = nullptr);

    QTextBrowser *WebBrowser1 = nullptr;

    void FormActivate();
    // The help document of the language chosen in the settings, or "" when none is chosen.
    QString documentPath() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    const Settings &m_settings;
};
