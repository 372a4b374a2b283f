#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QSize>

#include <array>
#include <functional>
#include <optional>

// One settings row held in memory.
struct TSParam
{
    int NID = 0;
    QString cName;
    QString cValue;
};

// Every setting of the program with its type and default, held in memory while the program runs.
// The params table keeps them as name/value rows: getParams reads the rows in, setParamByName
// stores one. The settings dialog shows and edits this object, so a change made there reaches
// every reader at once, before anything is stored.
class Settings : public QObject
{
    Q_OBJECT
public:
    // In the order the settings dialog stores them.
    enum class Key {
        rgArchive,
        rgFind,
        rgToDeleteArchive,
        rgAutoSave,
        rgAutoClose,
        rgShowPictures,
        rgPalette,
        rgScreenPosition,
        rgSize,
        rgColor,
        rgStyle,
        edX,
        edY,
        edW,
        edH,
        rgShowPictFileName,
        cbLang,
        cbAutoStart,
        fontName,
        fontSize,
        fontColor,
        fontBold,
        fontItalic,
        fontUnder,
        fontStrike,
    };
    Q_ENUM(Key)
    static constexpr int KeyCount = int(Key::fontStrike) + 1;

    enum class Kind {
        Choice, // a radio group's item index: 0 or 1, or -1 for no choice
        Edit,   // a number typed into an edit, as its text (digits, possibly empty)
        Text,   // a name
        Number, // an integer
        Flag,   // -1 on, 0 off
    };

    struct Entry
    {
        Key key;
        const char *name; // the row's cName
        Kind kind;
        const char *defaultValue; // in force while the key has no row
        bool reset;               // the dialog's default button sets it
    };

    // Every setting, in the order of Key.
    static const std::array<Entry, KeyCount> &table();
    static const Entry &entry(Key key) { return table()[size_t(key)]; }
    static QString name(Key key) { return QLatin1String(entry(key).name); }
    // The key a row name stands for: radio groups and edits match without letter case, the
    // other names exactly.
    static std::optional<Key> keyOf(const QString &name);
    // The range an edit's number must lie in on the current screen.
    static int lowerBound(Key key);
    static int upperBound(Key key);
    // The size of the primary screen in pixels, read anew at every call.
    static QSize screenSize();
    // Where screenSize() reads the size from; an empty function means the primary screen.
    // Tests give a screen of their own.
    static void setScreenSizeSource(std::function<QSize()> source);

    explicit Settings(QObject *parent = nullptr);

    QVariant get(Key key) const { return m_values[size_t(key)]; }
    // Sets a value in memory only. A choice below -1 means no choice, past the last item the last
    // item; a flag is -1 for any non-zero value.
    void set(Key key, const QVariant &value);

    int choice(Key key) const { return get(key).toInt(); }
    QString text(Key key) const { return get(key).toString(); }
    // A number, or an edit's text as a number (0 while it is empty).
    int number(Key key) const;
    // The value as its row stores it.
    QString valueText(Key key) const;

    // The seven new-note font values.
    QString fontName() const { return text(Key::fontName); }
    int fontSize() const { return number(Key::fontSize); }
    int fontColor() const { return number(Key::fontColor); }
    int fontBold() const { return number(Key::fontBold); }
    int fontItalic() const { return number(Key::fontItalic); }
    int fontUnder() const { return number(Key::fontUnder); }
    int fontStrike() const { return number(Key::fontStrike); }

    // Reads every row of params into listParams and the values. A key without a row takes its
    // default; a value that does not fit its key is skipped; positions and sizes are brought
    // into the current screen. The language (cbLang) is left as it is.
    void getParams();
    // The stored value of a key, or "n/a" when no row has that name.
    QString getParamByName(const QString &plang) const;
    // Stores a value under a key: updates its row, or inserts one. Always returns "".
    QString setParamByName(const QString &plang, const QVariant &val);
    // Stores every setting as it stands, all in one transaction: the language, autostart, the
    // radio groups and edits in the dialog's order, then the seven font values. Raises the
    // store's error when a write fails; nothing is stored then.
    void storeParams();
    // Gives every setting that the dialog's default button resets its default value (the
    // language and the font are kept).
    void setDefaults();

    QList<TSParam> listParams; // the rows as last read, with the keys stored since

signals:
    void changed(Settings::Key key);

private:
    int paramIndex(const QString &plang) const;
    QString paramStatement(const QString &plang) const;
    void rememberParam(const QString &plang, const QString &value);

    std::array<QVariant, KeyCount> m_values;
};

using SettingKey = Settings::Key;
