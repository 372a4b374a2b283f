/*
 * Shows a note's pictures as a horizontal strip of panels, each holding a picture widget, a
 * file-name label and four frame strips that show when the panel is selected. TfFunctional lays
 * the panels side by side from the scroll offset currpos (zero or negative), and the arrow labels
 * at either end scroll it while the pointer rests on them. Each picture is decoded lazily, at the
 * size it is shown. A stored picture drops its bytes after decoding and reads them from its row
 * again when needed. A picture that cannot be decoded becomes a grey placeholder that shows its
 * file name.
 */
#include "TfFunctional.h"

#include "Glyphs.h"
#include "Guarded.h"
#include "Lang.h"
#include "NoteRows.h"
#include "NoteSizes.h"
#include "NotesLog.h"
#include "PictureCodec.h"
#include "Rounding.h"
#include "Settings.h"
#include "TPSplitter.h"
#include "TpDB.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <exception>

namespace {

// Label height when the file-name setting's choice is 0 (names shown).
constexpr int ShownLabelHeight = 13;
// Room left on each side between a selected picture and its frame.
constexpr int SelectedInset = 3;
// Size given to bytes that do not read as a picture of their type.
constexpr QSize PlaceholderSize(100, 100);
const QColor FrameColor(0, 0, 0x80); // navy

// The file name of a stored path, without its folder.
QString fileNameOf(const QString &path)
{
    // With no slash lastIndexOf gives -1, so the whole path is kept; "a/b.png" gives index 1 and
    // "b.png".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Fills the panel with one centered arrow label, hidden until setVisibleImgScroll finds content
// beyond that side of the view.
QLabel *arrow(const char *name, bool pointsLeft, QWidget *panel)
{
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(panel);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(Glyphs::stripArrow(pointsLeft));
    label->setAlignment(Qt::AlignCenter);
    box->addWidget(label);
    label->hide();
    return label;
}

} // namespace

// The text is escaped as rich text with normal wrapping, so a file name with markup characters
// shows literally in a tooltip.
QString plainHint(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// Width of the panel for a picture that is only ever shrunk: picture 400x300, panel height 113 and
// label 13 give 400*100/300, rounded to 133. A picture lower than the panel keeps its width, and
// an empty size gives 0.
int Pictures::panelWidth(QSize picture, int panelHeight, int labelHeight)
{
    if (picture.isEmpty())
        return 0;
    if (picture.height() < panelHeight)
        return picture.width();
    const double width = double(picture.width()) * (panelHeight - labelHeight) / picture.height();
    return qMax(0, roundHalfEven(width));
}

// ---- one picture ----

PictureImage::PictureImage(const QByteArray &bytes, const QString &pictureType,
                           const QString &fileName, QWidget *parent)
    : QWidget(parent)
    , m_bytes(bytes)
    , m_pictureType(pictureType)
    , m_fileName(fileName)
{
    // The size is taken before any decoding; an empty one turns the widget into a placeholder at
    // once.
    setObjectName(QStringLiteral("spImg"));
    setToolTip(plainHint(fileName));
    m_size = Pictures::pictureSize(bytes, pictureType);
    if (m_size.isEmpty()) {
        m_size = PlaceholderSize;
        becomePlaceholder(QStringLiteral("not a picture of type \"%1\"").arg(pictureType));
    }
}

// From now on a zero m_bytes means "read the row", not "no picture".
void PictureImage::readFromRow(int nid_picture)
{
    m_row = nid_picture;
}

QByteArray PictureImage::bytes() const
{
    // In-memory bytes first, then the row if one was given, else the empty array.
    return m_bytes.isEmpty() && m_row ? storedPicture(m_row) : m_bytes;
}

// Drops both the pixmap and the bytes, so a placeholder holds no picture memory and paints as the
// grey box; nothing in this file clears the flag again.
void PictureImage::becomePlaceholder(const QString &why)
{
    m_placeholder = true;
    m_shown = QPixmap();
    m_bytes = QByteArray();
    qCWarning(lcNotes, "the picture %s cannot be shown: %s", qPrintable(m_fileName),
              qPrintable(why));
    update();
}

QImage PictureImage::fullImage() const
{
    // Decoded at natural size (no target given), for copying, not for showing.
    return m_placeholder ? QImage() : Pictures::decode(bytes(), m_pictureType);
}

QSize PictureImage::shownSize() const
{
    // Pictures are shrunk to fit, never enlarged.
    if (m_size.width() <= width() && m_size.height() <= height())
        return m_size;
    // Keeps the aspect ratio: 400x300 into a 200x200 widget shows as 200x150.
    return m_size.scaled(size(), Qt::KeepAspectRatio);
}

// False only when the picture is a placeholder; true when the pixmap is ready or the widget has no
// room to show anything.
bool PictureImage::prepare()
{
    if (m_placeholder)
        return false;
    const QSize target = shownSize();
    if (target.isEmpty())
        return true;
    // A picture decoded a little larger (the inset of a selected one) is drawn scaled down; one
    // far larger is decoded again, so that no picture holds much more than it shows.
    const bool covers = m_shown.width() >= target.width() && m_shown.height() >= target.height();
    // For a target 100 wide a pixmap up to 151 wide is reused; a narrower one, or a wider one, is
    // decoded again.
    if (covers && m_shown.width() <= target.width() * 3 / 2 + 1)
        return true;
    QString error;
    QImage image =
        Pictures::decode(bytes(), m_pictureType, target == m_size ? QSize() : target, &error);
    if (image.isNull()) {
        becomePlaceholder(error);
        return false;
    }
    m_shown = QPixmap::fromImage(std::move(image));
    // Only a row-backed picture may drop its bytes; one given just bytes must keep them to decode
    // again.
    if (m_row)
        m_bytes = QByteArray();
    return true;
}

bool PictureImage::prepareForPaint()
{
    if (m_placeholder)
        return false;
    // Reading the row in bytes() may throw; the exception must not leave paintEvent.
    try {
        return prepare();
    } catch (const std::exception &e) {
        // No box opens in the middle of painting: the picture whose row cannot be read now
        // shows as its placeholder, until a later paint reads it.
        qCWarning(lcNotes, "the picture %s cannot be read now: %s", qPrintable(m_fileName),
                  e.what());
        return false;
    }
}

void PictureImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The placeholder path: grey fill, a one-pixel border and the file name elided in the middle
    // to fit inside it.
    if (!prepareForPaint()) {
        p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QString name =
            fontMetrics().elidedText(fileNameOf(m_fileName), Qt::ElideMiddle, qMax(0, width() - 4));
        p.drawText(rect(), Qt::AlignCenter, name);
        return;
    }
    const QRect target(QPoint(0, 0), shownSize());
    // Smoothing is paid for only when the pixmap is drawn scaled.
    if (target.size() != m_shown.size())
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, m_shown);
}

void PictureImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void PictureImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press on this widget and a left release inside it; a release dragged
    // outside goes to QWidget as usual.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked(event->modifiers());
    else
        QWidget::mouseReleaseEvent(event);
}

void PictureImage::contextMenuEvent(QContextMenuEvent *event)
{
    // Only real pictures get a menu (see appendPicture), so a placeholder's right click goes to
    // QWidget.
    if (menu)
        menu->popup(event->globalPos());
    else
        QWidget::contextMenuEvent(event);
}

PicturePanel::PicturePanel(const QByteArray &bytes, const QString &pictureType,
                           const QString &fileName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picturePanel"));
    image = new PictureImage(bytes, pictureType, fileName, this);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("lbFileName"));
    label->setTextFormat(Qt::PlainText);
    label->setText(fileNameOf(fileName));
    label->setToolTip(plainHint(fileName));
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    // frame holds four strips; arrange uses them as left, top, right and bottom by index 0 to 3.
    for (QWidget *&strip : frame) {
        strip = new QWidget(this);
        strip->setObjectName(QStringLiteral("frame"));
        strip->setAutoFillBackground(true);
        QPalette palette = strip->palette();
        palette.setColor(QPalette::Window, FrameColor);
        strip->setPalette(palette);
    }
    arrange();
}

void PicturePanel::setSelected(bool selected)
{
    m_selected = selected;
    QPalette palette = label->palette();
    // The label text colour follows the selection; arrange then thickens or collapses the frame.
    palette.setColor(QPalette::WindowText, selected ? Qt::white : Qt::black);
    label->setPalette(palette);
    arrange();
}

void PicturePanel::setLabelHeight(int height)
{
    m_labelHeight = height;
    arrange();
}

void PicturePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void PicturePanel::arrange()
{
    // The label at the very bottom, the frame's bottom strip above it; the side strips run
    // beside the picture only.
    const int t = m_selected ? 1 : 0;
    const int w = width();
    const int pictureBottom = height() - m_labelHeight;
    label->setGeometry(0, pictureBottom, w, m_labelHeight);
    frame[1]->setGeometry(0, 0, w, t);
    frame[3]->setGeometry(0, pictureBottom - t, w, t);
    const int side = qMax(0, pictureBottom - 2 * t);
    frame[0]->setGeometry(0, t, t, side);
    frame[2]->setGeometry(w - t, t, t, side);
    // Selected panel 133 by 113 with label 13: picture bottom 100, side strips 98 tall, area
    // (1,1,131,98), inset to (4,4,125,92).
    QRect area(t, t, qMax(0, w - 2 * t), side);
    if (m_selected)
        area = area.adjusted(SelectedInset, SelectedInset, -SelectedInset, -SelectedInset);
    // A panel too small for the inset leaves an invalid area; the picture then gets a zero size
    // instead.
    image->setGeometry(area.isValid() ? area : QRect(area.topLeft(), QSize(0, 0)));
    image->update();
}

