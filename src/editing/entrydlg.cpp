/*
 * Builds an item entry form from a collection's form and field descriptions: one page per form,
 * then a web search page and an image page, with a label and an editor per field placed on an
 * 8-pixel grid and scaled. Loading fills the editors from an item or from the template and records
 * what they show. Those records decide whether the form holds an edit (the edited and
 * editTakenBack signals) and which fields Ok writes back, so a value shown rounded keeps its
 * stored form unless it was changed. Ok stores the fields, works out formulas, drops untouched
 * fields in mass edit and announces the item. CEntryDlgWin is the dialog that owns the form and
 * takes it back after the fast-edit pane has borrowed it.
 */
#include "entrydlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "camwidget.h"
#include "categorymanager.h"
#include "combobox.h"
#include "dateedit.h"
#include "elistwidget.h"
#include "formulawidget.h"
#include "imagemanager.h"
#include "lineedit.h"
#include "locationwidget.h"
#include "massedit.h"
#include "ratingwidget.h"
#include "storage.h"
#include "textedit.h"
#include "timeedit.h"
#include "translate.h"
#include "websearchrules.h"
#include "wview.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWebPage>
#include <QtDebug>

#include <algorithm>
#include <memory>

namespace {

// Height in pixels of the primary screen's full geometry, or 0 when the application has no primary
// screen.
int defaultScreenHeight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// Packed cell coordinates: x (or width) in bits 0-7, y (or height) in bits 8-15, in cells of 8 pixels.
int cellX(int packed)
{
    // Example: packed 0x0A05 gives x = 5 * 8 = 40 pixels here and y = 10 * 8 = 80 in cellY. Each
    // part spans 0-255 cells, so at most 2040 pixels before scaling.
    return (packed & 0xFF) * 8;
}

int cellY(int packed)
{
    return ((packed >> 8) & 0xFF) * 8;
}

// Six decimals at most, without trailing zeros or a trailing point, in C-locale form.
QString numberText(double value)
{
    // Worked through the loop: 2.5 prints as "2.500000", loses its five zeros and becomes "2.5".
    // 10 prints as "10.000000", becomes "10." and then "10"; the loop stops at the point, so the
    // integer's own zero stays.
    QString text = QString::number(value, 'f', 6);
    while (text.size() >= 2) {
        if (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        } else {
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
            break;
        }
    }
    return text;
}

// What a Formula field's result line shows: the result text for a field of text results.
QString formulaResultText(const CDataFile::sdtype& field, const CDataFile::SDTFormula* value)
{
    // Six significant digits in 'g' form: 3.14159265 shows as "3.14159" and 1234567 as
    // "1.23457e+06".
    return CDataFile::showsTextResult(field) ? value->textResult : QString::number(value->result, 'g', 6);
}

// What a Location field's latitude or longitude line shows.
QString coordinateText(double value)
{
    // The same 'g' form, so 48.856614 shows as "48.8566".
    return QString::number(value, 'g', 6);
}

// Whether a number line's text is read as a number when the form stores it.
bool readsAsNumber(const QLineEdit* line, bool integer)
{
    // Integers are read in base 10, so "012" reads as 12 and "0x1F" does not read. An empty line
    // never reads as a number.
    bool ok = false;
    if (integer)
        line->text().toInt(&ok, 10);
    else
        line->text().toDouble(&ok);
    return ok;
}

QString pageSheet()
{
    // Set on the page stack and on each page, so the pages draw no background or frame of their
    // own over the dialog's painting.
    return QStringLiteral("QWidget { background: transparent; border: none; } ");
}

} // namespace

// fittedScale reads the screen height only through this function pointer; by default it points to
// the primary screen's height.
int (*CEntryDlg::screenHeight)() = &defaultScreenHeight;

double CEntryDlg::fittedScale(double s)
{
    // Keeps the 570-pixel design height plus 100 pixels of margin on screen. Example: height 900
    // and s = 1.5 give 855 > 800, so s becomes 800 / 570, about 1.40; with height 1200 the 1.5
    // stays.
    const int height = screenHeight();
    if (570 * s > height - 100)
        s = (height - 100) / 570.0;
    return s;
}

CEntryDlg::CEntryDlg(QWidget* parent, CStorage* storage, CAppSettings* settings)
    : QWidget(parent), storage(storage), settings(settings), translator(settings ? settings->translator : nullptr)
{
    // The scale is fixed before any widget is made, because the buttons and the page list below
    // take their sizes from it.
    scale = fittedScale(settings ? settings->sizeFactor : 1.0);
    createWebSearchTools();
    // None of the buttons is default or auto-default, so Return in an editor presses none of them;
    // keyPressEvent handles Return instead.
    auto makeButton = [this](const char* text, int width) {
        auto* button = new QPushButton(tr_(QString::fromLatin1(text)), this);
        button->setDefault(false);
        button->setAutoDefault(false);
        button->resize(int(width * scale), int(20 * scale));
        return button;
    };
    applyButton = makeButton("Apply", 80);
    prevButton = makeButton("<", 30);
    nextButton = makeButton(">", 30);
    okButton = makeButton("Ok", 80);
    cancelButton = makeButton("Cancel", 80);
    connect(applyButton, &QPushButton::clicked, this, &CEntryDlg::OnApply);
    connect(prevButton, &QPushButton::clicked, this, &CEntryDlg::moveLeft);
    connect(nextButton, &QPushButton::clicked, this, &CEntryDlg::moveRight);
    connect(okButton, &QPushButton::clicked, this, QOverload<>::of(&CEntryDlg::OnOk));
    connect(cancelButton, &QPushButton::clicked, this, &CEntryDlg::OnCancel);

    // The page list and the stack run in step: row k of the list shows page k of the stack, as
    // OnChangeTab sets it.
    pageStack = new QStackedWidget(this);
    pageList = new QListWidget(this);
    // resizeEvent later sets the list's width to 115 or 130 times the scale and its height to the
    // form's.
    pageList->resize(int(115 * scale), 600);
    pageList->setIconSize(QSize(int(100 * scale), int(48 * scale)));
    pageList->setMovement(QListView::Static);
    pageList->setFlow(QListView::LeftToRight);
    pageList->setViewMode(QListView::IconMode);
    pageList->setSelectionMode(QAbstractItemView::SingleSelection);
    pageList->setSpacing(2);
    pageList->setAutoScroll(false);
    // Changing the current row switches the page, and it also moves the main image list onto the
    // page that needs it.
    connect(pageList, &QListWidget::currentItemChanged, this, &CEntryDlg::OnChangeTab);

    initStyle();
}

CEntryDlg::~CEntryDlg()
{
    // A running search must not report into a form that is half gone.
    disconnect(webLoadConnection);
    delete webPage;
}

QString CEntryDlg::tr_(const QString& text) const
{
    // Without a translator the English text is shown as it is.
    return translator ? translator->t(text) : text;
}

