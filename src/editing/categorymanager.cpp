/*
 * The editor panel of one Tags field. The constructor builds the buttons and the check list.
 * setCategories fills the list from names and checked indexes, and updateCatList reads the checked
 * indexes back into checkedList. Every button action starts with beginAction, which marks the
 * panel in mass edit and stops when a modifier click left it untouched. OnDeleteCat runs the
 * category manager modally, then rebuilds the list from the field's value list. It takes the
 * checked tags from a stored item or, for any other item, by matching the names checked before.
 * resizeEvent lays the buttons along the bottom edge under the list.
 */
#include "categorymanager.h"

#include "appsettings.h"
#include "catmanagerdlg.h"
#include "elistwidget.h"
#include "massedit.h"
#include "modalseam.h"
#include "translate.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

#include <algorithm>
#include <memory>

CCategoryManager::CCategoryManager(bool* modifierFlag, CDataFile* file, CAppSettings* settings, int fieldIndex,
                                   QWidget* parent, double scale)
    : QWidget(parent)
{
    attachedItem = nullptr;
    this->scale = scale;
    this->fieldIndex = fieldIndex;
    dataFile = file;
    this->settings = settings;
    translator = settings->translator;
    ownModifierFlag = false;
    // A null flag is replaced by ownModifierFlag, which stays false, so *modifierFlag can be read
    // everywhere without a null check.
    this->modifierFlag = modifierFlag ? modifierFlag : &ownModifierFlag;

    selAllButton = makeButton(QStringLiteral("Select All"), QStringLiteral("edit-add12.png"));
    connect(selAllButton, &QPushButton::clicked, this, &CCategoryManager::OnSelAll);
    selNoneButton = makeButton(QStringLiteral("Select None"), QStringLiteral("remove12.png"));
    connect(selNoneButton, &QPushButton::clicked, this, &CCategoryManager::OnSelNone);
    addButton = new QPushButton(translator->t(QStringLiteral("Add")), this);
    addButton->resize(42, 18);
    connect(addButton, &QPushButton::clicked, this, &CCategoryManager::OnAddCat);
    addButton->hide();
    managerButton = makeButton(QStringLiteral("Manager"), QStringLiteral("gear12.png"));
    // The Manager button opens the category manager dialog through OnDeleteCat.
    connect(managerButton, &QPushButton::clicked, this, &CCategoryManager::OnDeleteCat);

    list = new CEListWidget(this, this->modifierFlag, this);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
}

QPushButton* CCategoryManager::makeButton(const QString& tip, const QString& icon)
{
    auto* button = new QPushButton(this);
    button->setToolTip(translator->t(tip));
    button->setIcon(QIcon(settings->resourceImagesFolder + icon));
    // Square buttons 18 pixels times the scale, e.g. 27 by 27 at scale 1.5; resizeEvent places
    // them by the same size.
    button->resize(int(18 * scale), int(18 * scale));
    return button;
}

// checked holds indexes into names: names A, B, C with checked 0 and 2 check A and C. An index
// past the end checks nothing but stays in checkedList.
void CCategoryManager::setCategories(QList<QString> names, QList<int> checked)
{
    list->clear();
    checkedList = checked;
    QFont font;
    font.setPixelSize(int(scale * 12));
    for (int i = 0; i < names.size(); ++i) {
        auto* entry = new QListWidgetItem(names.at(i));
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(checkedList.contains(i) ? Qt::Checked : Qt::Unchecked);
        entry->setFont(font);
        list->addItem(entry);
    }
}

// Rebuilds checkedList from the check boxes in ascending order, dropping any index that no entry
// has.
void CCategoryManager::updateCatList()
{
    checkedList.clear();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            checkedList.append(i);
    }
}

void CCategoryManager::clearAll()
{
    OnSelNone();
}

void CCategoryManager::slotEditedEvent()
{
    if (!CMassEdit::isActive(this))
        return;
    // A held modifier resets the mark to untouched; otherwise the panel counts as edited.
    CMassEdit::setMark(this, *modifierFlag ? CMassEdit::untouched : CMassEdit::edited);
}

