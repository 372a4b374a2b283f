/*
 * Keeps every setting's current value in memory, one QVariant per Key, typed by a fixed table of
 * entries, and moves values between it and the params rows of pDB. Every change goes through set,
 * which coerces the value to its kind and emits changed only when it differs. getParams must read
 * the rows before setParamByName or storeParams runs, since listParams decides whether a name gets
 * an update or an insert. Edit values are bounded by the screen size, whose source tests can
 * replace.
 */
#include "Settings.h"

#include "Colors.h"
#include "NoteSizes.h"
#include "TpDB.h"
#include "Transaction.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

using Key = Settings::Key;
using Kind = Settings::Kind;

// The table holds defaults as text, so this ties the fontColor default there to the colour
// constant.
static_assert(clWindowText == -16777208, "the default font colour below is clWindowText");

// Trims, then parses a decimal integer; value is written only on success, so a failed parse leaves
// the caller's number as it was.
bool toInteger(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

std::function<QSize()> &screenSizeSource()
{
    static std::function<QSize()> source;
    return source;
}

// The text an edit may take from a row: digits only, within its range on the current screen.
bool fitEditValue(Key key, const QString &text, QString *fitted)
{
    // An empty edit stays empty; number() reads it as 0.
    if (text.isEmpty()) {
        *fitted = text;
        return true;
    }
    // Only digits pass, so a sign or an inner space rejects the row before any parse.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    int value = 0;
    if (!toInteger(text, &value))
        return false;
    // qMax keeps the range non-empty on a screen smaller than the lower bound. On a 1920 by 1080
    // screen, edW of 5000 becomes 1920 and 50 becomes 120; on a screen 100 high, edH is always
    // 120.
    const int lower = Settings::lowerBound(key);
    *fitted = QString::number(qBound(lower, value, qMax(lower, Settings::upperBound(key))));
    return true;
}

// The value a row gives its key, or nothing when it does not fit the key's type.
std::optional<QVariant> rowValue(Key key, const QString &text)
{
    int number = 0;
    switch (Settings::entry(key).kind) {
    case Kind::Choice:
    case Kind::Number:
    case Kind::Flag:
        if (!toInteger(text, &number))
            return std::nullopt;
        return number;
    case Kind::Edit: {
        QString fitted;
        if (!fitEditValue(key, text, &fitted))
            return std::nullopt;
        return fitted;
    }
    case Kind::Text:
        return text;
    }
    return std::nullopt;
}

// What a setting holds while its key has no row.
QVariant defaultOf(const Settings::Entry &e)
{
    // Every default in the table parses for its kind, so the optional always holds a value here.
    return *rowValue(e.key, QLatin1String(e.defaultValue));
}

} // namespace

// Entries must stay in the order of Key, because entry() indexes this array by the key's number.
const std::array<Settings::Entry, Settings::KeyCount> &Settings::table()
{
    static const std::array<Entry, KeyCount> entries = {{
        {Key::rgArchive, "rgArchive", Kind::Choice, "1", true},
        {Key::rgFind, "rgFind", Kind::Choice, "0", true},
        {Key::rgToDeleteArchive, "rgToDeleteArchive", Kind::Choice, "1", true},
        {Key::rgAutoSave, "rgAutoSave", Kind::Choice, "0", true},
        {Key::rgAutoClose, "rgAutoClose", Kind::Choice, "1", true},
        {Key::rgShowPictures, "rgShowPictures", Kind::Choice, "1", true},
        {Key::rgPalette, "rgPalette", Kind::Choice, "1", true},
        {Key::rgScreenPosition, "rgScreenPosition", Kind::Choice, "0", true},
        {Key::rgSize, "rgSize", Kind::Choice, "0", true},
        {Key::rgColor, "rgColor", Kind::Choice, "1", true},
        {Key::rgStyle, "rgStyle", Kind::Choice, "0", true},
        {Key::edX, "edX", Kind::Edit, "100", true},
        {Key::edY, "edY", Kind::Edit, "100", true},
        {Key::edW, "edW", Kind::Edit, "240", true},
        {Key::edH, "edH", Kind::Edit, "240", true},
        {Key::rgShowPictFileName, "rgShowPictFileName", Kind::Choice, "1", true},
        {Key::cbLang, "cbLang", Kind::Text, "English", false},
        {Key::cbAutoStart, "cbAutoStart", Kind::Flag, "0", true},
        {Key::fontName, "fontName", Kind::Text, "DejaVu Sans", false},
        {Key::fontSize, "fontSize", Kind::Number, "10", false},
        {Key::fontColor, "fontColor", Kind::Number, "-16777208", false},
        {Key::fontBold, "fontBold", Kind::Number, "0", false},
        {Key::fontItalic, "fontItalic", Kind::Number, "0", false},
        {Key::fontUnder, "fontUnder", Kind::Number, "0", false},
        {Key::fontStrike, "fontStrike", Kind::Number, "0", false},
    }};
    return entries;
}