void CEntryDlg::initStyle()
{
    // The size factor is read again, so a changed factor takes effect whenever the style is
    // applied again.
    scale = fittedScale(settings ? settings->sizeFactor : 1.0);
    if (settings && settings->style) {
        CAppStyle* style = settings->style;
        style->setWidgetStyle(this, DLG_EDITOR, WT_DIALOG);
        style->setWidgetStyle(applyButton, DLG_EDITOR, WT_OK_BUTTON);
        style->setWidgetStyle(okButton, DLG_EDITOR, WT_OK_BUTTON);
        style->setWidgetStyle(prevButton, DLG_EDITOR, WT_CANCEL_BUTTON);
        style->setWidgetStyle(nextButton, DLG_EDITOR, WT_CANCEL_BUTTON);
        style->setWidgetStyle(cancelButton, DLG_EDITOR, WT_CANCEL_BUTTON);
        style->setWidgetStyle(pageList, DLG_EDITOR, WT_LIST);
    }
    pageStack->setStyleSheet(pageSheet());
    titleText = tr_(QStringLiteral("Edit Item"));
    // Only when the form sits in its own dialog. Inside the fast-edit pane the parent is another
    // widget, which keeps its own flags and title.
    if (QWidget* window = ownWindow()) {
        window->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        window->setWindowTitle(titleText);
        window->setMinimumSize(int(800 * scale), int(570 * scale));
    }
}

void CEntryDlg::updateLayout(CDataFile* file)
{
    // While loading is set, noteEditorChange ignores editor signals and holdsEdit reports no edit.
    // The rollback restores the old value on every return.
    const QScopedValueRollback<bool> building(loading, true);
    // -1 means nothing has been stored for this layout yet; OnOk sets 0 after a store.
    storeResult = -1;
    collection = file;
    // With no collection or no forms, the form is left without pages.
    if (!file || file->doc.forms.isEmpty())
        return;

    QFont font;
    font.setPixelSize(int(12 * scale));
    pageList->clear();
    const QSize iconSize(qRound(96 * scale), qRound(48 * scale));
    // Each page gets a list entry and a new blank page widget, so a list row and its pageWidgets
    // index stay equal.
    auto addPage = [&](const QIcon& icon, const QString& text, bool enabled) {
        // The icon is drawn at its 96 by 48 design size first and only then scaled, with its
        // aspect ratio kept.
        QPixmap picture = icon.pixmap(96, 48, QIcon::Normal, QIcon::Off);
        if (!picture.isNull())
            picture = picture.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        auto* entry = new QListWidgetItem(QIcon(picture), text, pageList);
        entry->setFont(font);
        entry->setFlags(enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::ItemIsSelectable);
        entry->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        pageWidgets.append(new QWidget);
    };
    for (const CDataFile::sentryform& form : file->doc.forms)
        addPage(form.icon, tr_(form.name), true);
    const QString images = settings ? settings->resourceImagesFolder : QString();
    // The two fixed pages come after the form pages, web search before image management.
    // placeMainImageList, resizeEvent and the mass-edit hiding all find them as the last two rows.
    addPage(QIcon(images + QStringLiteral("grp5.png")), tr_(QStringLiteral("Web search")), true);
    QWidget* webSearchPage = pageWidgets.last();
    addPage(QIcon(images + QStringLiteral("grp4.png")), tr_(QStringLiteral("Manage images")), true);
    // The camera widget lives on the image page; a captured picture goes through OnImageCaptured
    // into the main image list.
    camWidget = new CCamWidget(settings, pageWidgets.last());
    camWidget->setGeometry(0, 0, 600, 300);
    connect(camWidget, &CCamWidget::imageCaptured, this, &CEntryDlg::OnImageCaptured);

    pageList->setCurrentRow(0);
    for (QWidget* page : pageWidgets) {
        page->setStyleSheet(pageSheet());
        pageStack->addWidget(page);
    }
    pageStack->setCurrentIndex(0);

    QVector<QList<QWidget*>> tabLists(pageWidgets.size());
    CAppStyle* style = settings ? settings->style : nullptr;
    // Field positions and sizes are given in 8-pixel cells at scale 1; the loop after this one
    // scales them.
    for (int i = 0; i < file->doc.fields.size(); ++i) {
        const CDataFile::sdtype& field = file->doc.fields[i];
        const int page = field.page;
        // A field's page number counts from 1. A field on a page that does not exist is skipped.
        if (page < 1 || page > pageWidgets.size())
            continue;
        // Fields of these three types get neither a label nor an editor.
        if (field.type == CDataFile::ET_AUTHORS || field.type == CDataFile::ET_NONE5
            || field.type == CDataFile::ET_NONE12)
            continue;
        QWidget* pageWidget = pageWidgets[page - 1];
        auto* label = new QLabel(field.title, pageWidget);
        // The stored alignment is horizontal only, which puts the text at the top of its box, against
        // the editor above it; at the bottom it sits by its own editor.
        label->setAlignment(CAppStyle::getAlignment(field.props, true) | Qt::AlignBottom);
        label->setGeometry(cellX(field.titlePos), cellY(field.titlePos), cellX(field.titleSize), cellY(field.titleSize));
        if (style)
            style->setWidgetStyle(label, DLG_EDITOR, WT_LABEL);
        bool inTabOrder = false;
        QWidget* editor = createEditor(i, field, pageWidget, inTabOrder);
        // Types that createEditor does not handle get no editor, so their label is discarded too.
        if (!editor) {
            delete label;
            continue;
        }
        editor->setGeometry(cellX(field.editorPos), cellY(field.editorPos), cellX(field.editorSize),
                            cellY(field.editorSize));
        // Connected before loading; the loading flag keeps the fill itself from counting as an
        // edit.
        watchEditor(editor, field.type);
        // widgets[0] is the label and widgets[1] the editor; the rest of the form reads each
        // editor as widgets[1].
        sfwidgets entry;
        entry.widgets << label << editor;
        entry.fieldIndex = i;
        fieldWidgets.append(entry);
        // Image lists, tag lists and ratings are left out of the tab chain.
        if (inTabOrder)
            tabLists[page - 1].append(editor);
        CAppStyle::genStyleToItem(label, editor, field.props, scale);
    }

    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        for (QWidget* w : entry.widgets) {
            const QRect g = w->geometry();
            // Scaled from the unscaled cell geometry. Example: a field at cell 5 (40 pixels) with
            // scale 1.25 moves to x = 50.
            w->resize(qRound(g.width() * scale), qRound(g.height() * scale));
            w->move(qRound(g.x() * scale), qRound(g.y() * scale));
        }
        // Only a field that has an editor has a place for the main image list to return to.
        if (entry.fieldIndex == 2)
            mainImageListHome = entry.widgets[1]->geometry();
    }

    for (QList<QWidget*>& list : tabLists) {
        // Rows are bands of 16 pixels; within a band the editors go left to right.
        std::stable_sort(list.begin(), list.end(), [](QWidget* a, QWidget* b) {
            // Sort key = band * 1000 + x, measured after scaling. Example: an editor at (300, 40)
            // is in band 2 with key 2300. One at (10, 50) is in band 3 with key 3010, so it comes
            // after the first even though it is further left. stable_sort keeps creation order for
            // equal keys.
            return (a->y() / 16) * 1000 + a->x() < (b->y() / 16) * 1000 + b->x();
        });
        // Each page forms its own chain; the last editor of one page is not linked to the first
        // editor of the next.
        for (int k = 0; k + 1 < list.size(); ++k)
            QWidget::setTabOrder(list[k], list[k + 1]);
    }
    // Built after the fields: the page's hint depends on whether a main image list exists, and the
    // page's own controls stay out of the fields' tab order.
    buildWebSearchPage(webSearchPage);
    // Focus starts on the first editor in the first page's tab order, if that page has one.
    if (!tabLists.isEmpty() && !tabLists[0].isEmpty())
        tabLists[0].first()->setFocus(Qt::OtherFocusReason);
}

