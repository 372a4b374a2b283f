#include "TfAbout.h"

#include "Glyphs.h"

#include <QLabel>
#include <QPushButton>

TfAbout::TfAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fAbout"));
    setFixedSize(375, 294);
    setStyleSheet(QStringLiteral("TfAbout { background: white; border: 1px solid #808080; }"
                                 "QLabel { font-size: 10pt; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(Glyphs::appIcon().pixmap(49, 49));
    image->setGeometry(48, 24, 49, 49);
    auto label = [this](const char *name, int x, int y, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->setMinimumWidth(375 - x - 20);
        return l;
    };
    Label1 = label("Label1", 136, 32, QStringLiteral("Tackly"));
    Label2 = label("Label2", 136, 54, QStringLiteral("Sticky notes for the desktop"));
    Label3 = label("Label3", 48, 94, QString());
    Label4 = label("Label4", 48, 116, QString());
    Label5 = label("Label5", 48, 154, QStringLiteral("Сайт"));
    Label6 = label("Label6", 136, 154, QString());
    Label7 = label("Label7", 48, 176, QStringLiteral("E-mail"));
    Label8 = label("Label8", 136, 176, QString());
    Label9 = label("Label9", 48, 216, QString());
    Label10 = label("Label10", 136, 216, QString());
    auto *button = new QPushButton(QStringLiteral("Ок"), this);
    button->setObjectName(QStringLiteral("Button1"));
    button->setGeometry(152, 250, 75, 25);
    connect(button, &QPushButton::clicked, this, &TfAbout::Button1Click);
}

void TfAbout::Button1Click()
{
    accept();
}
