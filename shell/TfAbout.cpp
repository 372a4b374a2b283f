/*
 * Builds the about box: a fixed-size borderless dialog with an icon, plain labels and two link
 * labels. Label2 and the button get their texts at construction, each with a built-in fallback;
 * the other labels stay empty until setCapts fills them from the kept language texts. Clicking a
 * link hands its address to the shell given at construction, and a failure goes only to the log.
 * The box centres itself in the work area each time it is shown, and OK accepts it.
 */
#include "TfAbout.h"

#include "Centring.h"
#include "Glyphs.h"
#include "Lang.h"
#include "Shell.h"
#include "ShellLog.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString webSite = QStringLiteral("https://tackly.example.org");
const QString mailAddress = QStringLiteral("tackly@example.org");

} // namespace

TfAbout::TfAbout(Shell &shell, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("fAbout"));
    setFixedSize(375, 294);
    setStyleSheet(QStringLiteral("TfAbout { background: white; border: 1px solid #808080; }"
                                 "QLabel { font-size: 10pt; }"));
    // Lets the style sheet's white background and grey border be painted on this QDialog subclass.
    setAttribute(Qt::WA_StyledBackground);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(Glyphs::appIcon().pixmap(49, 49));
    image->setGeometry(48, 24, 49, 49);
    // Each label's minimum width stretches to 20 px short of the box's right edge: for x = 136
    // that is 375 - 136 - 20 = 219 px.
    auto label = [this](const char *name, int x, int y, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->setMinimumWidth(375 - x - 20);
        return l;
    };
    Label1 = label("Label1", 136, 32, QStringLiteral("Tackly"));
    Label2 = label("Label2", 136, 54, QString());
    Label3 = label("Label3", 48, 94, QString());
    Label4 = label("Label4", 48, 116, QString());
    Label5 = label("Label5", 48, 154, QStringLiteral("Сайт"));
    Label6 = link("Label6", 136, 154, webSite);
    Label7 = label("Label7", 48, 176, QStringLiteral("E-mail"));
    Label8 = link("Label8", 136, 176, mailAddress);
    Label9 = label("Label9", 48, 216, QString());
    Label10 = label("Label10", 136, 216, QString());
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(152, 250, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TfAbout::Button1Click);
    // Only the texts with fallbacks are set here; setCapts must run before the other labels show
    // any language text.
    setOwnTexts();
    connect(Label6, &QLabel::linkActivated, this, &TfAbout::Label6Click);
    connect(Label8, &QLabel::linkActivated, this, &TfAbout::Label8Click);
}

// A label that shows its caption as a link, blue and underlined, reached by mouse or keyboard.
QLabel *TfAbout::link(const char *name, int x, int y, const QString &caption)
{
    auto *l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::RichText);
    // The caption serves as both the link target and the shown text. The click handlers ignore the
    // activated target and open their own address, so the mail link still gets its "mailto:"
    // prefix in Label8Click.
    l->setText(QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline\">"
                              "%1</a>")
                   .arg(caption.toHtmlEscaped()));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setCursor(Qt::PointingHandCursor);
    l->setAccessibleName(caption);
    l->move(x, y);
    return l;
}

void TfAbout::setOwnTexts()
{
    Label2->setText(
        langText(QStringLiteral("15614"), QStringLiteral("Sticky notes for the desktop")));
    Button1->setText(langText(QStringLiteral("15613"), QStringLiteral("OK")));
}

void TfAbout::setCapts()
{
    // The own texts are set again, so a change of language also renews Label2 and the button.
    setOwnTexts();
    // These keys have no fallback, so Label1's built-in name is replaced by whatever the kept
    // texts hold for 5001.
    Label1->setText(langTexts.value(5001));
    Label3->setText(langTexts.value(5002));
    Label4->setText(langTexts.value(5003));
    Label5->setText(langTexts.value(5004));
    Label9->setText(langTexts.value(5005));
    Label10->setText(langTexts.value(5006));
}

void TfAbout::showEvent(QShowEvent *event)
{
    // Centred in the work area at every showing, as the program's other dialogs.
    centreInWorkAreaFramed(this);
    QDialog::showEvent(event);
}

void TfAbout::Button1Click()
{
    accept();
}

void TfAbout::Label6Click()
{
    openAddress(webSite);
}

void TfAbout::Label8Click()
{
    openAddress(QStringLiteral("mailto:") + mailAddress);
}

void TfAbout::openAddress(const QString &url)
{
    // The box only offers the addresses: a desktop without a browser or mail program is noted
    // in the log, not in a message.
    QString error;
    // The shell fills error only when it cannot open the address; that text is what the warning
    // logs.
    if (!m_shell.openAddress(QUrl(url), &error))
        qCWarning(lcShell, "%s", qPrintable(error));
}
