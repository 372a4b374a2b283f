// The note window: its controls and their layout, what its creation sets up, and the questions
// and failures it hands to the program around it. TfSObject.h says which file holds the rest.

#include "TfSObject.h"

#include "CaptionLabel.h"
#include "Errors.h"
#include "Glyphs.h"
#include "Guarded.h"
#include "NoteHost.h"
#include "NoteWindowHelpers.h"
#include "NotesLog.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TfFunctional.h"

#include <QBoxLayout>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using NoteWindow::notStored;
using NoteWindow::setGlyph;

namespace {

constexpr int CaptionBarHeight = 20;
constexpr int CaptionButtonWidth = 18;
constexpr int CaptionButtonGap = 1;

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

} // namespace

// Builds every control before the opacity is set. m_simpleMode has to be known before FormCreate,
// which branches on it. Closing hides the window instead of deleting it, so the note object
// outlives a close.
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

// Guards only count: saves stay suspended while the counter is above zero, so nested guards lift
// the suspension only when the outermost one ends.
TfSObject::SavesSuspended::SavesSuspended(TfSObject &note)
    : m_note(note)
{
    ++m_note.m_savesSuspended;
}

TfSObject::SavesSuspended::~SavesSuspended()
{
    --m_note.m_savesSuspended;
}

// The content object is owned by the note and is not deleted with the child widgets, so it is
// deleted here by hand.
TfSObject::~TfSObject()
{
    delete m_sObject;
}

// Makes only the controls every note has, preview or not. The shortcut list, slider and drag bar
// come later in FormCreate, after the preview check.
void TfSObject::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // SetNoConstraint stops the layout from forcing a minimum size on the window, so the note can
    // shrink to its caption bar when rolled up or be sized freely with the grip.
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
    // The filter lets the window's event code move the note when the caption is dragged.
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
    // Their order here is the left-to-right order in the bar.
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
    // Stretch 1 gives the body all the height left after the 20-pixel caption bar and the 2-pixel
    // bevel.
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
    // The stretch above the 14 x 14 grip pushes it to the bottom of the 18-pixel strip.
    gripColumn->addStretch(1);
    Panel4 = panel("Panel4", Panel3);
    Panel4->setFixedSize(14, 14);
    gripColumn->addWidget(Panel4);
    Image1 = new QLabel(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 14, 14);
    Image1->setCursor(Qt::SizeFDiagCursor);
    // A single character stands in for the grip. The event filter turns a drag on it into a
    // resize, and the diagonal cursor shows that.
    Image1->setText(QStringLiteral("\u25E2"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    bottom->addWidget(Panel3);
    body->addWidget(pnlBottom);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The fold timer is set up but not started here. followFoldSetting runs it only while the
    // settings let the open panel fold.
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TfSObject::Timer1Timer);
    saveTimer = new QTimer(this);
    saveTimer->setObjectName(QStringLiteral("saveTimer"));
    // 600000 ms is the ten-minute automatic save; followSaveSetting decides whether it runs.
    saveTimer->setInterval(600000);
    connectGuarded(saveTimer, &QTimer::timeout, this, &TfSObject::saveTimerTimer);
    idleSaveTimer = new QTimer(this);
    idleSaveTimer->setObjectName(QStringLiteral("idleSaveTimer"));
    // Single-shot, so each restart after a change pushes the idle save further back. Its delay is
    // set where it is started.
    idleSaveTimer->setSingleShot(true);
    connectGuarded(idleSaveTimer, &QTimer::timeout, this, &TfSObject::idleSaveTimerTimer);
}

