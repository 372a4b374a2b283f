#include "ArchiveModel.h"
#include "BoxAnswers.h"
#include "Forms.h"
#include "Lang.h"
#include "NoteList.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfAbout.h"
#include "TfArchive.h"
#include "TfHelp.h"
#include "TfMesageDlg.h"
#include "TfOptions.h"
#include "TfSObject.h"
#include "TpDB.h"
#include "TsEdit.h"
#include "TsRadioGroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

QString deliveredFile(const QString &name)
{
    return TestDb::sourceDir() + QStringLiteral("/data/lang/") + name;
}

QByteArray deliveredBytes(const QString &name)
{
    QFile file(deliveredFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every text a window shows a person: its title, its controls' captions and hints, the titles
// of a grid's columns. The language list is left out: it names each language in its own words;
// so is the font dialog's sample of letters, which shows Latin and Cyrillic ones alike.
QStringList shownTexts(QWidget *window)
{
    QStringList texts = {window->windowTitle(), window->toolTip()};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->objectName() == QLatin1String("lbSample"))
            continue;
        texts.append(w->toolTip());
        if (auto *label = qobject_cast<QLabel *>(w))
            texts.append(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts.append(button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            texts.append(group->title());
        else if (auto *grid = qobject_cast<QTableView *>(w)) {
            for (int column = 0; column < grid->model()->columnCount(); ++column)
                texts.append(grid->model()->headerData(column, Qt::Horizontal).toString());
        }
    }
    texts.removeAll(QString());
    return texts;
}

bool hasCyrillic(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

QStringList withCyrillic(const QStringList &texts)
{
    QStringList found;
    for (const QString &text : texts) {
        if (hasCyrillic(text))
            found.append(text);
    }
    return found;
}

// A text that shows as the bare key of a language file ("#1002").
QStringList bareKeys(const QStringList &texts)
{
    static const QRegularExpression key(QStringLiteral("#\\d{4}"));
    QStringList found;
    for (const QString &text : texts) {
        if (key.match(text).hasMatch())
            found.append(text);
    }
    return found;
}

} // namespace

// The delivered language files in every dialog and box of the program, and a language folder
// with files that cannot be read, or none at all.
class TestLanguages : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    BoxAnswers m_boxes;

    QString langFolder() const { return m_dir.filePath(QStringLiteral("lang")); }

    // A start with the language stored and lang/ as delivered, after change.
    void startWith(const QString &language, const std::function<void()> &change = {})
    {
        QDir(langFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(langFolder()));
        for (const char *file : {"Deutsch.lng", "English.lng", "Nederlands.lng", "Russian.lng"})
            QVERIFY(QFile::copy(deliveredFile(QLatin1String(file)),
                                langFolder() + QLatin1Char('/') + QLatin1String(file)));
        if (change)
            change();
        QVERIFY(pDB->CMD(QStringLiteral("update params set cValue=? where cName='cbLang'"),
                         {language}));
        fOptions->getLangList();
        Main->getCaptions();
        Main->settings.getParams();
    }

    // The texts of the tray menu and of every window of the program.
    static QStringList everyText()
    {
        QStringList texts;
        for (QAction *action : Main->TrayPopupMenu->actions())
            texts.append(action->text());
        for (QWidget *window : {static_cast<QWidget *>(fOptions), static_cast<QWidget *>(fArchive),
                                static_cast<QWidget *>(fHelp), static_cast<QWidget *>(fAbout)})
            texts += shownTexts(window);
        texts.removeAll(QString());
        return texts;
    }

    // The boxes that the settings dialog and a note show, with everything each of them says.
    QStringList boxTexts()
    {
        QStringList texts;
        auto read = [&texts](QDialog &box) {
            texts += shownTexts(&box);
            box.reject();
        };
        // The input checks: a letter, then a number past the screen.
        fOptions->show();
        ShellFixture::control<TsRadioGroup>("rgScreenPosition")->setItemIndex(1);
        TsEdit *edX = ShellFixture::control<TsEdit>("edX");
        m_boxes.next(read);
        edX->setText(QStringLiteral("1a"));
        m_boxes.next(read);
        edX->setText(QStringLiteral("99999"));
        edX->setText(QStringLiteral("100"));
        fOptions->hide();
        // A note's question before it is deleted.
        Main->settings.set(SettingKey::rgToDeleteArchive, 0);
        TfSObject *note = Main->notes->NewSObject();
        m_boxes.next(read);
        note->bClose->click();
        note->FormClose();
        Main->settings.getParams();
        for (const BoxAnswers::Box &box : m_boxes.boxes())
            texts << box.title << box.text << box.buttons;
        texts.removeAll(QString());
        return texts;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        TestDb::makeDatabase(m_dir.path(), QString(), true);
        ShellFixture::createFormsIn(m_dir.path());
        ShellFixture::resetNotes();
    }

    void init() { m_boxes.clear(); }

    // Every text of the dialogs and boxes is in the language chosen: no Russian word in the
    // others. The about box speaks Russian in Russian, beside its addresses.
    void deliveredLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("German") << "Deutsch";
        QTest::newRow("Dutch") << "Nederlands";
        QTest::newRow("Russian") << "Русский";
    }
    void deliveredLanguages()
    {
        QFETCH(QString, language);
        startWith(language);
        // The description of a bold, struck-out font.
        Main->settings.set(SettingKey::fontBold, -1);
        Main->settings.set(SettingKey::fontStrike, -1);
        const QString font = ShellFixture::control<QLabel>("lbValueFont")->text();
        const QStringList texts = everyText() + boxTexts();
        QVERIFY2(m_boxes.missing() == 0, "a box never showed");
        QVERIFY2(bareKeys(texts).isEmpty(), qPrintable(bareKeys(texts).join(" | ")));
        if (language != QStringLiteral("Русский")) {
            QVERIFY2(withCyrillic(texts).isEmpty(), qPrintable(withCyrillic(texts).join(" | ")));
            return;
        }
        for (QWidget *shown : fAbout->findChildren<QWidget *>()) {
            // The web site, the mail address and the word "E-mail" are the same in every
            // language.
            if (shown == fAbout->Label6 || shown == fAbout->Label7 || shown == fAbout->Label8)
                continue;
            for (const QString &text : shownTexts(shown))
                QVERIFY2(hasCyrillic(text), qPrintable(text));
        }
        QVERIFY2(hasCyrillic(font.section(QLatin1Char(','), 2)), qPrintable(font));
    }

    // A language file that cannot be read is named in one notice; the program speaks the
    // English it is written with when it was the language chosen, never another file's.
    void unreadableLanguageFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes"); // a folder when null
        QTest::addColumn<QString>("language"); // stored
        QTest::addColumn<QString>("newItem");  // the tray menu's first item then

        const QByteArray english = deliveredBytes(QStringLiteral("English.lng"));
        QByteArray random(4096, Qt::Uninitialized);
        QRandomGenerator generator(31);
        for (char &byte : random)
            byte = char(generator.bounded(256));
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        const QByteArray utf16Bytes = utf16(QString::fromUtf8(english));

        QTest::newRow("random bytes") << "English.lng" << random << "English"
                                      << "New";
        QTest::newRow("empty") << "English.lng" << QByteArray("") << "English"
                               << "New";
        QTest::newRow("cut in its name")
            << "English.lng" << english.left(english.indexOf("LANGNAME=") + 12) << "English"
            << "New";
        QTest::newRow("cut before its texts")
            << "English.lng" << english.left(english.indexOf("[TERMS]")) << "English"
            << "New";
        QTest::newRow("UTF-16 without its mark") << "English.lng" << utf16Bytes << "English"
                                                 << "New";
        QTest::newRow("a folder") << "English.lng" << QByteArray() << "English"
                                  << "New";
        QTest::newRow("Russian garbled") << "Russian.lng" << random << "Русский"
                                         << "New";
        QTest::newRow("another language's file") << "Deutsch.lng" << random << "Nederlands"
                                                 << "Nieuw";
    }
    void unreadableLanguageFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, language);
        QFETCH(QString, newItem);
        const QString path = langFolder() + QLatin1Char('/') + file;
        startWith(language, [&] {
            QVERIFY(QFile::remove(path));
            if (bytes.isNull())
                QVERIFY(QDir().mkpath(path));
            else
                writeFile(path, bytes);
        });
        QCOMPARE(Main->New1->text(), newItem);
        QVERIFY2(bareKeys(everyText()).isEmpty(), qPrintable(bareKeys(everyText()).join(" | ")));
        // Only the files that can be read are offered.
        QCOMPARE(ShellFixture::control<QComboBox>("cbLang")->count(), 3);
        QTRY_COMPARE(m_boxes.boxes().size(), 1);
        QVERIFY2(m_boxes.texts().first().contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_boxes.texts().first()));
        // Once told, applying again tells nothing more.
        Main->getCaptions();
        QTest::qWait(0);
        QCOMPARE(m_boxes.boxes().size(), 1);
    }

    // Without language files the program speaks its own English: no text shows as its key.
    void noLanguageFiles_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("empty lang folder") << true;
        QTest::newRow("no lang folder") << false;
    }
    void noLanguageFiles()
    {
        QFETCH(bool, folder);
        startWith(QStringLiteral("English"), [&] {
            QDir lang(langFolder());
            QVERIFY(lang.removeRecursively());
            if (folder)
                QVERIFY(QDir().mkpath(langFolder()));
        });
        QCOMPARE(Main->New1->text(), QStringLiteral("New"));
        QCOMPARE(fOptions->windowTitle(), QStringLiteral("Settings"));
        QVERIFY2(bareKeys(everyText()).isEmpty(), qPrintable(bareKeys(everyText()).join(" | ")));
        QTest::qWait(0);
        QVERIFY(m_boxes.boxes().isEmpty());
    }
};

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