QWidget* CEntryDlg::createEditor(int i, const CDataFile::sdtype& field, QWidget* page, bool& inTabOrder)
{
    CAppStyle* style = settings ? settings->style : nullptr;
    const Qt::Alignment align = CAppStyle::getAlignment(field.props, false);
    QWidget* editor = nullptr;
    WidgetType kind = WT_EDIT;
    // Defaults are a plain edit style and a place in the tab order, unless a case below changes
    // them.
    inTabOrder = true;
    switch (field.type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_STRING: {
        // Every editor is handed the address of the form's modifierFlag, so it sees the Control
        // key as the form tracks it in keyPressEvent and keyReleaseEvent.
        auto* line = new CLineEdit(&modifierFlag, page, nullptr);
        // Up to 2000 characters may be typed, though storeField keeps only the first 1000 of a
        // String field.
        line->setMaxLength(2000);
        line->setAlignment(align);
        // Number and Integer lines get a validator of their kind; String lines take any text.
        if (field.type != CDataFile::ET_STRING)
            line->setValidator(new CNumberValidator(
                field.type == CDataFile::ET_INTEGER ? CNumberValidator::Integer : CNumberValidator::Decimal, line));
        editor = line;
        break;
    }
    case CDataFile::ET_DATE: {
        auto* date = new CDateEdit(settings ? settings->resourcesFolder : QString(), &modifierFlag, page, nullptr);
        date->setAlignment(align);
        // Dates are typed and shown in the collection's date format.
        date->setDisplayFormat(collection->doc.format.dateFormat);
        editor = date;
        break;
    }
    case CDataFile::ET_TEXT:
        editor = new CTextEdit(&modifierFlag, page, collection);
        break;
    case CDataFile::ET_IMAGELIST:
    case CDataFile::ET_ICON: {
        const bool icon = field.type == CDataFile::ET_ICON;
        // An icon field holds one picture and an image list up to 50.
        auto* images = new CImageManager(nullptr, page, icon ? 1 : 50, storage, settings, this, scale);
        images->dataFile = collection;
        if (icon) {
            images->iconMode = true;
            images->iconWidth = 64;
            images->iconHeight = 64;
        } else if (i == 2) {
            mainImageList = images;
        }
        if (style)
            style->setWidgetStyle(images->imageList, DLG_EDITOR, WT_LIST);
        kind = WT_IMAGELIST;
        inTabOrder = false;
        editor = images;
        break;
    }
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY: {
        auto* combo = new CComboBox(&modifierFlag, page, nullptr);
        combo->textPart()->setAlignment(align);
        // A new category may be typed; a fixed one is only chosen from the list.
        if (field.type == CDataFile::ET_CATEGORY)
            combo->textPart()->setReadOnly(false);
        kind = WT_COMBO;
        editor = combo;
        break;
    }
    case CDataFile::ET_TAGS: {
        auto* tags = new CCategoryManager(&modifierFlag, collection, settings, i, page, scale);
        if (style)
            style->setWidgetStyle(tags->list, DLG_EDITOR, WT_TRANSPARENT);
        kind = WT_LISTBOX;
        inTabOrder = false;
        editor = tags;
        break;
    }
    case CDataFile::ET_RATING: {
        auto* rating = new CRatingWidget(&modifierFlag, page);
        rating->editable = true;
        // A colour stored under Edit/Color replaces the default star colour; an empty property
        // keeps the default.
        const QString colour = field.props.value(QStringLiteral("Edit/Color"));
        if (!colour.isEmpty()) {
            rating->starColor = QColor(colour);
            rating->defaultColor = false;
        }
        kind = WT_RATING;
        inTabOrder = false;
        editor = rating;
        break;
    }
    case CDataFile::ET_FORMULA: {
        auto* formula = new CFormulaWidget(&modifierFlag, collection, settings, page, i);
        formula->resultLine->setAlignment(align);
        // A changed formula is written into the item and worked out at once by OnFormulaUpdated,
        // so the result line follows the edit before Ok.
        connect(formula, &CFormulaWidget::formulaUpdated, this, &CEntryDlg::OnFormulaUpdated);
        editor = formula;
        break;
    }
    case CDataFile::ET_LOCATION:
        editor = new CLocationWidget(&modifierFlag, settings, page);
        break;
    case CDataFile::ET_TIME: {
        auto* time = new CTimeEdit(&modifierFlag, page);
        time->setAlignment(align);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        editor = time;
        break;
    }
    default:
        // An unhandled type gets no editor, and the caller drops its label.
        return nullptr;
    }
    if (style)
        style->setWidgetStyle(editor, DLG_EDITOR, kind);
    return editor;
}

// ---- Layout, pages, painting, keys ----

QRect CEntryDlg::stripGeometry() const
{
    // The strip is 128 scaled pixels high along the bottom of the page area, 8 pixels in and 22
    // narrower than the stack. Example: a 700 by 500 stack at scale 1 gives x 8, y 370, width 678,
    // height 128.
    const int sw = pageStack->width();
    const int sh = pageStack->height();
    return QRect(8, int(sh - 128 * scale - 2), sw - 22, int(128 * scale));
}

void CEntryDlg::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
    const int w = width();
    const int h = height();
    const double s = scale;
    // The button row sits 10 pixels plus one scaled button height above the bottom. Example at
    // scale 1 and width 800: Apply at x 15, the arrows at 105 and 145, Cancel at 310 and Ok at 410
    // on either side of the centre.
    const int y = int(h - 10 - 20 * s);
    applyButton->move(15, y);
    prevButton->move(applyButton->x() + applyButton->width() + 10, y);
    nextButton->move(prevButton->x() + prevButton->width() + 10, y);
    okButton->move(int(w / 2 + 10 * s), y);
    cancelButton->move(int(w / 2 - 90 * s), y);
    pageStack->move(10, 5);
    // The stack takes the width left of the page list, allowing 23 pixels of margin plus 115
    // scaled pixels for the list.
    pageStack->resize(int(w - 23 - 115 * s), h - 40);

    // More pages than the list shows: a wider list leaves room for its scroll bar.
    const bool scrolls = pageList->verticalScrollBar()->maximum() > 0;
    const int factor = scrolls ? 130 : 115;
    // With the scroll bar the minimum width grows by 15 scaled pixels. It is set on the form, and
    // also on the dialog when the form has one.
    const QSize minimum(int((scrolls ? 815 : 800) * s), int(570 * s));
    if (QWidget* window = ownWindow())
        window->setMinimumSize(minimum);
    setMinimumSize(minimum);
    pageList->resize(int(factor * s), int(h - 40 * s));
    pageList->move(int(w - 10 - factor * s), 5);

    const int row = pageList->currentRow();
    const int n = pageWidgets.size();
    // Only while the main image list is on one of the fixed pages does it follow the new stack
    // size; on the first page it keeps its field place.
    if (mainImageList && n >= 2 && (row == n - 1 || row == n - 2))
        mainImageList->setGeometry(stripGeometry());
    placeWebHint();
    layoutWebSearchPage();
}

void CEntryDlg::showEvent(QShowEvent* event)
{
    // Lays the form out before it is first shown. resizeEvent does not read its event, so null is
    // passed.
    resizeEvent(nullptr);
    QWidget::showEvent(event);
}

void CEntryDlg::placeMainImageList(int row)
{
    const int n = pageWidgets.size();
    // Only the first page and the two fixed pages host the main image list; on any other page it
    // stays where it last was.
    if (!mainImageList || row < 0 || row >= n)
        return;
    if (row != 0 && row != n - 1 && row != n - 2)
        return;
    // The strip on the two fixed pages; back at its own place only on the first page.
    mainImageList->setParent(pageWidgets[row]);
    mainImageList->setGeometry(row == 0 ? mainImageListHome : stripGeometry());
    placeWebHint();
    // setParent hides a widget, so the list is shown again after every move.
    mainImageList->show();
}

