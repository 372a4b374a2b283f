#include "TfHelp.h"

#include "Centring.h"
#include "FormActivation.h"
#include "Guarded.h"
#include "Lang.h"
#include "Rounding.h"
#include "Settings.h"

#include <QFileInfo>
#include <QShortcut>
#include <QShowEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfHelp::TfHelp(const Settings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("fHelp"));
    setWindowTitle(langText(QStringLiteral("15605"), QStringLiteral("Help")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setOpenExternalLinks(true);
    layout->addWidget(WebBrowser1);
    FormCreate();
    // F1 shows the window, which has the keyboard then already; Escape closes it, as it closes
    // the program's other windows.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            &QWidget::show);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    // Loaded anew only when the window becomes the program's focused form: a reader coming back
    // from another program finds the place where they left.
    connectGuarded(new FormActivation(this), &FormActivation::activated, this,
                   &TfHelp::FormActivate);
}

void TfHelp::FormCreate()
{
    const QSize screen = Settings::screenSize();
    resize(roundHalfEven(screen.width() / 2.0), screen.height() - 30);
}

QString TfHelp::documentPath() const
{
    return languageFiles.helpDocument(languageFiles.position(m_settings.text(SettingKey::cbLang)));
}

void TfHelp::showHelp()
{
    show();
    raise();
    activateWindow();
}

void TfHelp::FormActivate()
{
    const QString document = documentPath();
    if (QFileInfo(document).isFile())
        WebBrowser1->setSource(QUrl::fromLocalFile(document));
    else
        WebBrowser1->clear();
}

void TfHelp::setCapts()
{
    setWindowTitle(langText(QStringLiteral("15605"), QStringLiteral("Help")));
}

void TfHelp::showEvent(QShowEvent *event)
{
    // Nearly as tall as the screen: placed by its real frame, so the title bar stays on it.
    if (!event->spontaneous())
        centreInWorkAreaFramed(this);
    QWidget::showEvent(event);
}