// ---- the strip ----

TfFunctional::TfFunctional(const Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    // The strip is a row of a 13-pixel left arrow panel, the stretching scroller that parents the
    // picture panels, and a right arrow panel.
    setObjectName(QStringLiteral("fFunctional"));
    pnScroller = new QWidget(this);
    pnScroller->setObjectName(QStringLiteral("pnScroller"));
    pnScroller->setFixedHeight(DefaultStripHeight);
    auto *row = new QHBoxLayout(pnScroller);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pnImgLeft = new QWidget(pnScroller);
    pnImgLeft->setObjectName(QStringLiteral("pnImgLeft"));
    pnImgLeft->setFixedWidth(13);
    scroller = new QWidget(pnScroller);
    scroller->setObjectName(QStringLiteral("scroller"));
    pnImgRight = new QWidget(pnScroller);
    pnImgRight->setObjectName(QStringLiteral("pnImgRight"));
    pnImgRight->setFixedWidth(13);
    row->addWidget(pnImgLeft);
    row->addWidget(scroller, 1);
    row->addWidget(pnImgRight);
    Image1 = arrow("Image1", true, pnImgLeft);
    Image2 = arrow("Image2", false, pnImgRight);
    // Hovering the arrows drives the timers; resizes of the strip and the scroller are followed in
    // eventFilter.
    Image1->installEventFilter(this);
    Image2->installEventFilter(this);
    pnScroller->installEventFilter(this);
    scroller->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each 10 ms tick scrolls by ScrollStep while the pointer rests on an arrow.
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TfFunctional::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10);
    connect(Timer2, &QTimer::timeout, this, &TfFunctional::Timer2Timer);
    // Shown only once readPictures finds a picture.
    pnScroller->hide();
}

TfFunctional::~TfFunctional() = default;

