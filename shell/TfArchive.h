#pragma once

#include <QWidget>

// The archive window: archived notes, their search, restore and delete.
class TfArchive : public QWidget
{
    Q_OBJECT
public:
    explicit TfArchive(QWidget *parent = nullptr);

    // Takes the texts of the current language.
    void setCapts();
    // Writes the result line of the list as it stands, in the current language (after the
    // settings were applied); nothing while the list was never read.
    void writeResultCount();
};