std::optional<Settings::Key> Settings::keyOf(const QString &name)
{
    for (const Entry &e : table()) {
        const bool anyCase = e.kind == Kind::Choice || e.kind == Kind::Edit;
        if (name.compare(QLatin1String(e.name),
                         anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return e.key;
    }
    return std::nullopt;
}

int Settings::lowerBound(Key key)
{
    // Widths and heights start at the smallest note side; positions and any other key start at 0.
    return key == Key::edW || key == Key::edH ? MinimumNoteSide : 0;
}

QSize Settings::screenSize()
{
    if (screenSizeSource())
        return screenSizeSource()();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a source and without a screen, a size of 1024 by 768 is used.
    return screen ? screen->size() : QSize(1024, 768);
}

void Settings::setScreenSizeSource(std::function<QSize()> source)
{
    screenSizeSource() = std::move(source);
}

int Settings::upperBound(Key key)
{
    const QSize size = screenSize();
    return key == Key::edX || key == Key::edW ? size.width() : size.height();
}

Settings::Settings(QObject *parent)
    : QObject(parent)
{
    // Defaults are written directly, not through set, so construction emits no changed.
    for (const Entry &e : table())
        m_values[size_t(e.key)] = defaultOf(e);
}

void Settings::set(Key key, const QVariant &value)
{
    // The value is coerced to its kind first: a choice of 5 is stored as 1 and -3 as -1, and any
    // non-zero flag as -1.
    QVariant v;
    switch (entry(key).kind) {
    case Kind::Choice:
        // Every group has two items.
        v = qBound(-1, value.toInt(), 1);
        break;
    case Kind::Edit:
    case Kind::Text:
        v = value.toString();
        break;
    case Kind::Number:
        v = value.toInt();
        break;
    case Kind::Flag:
        v = value.toInt() != 0 ? -1 : 0;
        break;
    }
    QVariant &current = m_values[size_t(key)];
    // changed is emitted only for a real change, so setting the same value again stays silent.
    if (current == v)
        return;
    current = v;
    emit changed(key);
}

int Settings::number(Key key) const
{
    // Edits hold text; an empty or unparsable one reads as 0.
    if (entry(key).kind == Kind::Edit)
        return text(key).trimmed().toInt();
    return get(key).toInt();
}

QString Settings::valueText(Key key) const
{
    const Kind kind = entry(key).kind;
    return kind == Kind::Edit || kind == Kind::Text ? text(key) : QString::number(number(key));
}

void Settings::getParams()
{
    listParams.clear();
    const auto ds = pDB->QRY(QStringLiteral("select * from params"));
    while (!ds->Eof()) {
        TSParam sParam;
        sParam.NID = ds->FieldByName(QStringLiteral("NID")).AsInteger();
        sParam.cName = ds->FieldByName(QStringLiteral("cName")).AsString();
        sParam.cValue = ds->FieldByName(QStringLiteral("cValue")).AsString();
        listParams.append(sParam);
        ds->Next();
    }

    // The new values are worked out first, so that each setting changes (and says so) once.
    std::array<QVariant, KeyCount> values = m_values;
    // A row counts as present in any letter case of its name, even for names keyOf matches only
    // exactly; such a row keeps the value in memory instead of the default.
    std::array<bool, KeyCount> hasRow{};
    for (const TSParam &sParam : std::as_const(listParams)) {
        for (const Entry &e : table()) {
            if (sParam.cName.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
                hasRow[size_t(e.key)] = true;
        }
        const std::optional<Key> key = keyOf(sParam.cName);
        // The language is never taken from the rows here, so its value in memory stays.
        if (!key || *key == Key::cbLang)
            continue;
        // A value that does not fit is skipped; of two rows with one name the later one counts.
        if (const auto value = rowValue(*key, sParam.cValue))
            values[size_t(*key)] = *value;
    }
    // Keys without any row fall back to their default; each key then goes through set once, so it
    // emits changed at most once.
    for (const Entry &e : table()) {
        if (e.key == Key::cbLang)
            continue;
        if (!hasRow[size_t(e.key)])
            values[size_t(e.key)] = defaultOf(e);
        set(e.key, values[size_t(e.key)]);
    }
}

QString Settings::getParamByName(const QString &plang) const
{
    return pDB->Str(QStringLiteral("select cValue from params where cName=?"), {plang});
}

int Settings::paramIndex(const QString &plang) const
{
    // The database compares names without case; so does this list: one row per setting.
    for (int i = 0; i < listParams.size(); ++i) {
        if (listParams.at(i).cName.compare(plang, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The statement that stores a value under a key; it takes the value, then the key.
QString Settings::paramStatement(const QString &plang) const
{
    // Chooses update or insert by listParams, so the choice matches the table only after getParams
    // has read the rows.
    return paramIndex(plang) >= 0
               ? QStringLiteral("update params set cValue=? where cName=?")
               : QStringLiteral("insert into params (cValue, cName) values (?, ?)");
}

void Settings::rememberParam(const QString &plang, const QString &value)
{
    // Keeps listParams in step with the table, so the next statement for this name is an update.
    const int i = paramIndex(plang);
    if (i >= 0) {
        listParams[i].cValue = value;
        return;
    }
    TSParam sParam;
    sParam.cName = plang;
    sParam.cValue = value;
    listParams.append(sParam);
}

QString Settings::setParamByName(const QString &plang, const QVariant &val)
{
    const QString value = val.toString();
    // The value is bound first and the name second, the placeholder order of both statements.
    pDB->CMD(paramStatement(plang), {value, plang});
    rememberParam(plang, value);
    return QString();
}

void Settings::storeParams()
{
    // The order comes out as cbLang, cbAutoStart, the radio groups and edits through
    // rgShowPictFileName, then the font values.
    QList<Key> order = {Key::cbLang, Key::cbAutoStart};
    for (const Entry &e : table()) {
        if (!order.contains(e.key))
            order.append(e.key);
    }
    // A run that raises leaves commit unreached; listParams changes only after the commit, so it
    // never names rows that were not stored.
    Transaction transaction(*pDB);
    for (Key key : std::as_const(order))
        transaction.run(paramStatement(name(key)), TVals{valueText(key), name(key)});
    transaction.commit();
    for (Key key : std::as_const(order))
        rememberParam(name(key), valueText(key));
}

void Settings::setDefaults()
{
    for (const Entry &e : table()) {
        if (e.reset)
            set(e.key, defaultOf(e));
    }
}
