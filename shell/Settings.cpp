/*
 * Loads and stores the program's settings. getParams reads every row of the params table into
 * listParams and hands each value to the options dialog control or new-note font variable with the
 * same name. It then fills every name that has no row from settingDefaults and fontDefaults, and
 * refreshes the dialog's font label. setParamByName changes listParams and the database together.
 * Names are matched without case throughout, and fOptions must exist before getParams runs.
 */
#include "Settings.h"

#include "Colors.h"
#include "Forms.h"
#include "TMain.h"
#include "TfOptions.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"
#include "ui_TfOptions.h"

#include <QGuiApplication>
#include <QScreen>

// One entry per row that getParams read, duplicates included, plus each row that setParamByName
// added; hasRow and setParamByName search it by name.
QList<TSParam> listParams;
// The new-note font, set by applySetting from the row of the same name or from fontDefaults when
// that row is missing.
QString fontName;
int fontSize = 0;
TColor fontColor = 0;
int fontBold = 0;
int fontItalic = 0;
int fontUnder = 0;
int fontStrike = 0;

const QList<QPair<QString, QString>> &settingDefaults()
{
    // Each key is looked up by applySetting as a control name in the options dialog; values are
    // text, as stored in the params table.
    static const QList<QPair<QString, QString>> defaults = {
        {QStringLiteral("rgArchive"), QStringLiteral("1")},
        {QStringLiteral("rgFind"), QStringLiteral("0")},
        {QStringLiteral("rgToDeleteArchive"), QStringLiteral("1")},
        {QStringLiteral("rgAutoSave"), QStringLiteral("0")},
        {QStringLiteral("rgAutoClose"), QStringLiteral("1")},
        {QStringLiteral("rgShowPictures"), QStringLiteral("1")},
        {QStringLiteral("rgPalette"), QStringLiteral("1")},
        {QStringLiteral("rgScreenPosition"), QStringLiteral("0")},
        {QStringLiteral("rgSize"), QStringLiteral("0")},
        {QStringLiteral("rgColor"), QStringLiteral("1")},
        {QStringLiteral("rgStyle"), QStringLiteral("0")},
        {QStringLiteral("edX"), QStringLiteral("100")},
        {QStringLiteral("edY"), QStringLiteral("100")},
        {QStringLiteral("edW"), QStringLiteral("240")},
        {QStringLiteral("edH"), QStringLiteral("240")},
        {QStringLiteral("rgShowPictFileName"), QStringLiteral("1")},
        {QStringLiteral("cbAutoStart"), QStringLiteral("0")},
    };
    return defaults;
}