void CEntryDlg::OnImageCaptured(QImage* image)
{
    // A capture goes into the main image list, with a notice if the list is full.
    addToMainImageList(image, true, false);
}

void CEntryDlg::addToMainImageList(QImage* image, bool tellWhenFull, bool fromWeb)
{
    // The function takes ownership of the image: it is deleted on every return, and at the latest
    // right after the store's addImage call.
    std::unique_ptr<QImage> picture(image);
    if (!mainImageList)
        return;
    // A full list takes nothing; the picture is dropped without a word unless tellWhenFull asks
    // for the notice.
    if (mainImageList->images.size() >= mainImageList->maxCount) {
        if (tellWhenFull)
            mainImageList->showMaxReached();
        return;
    }
    // An empty name: the store names the picture by its id.
    const idNameImg stored = storage ? storage->addImage(picture.get(), QString()) : idNameImg();
    picture.reset();
    // Its thumbnail comes from the picture at hand, so that the list does not read it back.
    if (stored.id >= 0)
        storage->saveThumbnailOf(stored.id, *storage->workImage);
    if (stored.id < 0) {
        // Without a store no failure is shown. A web picture is reported as unreadable, and any
        // other picture as a store failure.
        if (storage) {
            if (fromWeb)
                mainImageList->showUnreadable(QString());
            else
                mainImageList->showStoreFailure();
        }
        return;
    }
    mainImageList->addImage(stored, false);
}

void CEntryDlg::OnChangeTab(QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
    const int row = pageList->currentRow();
    // The main image list moves first, so the page shown next already holds it.
    placeMainImageList(row);
    pageStack->setCurrentIndex(row);
    update();
}

void CEntryDlg::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    if (settings && settings->style)
        settings->style->drawMainDlg(painter, this, DLG_EDITOR, true);
    if (!massEditMode)
        return;
    QFont font;
    font.setWeight(87);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // In mass edit a two-line hint is drawn in the corner where the Apply and arrow buttons would
    // be.
    painter.drawText(10, height() - 22, tr_(QStringLiteral("USE CTRL/CMD+MOUSE CLICK")));
    painter.drawText(10, height() - 8, tr_(QStringLiteral("TO RESET FIELD CHANGES")));
    // Showing the window shows every button again; in mass edit these three stay away.
    applyButton->hide();
    prevButton->hide();
    nextButton->hide();
}

void CEntryDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The form's own Control state, which every editor reads through its address.
    if (key == Qt::Key_Control)
        modifierFlag = true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        returnFlag = true;
    // In the main window's fast-edit pane the form is not a window: the keys that would end the
    // window ask the pane's owner to drop or store the edit, and the form stays where it is.
    const bool inWindow = ownWindow();
    // Control and Return held together store the item. In the form's own window, Ok stores and
    // closes. In the pane, the flags are cleared here before the owner is asked to store.
    if (modifierFlag && returnFlag) {
        if (inWindow) {
            OnOk(false);
        } else {
            modifierFlag = false;
            returnFlag = false;
            emit storeEditAsked();
        }
    }
    if (key == Qt::Key_Escape) {
        if (inWindow)
            OnExit();
        else
            emit dropEditAsked();
    }
}

void CEntryDlg::keyReleaseEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
    modifierFlag = false;
    returnFlag = false;
}

void CEntryDlg::OnCancel()
{
    closeWindow();
}

CEntryDlgWin* CEntryDlg::ownWindow() const
{
    // The parent is the dialog only while the dialog holds the form; in the fast-edit pane this
    // returns null.
    return qobject_cast<CEntryDlgWin*>(parentWidget());
}

void CEntryDlg::closeWindow()
{
    // Only the form's own window: whatever else holds the form (the fast-edit pane) stays open.
    if (CEntryDlgWin* window = ownWindow())
        window->close();
}

void CEntryDlg::stopStoringPictures()
{
    // Each image manager on the form stops the picture stores it still has running.
    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        if (auto* images = qobject_cast<CImageManager*>(entry.widgets.value(1)))
            images->stopStoring();
    }
}

void CEntryDlg::OnExit()
{
    closeWindow();
}

// ---- Loading ----

void CEntryDlg::setAllMarks()
{
    // Outside mass edit every editor's mark is off; in mass edit each editor starts untouched
    // until it is changed.
    const QString mark = massEditMode ? CMassEdit::untouched : CMassEdit::off;
    for (const sfwidgets& entry : qAsConst(fieldWidgets))
        CMassEdit::setMark(entry.widgets[1], mark);
}

void CEntryDlg::updateLayout(CDataFile* file, CDataFile::slinedata* item, bool fromTemplate, int row, bool massEdit,
                             bool firstPage)
{
    const QScopedValueRollback<bool> filling(loading, true);
    // Set before the checks below, so even a form that returns early refers to the new item and
    // row.
    massEditMode = massEdit;
    itemRow = row;
    currentItem = item;
    collection = file;
    editedTold = false;
    // pageWidgets stays empty until the other updateLayout overload has built the pages.
    if (!item || !file || file->doc.forms.isEmpty() || pageWidgets.isEmpty())
        return;
    // Both are cleared here. OnOk works out the formulas of every item when either flag is set by
    // the time it stores.
    file->doc.formulasChanged = false;
    file->local.fullRefreshPending = false;
    // The web search page exists: it gets the item's search phrase, the start page's address and
    // an empty result view.
    if (phraseLine) {
        phraseLine->setText(searchPhraseOf(item));
        addressLine->setText(CWebSearchSites::fromSettings(settings).startPage);
        webView->setHtml(CWebSearchRules::emptyPage());
    }

    if (firstPage) {
        pageList->setCurrentRow(0);
        pageStack->setCurrentIndex(0);
    }
    // Places the main image list and shows the current page, whether or not the row changed.
    OnChangeTab(nullptr, nullptr);
    setAllMarks();
    const int count = pageList->count();
    if (count >= 2) {
        // The two fixed pages are hidden during mass edit.
        pageList->item(count - 1)->setHidden(massEdit);
        pageList->item(count - 2)->setHidden(massEdit);
    }

    // A new item loaded from the template shows the template's values, but they are stored into
    // item.
    CDataFile::slinedata* source = fromTemplate ? file->doc.templateItem : item;
    // After a load from the template nothing counts as unchanged, so storeField writes every
    // field.
    loadedFromItem = !fromTemplate;
    loadedContent.clear();
    if (source) {
        for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
            const int i = entry.fieldIndex;
            // A missing or null value records no loaded content, so storeField writes that field.
            void* value = i < source->values.size() ? source->values[i] : nullptr;
            if (!value)
                continue;
            loadField(entry, value, !fromTemplate, item->isTemplate);
            // What the editor shows right after loading; storeField compares against it so that
            // unchanged values stay as stored.
            loadedContent.insert(i, editorContent(entry));
        }
    }
    restingContent.clear();
    // Resting content is taken for every field, loaded or not; holdsEdit and picturesAdded compare
    // against it.
    for (const sfwidgets& entry : qAsConst(fieldWidgets))
        restingContent.insert(entry.fieldIndex, shownContent(entry));
    // Pictures cannot be shared between several items: the image list takes no part in mass edit.
    for (const sfwidgets& entry : qAsConst(fieldWidgets))
        if (file->doc.fields[entry.fieldIndex].type == CDataFile::ET_IMAGELIST)
            entry.widgets[1]->setEnabled(!massEdit);
    setAllMarks();
    applyButton->setVisible(!massEdit);
    prevButton->setVisible(!massEdit);
    nextButton->setVisible(!massEdit);
    // Centres the window only when the first page was asked for.
    if (firstPage)
        centreWindow();
}

