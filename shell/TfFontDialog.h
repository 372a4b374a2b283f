#pragma once

#include "Colors.h"

#include <QDialog>

class QCheckBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The font of new notes: face, size, colour and the four styles. It opens on the font it is
// given and hands back what was chosen; it stores nothing.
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

private:
    void bColorClick();
    void showSample();

    TColor m_color = clWindowText;
};
