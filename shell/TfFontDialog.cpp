/*
 * A modal font picker: face, size, colour and four style boxes, with a sample label that follows
 * every change. setChoice fills the controls from a Font, and choice reads them back into one.
 * Each control's change signal, and setColor, lead to showSample, which rebuilds the sample from
 * choice(). The captions come from Qt's own translation contexts and are set again on each
 * language change.
 */
#include "TfFontDialog.h"

#include "Boxes.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Gives a new control its object name and hands the same pointer back, so creation and naming fit
// in one assignment.
template<typename Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

TfFontDialog::TfFontDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog1"));
    cbFace = named(new QFontComboBox(this), "cbFace");
    edSize = named(new QSpinBox(this), "edSize");
    // QSpinBox clamps values outside this range: a Font left at size 0 shows, and is handed back,
    // as 1.
    edSize->setRange(1, 200);
    bColor = named(new QPushButton(this), "bColor");
    cbBold = named(new QCheckBox(this), "cbBold");
    cbItalic = named(new QCheckBox(this), "cbItalic");
    cbUnder = named(new QCheckBox(this), "cbUnder");
    cbStrike = named(new QCheckBox(this), "cbStrike");
    lbSample = named(new QLabel(QStringLiteral("AaBbЯя 123"), this), "lbSample");
    lbSample->setMinimumHeight(48);
    lbSample->setAlignment(Qt::AlignCenter);
    auto *buttons =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttons");

    // Buddies let the mnemonics in the "&Font" and "&Size" captions move the focus to the face box
    // and the size box.
    m_faceLabel = new QLabel(this);
    m_faceLabel->setBuddy(cbFace);
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setBuddy(edSize);
    auto *form = new QFormLayout;
    form->addRow(m_faceLabel, cbFace);
    form->addRow(m_sizeLabel, edSize);
    m_effects = new QGroupBox(this);
    auto *styles = new QHBoxLayout;
    for (QCheckBox *style : {cbBold, cbItalic, cbUnder, cbStrike})
        styles->addWidget(style);
    auto *effects = new QVBoxLayout(m_effects);
    effects->addLayout(styles);
    effects->addWidget(bColor, 0, Qt::AlignLeft);
    m_sample = new QGroupBox(this);
    auto *sample = new QVBoxLayout(m_sample);
    sample->addWidget(lbSample);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_effects);
    layout->addWidget(m_sample);
    layout->addWidget(buttons);
    // Called before the signals are connected, so nothing here draws the sample; it keeps the
    // label's own font until setChoice or setColor calls showSample.
    setCapts();

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(bColor, &QPushButton::clicked, this, &TfFontDialog::bColorClick);
    connect(cbFace, &QFontComboBox::currentFontChanged, this, &TfFontDialog::showSample);
    connect(edSize, &QSpinBox::valueChanged, this, &TfFontDialog::showSample);
    for (QCheckBox *style : {cbBold, cbItalic, cbUnder, cbStrike})
        connect(style, &QCheckBox::toggled, this, &TfFontDialog::showSample);
}

void TfFontDialog::setCapts()
{
    // QCoreApplication::translate returns the English source text when no Qt translation for the
    // context is loaded.
    auto qtText = [](const char *context, const char *text) {
        return QCoreApplication::translate(context, text);
    };
    setWindowTitle(qtText("QFontDialog", "Select Font"));
    m_faceLabel->setText(qtText("QFontDialog", "&Font"));
    m_sizeLabel->setText(qtText("QFontDialog", "&Size"));
    m_effects->setTitle(qtText("QFontDialog", "Effects"));
    cbBold->setText(qtText("QFontDatabase", "Bold"));
    cbItalic->setText(qtText("QFontDatabase", "Italic"));
    cbUnder->setText(qtText("QFontDialog", "&Underline"));
    cbStrike->setText(qtText("QFontDialog", "Stri&keout"));
    bColor->setText(qtText("QColorDialog", "Select Color"));
    m_sample->setTitle(qtText("QFontDialog", "Sample"));
}

void TfFontDialog::changeEvent(QEvent *event)
{
    // The captions follow the language at run time, because they are set here again and not only
    // in the constructor.
    if (event->type() == QEvent::LanguageChange)
        setCapts();
    QDialog::changeEvent(event);
}

// Each setter below may emit a change signal and redraw the sample. The last step, setColor,
// always calls showSample, so the sample ends up matching the whole font, colour included.
void TfFontDialog::setChoice(const Font &font)
{
    cbFace->setCurrentFont(QFont(font.name));
    // The face box offers the installed faces only; the name given is kept when it has none.
    cbFace->setEditText(font.name);
    edSize->setValue(font.size);
    cbBold->setChecked(font.bold);
    cbItalic->setChecked(font.italic);
    cbUnder->setChecked(font.underline);
    cbStrike->setChecked(font.strikeOut);
    setColor(font.color);
}

TfFontDialog::Font TfFontDialog::choice() const
{
    Font font;
    // The face is read from the box's text, so a name kept by setEditText comes back unchanged.
    font.name = cbFace->currentText();
    font.size = edSize->value();
    font.color = m_color;
    font.bold = cbBold->isChecked();
    font.italic = cbItalic->isChecked();
    font.underline = cbUnder->isChecked();
    font.strikeOut = cbStrike->isChecked();
    return font;
}

void TfFontDialog::setColor(TColor color)
{
    m_color = color;
    showSample();
}

void TfFontDialog::bColorClick()
{
    QColorDialog dialog(toQColor(m_color), this);
    dialog.setObjectName(QStringLiteral("colorDialog"));
    // The desktop's own dialog would open outside the program's rules for boxes (above the notes).
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // A cancelled colour dialog leaves m_color and the sample as they were.
    if (Boxes::exec(dialog) == QDialog::Accepted)
        setColor(fromQColor(dialog.selectedColor()));
}

void TfFontDialog::showSample()
{
    // The sample is built from choice(), so it shows what the dialog would hand back; Qt's font
    // matching stands in for a face that is not installed.
    const Font font = choice();
    QFont sample(font.name);
    sample.setPointSize(font.size);
    sample.setBold(font.bold);
    sample.setItalic(font.italic);
    sample.setUnderline(font.underline);
    sample.setStrikeOut(font.strikeOut);
    lbSample->setFont(sample);
    // The label's palette is copied, only its text colour is changed, and the copy is set back, so
    // the label's other colours stay as they were.
    QPalette palette = lbSample->palette();
    palette.setColor(QPalette::WindowText, toQColor(m_color));
    lbSample->setPalette(palette);
}