void CEntryDlg::loadField(const sfwidgets& entry, void* value, bool fromItem, bool itemIsTemplate)
{
    const CDataFile::sdtype& field = collection->doc.fields[entry.fieldIndex];
    QWidget* editor = entry.widgets[1];
    switch (field.type) {
    case CDataFile::ET_NUMBER:
        // Shown with six decimals at most, so 1.23456789 shows as "1.234568".
        static_cast<CLineEdit*>(editor)->setText(numberText(*static_cast<double*>(value)));
        break;
    case CDataFile::ET_INTEGER:
        static_cast<CLineEdit*>(editor)->setText(QString::number(*static_cast<int*>(value)));
        break;
    case CDataFile::ET_STRING:
        static_cast<CLineEdit*>(editor)->setText(*static_cast<QString*>(value));
        break;
    case CDataFile::ET_DATE: {
        auto* date = static_cast<CDateEdit*>(editor);
        // -1 means the current date. Otherwise the year sits above bit 16, the month in bits 8-15
        // and the day in bits 0-7, and a part of 0 is unknown. Example: 132449024 splits into year
        // 2021, month 3 and day 0, which is March 2021 with the day unknown.
        const int v = *static_cast<int*>(value);
        if (v == -1)
            date->setDate(QDate::currentDate());
        else
            date->setDate(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
        // Only the template item keeps "the current date" as a value of its own.
        date->currentDateOption = fromItem && itemIsTemplate;
        // The current-date box starts checked only on the template, and only when its stored value
        // is -1.
        date->currentDateChecked = date->currentDateOption && v == -1;
        date->currentDateLabel = date->currentDateOption ? tr_(QStringLiteral("Current date")) : QString();
        break;
    }
    case CDataFile::ET_TEXT: {
        auto* text = static_cast<CTextEdit*>(editor);
        text->setPlainText(*static_cast<QString*>(value));
        text->ready();
        break;
    }
    case CDataFile::ET_IMAGELIST: {
        auto* images = static_cast<CImageManager*>(editor);
        images->clearAll();
        // An image with id 0 is skipped.
        for (const idNameImg& image : static_cast<CDataFile::SDTImageList*>(value)->images)
            if (image.id != 0)
                images->addImage(image, false);
        // The first picture is selected only for the item's own pictures, not for the template's.
        if (fromItem)
            images->imageList->setCurrentRow(0);
        images->updateStates();
        images->setEnabled(!massEditMode);
        break;
    }
    case CDataFile::ET_CATEGORY: {
        auto* combo = static_cast<CComboBox*>(editor);
        // Collections repeat few categories over many items: drop duplicates before sorting.
        QSet<QString> distinct;
        // The choices are the field's own values plus each category text any item uses in this
        // field that is not empty and has at most 127 characters. Each choice appears once, and
        // the list is sorted.
        for (const QString& text : field.values)
            distinct.insert(text);
        const int column = entry.fieldIndex;
        for (CDataFile::slinedata* other : qAsConst(collection->doc.items)) {
            if (column >= other->values.size() || !other->values[column])
                continue;
            const QString& text = *static_cast<QString*>(other->values[column]);
            if (!text.isEmpty() && text.size() <= 127)
                distinct.insert(text);
        }
        QStringList entries = distinct.values();
        std::sort(entries.begin(), entries.end());
        combo->clear();
        combo->addItems(entries);
        // The item's own value is set as the edit text, so it shows even when it is not among the
        // choices.
        combo->setEditText(*static_cast<QString*>(value));
        break;
    }
    case CDataFile::ET_FIXEDCATEGORY: {
        auto* combo = static_cast<CComboBox*>(editor);
        combo->clear();
        combo->addItems(field.values.toList());
        const QString& text = *static_cast<QString*>(value);
        // An item without a value shows none: showing the first entry would claim a value the
        // item does not have, and the next Ok would store it.
        const int index = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A value that is found shows its row, a value not in the list shows the first entry, and
        // an empty value shows no entry (-1).
        combo->setCurrentIndex(index >= 0 || text.isEmpty() ? index : 0);
        break;
    }
    case CDataFile::ET_TAGS: {
        auto* tags = static_cast<CCategoryManager*>(editor);
        tags->attachedItem = currentItem;
        tags->clearAll();
        tags->setCategories(field.values.toList(), static_cast<CDataFile::SDTCategorySet*>(value)->values);
        tags->ready();
        break;
    }
    case CDataFile::ET_RATING: {
        auto* rating = static_cast<CRatingWidget*>(editor);
        rating->rating = *static_cast<int*>(value);
        rating->update();
        break;
    }
    case CDataFile::ET_ICON: {
        auto* images = static_cast<CImageManager*>(editor);
        images->clearAll();
        // An icon id of 0 means no icon; any other id is shown with its own number as its name.
        const int id = static_cast<CDataFile::SDTIcon*>(value)->iconId;
        if (id != 0) {
            idNameImg image;
            image.id = id;
            image.name = QString::number(id);
            images->addImage(image, false);
        }
        break;
    }
    case CDataFile::ET_FORMULA: {
        auto* formula = static_cast<CFormulaWidget*>(editor);
        const auto* v = static_cast<CDataFile::SDTFormula*>(value);
        formula->formulaText = v->formula;
        // Only the result is shown here; the widget keeps the formula text for editing.
        formula->resultLine->setText(formulaResultText(field, v));
        break;
    }
    case CDataFile::ET_LOCATION: {
        auto* location = static_cast<CLocationWidget*>(editor);
        const auto* v = static_cast<CDataFile::SDTLocation*>(value);
        location->latitudeEdit->setText(coordinateText(v->latitude));
        location->longitudeEdit->setText(coordinateText(v->longitude));
        location->ready();
        break;
    }
    case CDataFile::ET_TIME: {
        const int v = *static_cast<int*>(value);
        // Packed like dates: 925189 splits into 14 hours, 30 minutes and 5 seconds.
        static_cast<CTimeEdit*>(editor)->setTime(QTime(v >> 16, (v >> 8) & 0xFF, v & 0xFF));
        break;
    }
    default:
        break;
    }
}

QVariant CEntryDlg::editorContent(const sfwidgets& entry) const
{
    QWidget* editor = entry.widgets[1];
    // storeField compares against this content. Only types whose shown text may differ from the
    // stored value appear here; the rest return an invalid QVariant and are written on every
    // store.
    switch (collection->doc.fields[entry.fieldIndex].type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_STRING:
        return static_cast<CLineEdit*>(editor)->text();
    case CDataFile::ET_DATE: {
        auto* date = static_cast<CDateEdit*>(editor);
        // The date text and the current-date box are kept together, so checking the box alone
        // counts as a change.
        return QStringList{date->text(), date->currentDateChecked ? QStringLiteral("1") : QStringLiteral("0")};
    }
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY:
        return static_cast<CComboBox*>(editor)->currentText();
    case CDataFile::ET_LOCATION: {
        auto* location = static_cast<CLocationWidget*>(editor);
        return QStringList{location->latitudeEdit->text(), location->longitudeEdit->text()};
    }
    default:
        // Shown exactly as stored: always written back.
        return QVariant();
    }
}

QVariant CEntryDlg::shownContent(const sfwidgets& entry) const
{
    // Edit detection needs content for every type: editorContent's value where it has one, and the
    // editor's own state for the rest.
    const QVariant shown = editorContent(entry);
    if (shown.isValid())
        return shown;
    QWidget* editor = entry.widgets[1];
    switch (collection->doc.fields[entry.fieldIndex].type) {
    case CDataFile::ET_INTEGER:
        return static_cast<CLineEdit*>(editor)->text();
    case CDataFile::ET_TEXT:
        return static_cast<CTextEdit*>(editor)->toPlainText();
    case CDataFile::ET_IMAGELIST:
    case CDataFile::ET_ICON: {
        // A picture edited in place or being stored has an id of its own; a new name counts too.
        QStringList pictures;
        for (const idNameImg& image : static_cast<CImageManager*>(editor)->images)
            pictures << QString::number(image.id) + QLatin1Char('/') + image.name;
        return pictures;
    }
    case CDataFile::ET_TAGS: {
        const QListWidget* list = static_cast<CCategoryManager*>(editor)->list;
        QVariantList checked;
        // Checked rows are kept by index, so checking or unchecking any tag changes the content.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked << i;
        return checked;
    }
    case CDataFile::ET_RATING:
        return static_cast<CRatingWidget*>(editor)->rating;
    case CDataFile::ET_FORMULA:
        return static_cast<CFormulaWidget*>(editor)->formulaText;
    case CDataFile::ET_TIME:
        return static_cast<CTimeEdit*>(editor)->time();
    default:
        return QVariant();
    }
}

bool CEntryDlg::holdsEdit() const
{
    // Half loaded, the editors show neither the old item nor the new one.
    if (!currentItem || !collection || massEditMode || loading)
        return false;
    // A field whose shown content differs from its resting content is an edit; a change undone by
    // hand compares equal again.
    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        if (shownContent(entry) != restingContent.value(entry.fieldIndex))
            return true;
    }
    return false;
}