// A preview returns before the shortcut list, slider and drag bar are made, so those stay null.
// Code such as fitStrip and showDragBar checks them for null.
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
    // The button panel starts closed; bExpress opens it.
    buttonsUnVisible();
    setCapts();
    // The note's timers run only while the settings give them something to do.
    followSaveSetting();
    // Only the fold and save settings are followed live; any other changed key is ignored here.
    connect(&m_settings, &Settings::changed, this, [this](SettingKey key) {
        if (key == SettingKey::rgAutoClose)
            followFoldSetting();
        else if (key == SettingKey::rgAutoSave)
            followSaveSetting();
    });

    lvIcons = new QListWidget(Panel2);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setViewMode(QListView::IconMode);
    lvIcons->setIconSize(QSize(32, 32));
    lvIcons->setGridSize(QSize(80, 80));
    lvIcons->setFrameShape(QFrame::NoFrame);
    // 80 pixels is one row of the 80 x 80 grid; the shortcut code changes the height as items come
    // and go.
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
    // When something is selected, the first newly selected row is reported; when a selection is
    // only cleared, the first deselected row is. Example: clicking row 2 while row 0 was selected
    // reports row 2.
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
    // The range must be set before the value: the default range of a QSlider would clamp 220 down
    // to its maximum. Connecting first makes sTrackBar1Change run for the move from 0 to 220.
    smTrackBar->setRange(0, 255);
    smTrackBar->setValue(220);

    pspl = new TPSplitter(Panel2);
    pspl->setObjectName(QStringLiteral("pspl"));
    pspl->hide();
    pspl->setGrip(Glyphs::splitter());
    // A drag can come before the content exists, so the height is passed on only once m_sObject is
    // set.
    connect(pspl, &TPSplitter::dragged, this, [this](int height) {
        if (m_sObject)
            m_sObject->form->keepStripHeight(height);
    });
}

int TfSObject::captionHeight() const
{
    // Falls back to the constant while Panel1 does not exist yet.
    return Panel1 ? Panel1->height() : CaptionBarHeight;
}

void TfSObject::showDragBar()
{
    // A preview, a note without content, or a hidden strip (a note without pictures) gets no drag
    // bar.
    if (m_simpleMode || !pspl || !m_sObject || m_sObject->form->pnScroller->isHidden())
        return;
    // The bar is docked to the strip it resizes before it is positioned and shown.
    pspl->control = m_sObject->form->pnScroller;
    pspl->position();
    pspl->show();
}

void TfSObject::fitStrip()
{
    // A rolled-up note has no content area to share.
    if (!m_sObject || (m_state == 0 && !m_simpleMode))
        return;
    // One line of text always keeps its place. Example: a 300-pixel content area, 16-pixel lines
    // and the 80-pixel icon row shown leave 204 pixels, less the drag bar's height, for the strip.
    int room = Panel2->height() - m_sObject->funcobj->oneLineHeight();
    if (lvIcons && !lvIcons->isHidden())
        room -= lvIcons->height();
    // The drag bar's height is taken off whenever the splitter exists, even while it is hidden.
    if (pspl)
        room -= TPSplitter::BarHeight;
    m_sObject->form->fitStripHeight(room);
    // The same room caps how high the drag bar can pull the strip.
    if (pspl)
        pspl->maximum = room;
}

bool TfSObject::ask(const QString &message, const QString &caption)
{
    // Without a host, every question counts as answered no.
    return m_host && m_host->ask(message, caption);
}

void TfSObject::reportFailure(const QString &what, const QString &detail)
{
    // The detail, when there is one, goes on its own line under the summary.
    const QString message = detail.isEmpty() ? what : what + QLatin1Char('\n') + detail;
    // Every failure is logged with the note's id, even when no host can show it.
    qCWarning(lcNotes, "note %d: %s", m_id, qPrintable(message));
    if (m_host)
        m_host->showError(message);
}

void TfSObject::storeFailed(const std::exception &error)
{
    // No advice helps with a damaged file: the program repairs it.
    if (dynamic_cast<const EDamagedDatabase *>(&error)) {
        qCWarning(lcNotes, "note %d: %s", m_id, error.what());
        if (m_host)
            m_host->fileDamaged();
        return;
    }
    reportFailure(notStored(m_id, error), QString());
}
