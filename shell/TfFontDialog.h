#pragma once

#include "Colors.h"

#include <QDialog>

class QCheckBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The font of new notes: face, size, colour and the four styles. It opens on the font it is
// given and hands back what was chosen; it stores nothing. It stands in for the desktop's font
// dialog and speaks as it does: its texts are those of Qt's own font dialog, in the language of
// Qt's translations.
class TfFontDialog : public QDialog
{
    Q_OBJECT
public:
    struct Font
    {
        QString name;
        int size = 0; // points
        TColor color = clWindowText;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
    };

    explicit TfFontDialog(QWidget *parent = nullptr);

    void setChoice(const Font &font);
    Font choice() const;

    QFontComboBox *cbFace = nullptr;
    QSpinBox *edSize = nullptr;
    QPushButton *bColor = nullptr;
    QCheckBox *cbBold = nullptr;
    QCheckBox *cbItalic = nullptr;
    QCheckBox *cbUnder = nullptr;
    QCheckBox *cbStrike = nullptr;
    QLabel *lbSample = nullptr;

    // Sets the colour as the colour button would; a system colour stays one until another is
    // chosen.
    void setColor(TColor color);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setCapts();
    void bColorClick();
    void showSample();

    TColor m_color = clWindowText;
    QLabel *m_faceLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QGroupBox *m_effects = nullptr;
    QGroupBox *m_sample = nullptr;
};