QList<int> CEntryDlg::picturesAdded() const
{
    QList<int> added;
    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        auto* images = qobject_cast<CImageManager*>(entry.widgets.value(1));
        if (!images)
            continue;
        QSet<int> before;
        // The ids the list held at rest, read from its "id/name" entries.
        for (const QString& picture : restingContent.value(entry.fieldIndex).toStringList())
            before.insert(picture.section(QLatin1Char('/'), 0, 0).toInt());
        for (const idNameImg& image : images->images)
            if (!before.contains(image.id) && !added.contains(image.id))
                added << image.id;
    }
    return added;
}

void CEntryDlg::rememberShown()
{
    // After a store the item holds what the editors show, so the shown content becomes both the
    // loaded and the resting content.
    loadedFromItem = true;
    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        loadedContent.insert(entry.fieldIndex, editorContent(entry));
        restingContent.insert(entry.fieldIndex, shownContent(entry));
    }
    // The next edit is announced again.
    editedTold = false;
}

void CEntryDlg::noteEditorChange()
{
    // Fills made by the form itself are not edits.
    if (loading)
        return;
    // An edit taken back ends its run even when nothing stores the form afterwards (a take-in
    // finds no edit and leaves the item alone): the next edit is told of again.
    if (!holdsEdit()) {
        if (editedTold) {
            editedTold = false;
            emit editTakenBack();
        }
        return;
    }
    // edited is sent once per run of edits, at its first change.
    if (editedTold)
        return;
    editedTold = true;
    emit edited();
}

void CEntryDlg::watchEditor(QWidget* editor, int type)
{
    // Every editor reports through noteEditorChange, which compares the whole form, so several
    // signals for one change do no harm.
    const auto changed = [this] { noteEditorChange(); };
    switch (type) {
    case CDataFile::ET_NUMBER:
    case CDataFile::ET_INTEGER:
    case CDataFile::ET_STRING:
    case CDataFile::ET_DATE:
        // The date editor is a line edit, so its text change is the signal to watch.
        connect(static_cast<QLineEdit*>(editor), &QLineEdit::textChanged, this, changed);
        break;
    case CDataFile::ET_TEXT:
        connect(static_cast<QPlainTextEdit*>(editor), &QPlainTextEdit::textChanged, this, changed);
        break;
    case CDataFile::ET_IMAGELIST:
    case CDataFile::ET_ICON: {
        // The list's rows change before or after its references, depending on the action: the
        // form looks once the action is over.
        const auto later = [this] { QMetaObject::invokeMethod(this, &CEntryDlg::noteEditorChange, Qt::QueuedConnection); };
        QAbstractItemModel* rows = static_cast<CImageManager*>(editor)->imageList->model();
        connect(rows, &QAbstractItemModel::rowsInserted, this, later);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, later);
        connect(rows, &QAbstractItemModel::rowsMoved, this, later);
        connect(rows, &QAbstractItemModel::dataChanged, this, later);
        connect(rows, &QAbstractItemModel::modelReset, this, later);
        break;
    }
    case CDataFile::ET_CATEGORY:
    case CDataFile::ET_FIXEDCATEGORY: {
        auto* combo = static_cast<QComboBox*>(editor);
        // Both the typed text and the chosen row are watched, since a fixed category changes only
        // its row.
        connect(combo, &QComboBox::editTextChanged, this, changed);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
        break;
    }
    case CDataFile::ET_TAGS:
        connect(static_cast<CCategoryManager*>(editor)->list, &QListWidget::itemChanged, this, changed);
        break;
    case CDataFile::ET_RATING:
        connect(static_cast<CRatingWidget*>(editor), &CRatingWidget::ratingChanged, this, changed);
        break;
    case CDataFile::ET_FORMULA:
        connect(static_cast<CFormulaWidget*>(editor), &CFormulaWidget::formulaUpdated, this, changed);
        break;
    case CDataFile::ET_LOCATION: {
        auto* location = static_cast<CLocationWidget*>(editor);
        connect(location->latitudeEdit, &QLineEdit::textChanged, this, changed);
        connect(location->longitudeEdit, &QLineEdit::textChanged, this, changed);
        break;
    }
    case CDataFile::ET_TIME:
        connect(static_cast<QTimeEdit*>(editor), &QTimeEdit::timeChanged, this, changed);
        break;
    default:
        break;
    }
}

void CEntryDlg::centreWindow()
{
    // Only the form's own window: loaded while it sits in the fast-edit pane, the form is centred
    // with its window when the window takes it back, and the main window stays where it is.
    QWidget* window = ownWindow();
    centreWhenShown = !window;
    if (!window)
        return;
    ASCheckScreenBoundary(window);
    QRect over;
    QWidget* owner = window->parentWidget();
    // Centred over the owner's top-level window when the dialog has an owner, otherwise over the
    // primary screen's virtual desktop.
    if (owner) {
        QWidget* top = owner->window();
        over = QRect(top->pos(), top->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->virtualGeometry();
    }
    int x = over.x() + (over.width() - window->width()) / 2;
    int y = over.y() + (over.height() - window->height()) / 2;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Clamped only at the top left, so the window never starts above or left of its screen's
        // available area.
        x = qMax(x, area.left());
        y = qMax(y, area.top());
    }
    window->move(x, y);
}

// ---- Storing ----

void CEntryDlg::OnApply()
{
    OnOk(true);
}

void CEntryDlg::OnOk()
{
    OnOk(false);
}

