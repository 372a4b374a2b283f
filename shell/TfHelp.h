#pragma once

#include <QWidget>

class QTextBrowser;
class Settings;

// The help window: the help document of the language chosen in the settings dialog, loaded
// anew every time the window becomes the program's focused form.
class TfHelp : public QWidget
{
    Q_OBJECT
public:
    explicit TfHelp(const Settings &settings, QWidget *parent = nullptr);

    QTextBrowser *WebBrowser1 = nullptr;

    // Sizes the window by the screen: half its width, nearly its whole height.
    void FormCreate();
    void FormActivate();
    // Shows the window in front and gives it the focus (it stays on top of other windows).
    void showHelp();
    // The help document of the language chosen in the settings dialog; of English, which the
    // program then speaks, when the choice is no language file.
    QString documentPath() const;
    // Takes the title of the current language.
    void setCapts();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const Settings &m_settings;
};