QList<QWidget *> TfFunctional::picturePanelWidgets() const
{
    // Every direct child widget of the scroller, not only picture panels.
    return scroller->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<PicturePanel *> TfFunctional::picturePanels() const
{
    return scroller->findChildren<PicturePanel *>(QString(), Qt::FindDirectChildrenOnly);
}

void TfFunctional::lendStrip(QWidget *text)
{
    // The strip moves into the text's parent; if it is already there nothing changes.
    QWidget *notePanel = text ? text->parentWidget() : nullptr;
    if (!notePanel || pnScroller->parentWidget() == notePanel)
        return;
    if (auto *box = qobject_cast<QBoxLayout *>(notePanel->layout()))
        box->insertWidget(qMax(0, box->indexOf(text)), pnScroller);
    else
        pnScroller->setParent(notePanel);
}

void TfFunctional::setStripHeight(int height)
{
    // PictureHeight is the wanted height, which fitStripHeight and keepStripHeight start from.
    PictureHeight = height;
    showStripHeight(height);
}

// Changes only the shown height, never PictureHeight.
void TfFunctional::showStripHeight(int height)
{
    pnScroller->setFixedHeight(height);
    scroller->setFixedHeight(height);
}

void TfFunctional::fitStripHeight(int room)
{
    // With PictureHeight 0 the default height is wanted; room 50 then shows 50, but never less
    // than TPSplitter::Margin + 1.
    const int wanted = PictureHeight > 0 ? PictureHeight : DefaultStripHeight;
    showStripHeight(qMax(qMin(wanted, room), TPSplitter::Margin + 1));
}

void TfFunctional::keepStripHeight(int height)
{
    setStripHeight(height);
    // Stored for the note only with a database and outside preview.
    if (pDB && !preview)
        storeStripHeight(idObj, PictureHeight);
}

int TfFunctional::labelHeightSetting() const
{
    return m_settings.choice(SettingKey::rgShowPictFileName) == 0 ? ShownLabelHeight : 0;
}

void TfFunctional::setCapts()
{
    // Each menu's first action is the copy action, renamed from the language text.
    for (PicturePanel *panel : picturePanels()) {
        if (panel->image->menu)
            panel->image->menu->actions().constFirst()->setText(langText(QStringLiteral("13009")));
    }
}

void TfFunctional::setFileNameLabelHeights(int height)
{
    for (PicturePanel *panel : picturePanels())
        panel->setLabelHeight(height);
}

int TfFunctional::contentWidth() const
{
    const QList<PicturePanel *> panels = picturePanels();
    int width = 0;
    for (PicturePanel *panel : panels)
        width += panel->width();
    // Widths 133 and 80 give 213 plus one Gap; no panels give 0, not -Gap.
    return panels.isEmpty() ? 0 : width + Gap * (int(panels.size()) - 1);
}

void TfFunctional::layoutPanels()
{
    int left = 0;
    for (PicturePanel *panel : picturePanels()) {
        // currpos is the scroll offset, zero or negative; maxpos is then the whole content width.
        panel->move(currpos + left, 0);
        left += panel->width() + Gap;
    }
    maxpos = contentWidth();
}

void TfFunctional::setVisibleImgScroll()
{
    const int content = contentWidth();
    const int view = scroller->width();
    if (content > view) {
        // Content 500 in a view of 300 keeps currpos between -200 and 0.
        const int clamped = qBound(view - content, currpos, 0);
        if (clamped != currpos) {
            currpos = clamped;
            layoutPanels();
        }
        // The left arrow shows while pictures lie left of the view, the right one while some lie
        // right of it.
        Image1->setVisible(currpos < 0);
        Image2->setVisible(content + currpos > view);
    } else {
        if (currpos != 0) {
            currpos = 0;
            layoutPanels();
        }
        Image1->hide();
        Image2->hide();
    }
    // A timer whose arrow hides stops, so no scrolling continues past the end without the pointer
    // on a visible arrow.
    if (Image1->isHidden())
        Timer1->stop();
    if (Image2->isHidden())
        Timer2->stop();
}

void TfFunctional::Timer1Timer()
{
    // Scrolls back toward the first picture, stopping at offset 0.
    currpos += ScrollStep;
    if (currpos >= 0) {
        currpos = 0;
        Timer1->stop();
    }
    layoutPanels();
    setVisibleImgScroll();
}

void TfFunctional::Timer2Timer()
{
    // The furthest left offset; 0 when the pictures all fit.
    const int lowest = qMin(0, scroller->width() - contentWidth());
    currpos -= ScrollStep;
    if (currpos <= lowest) {
        currpos = lowest;
        Timer2->stop();
    }
    layoutPanels();
    setVisibleImgScroll();
}

void TfFunctional::scrollerResize()
{
    const int panelHeight = scroller->height();
    // Keep the view where it was: the pictures wholly left of it move the offset by as much as
    // they grow.
    int c = currpos;
    int s = 0;
    bool leftOfView = true;
    // Currpos -150, a first panel 100 wide growing to 120: it lies wholly left of the view (-50 <
    // 0), so s is 20 and currpos becomes -170, keeping the next panel's left edge where it was.
    for (PicturePanel *panel : picturePanels()) {
        const int oldWidth = panel->width();
        const int newWidth =
            Pictures::panelWidth(panel->image->pictureSize(), panelHeight, panel->labelHeight());
        // Once a panel reaches into the view, no later panel counts, however its width changes.
        leftOfView = leftOfView && c + oldWidth < 0;
        if (leftOfView) {
            s += newWidth - oldWidth;
            c += oldWidth + Gap;
        }
        panel->resize(newWidth, panelHeight);
    }
    currpos -= s;
    layoutPanels();
    setVisibleImgScroll();
}

void TfFunctional::spImgClick(PicturePanel *panel, Qt::KeyboardModifiers modifiers)
{
    const int names = m_settings.choice(SettingKey::rgShowPictFileName);
    // Without Shift every other panel is deselected, and with choice 1 its label hidden; with
    // Shift the selection grows.
    if (!(modifiers & Qt::ShiftModifier)) {
        for (PicturePanel *other : picturePanels()) {
            if (other == panel)
                continue;
            other->setSelected(false);
            if (names == 1)
                other->setLabelHeight(0);
        }
    }
    if (panel->isSelected()) {
        panel->setSelected(false);
    } else {
        panel->setSelected(true);
        // The note deletes selected pictures only while its editor does not have the focus.
        panel->setFocus(Qt::MouseFocusReason);
    }
    // Choice 0 shows the clicked panel's label; choice 1 hides it; other choices leave its height
    // alone.
    if (names == 0)
        panel->setLabelHeight(ShownLabelHeight);
    else if (names == 1)
        panel->setLabelHeight(0);
}

void TfFunctional::N1Click(QAction *item)
{
    // The panel is found by its menu's first action; a placeholder or a failed decode leaves the
    // clipboard unchanged.
    for (PicturePanel *panel : picturePanels()) {
        const QMenu *menu = panel->image->menu;
        if (!menu || menu->actions().value(0) != item)
            continue;
        const QImage picture = panel->image->fullImage();
        if (!picture.isNull())
            QGuiApplication::clipboard()->setImage(picture);
        return;
    }
}

PicturePanel *TfFunctional::appendPicture(const QByteArray &bytes, const QString &pictureType,
                                          const QString &fileName, int tag)
{
    const int panelHeight = pnScroller->height();
    const int labelHeight = labelHeightSetting();
    // The first panel starts at 0, each later one a Gap after the last.
    const int left = picturePanels().isEmpty() ? 0 : contentWidth() + Gap;
    auto *panel = new PicturePanel(bytes, pictureType, fileName, scroller);
    panel->Tag = tag;
    // The label height is set first because the panel's width depends on it.
    panel->setLabelHeight(labelHeight);
    const int width = Pictures::panelWidth(panel->image->pictureSize(), panelHeight, labelHeight);
    panel->setGeometry(currpos + left, 0, width, panelHeight);
    panel->arrange();
    maxpos = left + width;
    // Decoded when first painted, at the size it is shown; from then on a stored picture's
    // bytes are read from its row again when needed.
    if (tag)
        panel->image->readFromRow(tag);
    // The lambda keeps the panel pointer; the connection ends when the panel's image is destroyed
    // with it.
    connect(panel->image, &PictureImage::clicked, this,
            [this, panel](Qt::KeyboardModifiers modifiers) { spImgClick(panel, modifiers); });
    if (!panel->image->isPlaceholder()) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("pictureMenu"));
        QAction *copy = menu->addAction(langText(QStringLiteral("13009")));
        copy->setObjectName(QStringLiteral("N1"));
        // The picture's bytes may have to be read from its row again.
        connectGuarded(copy, &QAction::triggered, this, [this, copy] { N1Click(copy); });
        panel->image->menu = menu;
    }
    panel->show();
    return panel;
}

