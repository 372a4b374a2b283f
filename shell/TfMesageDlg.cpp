#include "TfMesageDlg.h"

#include "Forms.h"
#include "ui_TfMesageDlg.h"

#include <QGuiApplication>
#include <QScreen>

bool mesageDlgResult = false;

TfMesageDlg::TfMesageDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfMesageDlg>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fMesageDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    connect(ui->cxButton1, &QPushButton::clicked, this, &TfMesageDlg::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &TfMesageDlg::cxButton2Click);
}

TfMesageDlg::~TfMesageDlg() = default;

void TfMesageDlg::cxButton1Click()
{
    mesageDlgResult = true;
    close();
}

void TfMesageDlg::cxButton2Click()
{
    close();
}

void TfMesageDlg::showEvent(QShowEvent *event)
{
    // Centred in the work area at every showing.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

bool showMesageDlg(const QString &Msg, const QString &Caption, bool OneButton)
{
    mesageDlgResult = false;
    fMesageDlg->setWindowTitle(Caption);
    fMesageDlg->ui->Label1->setText(Msg);
    if (OneButton) {
        fMesageDlg->ui->cxButton1->move(29, fMesageDlg->ui->cxButton1->y());
        fMesageDlg->ui->cxButton2->hide();
    } else {
        fMesageDlg->ui->cxButton2->show();
    }
    fMesageDlg->exec();
    return mesageDlgResult;
}
