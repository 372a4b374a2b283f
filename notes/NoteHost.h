#pragma once

class QAction;

// What a note window needs from the program around it. The program's note list provides it; a
// note without a host (the archive's preview, a test) simply has none of these.
class NoteHost
{
public:
    virtual ~NoteHost() = default;

    // The note's entry in the tray menu, found by its tag; null when there is none.
    virtual QAction *menuItem(int tag) const = 0;
};
