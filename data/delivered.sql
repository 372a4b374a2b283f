-- The rows delivered with the program: every setting with its default, the mark of the first
-- start and one welcome note.
-- fontColor is the system colour of window text, as a signed 32-bit value.

INSERT INTO params (cName, cValue) VALUES ('rgArchive', '1');
INSERT INTO params (cName, cValue) VALUES ('rgFind', '0');
INSERT INTO params (cName, cValue) VALUES ('rgToDeleteArchive', '1');
INSERT INTO params (cName, cValue) VALUES ('rgAutoSave', '0');
INSERT INTO params (cName, cValue) VALUES ('rgAutoClose', '1');
INSERT INTO params (cName, cValue) VALUES ('rgShowPictures', '1');
INSERT INTO params (cName, cValue) VALUES ('rgPalette', '1');
INSERT INTO params (cName, cValue) VALUES ('rgScreenPosition', '0');
INSERT INTO params (cName, cValue) VALUES ('rgSize', '0');
INSERT INTO params (cName, cValue) VALUES ('rgColor', '1');
INSERT INTO params (cName, cValue) VALUES ('rgStyle', '0');
INSERT INTO params (cName, cValue) VALUES ('edX', '100');
INSERT INTO params (cName, cValue) VALUES ('edY', '100');
INSERT INTO params (cName, cValue) VALUES ('edW', '240');
INSERT INTO params (cName, cValue) VALUES ('edH', '240');
INSERT INTO params (cName, cValue) VALUES ('rgShowPictFileName', '1');
INSERT INTO params (cName, cValue) VALUES ('cbLang', 'English');
INSERT INTO params (cName, cValue) VALUES ('cbAutoStart', '0');
INSERT INTO params (cName, cValue) VALUES ('fontName', 'DejaVu Sans');
INSERT INTO params (cName, cValue) VALUES ('fontSize', '10');
INSERT INTO params (cName, cValue) VALUES ('fontColor', '-16777208');
INSERT INTO params (cName, cValue) VALUES ('fontBold', '0');
INSERT INTO params (cName, cValue) VALUES ('fontItalic', '0');
INSERT INTO params (cName, cValue) VALUES ('fontUnder', '0');
INSERT INTO params (cName, cValue) VALUES ('fontStrike', '0');

-- The first start is still to come: it shows the welcome note centred on the pale palette, sets
-- Tackly to start with the session, and takes this row away. A file without it has had its
-- first start: its welcome note is a note like any other.
INSERT INTO params (cName, cValue) VALUES ('firstStart', '-1');

-- The welcome note (nid_typeobj 9999): shown centred on the pale palette at the first start.
INSERT INTO objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, ty, arch, dtCreate, dtChange,
                     data, head, tData, filename, fontName, fontSize, fontColor, fontBold,
                     fontItalic, fontUnder, fontStrike, ShortCuts, PictureType, PictureHeight)
VALUES ('noname', 9999, 360, 200, 100, 100, 1, -1, -1, 1, 0,
        '2026-12-17 00:00:00', '2026-12-17 00:00:00',
        CAST('{\rtf1\ansi\ansicpg1251\deff0\deflang1033{\fonttbl{\f0\fnil\fcharset204 DejaVu Sans;}}{\colortbl ;\red0\green0\blue0;}\viewkind4\uc1\pard\cf1\b\f0\fs24 Welcome to Tackly!\b0\fs20\par Press Ctrl+Alt+N for a new note, Ctrl+Alt+A for the archive and Ctrl+Alt+Z to quit.\par Right-click the tray icon for the menu.}' AS BLOB),
        'Welcome to Tackly!',
        'Welcome to Tackly!' || char(13, 10) || 'Press Ctrl+Alt+N for a new note, Ctrl+Alt+A for the archive and Ctrl+Alt+Z to quit.' || char(13, 10) || 'Right-click the tray icon for the menu.' || char(13, 10),
        '', '', 0, 0, 0, 0, 0, 0, '', '', 150);
