#include "TfSObject.h"

#include "Glyphs.h"
#include "Lang.h"
#include "NoteHost.h"
#include "NoteRows.h"
#include "Palette.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TPSplitter.h"
#include "TRichEdit.h"
#include "TfFunctional.h"
#include "TpDB.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

bool noSaveParams = false;
bool previewCreation = false;
QStringList iconExtensions;

namespace {

constexpr int CaptionBarHeight = 20;
constexpr int MinimumSide = 120;
constexpr int ShortcutSeparator = 0x00FB; // "û" ends every stored shortcut path
constexpr int HeadLength = 255;
constexpr int MenuCaptionWidth = 120;
constexpr int IdleSaveDelayMs = 2000;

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
    b->setFixedSize(18, 20);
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

} // namespace

TfSObject::TfSObject(Settings &settings, NoteHost *host, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_settings(settings)
    , m_host(host)
{
    setObjectName(QStringLiteral("fSObject"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("fSObject"));
    resize(312, 292);
    buildControls();
    setWindowOpacity(alphaBlendValue / 255.0);
    FormCreate();
}

TfSObject::~TfSObject()
{
    delete sObject;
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
    lbCaption = new QLabel(Panel1);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    QPalette captionColours = lbCaption->palette();
    captionColours.setColor(QPalette::WindowText, Qt::blue);
    lbCaption->setPalette(captionColours);
    lbCaption->installEventFilter(this);
    bar->addWidget(lbCaption, 1);
    pnBTNs = panel("pnBTNs", Panel1);
    auto *buttons = new QHBoxLayout(pnBTNs);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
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
    for (QToolButton *b : {bColor, bOpens, bClose})
        b->installEventFilter(this);
    connect(bExpress, &QToolButton::clicked, this, &TfSObject::bExpressClick);
    connect(bColor, &QToolButton::clicked, this, &TfSObject::bColorClick);
    connect(bTopMost, &QToolButton::clicked, this, &TfSObject::bTopMostClick);
    connect(bOpens, &QToolButton::clicked, this, &TfSObject::bOpensClick);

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
    connect(saveTimer, &QTimer::timeout, this, &TfSObject::saveTimerTimer);
    idleSaveTimer = new QTimer(this);
    idleSaveTimer->setObjectName(QStringLiteral("idleSaveTimer"));
    idleSaveTimer->setInterval(IdleSaveDelayMs);
    idleSaveTimer->setSingleShot(true);
    connect(idleSaveTimer, &QTimer::timeout, this, &TfSObject::idleSaveTimerTimer);
    Timer1->start();
    saveTimer->start();
}

void TfSObject::FormCreate()
{
    simpleMode = false;
    if (previewCreation) {
        simpleMode = true;
        return;
    }
    RtfSave = true;
    STState = 1;
    menu_showed = false;
    topmost = -1;
    oldtopmost = -1;
    h = 200;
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
    lvIcons->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvIcons->hide();
    static_cast<QBoxLayout *>(Panel2->layout())->addWidget(lvIcons);

    smTrackBar = new QSlider(Qt::Horizontal, Panel5);
    smTrackBar->setObjectName(QStringLiteral("smTrackBar"));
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
}

int TfSObject::captionHeight() const
{
    return Panel1 ? Panel1->height() : CaptionBarHeight;
}

// ---- content and saving ----

void TfSObject::getObject()
{
    if (typeObject == 0)
        typeObject = 1;
    sObject = new TFunctional(typeObject, m_settings);
    sObject->typeObject = typeObject;
    QWidget *editor = sObject->funcobj;
    editor->setParent(Panel2);
    static_cast<QBoxLayout *>(Panel2->layout())->addWidget(editor, 1);
    editor->show();
    sObject->setColor(Panel2->palette().color(QPalette::Window));
    sObject->idObj = id;
    sObject->form->idObj = id;
    if (!simpleMode)
        setAcceptDrops(true);
    iconExtensions.clear();
    connect(sObject->funcobj->document(), &QTextDocument::contentsChanged, this,
            &TfSObject::textChanged);
}

bool TfSObject::saveParams()
{
    if (noSaveParams || !sObject || m_closed || simpleMode)
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    const QString headText = cutHead(head);
    const QString where = QStringLiteral(" where nid_object=?");
    if (state != 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int desktopHeight = screen ? screen->virtualGeometry().height() : -1;
        if (y() == desktopHeight) {
            return pDB->CMD(QStringLiteral("update objects set w=?, h=?, l=?, cl=?, tm=?, st=?, "
                                           "arch=?, dtChange=?, head=?, ty=?, PictureType=?") +
                                where,
                            {width(), height(), x(), lbTag, topmost, state, arch, now, headText,
                             typeObject, pictureType, id});
        }
        // A strip height never stored stands for the usual 150 pixels, never 0.
        const int stripHeight =
            sObject->form->PictureHeight > 0 ? sObject->form->PictureHeight : 150;
        return pDB->CMD(QStringLiteral("update objects set w=?, h=?, l=?, t=?, cl=?, tm=?, st=?, "
                                       "arch=?, dtChange=?, head=?, ty=?, PictureType=?, "
                                       "PictureHeight=?") +
                            where,
                        {width(), height(), x(), y(), lbTag, topmost, state, arch, now, headText,
                         typeObject, pictureType, stripHeight, id});
    }
    return pDB->CMD(
        QStringLiteral("update objects set st=?, arch=?, dtChange=?, cl=?, tm=?, head=?, ty=?, "
                       "PictureType=?") +
            where,
        {state, arch, now, lbTag, topmost, headText, typeObject, pictureType, id});
}

void TfSObject::saveContent()
{
    idleSaveTimer->stop();
    saveShortCuts();
    sObject->saveData();
    sObject->funcobj->document()->setModified(false);
}

void TfSObject::WMActivate(bool active)
{
    if (simpleMode || active)
        return;
    if (RtfSave && appStarted && sObject && m_settings.choice(SettingKey::rgAutoSave) == 0) {
        setCaptMenu(Tag);
        saveContent();
    }
    RtfSave = true;
    if (smTrackBar)
        smTrackBar->hide();
}

void TfSObject::saveTimerTimer()
{
    if (simpleMode || m_closed || !sObject)
        return;
    if (m_settings.choice(SettingKey::rgAutoSave) == 1) {
        saveContent();
        setCaptMenu(Tag);
    }
}

void TfSObject::textChanged()
{
    // Only what the user changed counts; loading a note's text marks nothing as changed.
    if (simpleMode || m_closed || !appStarted || !sObject->funcobj->document()->isModified())
        return;
    if (m_settings.choice(SettingKey::rgAutoSave) == 0)
        idleSaveTimer->start();
}

void TfSObject::idleSaveTimerTimer()
{
    if (simpleMode || m_closed || !sObject || m_settings.choice(SettingKey::rgAutoSave) != 0)
        return;
    saveContent();
}

void TfSObject::saveAtExit()
{
    if (m_closed || simpleMode || !sObject)
        return;
    saveContent();
    saveParams();
}

void TfSObject::readShortCuts()
{
    shortCuts.clear();
    const auto ds = noteRow(id);
    const QString stored = ds->FieldByName(QStringLiteral("ShortCuts")).AsString();
    if (stored.isEmpty())
        return;
    QFileIconProvider icons;
    const QStringList pieces = stored.split(QChar(ShortcutSeparator));
    for (QString piece : pieces) {
        piece.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        if (piece.isEmpty())
            continue;
        shortCuts.append(piece);
        const QString extension = QFileInfo(piece).suffix();
        if (!iconExtensions.contains(extension, Qt::CaseInsensitive))
            iconExtensions.append(extension);
        lvIcons->addItem(new QListWidgetItem(icons.icon(QFileInfo(piece)), piece));
        lvIcons->show();
    }
}

void TfSObject::saveShortCuts()
{
    if (simpleMode)
        return;
    const auto ds = noteRow(id);
    if (ds->IsEmpty())
        return;
    QString text;
    for (const QString &path : std::as_const(shortCuts))
        text += path + QChar(ShortcutSeparator);
    if (ds->FieldByName(QStringLiteral("ShortCuts")).AsString() == text)
        return;
    ds->Edit();
    ds->FieldByName(QStringLiteral("ShortCuts")).SetValue(text);
    ds->Post();
}

void TfSObject::setCapts()
{
    if (!bClose || !Panel1)
        return;
    bClose->setToolTip(langText(QStringLiteral("13002")));
    bOpens->setToolTip(langText(QStringLiteral("13003")));
    bColor->setToolTip(langText(QStringLiteral("13004")));
    bExpress->setToolTip(langText(QStringLiteral("13005")));
    bTopMost->setToolTip(langText(QStringLiteral("13006")));
    Panel5->setToolTip(langText(QStringLiteral("13007")));
    bArchive->setToolTip(langText(QStringLiteral("13008")));
}

void TfSObject::setLbls()
{
    if (!sObject)
        return;
    const int choice = m_settings.choice(SettingKey::rgShowPictFileName);
    if (choice == 0)
        sObject->form->setFileNameLabelHeights(13);
    else if (choice == 1)
        sObject->form->setFileNameLabelHeights(0);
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
}

void TfSObject::bExpressClick()
{
    if (menu_showed) {
        menu_showed = false;
        buttonsUnVisible();
        return;
    }
    menu_showed = true;
    buttonsVisible();
    // A running timer keeps its interval: the panel folds at its next tick.
    if (m_settings.choice(SettingKey::rgAutoClose) == 0 && !Timer1->isActive())
        Timer1->start();
}

void TfSObject::Timer1Timer()
{
    if (thisMouse || m_settings.choice(SettingKey::rgAutoClose) != 0 || !menu_showed)
        return;
    menu_showed = false;
    buttonsUnVisible();
    Timer1->stop();
}

void TfSObject::setRollState(int st)
{
    state = st == -1 ? -1 : 0;
    const bool unrolled = state == -1;
    setGlyph(bOpens, Glyphs::opens(!unrolled));
    // While rolled up only the caption bar shows.
    sBevel1->setVisible(unrolled);
    sPanel3->setVisible(unrolled);
    resize(width(), unrolled ? h : captionHeight());
}

void TfSObject::bOpensClick()
{
    const int rolled = ~state;
    if (rolled == 0) {
        h = height();
        head = sObject ? sObject->getFirstLine() : QString();
        lbCaption->setText(head);
    } else {
        lbCaption->clear();
    }
    setRollState(rolled);
    saveParams();
}

void TfSObject::applyTopMost()
{
    const bool onTop = topmost == -1;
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
    topmost = topmost != 0 ? 0 : -1;
    applyTopMost();
    saveParams();
}

void TfSObject::bColorClick()
{
    int colour = lbTag + 1;
    if (colour > 4)
        colour = 1;
    setGlyph(bColor, Glyphs::colorButton(colour % 4 + 1));
    lbTag = colour;
    setPnlColors(this);
    if (sObject)
        sObject->setColor(Panel2->palette().color(QPalette::Window));
    buttonsUnVisible();
    bExpress->hide();
    bExpress->show();
    buttonsVisible();
    saveParams();
    setColorMenu(Tag);
}

void TfSObject::setPnlColors(TfSObject *fsObject)
{
    const int index = fsObject->lbTag >= 1 && fsObject->lbTag <= 4 ? fsObject->lbTag : 1;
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
    if (fsObject->sObject) {
        TfFunctional *form = fsObject->sObject->form;
        for (QWidget *w : {form->pnScroller, form->scroller, form->pnImgLeft, form->pnImgRight})
            paint(w);
        for (QWidget *picture : form->picturePanelWidgets())
            paint(picture);
        paint(fsObject->sObject->funcobj);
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
    alphaBlendValue = position;
    setWindowOpacity(position / 255.0);
}

// ---- tray-menu entry ----

QAction *TfSObject::menuItem(int tag) const
{
    return m_host ? m_host->menuItem(tag) : nullptr;
}

void TfSObject::setCaptMenu(int tag)
{
    QAction *item = menuItem(tag);
    if (!item)
        return;
    const QString line = sObject ? sObject->getFirstLine() : QString();
    const auto *menu = qobject_cast<QWidget *>(item->associatedObjects().value(0));
    const QFontMetrics metrics(menu ? menu->font() : font());
    QString caption = line;
    while (!caption.isEmpty() && metrics.horizontalAdvance(caption) > MenuCaptionWidth)
        caption.chop(1);
    if (caption.size() < line.size()) {
        caption.chop(2);
        caption += QStringLiteral("...");
        item->setToolTip(line);
    }
    if (caption.isEmpty())
        caption = QStringLiteral("Tackly - ") + langTexts.value(3005);
    item->setText(caption);
}

void TfSObject::setColorMenu(int tag)
{
    QAction *item = menuItem(tag);
    if (item && lbTag >= 1 && lbTag <= 4)
        item->setIcon(Glyphs::colorSwatch(lbTag));
}

void TfSObject::delFromMenu(int tag)
{
    // A deleted action leaves every menu that shows it.
    delete menuItem(tag);
}

// ---- window events ----

void TfSObject::FormClose()
{
    saveTimer->stop();
    setAcceptDrops(false);
    // The last focus-loss save of a note closed while it was being used.
    if (isActiveWindow())
        WMActivate(false);
    m_closed = true;
    m_programClose = true;
    idleSaveTimer->stop();
    hide();
    emit closed();
}

bool TfSObject::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        WMActivate(false);
        break;
    case QEvent::WindowActivate:
        if (!simpleMode && sObject && sObject->form->pnScroller->isVisible() && pspl) {
            pspl->control = sObject->form->pnScroller;
            pspl->position();
            pspl->show();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TfSObject::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (simpleMode)
        return;
    if (lvIcons)
        lvIcons->doItemsLayout();
    if (state == -1 && (width() < MinimumSide || height() < MinimumSide)) {
        resize(qMax(width(), MinimumSide), qMax(height(), MinimumSide));
        saveParams();
        return;
    }
    update();
    if (objectsLoaded)
        saveParams();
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
                saveParams();
            mDown = false;
        }
    } else if (watched == Image1 && isMouseEvent(type)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress) {
            mDown = true;
        } else if (type == QEvent::MouseMove && mDown) {
            const QPoint p = mouse->position().toPoint();
            resize(width() + p.x(), height() + p.y());
        } else if (type == QEvent::MouseButtonRelease) {
            mDown = false;
            if (height() < 40)
                resize(width(), 40);
        }
    } else if (watched == Panel5 && type == QEvent::Enter) {
        smTrackBar->show();
    } else if (watched == smTrackBar && type == QEvent::Leave) {
        smTrackBar->hide();
    }
    return QWidget::eventFilter(watched, event);
}