void CCategoryManager::ready()
{
    if (CMassEdit::isActive(this))
        CMassEdit::setMark(this, CMassEdit::untouched);
}

bool CCategoryManager::beginAction()
{
    slotEditedEvent();
    // In mass edit a click with the modifier held only resets the panel to untouched.
    if (CMassEdit::mark(this) == CMassEdit::untouched)
        return false;
    *modifierFlag = false;
    return true;
}

void CCategoryManager::setAllChecked(bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CCategoryManager::OnSelAll()
{
    if (beginAction())
        setAllChecked(true);
}

void CCategoryManager::OnSelNone()
{
    if (beginAction())
        setAllChecked(false);
}

void CCategoryManager::OnAddCat()
{
    if (!beginAction())
        return;
    if (dataFile)
        dataFile->local.modified.set();
}

void CCategoryManager::OnDeleteCat()
{
    // Stops on a mass edit reset click, and without a data file there is no manager to open.
    if (!beginAction() || !dataFile)
        return;

    // The manager renumbers the tags of the collection's items and of its template item only. A
    // panel attached to any other item (the shared values of a mass edit, a new item) would
    // otherwise show stale numbers afterwards, which then land on other tags when stored; it is
    // checked again by name instead.
    const bool storedItem = attachedItem
        && (attachedItem == dataFile->doc.templateItem || dataFile->doc.items.contains(attachedItem));
    QStringList checkedNames;
    // The names are taken before the dialog runs, while the indexes still match the list.
    if (attachedItem && !storedItem) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                checkedNames.append(list->item(i)->text());
        }
    }

    // Owned here and destroyed before the list is rebuilt from the field's values.
    std::unique_ptr<CCatManagerDlgWin> win(new CCatManagerDlgWin(dataFile, settings, parentWidget()));
    win->catManagerDlg->setCurrentCat(fieldIndex);
    // The field chooser is disabled so the dialog stays on this panel's field.
    win->catManagerDlg->fieldBox->setEnabled(false);
    CModalSeam::exec(win.get());
    // The file counts as modified whatever the dialog did.
    dataFile->local.modified.set();
    win.reset();

    // Without an attached item or a valid field index the list keeps its old entries.
    if (!attachedItem || fieldIndex < 0 || fieldIndex >= dataFile->doc.fields.size())
        return;
    const QVector<QString>& values = dataFile->doc.fields.at(fieldIndex).values;
    const QList<QString> names(values.begin(), values.end());
    QList<int> checked;
    if (storedItem) {
        // An item with fewer values than fields, or with no value in this slot, shows every tag
        // unchecked.
        if (fieldIndex < attachedItem->values.size() && attachedItem->values.at(fieldIndex))
            checked = static_cast<CDataFile::SDTCategorySet*>(attachedItem->values.at(fieldIndex))->values;
    } else {
        // A name the manager removed gives -1 and is dropped; two equal names map to the first
        // index only once.
        for (const QString& name : qAsConst(checkedNames)) {
            const int index = names.indexOf(name);
            if (index >= 0 && !checked.contains(index))
                checked.append(index);
        }
        // Sorted to match the ascending order that updateCatList produces.
        std::sort(checked.begin(), checked.end());
    }
    setCategories(names, checked);
    // Drops any stored index beyond the field's current value list.
    updateCatList();
}

void CCategoryManager::mousePressEvent(QMouseEvent* event)
{
    // A left click marks the panel as a button does and goes no further.
    if (event->button() == Qt::LeftButton) {
        slotEditedEvent();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CCategoryManager::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CCategoryManager::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event);
    const double s = 18 * scale;
    // At scale 1, s is 18 and c is 24: the list ends 30 pixels above the bottom and the buttons
    // start 24 above it.
    const int c = int(6 + s);
    const int w = width();
    const int h = height();
    list->setGeometry(4, 4, w - 8, h - 6 - c);
    selAllButton->move(6, h - c);
    // Select None follows Select All at 28 pixels at scale 1, the button width plus 10.
    selNoneButton->move(int(s + 4) + 6, h - c);
    // Manager sits 6 pixels from the right edge whatever the panel width.
    managerButton->move(w - 6 - managerButton->width(), h - c);
}