void TfFunctional::readPictures(QWidget *text)
{
    // One picture's bytes in memory at a time, however many a note holds.
    const auto ds = notePictures(idObj);
    // Each row's bytes go to appendPicture, which keeps them only until the first paint decodes
    // them.
    for (; !ds->Eof(); ds->Next()) {
        const int key = ds->FieldByName(QStringLiteral("nid_picture")).AsInteger();
        appendPicture(storedPicture(key), ds->FieldByName(QStringLiteral("pictureType")).AsString(),
                      ds->FieldByName(QStringLiteral("fileName")).AsString(), key);
    }
    // The strip is lent to the text and shown only when at least one picture was appended.
    if (!picturePanels().isEmpty()) {
        lendStrip(text);
        pnScroller->show();
    }
    setVisibleImgScroll();
}

bool TfFunctional::removePicturePanel(int nid_picture)
{
    // Only the first panel with this key is removed; false when none has it.
    for (PicturePanel *panel : picturePanels()) {
        if (panel->Tag != nid_picture)
            continue;
        // Taken out of the strip at once; freed once the event that asked for it is done.
        delete panel->image->menu;
        panel->image->menu = nullptr;
        panel->hide();
        // Unparented at once so picturePanels and the layout no longer see it before it is freed.
        panel->setParent(nullptr);
        panel->deleteLater();
        // After a removal the view returns to the first picture.
        layOutFromStart();
        return true;
    }
    return false;
}

void TfFunctional::layOutFromStart()
{
    currpos = 0;
    layoutPanels();
    setVisibleImgScroll();
}

QString TfFunctional::firstPictureName() const
{
    const QList<PicturePanel *> panels = picturePanels();
    // The label holds the file name without its folder.
    return panels.isEmpty() ? QString() : panels.first()->label->text();
}

bool TfFunctional::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == Image1 || watched == Image2) {
        QTimer *timer = watched == Image1 ? Timer1 : Timer2;
        // Entering an arrow starts its scroll timer and leaving stops it.
        if (type == QEvent::Enter)
            timer->start();
        else if (type == QEvent::Leave)
            timer->stop();
    } else if (watched == pnScroller && type == QEvent::Resize) {
        // The scroller follows the strip's height, whoever set it.
        if (scroller->height() != pnScroller->height())
            scroller->setFixedHeight(pnScroller->height());
    } else if (watched == scroller && type == QEvent::Resize) {
        // A new scroller height changes every panel's width; scrollerResize keeps the view in
        // place.
        scrollerResize();
    }
    // Events are never consumed here; each still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}