const QList<QPair<QString, QString>> &fontDefaults()
{
    // The colour default is stored as a number so that it passes through toInteger like a stored
    // row.
    static const QList<QPair<QString, QString>> defaults = {
        {QStringLiteral("fontName"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("fontSize"), QStringLiteral("10")},
        {QStringLiteral("fontColor"), QString::number(clWindowText)},
        {QStringLiteral("fontBold"), QStringLiteral("0")},
        {QStringLiteral("fontItalic"), QStringLiteral("0")},
        {QStringLiteral("fontUnder"), QStringLiteral("0")},
        {QStringLiteral("fontStrike"), QStringLiteral("0")},
    };
    return defaults;
}

namespace {

// Spaces around the number are allowed; on any other text *value gets 0 (QString::toInt's result)
// and false is returned.
bool toInteger(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// The value an edit may take: digits only, within its range on the current screen.
bool fitEditValue(const QString &name, const QString &text, QString *fitted)
{
    // An empty edit stays empty and counts as fitting.
    if (text.isEmpty()) {
        *fitted = text;
        return true;
    }
    // Only digits pass, so a sign or a space rejects the value and no negative number reaches the
    // bounds below.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    int value = 0;
    // Digits too many for an int fail here.
    if (!toInteger(text, &value))
        return false;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    const bool horizontal = name.compare(QLatin1String("edX"), Qt::CaseInsensitive) == 0
                            || name.compare(QLatin1String("edW"), Qt::CaseInsensitive) == 0;
    const int upper = horizontal ? size.width() : size.height();
    // Example on a 1920x1080 screen: edW "5000" becomes "1920", edH "50" becomes "120", and edX
    // "3000" becomes "1920".
    const bool isSize = name.compare(QLatin1String("edW"), Qt::CaseInsensitive) == 0
                        || name.compare(QLatin1String("edH"), Qt::CaseInsensitive) == 0;
    // qMax keeps the range ordered on a screen smaller than 120 pixels, where the value is then
    // pinned to 120.
    const int lower = isSize ? 120 : 0;
    *fitted = QString::number(qBound(lower, value, qMax(lower, upper)));
    return true;
}

// Gives one stored value to the control or font value of its name; false when it does not fit.
bool applySetting(const QString &name, const QString &value)
{
    // cbAutoStart is set here and still goes through the lookup below; a non-number returns false
    // and leaves the box unchanged.
    if (name == QLatin1String("cbAutoStart")) {
        int checked = 0;
        if (!toInteger(value, &checked))
            return false;
        fOptions->ui->cbAutoStart->setChecked(checked != 0);
    }
    QWidget *control = nullptr;
    // The first child whose name matches wins; with no match, both casts below fail and only the
    // font part can act.
    const QList<QWidget *> widgets = fOptions->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            control = w;
            break;
        }
    }
    // A value that does not parse returns false before the control is touched.
    if (auto *group = qobject_cast<TsRadioGroup *>(control)) {
        int index = 0;
        if (!toInteger(value, &index))
            return false;
        group->setItemIndex(index);
    } else if (auto *edit = qobject_cast<TsEdit *>(control)) {
        QString fitted;
        if (!fitEditValue(name, value, &fitted))
            return false;
        edit->setText(fitted);
    }
    // Any text is taken as the font name.
    if (name == QLatin1String("fontName")) {
        fontName = value;
        return true;
    }
    static const QList<QPair<QString, int *>> fontIntegers = {
        {QStringLiteral("fontSize"), &fontSize},     {QStringLiteral("fontColor"), &fontColor},
        {QStringLiteral("fontBold"), &fontBold},     {QStringLiteral("fontItalic"), &fontItalic},
        {QStringLiteral("fontUnder"), &fontUnder},   {QStringLiteral("fontStrike"), &fontStrike}};
    // On a value that does not parse, the font variable is still overwritten with 0 and false is
    // returned.
    for (const auto &font : fontIntegers) {
        if (name == font.first)
            return toInteger(value, font.second);
    }
    // Names without a control or a font value succeed and change nothing.
    return true;
}

bool hasRow(const QString &name)
{
    for (const TSParam &p : std::as_const(listParams)) {
        if (p.cName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void TMain::getParams()
{
    // Cleared so that a second call does not duplicate entries.
    listParams.clear();
    const auto ds = pDB->QRY(QStringLiteral("select * from params"));
    // Rows are read in key order, so that of two rows with one name the later one counts.
    QList<TSParam> rows;
    while (!ds->Eof()) {
        TSParam sParam;
        sParam.NID = ds->FieldByName(QStringLiteral("NID")).AsInteger();
        sParam.cName = ds->FieldByName(QStringLiteral("cName")).AsString();
        sParam.cValue = ds->FieldByName(QStringLiteral("cValue")).AsString();
        rows.append(sParam);
        ds->Next();
    }
    for (const TSParam &sParam : std::as_const(rows)) {
        listParams.append(sParam);
        // A value that does not fit its control is skipped; the other rows still apply.
        applySetting(sParam.cName, sParam.cValue);
    }
    // A setting without a row works with its default, so nothing is left without a choice.
    for (const auto &setting : settingDefaults() + fontDefaults()) {
        if (!hasRow(setting.first))
            applySetting(setting.first, setting.second);
    }
    // Runs after every font value has been set, stored or default.
    fOptions->setlbValueFont();
}

QString TMain::getParamByName(const QString &plang)
{
    // Reads the database directly, not listParams.
    return pDB->Str(QStringLiteral("select cValue from params where cName=?"), {plang});
}

QString TMain::setParamByName(const QString &plang, const QVariant &val)
{
    const QString value = val.toString();
    for (TSParam &p : listParams) {
        // The database compares names without case; so does this list: one row per setting.
        if (p.cName.compare(plang, Qt::CaseInsensitive) == 0) {
            p.cValue = value;
            pDB->CMD(QStringLiteral("update params set cValue=? where cName=?"), {value, plang});
            return QString();
        }
    }
    // No row matched: the new entry's NID stays at TSParam's default and is not read back from the
    // insert.
    TSParam sParam;
    sParam.cName = plang;
    sParam.cValue = value;
    listParams.append(sParam);
    pDB->CMD(QStringLiteral("insert into params (cName, cValue) values (?, ?)"), {plang, value});
    // Every path returns an empty string.
    return QString();
}
