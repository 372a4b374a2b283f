#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfMesageDlg;
}

// The program's own modal message: one text, a caption and one or two buttons. Callers size
// the form, place the button panel and caption the buttons before they call showMesageDlg.
class TfMesageDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfMesageDlg(QWidget *parent = nullptr);
    ~TfMesageDlg() override;

    std::unique_ptr<Ui::TfMesageDlg> ui;

    void cxButton1Click();
    void cxButton2Click();

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows Msg under Caption and waits; true only when the first button closed the form. A form
// the caller made too narrow for the caption grows, its button panel staying in the middle.
bool showMesageDlg(const QString &Msg, const QString &Caption, bool OneButton);
