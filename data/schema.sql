-- Tables of tackly.mdb. Keys are numbered by the database and never reused; date-times are
-- stored as local time "YYYY-MM-DD HH:MM:SS" so that they sort; text(255) columns refuse longer
-- text.

CREATE TABLE objects (
    nid_object    INTEGER PRIMARY KEY AUTOINCREMENT,
    cnm_object    TEXT CHECK (length(cnm_object) <= 255),
    nid_typeobj   INTEGER,
    w             INTEGER,
    h             INTEGER,
    l             INTEGER,
    t             INTEGER,
    cl            INTEGER,
    st            INTEGER,
    tm            INTEGER,
    ty            INTEGER,
    arch          INTEGER,
    dtCreate      TEXT,
    dtChange      TEXT,
    data          BLOB,
    head          TEXT CHECK (length(head) <= 255),
    tData         TEXT,
    filename      TEXT CHECK (length(filename) <= 255),
    fontName      TEXT CHECK (length(fontName) <= 255),
    fontSize      INTEGER,
    fontColor     INTEGER,
    fontBold      INTEGER,
    fontItalic    INTEGER,
    fontUnder     INTEGER,
    fontStrike    INTEGER,
    ShortCuts     TEXT,
    PictureType   TEXT CHECK (length(PictureType) <= 255),
    PictureHeight INTEGER
);

CREATE TABLE pictures (
    nid_picture INTEGER PRIMARY KEY AUTOINCREMENT,
    nid_object  INTEGER,
    pictureType TEXT CHECK (length(pictureType) <= 255),
    fileName    TEXT CHECK (length(fileName) <= 4096),
    picture     BLOB
);

CREATE INDEX pictures_by_object ON pictures (nid_object);

CREATE TABLE params (
    NID    INTEGER PRIMARY KEY AUTOINCREMENT,
    cName  TEXT COLLATE NOCASE CHECK (length(cName) <= 255),
    cValue TEXT CHECK (length(cValue) <= 255)
);
