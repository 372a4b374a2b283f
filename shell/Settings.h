#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The settings keys with the values that stand for them while their row is missing (and that
// the settings dialog's default button sets), in the order the dialog stores them.
const QList<QPair<QString, QString>> &settingDefaults();

// The defaults of the seven new-note font values.
const QList<QPair<QString, QString>> &fontDefaults();
