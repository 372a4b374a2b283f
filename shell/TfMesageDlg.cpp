#include "TfMesageDlg.h"

#include "Boxes.h"
#include "Centring.h"
#include "Forms.h"
#include "ui_TfMesageDlg.h"

namespace {

constexpr int ButtonAloneX = 29;

} // namespace

TfMesageDlg::TfMesageDlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfMesageDlg>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fMesageDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(ui->cxButton1, &QPushButton::clicked, this, &TfMesageDlg::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &TfMesageDlg::cxButton2Click);
}

TfMesageDlg::~TfMesageDlg() = default;

void TfMesageDlg::cxButton1Click()
{
    accept();
}

void TfMesageDlg::cxButton2Click()
{
    reject();
}

void TfMesageDlg::showEvent(QShowEvent *event)
{
    // Centred in the work area at every showing.
    centreInWorkAreaFramed(this);
    QDialog::showEvent(event);
}

bool showMesageDlg(const QString &Msg, const QString &Caption, bool OneButton)
{
    Ui::TfMesageDlg &ui = *fMesageDlg->ui;
    fMesageDlg->setWindowTitle(Caption);
    ui.Label1->setText(Msg);
    // The buttons are laid out for every message: a lone button stands in the middle, two
    // stand side by side.
    ui.cxButton1->move(OneButton ? ButtonAloneX : 0, ui.cxButton1->y());
    ui.cxButton2->setVisible(!OneButton);
    // A form narrower than its caption shows it cut ("П… ие"): it grows for it, and the button
    // panel keeps its place in the middle.
    const int grown = Boxes::titleWidth(*fMesageDlg, Caption) - fMesageDlg->width();
    if (grown > 0) {
        fMesageDlg->resize(fMesageDlg->width() + grown, fMesageDlg->height());
        ui.pnButtons->move(ui.pnButtons->x() + grown / 2, ui.pnButtons->y());
    }
    return Boxes::exec(*fMesageDlg) == QDialog::Accepted;
}
