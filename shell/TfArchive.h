#pragma once

#include <QWidget>

// The archive window: archived notes, their search, restore and delete.
class TfArchive : public QWidget
{
    Q_OBJECT
public:
    explicit TfArchive(QWidget *parent = nullptr);
};