void CEntryDlg::OnOk(bool apply)
{
    // The key flags are cleared on every store, however the store was started.
    modifierFlag = false;
    returnFlag = false;
    // Pictures added from files are stored beside the form: the item takes them once they are in
    // place, and one that could not be stored has left its list by then.
    if (storage)
        storage->finishStoring();
    if (currentItem && collection) {
        // Every field is written before formulas are worked out, so the formulas see the new
        // values.
        for (const sfwidgets& entry : qAsConst(fieldWidgets))
            storeField(entry);
        // An item of the collection is worked out by its change notice below; an item being added
        // is not in the collection yet and is worked out here, the record of a mass edit (whose
        // results go nowhere) not at all. A changed formula takes every item, in item order.
        const int position = massEditMode ? -1 : positionInCollection();
        if (collection->doc.formulasChanged || collection->local.fullRefreshPending) {
            for (int r = 0; r < collection->doc.items.size(); ++r)
                collection->calcFormula(collection->doc.items[r], r);
        } else if (!massEditMode && position < 0) {
            collection->calcFormula(currentItem, itemRow);
        }
        if (massEditMode) {
            // Only the fields the user changed are carried into the selected items.
            QSet<int> edited;
            for (const sfwidgets& entry : qAsConst(fieldWidgets))
                if (CMassEdit::mark(entry.widgets[1]) == CMassEdit::edited)
                    edited.insert(entry.fieldIndex);
            for (int i = 0; i < currentItem->values.size() && i < collection->doc.fields.size(); ++i) {
                // Edited fields and fields without a value stay. Every other value is freed and
                // set to null, so the record carries only what the user changed.
                if (edited.contains(i) || !currentItem->values[i])
                    continue;
                CDataFile::deleteField(currentItem->values[i], CDataFile::EntryTypes(collection->doc.fields[i].type));
                currentItem->values[i] = nullptr;
            }
        }
        storeResult = 0;
        // Stamped in UTC on every store, mass edit included.
        currentItem->lastChange = QDateTime::currentDateTimeUtc();
        if (!massEditMode) {
            // Number and location lines whose text did not read as a number now show the value
            // stored for them.
            showStoredNumbers();
            rememberShown();
        }
        // The views' column caches take the stored values over; an item being added is not in the
        // collection yet and is announced when it is appended.
        if (position >= 0)
            collection->itemChanged(position);
    }
    // Sent even without an item or a collection, with whatever currentItem holds.
    emit itemUpdated(currentItem);
    // Apply keeps the form open. Ok closes its window, and does nothing to the window when the
    // form sits in the pane.
    if (!apply)
        closeWindow();
}

void CEntryDlg::showStoredNumbers()
{
    // Not the person's edit: the line only catches up with the item.
    const QScopedValueRollback<bool> refilling(loading, true);
    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        void* value = currentItem->values.value(entry.fieldIndex);
        if (!value)
            continue;
        QWidget* editor = entry.widgets[1];
        const int type = collection->doc.fields[entry.fieldIndex].type;
        switch (type) {
        case CDataFile::ET_NUMBER:
        case CDataFile::ET_INTEGER:
            // Example: a Number line holding "abc" was stored as 0 and now shows "0". A line that
            // reads as a number keeps its text as typed.
            if (!readsAsNumber(static_cast<QLineEdit*>(editor), type == CDataFile::ET_INTEGER))
                loadField(entry, value, true, currentItem->isTemplate);
            break;
        case CDataFile::ET_LOCATION: {
            auto* location = static_cast<CLocationWidget*>(editor);
            const auto* v = static_cast<CDataFile::SDTLocation*>(value);
            if (!readsAsNumber(location->latitudeEdit, false))
                location->latitudeEdit->setText(coordinateText(v->latitude));
            if (!readsAsNumber(location->longitudeEdit, false))
                location->longitudeEdit->setText(coordinateText(v->longitude));
            break;
        }
        default:
            break;
        }
    }
}

int CEntryDlg::positionInCollection() const
{
    const QVector<CDataFile::slinedata*>& items = collection->doc.items;
    // The row the form was loaded at is tried first; it counts only if that row still holds this
    // item.
    if (itemRow >= 0 && itemRow < items.size() && items.at(itemRow) == currentItem)
        return itemRow;
    // A new item is shown at the position where it will be appended; being made last, it has
    // the highest number.
    if (itemRow == items.size() && (items.isEmpty() || currentItem->number > items.constLast()->number))
        return -1;
    // Otherwise the item is looked up by its number.
    return collection->getIndex(currentItem->number);
}

void CEntryDlg::storeField(const sfwidgets& entry)
{
    const int i = entry.fieldIndex;
    if (i >= currentItem->values.size() || i >= collection->doc.fields.size())
        return;
    const CDataFile::sdtype& field = collection->doc.fields[i];
    const auto type = CDataFile::EntryTypes(field.type);
    // A field with no value yet gets a new one of its type before anything is written.
    if (!currentItem->values[i])
        currentItem->values[i] = CDataFile::newField(type);
    void* value = currentItem->values[i];
    // A value shown rounded, cut or replaced stays as it was unless the user changed what is shown.
    if (loadedFromItem) {
        // Example: a Number stored as 1.23456789 is shown as "1.234568". An unchanged line keeps
        // the full stored value; an edited line stores what was typed.
        const QVariant before = loadedContent.value(i);
        if (before.isValid() && editorContent(entry) == before)
            return;
    }
    QWidget* editor = entry.widgets[1];
    switch (type) {
    case CDataFile::ET_NUMBER: {
        bool ok = false;
        const double number = static_cast<CLineEdit*>(editor)->text().toDouble(&ok);
        *static_cast<double*>(value) = ok ? number : 0;
        break;
    }
    case CDataFile::ET_INTEGER: {
        bool ok = false;
        const int number = static_cast<CLineEdit*>(editor)->text().toInt(&ok, 10);
        *static_cast<int*>(value) = ok ? number : 0;
        break;
    }
    case CDataFile::ET_DATE: {
        auto* date = static_cast<CDateEdit*>(editor);
        // The current-date marker -1 is stored only on the template; a checked box anywhere else
        // stores the shown date.
        if (currentItem->isTemplate && date->currentDateOption && date->currentDateChecked) {
            *static_cast<int*>(value) = -1;
        } else {
            *static_cast<int*>(value) = (date->dayUnknown ? 0 : date->day())
                                        + (date->monthUnknown ? 0 : date->month()) * 256
                                        + (date->yearUnknown ? 0 : date->year()) * 65536;
        }
        break;
    }
    case CDataFile::ET_STRING:
        *static_cast<QString*>(value) = static_cast<CLineEdit*>(editor)->text().left(1000);
        break;
    case CDataFile::ET_TEXT:
        *static_cast<QString*>(value) = static_cast<CTextEdit*>(editor)->toPlainText().left(4000);
        break;
    case CDataFile::ET_IMAGELIST: {
        const QList<idNameImg> images = static_cast<CImageManager*>(editor)->images;
        static_cast<CDataFile::SDTImageList*>(value)->images = images;
        // Storing an image list may also update the item's icon field.
        applyIconRule(field, images);
        break;
    }
    case CDataFile::ET_CATEGORY:
        *static_cast<QString*>(value) = static_cast<CComboBox*>(editor)->currentText().left(200);
        break;
    case CDataFile::ET_FIXEDCATEGORY:
        *static_cast<QString*>(value) = static_cast<CComboBox*>(editor)->currentText();
        break;
    case CDataFile::ET_TAGS: {
        auto* tags = static_cast<CCategoryManager*>(editor);
        // The tag list is read back into checkedList before it is copied.
        tags->updateCatList();
        static_cast<CDataFile::SDTCategorySet*>(value)->values = tags->checkedList;
        break;
    }
    case CDataFile::ET_RATING:
        *static_cast<int*>(value) = static_cast<CRatingWidget*>(editor)->rating;
        break;
    case CDataFile::ET_ICON: {
        const QList<idNameImg>& images = static_cast<CImageManager*>(editor)->images;
        // The icon is the list's first picture, or 0 when the list is empty.
        static_cast<CDataFile::SDTIcon*>(value)->iconId = images.isEmpty() ? 0 : images.first().id;
        break;
    }
    case CDataFile::ET_FORMULA:
        static_cast<CDataFile::SDTFormula*>(value)->formula = static_cast<CFormulaWidget*>(editor)->formulaText.left(2000);
        break;
    case CDataFile::ET_LOCATION: {
        auto* location = static_cast<CLocationWidget*>(editor);
        auto* v = static_cast<CDataFile::SDTLocation*>(value);
        bool ok = false;
        const double latitude = location->latitudeEdit->text().toDouble(&ok);
        v->latitude = ok ? latitude : 0;
        const double longitude = location->longitudeEdit->text().toDouble(&ok);
        v->longitude = ok ? longitude : 0;
        break;
    }
    case CDataFile::ET_TIME: {
        const QTime t = static_cast<CTimeEdit*>(editor)->time();
        *static_cast<int*>(value) = t.second() + t.minute() * 256 + t.hour() * 65536;
        break;
    }
    default:
        break;
    }
}

