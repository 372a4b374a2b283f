#include "TfSObject.h"

#include "CaptionLabel.h"
#include "Errors.h"
#include "Failure.h"
#include "Glyphs.h"
#include "Guarded.h"
#include "Lang.h"
#include "NoteHost.h"
#include "NoteRows.h"
#include "NoteSizes.h"
#include "NotesLog.h"
#include "Palette.h"
#include "ProgramState.h"
#include "Rounding.h"
#include "Settings.h"
#include "Shell.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TfFunctional.h"
#include "TpDB.h"
#include "Transaction.h"
#include "TrayCaption.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <QUrl>
#include <optional>

int TfSObject::slideDuration = 250;
int TfSObject::idleSaveDelay = 2000;
std::function<qint64()> TfSObject::steadyClock = [] {
    static const QElapsedTimer started = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return started.elapsed();
};

namespace {

constexpr int CaptionBarHeight = 20;
constexpr int CaptionButtonWidth = 18;
constexpr int CaptionButtonGap = 1;
constexpr int ShortcutSeparator = 0x00FB; // "û" ends every stored shortcut path
constexpr int HeadLength = 255;
constexpr int MenuCaptionWidth = 120;
constexpr int IconCell = 80; // lvIcons lays its icons out in cells of 80 x 80 pixels
const char *const PictureExtensions[] = {".jpg", ".png", ".gif", ".bmp", ".tif", ".tiff"};

// A change of the note that did not reach the notes' file, in the person's words; the engine's
// own go to the log.
QString notStored(int id, const std::exception &error)
{
    qCWarning(lcNotes, "note %d: %s", id, error.what());
    return Failure::message(langText(QStringLiteral("14002"),
                                     QStringLiteral("The change to the note could not be stored "
                                                    "in %1: %2. %3 Then try again.")),
                            pDB->base, error);
}

QWidget *panel(const char *name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setAutoFillBackground(true);
    return w;
}

QToolButton *captionButton(const char *name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(CaptionButtonWidth, CaptionBarHeight);
    b->setAutoRaise(true);
    b->setIconSize(QSize(18, 18));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The first line as the head column holds it: at most 255 characters, never half a pair.
QString cutHead(const QString &line)
{
    if (line.size() <= HeadLength)
        return line;
    int length = HeadLength;
    if (line.at(length - 1).isHighSurrogate())
        --length;
    return line.left(length);
}

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
           type == QEvent::MouseButtonRelease;
}

void setGlyph(QToolButton *button, const QPixmap &picture)
{
    button->setIcon(QIcon(picture));
}

// The extension of a file name from its last dot, dot included, as written; "" without one.
QString extensionOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

bool isPictureExtension(const QString &extension)
{
    for (const char *known : PictureExtensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return false;
}

int indexOfExtension(const QStringList &extensions, const QString &extension)
{
    for (int i = 0; i < extensions.size(); ++i) {
        if (extensions.at(i).compare(extension, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The height of all screens together; none without a screen.
std::optional<int> virtualScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->virtualGeometry().height();
}

} // namespace

TfSObject::TfSObject(Settings &settings, NoteHost *host, Mode mode, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_settings(settings)
    , m_host(host)
{
    setObjectName(QStringLiteral("fSObject"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("fSObject"));
    resize(312, 292);
    buildControls();
    setWindowOpacity(m_alphaBlendValue / 255.0);
    m_simpleMode = mode == Mode::Preview;
    FormCreate();
}

TfSObject::SavesSuspended::SavesSuspended(TfSObject &note)
    : m_note(note)
{
    ++m_note.m_savesSuspended;
}

TfSObject::SavesSuspended::~SavesSuspended()
{
    --m_note.m_savesSuspended;
}

TfSObject::~TfSObject()
{
    delete m_sObject;
}

void TfSObject::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    sPanel4 = panel("sPanel4", this);
    outer->addWidget(sPanel4);
    auto *column = new QVBoxLayout(sPanel4);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Caption bar: the label moves the window, the buttons sit on the right.
    Panel1 = panel("Panel1", sPanel4);
    Panel1->setFixedHeight(CaptionBarHeight);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 0, 0, 0);
    bar->setSpacing(0);
    lbCaption = new CaptionLabel(Panel1);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    QPalette captionColours = lbCaption->palette();
    captionColours.setColor(QPalette::WindowText, Qt::blue);
    lbCaption->setPalette(captionColours);
    lbCaption->installEventFilter(this);
    bar->addWidget(lbCaption, 1);
    pnBTNs = panel("pnBTNs", Panel1);
    auto *buttons = new QHBoxLayout(pnBTNs);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(CaptionButtonGap);
    bExpress = captionButton("bExpress", pnBTNs);
    bColor = captionButton("bColor", pnBTNs);
    bTopMost = captionButton("bTopMost", pnBTNs);
    bOpens = captionButton("bOpens", pnBTNs);
    bArchive = captionButton("bArchive", pnBTNs);
    bClose = captionButton("bClose", pnBTNs);
    for (QToolButton *b : {bExpress, bColor, bTopMost, bOpens, bArchive, bClose})
        buttons->addWidget(b);
    bar->addWidget(pnBTNs);
    column->addWidget(Panel1);
    // The pointer's way over the caption bar: the spot where the panel opened, and the buttons
    // that keep it open while the pointer is on them.
    for (QToolButton *b : {bExpress, bColor, bTopMost, bOpens, bArchive, bClose})
        b->installEventFilter(this);
    connect(bExpress, &QToolButton::clicked, this, &TfSObject::bExpressClick);
    // The other buttons store the note.
    connectGuarded(bColor, &QToolButton::clicked, this, &TfSObject::bColorClick);
    connectGuarded(bTopMost, &QToolButton::clicked, this, &TfSObject::bTopMostClick);
    connectGuarded(bOpens, &QToolButton::clicked, this, &TfSObject::bOpensClick);
    connectGuarded(bArchive, &QToolButton::clicked, this, &TfSObject::bArchiveClick);
    connectGuarded(bClose, &QToolButton::clicked, this, &TfSObject::bCloseClick);

    sBevel1 = new QFrame(sPanel4);
    sBevel1->setObjectName(QStringLiteral("sBevel1"));
    sBevel1->setFrameShape(QFrame::HLine);
    sBevel1->setFrameShadow(QFrame::Sunken);
    sBevel1->setFixedHeight(2);
    column->addWidget(sBevel1);

    // Body: margins left and right, the content in the middle, the bottom strip.
    sPanel3 = panel("sPanel3", sPanel4);
    column->addWidget(sPanel3, 1);
    auto *body = new QVBoxLayout(sPanel3);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    pnlLeft = panel("pnlLeft", sPanel3);
    pnlLeft->setFixedWidth(5);
    Panel2 = panel("Panel2", sPanel3);
    pnlRight = panel("pnlRight", sPanel3);
    pnlRight->setFixedWidth(5);
    middle->addWidget(pnlLeft);
    middle->addWidget(Panel2, 1);
    middle->addWidget(pnlRight);
    body->addLayout(middle, 1);
    auto *content = new QVBoxLayout(Panel2);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // The strip's height follows the room the content area has.
    Panel2->installEventFilter(this);

    pnlBottom = panel("pnlBottom", sPanel3);
    pnlBottom->setFixedHeight(18);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    Panel5 = panel("Panel5", pnlBottom);
    Panel5->installEventFilter(this);
    bottom->addWidget(Panel5, 1);
    Panel3 = panel("Panel3", pnlBottom);
    Panel3->setFixedWidth(14);
    auto *gripColumn = new QVBoxLayout(Panel3);
    gripColumn->setContentsMargins(0, 0, 0, 0);
    gripColumn->addStretch(1);
    Panel4 = panel("Panel4", Panel3);
    Panel4->setFixedSize(14, 14);
    gripColumn->addWidget(Panel4);
    Image1 = new QLabel(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 14, 14);
    Image1->setCursor(Qt::SizeFDiagCursor);
    Image1->setText(QStringLiteral("\u25E2"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    bottom->addWidget(Panel3);
    body->addWidget(pnlBottom);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TfSObject::Timer1Timer);
    saveTimer = new QTimer(this);
    saveTimer->setObjectName(QStringLiteral("saveTimer"));
    saveTimer->setInterval(600000);
    connectGuarded(saveTimer, &QTimer::timeout, this, &TfSObject::saveTimerTimer);
    idleSaveTimer = new QTimer(this);
    idleSaveTimer->setObjectName(QStringLiteral("idleSaveTimer"));
    idleSaveTimer->setSingleShot(true);
    connectGuarded(idleSaveTimer, &QTimer::timeout, this, &TfSObject::idleSaveTimerTimer);
    Timer1->start();
    saveTimer->start();
}

void TfSObject::FormCreate()
{
    if (m_simpleMode) {
        // The content alone: no caption bar, no bottom strip.
        Panel1->hide();
        sBevel1->hide();
        pnlBottom->hide();
        return;
    }
    RtfSave = true;
    STState = 1;
    m_menu_showed = false;
    m_topmost = -1;
    oldtopmost = -1;
    m_h = 200;
    setGlyph(bColor, Glyphs::colorButton(1));
    setGlyph(bTopMost, Glyphs::topMost(true));
    setGlyph(bOpens, Glyphs::opens(false));
    setGlyph(bArchive, Glyphs::archive());
    setGlyph(bClose, Glyphs::close());
    buttonsUnVisible();
    setCapts();

    lvIcons = new QListWidget(Panel2);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setViewMode(QListView::IconMode);
    lvIcons->setIconSize(QSize(32, 32));
    lvIcons->setGridSize(QSize(80, 80));
    lvIcons->setFrameShape(QFrame::NoFrame);
    lvIcons->setFixedHeight(80);
    lvIcons->setMovement(QListView::Static);
    lvIcons->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvIcons->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard belongs to the text: the icons are opened with the mouse.
    lvIcons->setFocusPolicy(Qt::NoFocus);
    lvIcons->hide();
    // The scroll bar follows the list's width wherever it comes from.
    lvIcons->installEventFilter(this);
    // So do the rows of icons, from the moment the list is first laid out.
    lvIcons->viewport()->installEventFilter(this);
    static_cast<QBoxLayout *>(Panel2->layout())->addWidget(lvIcons);
    connect(lvIcons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                const QModelIndexList changed =
                    selected.isEmpty() ? deselected.indexes() : selected.indexes();
                if (!changed.isEmpty())
                    ListView1SelectItem(lvIcons->item(changed.first().row()));
            });
    connect(lvIcons, &QListWidget::itemDoubleClicked, this, &TfSObject::ListView1DblClick);

    smTrackBar = new QSlider(Qt::Horizontal, Panel5);
    smTrackBar->setObjectName(QStringLiteral("smTrackBar"));
    // Moved with the mouse only: Home or End typed into the note must not change its opacity.
    smTrackBar->setFocusPolicy(Qt::NoFocus);
    auto *sliderRow = new QHBoxLayout(Panel5);
    sliderRow->setContentsMargins(2, 0, 2, 0);
    sliderRow->addWidget(smTrackBar);
    smTrackBar->installEventFilter(this);
    connect(smTrackBar, &QSlider::valueChanged, this, &TfSObject::sTrackBar1Change);
    smTrackBar->setRange(0, 255);
    smTrackBar->setValue(220);

    pspl = new TPSplitter(Panel2);
    pspl->setObjectName(QStringLiteral("pspl"));
    pspl->hide();
    pspl->setGrip(Glyphs::splitter());
    connect(pspl, &TPSplitter::dragged, this, [this](int height) {
        if (m_sObject)
            m_sObject->form->keepStripHeight(height);
    });
}

int TfSObject::captionHeight() const
{
    return Panel1 ? Panel1->height() : CaptionBarHeight;
}

void TfSObject::showDragBar()
{
    if (m_simpleMode || !pspl || !m_sObject || m_sObject->form->pnScroller->isHidden())
        return;
    pspl->control = m_sObject->form->pnScroller;
    pspl->position();
    pspl->show();
}

void TfSObject::fitStrip()
{
    // A rolled-up note has no content area to share.
    if (!m_sObject || (m_state == 0 && !m_simpleMode))
        return;
    int room = Panel2->height() - m_sObject->funcobj->oneLineHeight();
    if (lvIcons && !lvIcons->isHidden())
        room -= lvIcons->height();
    if (pspl)
        room -= TPSplitter::BarHeight;
    m_sObject->form->fitStripHeight(room);
    if (pspl)
        pspl->maximum = room;
}

// ---- content and saving ----

void TfSObject::getObject()
{
    if (m_typeObject == 0)
        m_typeObject = 1;
    m_sObject = new TFunctional(m_typeObject, m_settings);
    m_sObject->typeObject = m_typeObject;
    QWidget *editor = m_sObject->funcobj;
    editor->setParent(Panel2);
    static_cast<QBoxLayout *>(Panel2->layout())->addWidget(editor, 1);
    editor->show();
    m_sObject->setColor(Panel2->palette().color(QPalette::Window));
    m_sObject->idObj = m_id;
    m_sObject->form->idObj = m_id;
    m_sObject->form->preview = m_simpleMode;
    if (!m_simpleMode)
        setAcceptDrops(true);
    iconExtensions.clear();
    m_imlIcons.clear();
    connect(m_sObject->funcobj->document(), &QTextDocument::contentsChanged, this,
            &TfSObject::textChanged);
    showTitle();
}

void TfSObject::showTitle()
{
    const QString line = m_sObject ? m_sObject->getFirstLine() : QString();
    setWindowTitle(line.isEmpty() ? QGuiApplication::applicationDisplayName() : line);
}

void TfSObject::focusText()
{
    // The archive's preview is a part of the archive's window, whose keyboard is its own.
    if (!m_sObject || m_closed || m_simpleMode)
        return;
    // A click on a picture that activated the note selected it for Delete: it keeps the focus.
    if (QGuiApplication::mouseButtons() != Qt::NoButton &&
        qobject_cast<PicturePanel *>(focusWidget()))
        return;
    m_sObject->funcobj->setFocus(Qt::ActiveWindowFocusReason);
}

bool TfSObject::saveParams()
{
    if (savesSuspended() || !m_sObject || m_closed || m_simpleMode)
        return true;
    // The attributes are written again at their next change: no freeze behind a lock for them.
    const auto bounded = boundedWait(AutomaticSaveWaitMs);
    NoteAttributes values;
    values.w = width();
    values.h = height();
    values.l = x();
    values.t = y();
    values.cl = m_lbTag;
    values.tm = m_topmost;
    values.st = m_state;
    values.arch = m_arch;
    values.dtChange = QDateTime::currentDateTime();
    values.head = cutHead(m_head);
    values.ty = m_typeObject;
    values.PictureType = m_pictureType;
    // A strip height never stored stands for the usual 150 pixels, never 0.
    values.PictureHeight =
        m_sObject->form->PictureHeight > 0 ? m_sObject->form->PictureHeight : DefaultStripHeight;
    // A rolled-up note keeps its stored size and place; one at the screen's bottom edge keeps
    // its stored top and strip height.
    NoteColumns columns = NoteColumns::Attributes;
    if (m_state != 0) {
        columns = y() == virtualScreenHeight().value_or(-1) ? NoteColumns::AndSize
                                                            : NoteColumns::AndSizeAndTop;
    }
    return storeAttributes(m_id, values, columns);
}

void TfSObject::saveAttributes()
{
    if (savesSuspended() || !m_sObject || m_closed || m_simpleMode)
        return;
    // While saves fail, the host tries again with the rest; no wait behind the lock meanwhile.
    if (m_host && m_host->savesFailing()) {
        m_attributesUnsaved = true;
        m_saveFailed = true;
        return;
    }
    if (saveParams()) {
        m_attributesUnsaved = false;
        return;
    }
    m_attributesUnsaved = true;
    m_saveFailed = true;
    try {
        pDB->raiseLastError();
    } catch (const EDatabaseError &e) {
        qCWarning(lcNotes, "note %d: its attributes were not saved: %s", m_id, e.what());
        if (m_host)
            m_host->autoSaveFailed(e.code(), e.message());
    }
}

void TfSObject::saveContent()
{
    idleSaveTimer->stop();
    m_unsavedSince = -1;
    saveShortCuts();
    m_sObject->saveData();
    m_sObject->funcobj->document()->setModified(false);
}

void TfSObject::WMActivate(bool active)
{
    if (m_simpleMode || active)
        return;
    if (RtfSave && appStarted && m_sObject && !m_closed &&
        m_settings.choice(SettingKey::rgAutoSave) == 0) {
        setCaptMenu(m_Tag);
        autoSave();
    }
    RtfSave = true;
    if (smTrackBar)
        smTrackBar->hide();
}

void TfSObject::saveTimerTimer()
{
    if (m_simpleMode || m_closed || !m_sObject)
        return;
    if (m_settings.choice(SettingKey::rgAutoSave) == 1) {
        autoSave();
        setCaptMenu(m_Tag);
    }
}

void TfSObject::textChanged()
{
    if (!m_simpleMode)
        showTitle();
    // Only what the user changed counts; loading a note's text marks nothing as changed.
    if (m_simpleMode || m_closed || !appStarted || !m_sObject->funcobj->document()->isModified())
        return;
    // While saving fails, the program around the note tries again by itself.
    if (m_settings.choice(SettingKey::rgAutoSave) != 0 || m_saveFailed)
        return;
    const qint64 now = steadyClock();
    if (m_unsavedSince < 0)
        m_unsavedSince = now;
    // Steady typing never leaves the idle time to pass: the wait ends at the longest one.
    const qint64 left = LongestSaveWaitMs - (now - m_unsavedSince);
    idleSaveTimer->start(int(qBound<qint64>(0, left, qint64(idleSaveDelay))));
}

void TfSObject::idleSaveTimerTimer()
{
    if (m_simpleMode || m_closed || !m_sObject || m_settings.choice(SettingKey::rgAutoSave) != 0)
        return;
    autoSave();
}

void TfSObject::autoSave()
{
    if (m_host && m_host->savesFailing()) {
        m_saveFailed = true;
        return;
    }
    saveAutomatically();
}

bool TfSObject::saveAutomatically()
{
    if (m_simpleMode || m_closed || !m_sObject)
        return true;
    try {
        // Never long behind another program's lock: the person goes on working meanwhile.
        const auto bounded = boundedWait(AutomaticSaveWaitMs);
        saveContent();
        if (m_attributesUnsaved && !saveParams())
            pDB->raiseLastError();
        m_attributesUnsaved = false;
    } catch (const EDatabaseError &e) {
        m_saveFailed = true;
        qCWarning(lcNotes, "note %d was not saved: %s", m_id, e.what());
        if (m_host)
            m_host->autoSaveFailed(e.code(), e.message());
        return false;
    }
    m_saveFailed = false;
    if (m_host)
        m_host->autoSaveSucceeded();
    return true;
}

bool TfSObject::hasUnsavedText() const
{
    return !m_closed && !m_simpleMode && m_sObject && m_sObject->funcobj->document()->isModified();
}

void TfSObject::saveAtExit()
{
    if (m_closed || m_simpleMode || !m_sObject)
        return;
    saveContent();
    saveParams();
}

void TfSObject::readShortCuts()
{
    if (!lvIcons)
        return;
    const auto ds = noteRow(m_id);
    if (ds->IsEmpty())
        return;
    const QString stored = ds->FieldByName(QStringLiteral("ShortCuts")).AsString();
    // Paths are kept whole: only the separator splits them.
    const QStringList paths = stored.split(QChar(ShortcutSeparator), Qt::SkipEmptyParts);
    for (const QString &path : paths) {
        const QString extension = extensionOf(path);
        // All files of one extension show the icon of the first of them.
        int icon = indexOfExtension(iconExtensions, extension);
        if (icon < 0) {
            iconExtensions.append(extension);
            m_imlIcons.append(Shell::fileIcon(path));
            icon = int(m_imlIcons.size()) - 1;
        }
        new QListWidgetItem(m_imlIcons.at(icon), path, lvIcons);
        lvIcons->show();
        setlvIconsHeight();
    }
}

void TfSObject::saveShortCuts()
{
    if (m_simpleMode || !lvIcons)
        return;
    const auto ds = noteRow(m_id);
    if (ds->IsEmpty())
        return;
    QString text;
    for (int i = 0; i < lvIcons->count(); ++i)
        text += lvIcons->item(i)->text() + QChar(ShortcutSeparator);
    if (ds->FieldByName(QStringLiteral("ShortCuts")).AsString() == text)
        return;
    ds->Edit();
    ds->FieldByName(QStringLiteral("ShortCuts")).SetValue(text);
    ds->Post();
}

void TfSObject::ListView1SelectItem(QListWidgetItem *item)
{
    m_CurrentItem = item;
}

void TfSObject::ListView1DblClick(QListWidgetItem *item)
{
    if (!item)
        return;
    openFileName = item->text();
    if (!QFileInfo::exists(openFileName)) {
        reportFailure(langText(QStringLiteral("13010")), openFileName);
        return;
    }
    QString error;
    if (m_host && !m_host->openFile(openFileName, &error)) {
        qCWarning(lcNotes, "%s", qPrintable(error));
        reportFailure(langText(QStringLiteral("13013")), openFileName);
    }
}

void TfSObject::setlvIconsHeight()
{
    if (!lvIcons)
        return;
    const int columns = roundHalfEven(double(lvIcons->width()) / IconCell);
    const int rows = roundHalfEven(double(lvIcons->height()) / IconCell);
    m_FShowVert = false;
    if (lvIcons->count() > columns * rows) {
        if (lvIcons->height() + IconCell < 2 * IconCell)
            lvIcons->setFixedHeight(lvIcons->height() + IconCell);
        else
            m_FShowVert = true;
    }
    lvIcons->setVerticalScrollBarPolicy(m_FShowVert ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    fitStrip();
}

void TfSObject::setCapts()
{
    if (!bClose || !Panel1)
        return;
    // The buttons show pictures only: their hints also name them for assistive technology.
    const std::pair<QToolButton *, const char *> hints[] = {
        {bClose, "13002"},   {bOpens, "13003"},   {bColor, "13004"},
        {bExpress, "13005"}, {bTopMost, "13006"}, {bArchive, "13008"}};
    for (const auto &[button, key] : hints) {
        const QString hint = langText(QLatin1String(key));
        button->setToolTip(hint);
        button->setAccessibleName(hint);
    }
    Panel5->setToolTip(langText(QStringLiteral("13007")));
    if (m_sObject)
        m_sObject->form->setCapts();
}

void TfSObject::setLbls()
{
    if (!m_sObject)
        return;
    const int choice = m_settings.choice(SettingKey::rgShowPictFileName);
    if (choice == 0)
        m_sObject->form->setFileNameLabelHeights(13);
    else if (choice == 1)
        m_sObject->form->setFileNameLabelHeights(0);
}

// ---- button panel, roll-up, on top, colour ----

void TfSObject::buttonsVisible()
{
    setGlyph(bExpress, Glyphs::express(true));
    for (QToolButton *b : {bColor, bTopMost, bOpens, bArchive, bClose})
        b->show();
}

void TfSObject::buttonsUnVisible()
{
    setGlyph(bExpress, Glyphs::express(false));
    for (QToolButton *b : {bColor, bTopMost, bOpens, bArchive, bClose})
        b->hide();
    m_openedAt = QRect();
}

bool TfSObject::pressCounts(QObject *button, QEvent *event)
{
    if ((button != bClose && button != bArchive) || m_openedAt.isNull())
        return true;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    return !m_openedAt.contains(mouse->globalPosition().toPoint());
}

void TfSObject::bExpressClick()
{
    if (m_menu_showed) {
        m_menu_showed = false;
        buttonsUnVisible();
        return;
    }
    // Opening puts bClose where bExpress stands: a second click there, however soon, is no
    // delete.
    m_openedAt = QRect(bExpress->mapToGlobal(QPoint(0, 0)), bExpress->size());
    m_menu_showed = true;
    buttonsVisible();
    // A running timer keeps its interval: the panel folds at its next tick.
    if (m_settings.choice(SettingKey::rgAutoClose) == 0 && !Timer1->isActive())
        Timer1->start();
}

void TfSObject::Timer1Timer()
{
    if (thisMouse || m_settings.choice(SettingKey::rgAutoClose) != 0 || !m_menu_showed)
        return;
    m_menu_showed = false;
    buttonsUnVisible();
    Timer1->stop();
}

void TfSObject::setButtonPanel(bool shown, bool open)
{
    m_menu_showed = open;
    if (shown)
        buttonsVisible();
    else
        buttonsUnVisible();
}

void TfSObject::setUnrolledSize(QSize size)
{
    m_h = size.height();
    resize(size);
}

void TfSObject::setColor(int colour)
{
    m_lbTag = colour;
    setPnlColors(this);
}

void TfSObject::setTopMost(bool onTop)
{
    m_topmost = onTop ? -1 : 0;
    applyTopMost();
}

void TfSObject::setRollState(int st)
{
    m_state = st == -1 ? -1 : 0;
    const bool unrolled = m_state == -1;
    setGlyph(bOpens, Glyphs::opens(!unrolled));
    // While rolled up only the caption bar shows.
    sBevel1->setVisible(unrolled);
    sPanel3->setVisible(unrolled);
    resize(width(), unrolled ? m_h : captionHeight());
}

void TfSObject::bOpensClick()
{
    const int rolled = ~m_state;
    if (rolled == 0) {
        m_h = height();
        m_head = m_sObject ? m_sObject->getFirstLine() : QString();
        lbCaption->setText(m_head);
    } else {
        lbCaption->clear();
    }
    setRollState(rolled);
    saveAttributes();
}

void TfSObject::applyTopMost()
{
    const bool onTop = m_topmost == -1;
    setGlyph(bTopMost, Glyphs::topMost(onTop));
    if (testAttribute(Qt::WA_WState_Created) &&
        bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void TfSObject::bTopMostClick()
{
    // Any stored non-zero value stands for on top; in memory the note keeps -1 or 0.
    m_topmost = m_topmost != 0 ? 0 : -1;
    applyTopMost();
    saveAttributes();
}

void TfSObject::bColorClick()
{
    int colour = m_lbTag + 1;
    if (colour > 4)
        colour = 1;
    setGlyph(bColor, Glyphs::colorButton(colour % 4 + 1));
    m_lbTag = colour;
    setPnlColors(this);
    if (m_sObject)
        m_sObject->setColor(Panel2->palette().color(QPalette::Window));
    buttonsUnVisible();
    bExpress->hide();
    bExpress->show();
    buttonsVisible();
    saveAttributes();
    setColorMenu(m_Tag);
}

void TfSObject::setPnlColors(TfSObject *fsObject)
{
    const int index = fsObject->m_lbTag >= 1 && fsObject->m_lbTag <= 4 ? fsObject->m_lbTag : 1;
    const QColor colour = toQColor(colors[index]);
    auto paint = [&](QWidget *w) {
        if (!w)
            return;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    // The window's panels take the colour from the window itself; what keeps a palette of its
    // own (the editor, the strip while it still sits on its holder form) is painted directly.
    if (fsObject->m_sObject) {
        TfFunctional *form = fsObject->m_sObject->form;
        for (QWidget *w : {form->pnScroller, form->scroller, form->pnImgLeft, form->pnImgRight})
            paint(w);
        for (QWidget *picture : form->picturePanelWidgets())
            paint(picture);
        paint(fsObject->m_sObject->funcobj);
    }
    paint(fsObject);
}

void TfSObject::sTrackBar1Change()
{
    const int position = smTrackBar->value();
    if (position < 50) {
        smTrackBar->setValue(50);
        return;
    }
    m_alphaBlendValue = position;
    setWindowOpacity(position / 255.0);
}

// ---- tray-menu entry ----

QAction *TfSObject::menuItem(int tag) const
{
    return m_host ? m_host->menuItem(tag) : nullptr;
}

void TfSObject::attachToTrayEntry(int tag)
{
    m_Tag = tag;
    setCaptMenu(tag);
}

void TfSObject::setCaptMenu(int tag)
{
    QAction *item = menuItem(tag);
    if (!item)
        return;
    const QString line = m_sObject ? m_sObject->getFirstLine() : QString();
    const auto *menu = qobject_cast<QMenu *>(item->associatedObjects().value(0));
    const QFontMetrics metrics(menu ? menu->font() : font());
    bool cut = false;
    QString caption = TrayCaption::fit(
        line, MenuCaptionWidth,
        [&metrics](QStringView text) { return metrics.horizontalAdvance(text.toString()); }, &cut);
    if (cut)
        item->setToolTip(plainHint(line));
    if (caption.isEmpty())
        caption = QStringLiteral("Tackly - ") + langTexts.value(3005);
    // An ampersand is shown as itself, not taken for a shortcut mark.
    item->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TfSObject::setColorMenu(int tag)
{
    QAction *item = menuItem(tag);
    if (item && m_lbTag >= 1 && m_lbTag <= 4)
        item->setIcon(Glyphs::colorSwatch(m_lbTag));
}

void TfSObject::delFromMenu(int tag)
{
    // A deleted action leaves every menu that shows it.
    delete menuItem(tag);
}

// ---- archiving and deleting ----

bool TfSObject::isEmptyNote() const
{
    return m_typeObject == 1 && m_sObject && m_sObject->funcobj->document()->isEmpty();
}

void TfSObject::bArchiveClick()
{
    if (m_closed || !m_sObject)
        return;
    if (isEmptyNote()) {
        removeNote();
        return;
    }
    if (!storeArchived())
        return;
    delFromMenu(m_Tag);
    stopSaving();
    slideAway();
}

bool TfSObject::storeArchived()
{
    const QString headBefore = m_head;
    m_head = m_sObject->getFirstLine();
    m_arch = 1;
    try {
        // Stored at the place the note has before it slides away, whatever saving is chosen.
        Transaction transaction(*pDB);
        saveShortCuts();
        m_sObject->saveData();
        if (!saveParams())
            pDB->raiseLastError();
        transaction.commit();
    } catch (const std::exception &e) {
        m_arch = 0;
        m_head = headBefore;
        reportFailure(notStored(m_id, e), QString());
        return false;
    }
    m_sObject->funcobj->document()->setModified(false);
    return true;
}

void TfSObject::slideAway()
{
    // The slide ends where saveParams knows a note slid away: at the virtual screen's height.
    const QPoint end(x(), qMax(y(), virtualScreenHeight().value_or(y())));
    if (slideDuration <= 0) {
        move(end);
        finishClose();
        return;
    }
    slide = new QPropertyAnimation(this, "pos", this);
    slide->setObjectName(QStringLiteral("slide"));
    slide->setDuration(slideDuration);
    slide->setStartValue(pos());
    slide->setEndValue(end);
    connect(slide, &QPropertyAnimation::finished, this, &TfSObject::finishClose);
    slide->start();
}

void TfSObject::bCloseClick()
{
    if (m_closed || !m_sObject)
        return;
    if (m_settings.choice(SettingKey::rgToDeleteArchive) == 0 &&
        !ask(langTexts.value(3001), QStringLiteral("Tackly")))
        return;
    removeNote();
}

bool TfSObject::removeNote()
{
    const SavesSuspended noSave(*this);
    try {
        deleteNoteRows(m_id);
    } catch (const std::exception &e) {
        reportFailure(notStored(m_id, e), QString());
        return false;
    }
    delFromMenu(m_Tag);
    stopSaving();
    finishClose();
    return true;
}

bool TfSObject::ask(const QString &message, const QString &caption)
{
    return m_host && m_host->ask(message, caption);
}

void TfSObject::reportFailure(const QString &what, const QString &detail)
{
    const QString message = detail.isEmpty() ? what : what + QLatin1Char('\n') + detail;
    qCWarning(lcNotes, "note %d: %s", m_id, qPrintable(message));
    if (m_host)
        m_host->showError(message);
}

// ---- keys ----

void TfSObject::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        // A Delete typed in the text edits the text.
        if (m_sObject && !m_sObject->funcobj->hasFocus() && !m_closed) {
            event->accept();
            deleteSelectedPictures();
        }
        break;
    case Qt::Key_F1:
        event->accept();
        if (m_host)
            m_host->showHelp();
        break;
    case Qt::Key_F4:
        // Alt+F4 alone does nothing: only archiving and deleting close a note.
        if ((event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier)) ==
            Qt::AltModifier)
            event->accept();
        break;
    default:
        break;
    }
}

void TfSObject::deleteSelectedPictures()
{
    if (!ask(langTexts.value(3001), QStringLiteral("Подтверждение")))
        return;
    TfFunctional *form = m_sObject->form;
    QList<int> chosen;
    for (const PicturePanel *panel : form->picturePanels()) {
        if (panel->isSelected())
            chosen.append(panel->Tag);
    }
    try {
        deletePictureRows(chosen);
    } catch (const std::exception &e) {
        reportFailure(notStored(m_id, e), QString());
        return;
    }
    for (int nid_picture : std::as_const(chosen))
        form->removePicturePanel(nid_picture);
    if (form->picturePanels().isEmpty()) {
        form->pnScroller->hide();
        if (pspl)
            pspl->hide();
    } else {
        form->layOutFromStart();
    }
}

void TfSObject::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

// ---- dropped pictures ----

QString TfSObject::droppedPicture(const QMimeData *data) const
{
    if (m_simpleMode || m_closed || !m_sObject || !data ||
        m_settings.choice(SettingKey::rgShowPictures) != 1)
        return QString();
    // Only the first file of a drop counts.
    const QUrl first = data->urls().value(0);
    if (!first.isLocalFile())
        return QString();
    const QString path = first.toLocalFile();
    if (!QFileInfo(path).isFile() || !isPictureExtension(extensionOf(path).toLower()))
        return QString();
    return path;
}

bool TfSObject::WMDropFiles(const QMimeData *data)
{
    const QString path = droppedPicture(data);
    if (path.isEmpty())
        return false;
    const QString extension = extensionOf(path).toLower();
    // The note changes only for a picture that decodes; its file is read only then.
    QString error;
    const QImage image = Pictures::decodeFile(path, extension, &error);
    QByteArray bytes;
    if (!image.isNull()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (bytes.isEmpty())
            error = file.errorString();
    }
    if (bytes.isEmpty()) {
        qCWarning(lcNotes, "%s cannot be read as a picture: %s", qPrintable(path),
                  qPrintable(error));
        reportFailure(langText(QStringLiteral("14031"),
                               QStringLiteral("The picture %1 could not be added: the file "
                                              "cannot be read, or it is not a picture that "
                                              "Tackly can show (it may be damaged). Check the "
                                              "file in a picture viewer, or drop another "
                                              "picture."))
                          .arg(QDir::toNativeSeparators(path)),
                      QString());
        return false;
    }
    TfFunctional *form = m_sObject->form;
    const bool firstPicture = form->picturePanels().isEmpty();
    // The first picture sets the strip's height: its own, at most half the note's unrolled
    // height, and never less than the drag bar can take hold of.
    const int noteHeight = m_state == 0 ? m_h : height();
    const int stripHeight =
        qMax(TPSplitter::Margin + 1, qMin(image.height(), roundHalfEven(noteHeight / 2.0)));
    try {
        Transaction transaction(*pDB);
        m_sObject->addPicture(bytes, image, extension, path);
        storePictureNote(transaction, m_id, extension);
        if (firstPicture)
            storeStripHeight(transaction, m_id, stripHeight);
        transaction.commit();
    } catch (const std::exception &e) {
        reportFailure(notStored(m_id, e), QString());
        return false;
    }
    m_typeObject = 2;
    m_sObject->typeObject = 2;
    m_pictureType = extension;
    if (firstPicture) {
        form->setStripHeight(stripHeight);
        fitStrip();
    }
    form->appendPicture(bytes, extension, path, m_sObject->nid_picture);
    if (form->pnScroller->isHidden()) {
        form->lendStrip(m_sObject->funcobj);
        form->pnScroller->show();
        showDragBar();
        m_head = m_sObject->getFirstLine();
        setCaptMenu(m_Tag);
    }
    setPnlColors(this);
    form->setVisibleImgScroll();
    return true;
}

void TfSObject::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPicture(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfSObject::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPicture(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfSObject::dropEvent(QDropEvent *event)
{
    if (WMDropFiles(event->mimeData()))
        event->acceptProposedAction();
}

// ---- window events ----

void TfSObject::FormClose()
{
    // The last focus-loss save of a note closed while it was being used.
    if (!m_closed && isActiveWindow())
        WMActivate(false);
    stopSaving();
    finishClose();
}

void TfSObject::stopSaving()
{
    m_closed = true;
    saveTimer->stop();
    idleSaveTimer->stop();
    setAcceptDrops(false);
    pnBTNs->setEnabled(false);
}

void TfSObject::finishClose()
{
    m_programClose = true;
    hide();
    emit closed();
}

bool TfSObject::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // The focus-loss save.
        guarded([this] { WMActivate(false); });
        break;
    case QEvent::WindowActivate:
        showDragBar();
        focusText();
        break;
    case QEvent::Leave:
        // The pointer left the note, and with it the spot where the button panel opened.
        m_openedAt = QRect();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TfSObject::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_simpleMode)
        return;
    if (lvIcons)
        lvIcons->doItemsLayout();
    if (m_state == -1 && (width() < MinimumNoteSide || height() < MinimumNoteSide)) {
        resize(qMax(width(), MinimumNoteSide), qMax(height(), MinimumNoteSide));
        if (!m_gripDrag)
            saveAttributes();
        return;
    }
    update();
    if (objectsLoaded && !m_gripDrag)
        saveAttributes();
}

void TfSObject::closeEvent(QCloseEvent *event)
{
    // Only the program's own archive and delete close a note; Alt+F4 or the window manager's
    // close would leave it without a way back.
    if (m_programClose)
        event->accept();
    else
        event->ignore();
}

bool TfSObject::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!m_openedAt.isNull() && (watched == lbCaption || watched->parent() == pnBTNs)) {
        // The pointer left the spot where the panel opened: from now on a press there counts.
        if (type == QEvent::Enter &&
            !m_openedAt.contains(static_cast<QEnterEvent *>(event)->globalPosition().toPoint()))
            m_openedAt = QRect();
        else if (type == QEvent::Leave && watched == bClose)
            m_openedAt = QRect();
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        !pressCounts(watched, event))
        return true;
    if (watched == bColor || watched == bOpens || watched == bClose) {
        if (type == QEvent::Enter)
            thisMouse = true;
        else if (type == QEvent::Leave)
            thisMouse = false;
    } else if (watched == lbCaption && isMouseEvent(type)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress) {
            mDown = true;
            m_moved = false;
            m_dragOffset = mouse->globalPosition().toPoint() - pos();
        } else if (type == QEvent::MouseMove && mDown) {
            move(mouse->globalPosition().toPoint() - m_dragOffset);
            m_moved = true;
        } else if (type == QEvent::MouseButtonRelease) {
            // The new place is stored once, when the move ends.
            if (mDown && m_moved)
                saveAttributes();
            mDown = false;
        }
    } else if (watched == Image1 && isMouseEvent(type)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress) {
            mDown = true;
            m_gripDrag = true;
        } else if (type == QEvent::MouseMove && mDown) {
            const QPoint p = mouse->position().toPoint();
            resize(width() + p.x(), height() + p.y());
        } else if (type == QEvent::MouseButtonRelease) {
            mDown = false;
            if (height() < 40)
                resize(width(), 40);
            setlvIconsHeight();
            // The new size is stored once, when the drag ends, as a move stores its place.
            if (m_gripDrag) {
                m_gripDrag = false;
                if (objectsLoaded)
                    saveAttributes();
            }
        }
    } else if (watched == lvIcons && type == QEvent::Resize) {
        setlvIconsHeight();
    } else if (lvIcons && watched->parent() == lvIcons && type == QEvent::Resize) {
        // The list's viewport.
        lvIcons->doItemsLayout();
    } else if (watched == Panel2 && type == QEvent::Resize) {
        fitStrip();
    } else if (watched == Panel5 && type == QEvent::Enter) {
        smTrackBar->show();
    } else if (watched == smTrackBar && type == QEvent::Leave) {
        smTrackBar->hide();
    }
    return QWidget::eventFilter(watched, event);
}
