#pragma once

#include <QObject>
#include <QPair>

#include <memory>

// The three global hot keys of the program: Ctrl+Alt+N (new note), Ctrl+Alt+A (archive) and
// Ctrl+Alt+Z (quit). A press is reported as the modifiers and key code the program's handler
// tests: modifiers 3 for Ctrl+Alt, and the upper-case letter's code as the key.
class HotKeys : public QObject
{
    Q_OBJECT
public:
    static constexpr int ModCtrlAlt = 3;
    static constexpr int KeyN = 0x4E;
    static constexpr int KeyA = 0x41;
    static constexpr int KeyZ = 0x5A;

    using QObject::QObject;
    ~HotKeys() override;

    virtual void registerKeys() = 0;
    virtual void unregisterKeys() = 0;

    // Which of our keys an X key event is: keysym (either case) and the X modifier state. CapsLock
    // and NumLock are ignored; exactly Control and Mod1 (Alt) must be down otherwise. Returns
    // {modifiers, key}, or {0, 0} when the event is not one of ours.
    static QPair<int, int> matchKeyEvent(quint32 keysym, quint16 state);

    // "Ctrl+Alt+N" for the key code, for messages.
    static QString keyName(int virtualKey);

signals:
    void activated(int modifiers, int virtualKey);
};

// X11 global keys when the program runs on the xcb platform; elsewhere an object that grabs
// nothing and says once on standard error that the program runs without hot keys.
std::unique_ptr<HotKeys> createHotKeys(QObject *parent = nullptr);