void CEntryDlg::applyIconRule(const CDataFile::sdtype& field, const QList<idNameImg>& images)
{
    const QVector<CDataFile::sdtype>& fields = collection->doc.fields;
    // Applies only when field 1 is an Icon field and the item has a value slot for it.
    if (fields.size() < 2 || fields[1].type != CDataFile::ET_ICON || currentItem->values.size() < 2)
        return;
    if (!currentItem->values[1])
        currentItem->values[1] = CDataFile::newField(CDataFile::ET_ICON);
    auto* icon = static_cast<CDataFile::SDTIcon*>(currentItem->values[1]);
    // Only the field with id "images" sets the icon. Its first picture becomes the icon, with a
    // new stamp that loadThumbIcon is given; an emptied list clears the icon id and its icon
    // images.
    if (field.fieldID == QLatin1String("images")) {
        if (!images.isEmpty()) {
            icon->iconId = images.first().id;
            // 64 bits: the random part shifted by 24 would overflow an int.
            icon->stamp = QDateTime::currentMSecsSinceEpoch()
                          + (qint64(QRandomGenerator::global()->bounded(1 << 30)) << 24);
        } else {
            icon->iconId = 0;
            icon->icons.clear();
        }
    }
    // Thumbnails are loaded only for an item already in the collection, at its row.
    const int row = positionInCollection();
    if (row >= 0 && storage)
        storage->loadThumbIcon(row, icon->icons, icon->stamp, images, true, false);
}

void CEntryDlg::OnFormulaUpdated()
{
    if (!currentItem || !collection)
        return;
    // Every formula editor's text is written into the item first, so formulas are worked out from
    // all the texts being edited.
    QList<CFormulaWidget*> editors;
    for (const sfwidgets& entry : qAsConst(fieldWidgets)) {
        auto* formula = qobject_cast<CFormulaWidget*>(entry.widgets[1]);
        if (!formula || entry.fieldIndex >= currentItem->values.size())
            continue;
        if (!currentItem->values[entry.fieldIndex])
            currentItem->values[entry.fieldIndex] = CDataFile::newField(CDataFile::ET_FORMULA);
        static_cast<CDataFile::SDTFormula*>(currentItem->values[entry.fieldIndex])->formula =
            formula->formulaText.left(2000);
        editors << formula;
    }
    // Worked out at the row the form was loaded at.
    collection->calcFormula(currentItem, itemRow);
    // Each result line then shows its new result, as text or as a number according to its field.
    for (CFormulaWidget* formula : editors) {
        const auto* v = static_cast<CDataFile::SDTFormula*>(currentItem->values[formula->fieldIndex]);
        formula->resultLine->setText(formulaResultText(collection->doc.fields.at(formula->fieldIndex), v));
    }
}

// ---- The window ----

CEntryDlgWin::CEntryDlgWin(QWidget* parent, CStorage* storage, CAppSettings* settings)
    : QDialog(parent), lastSize(0, 0)
{
    ASCreateWindow(this);
    // The dialog owns the form as its child; the fast-edit pane borrows the form by reparenting
    // it.
    entryDlg = new CEntryDlg(this, storage, settings);
}

CEntryDlgWin::~CEntryDlgWin()
{
    // A form lent to the fast-edit pane goes with this window. Nothing is shown again on the way
    // out: polishing the whole form for that was most of the cost of replacing it.
    if (entryDlg && entryDlg->parentWidget() != this)
        entryDlg->setParent(this);
}

void CEntryDlgWin::restoreMainWidget()
{
    if (!entryDlg)
        return;
    // Takes the form back from the pane if needed. Reparenting hides the form, so the form and its
    // five buttons are shown again, and the dialog takes the form's size.
    if (entryDlg->parentWidget() != this)
        entryDlg->setParent(this);
    for (QWidget* w : {static_cast<QWidget*>(entryDlg->okButton), static_cast<QWidget*>(entryDlg->cancelButton),
                       static_cast<QWidget*>(entryDlg->applyButton), static_cast<QWidget*>(entryDlg->prevButton),
                       static_cast<QWidget*>(entryDlg->nextButton), static_cast<QWidget*>(entryDlg)})
        w->show();
    resize(entryDlg->size());
}

void CEntryDlgWin::resizeEvent(QResizeEvent* event)
{
    // lastSize is the size showEvent gives the form the next time the dialog opens.
    lastSize = size();
    // A form lent to the pane keeps the pane's size.
    if (entryDlg && entryDlg->parentWidget() == this)
        entryDlg->resize(size());
    QDialog::resizeEvent(event);
}

void CEntryDlgWin::closeEvent(QCloseEvent* event)
{
    // Stops the web request, unfinished picture stores and the camera. With currentItem null the
    // form holds no edit, and a later OnOk writes nothing.
    entryDlg->stopWebRequest();
    // A hidden window is closed without reject().
    entryDlg->stopStoringPictures();
    entryDlg->currentItem = nullptr;
    if (entryDlg->camWidget)
        entryDlg->camWidget->OnStopCam();
    QDialog::closeEvent(event);
}

void CEntryDlgWin::reject()
{
    // After Ok the pictures are all stored; otherwise none that is still being stored is kept.
    entryDlg->stopStoringPictures();
    QDialog::reject();
}

void CEntryDlgWin::showEvent(QShowEvent* event)
{
    // The form gets the dialog's last size and a resize event sent to it, so its buttons and pages
    // are laid out before the dialog appears. storeResult -1 marks that nothing has been stored in
    // this showing.
    entryDlg->resize(lastSize);
    entryDlg->storeResult = -1;
    QResizeEvent resize(entryDlg->size(), entryDlg->size());
    QApplication::sendEvent(entryDlg, &resize);
    QDialog::showEvent(event);
    restoreMainWidget();
    // A centring put off while the form sat in the pane happens now.
    if (entryDlg->centreWhenShown)
        entryDlg->centreWindow();
}
