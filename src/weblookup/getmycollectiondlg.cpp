/*
 * Imports entries from the colnect section of the loaded parsers into a collection, or syncs the
 * collection with them, through a Script host. The user picks a category index, a language and a
 * login; the index and language are restored from, and stored to, the parsersName option. onStart
 * checks that a links field is mapped and starts the run. The script then asks checkLinks which
 * entry ids still need fetching, delivers each entry's details through blockInterface(false), and
 * reports progress, errors and success. New items, and in sync mode items whose entry is gone, are
 * only queued until commitPending applies them at success or in the destructor.
 */
#include "getmycollectiondlg.h"

#include "adddlg.h"
#include "appsettings.h"
#include "appstyle.h"
#include "infodlg.h"
#include "modalseam.h"
#include "optionkeys.h"
#include "parserparts.h"
#include "parsersettings.h"
#include "script.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 180;
// kSeparator joins the three parts of the stored choice and, in the parserSetting option,
// separates mapping records. kPieceSeparator splits a record into its three pieces.
const char* const kSeparator = "[#]";
const char* const kPieceSeparator = "[,]";
// The mapping row name of the links field, and its default field id.
const char* const kLinksName = "Links";
const char* const kLinksId = "links";

// Types whose value slot the code reads as a QString.
bool isTextField(int type)
{
    return type == CDataFile::ET_STRING || type == CDataFile::ET_TEXT || type == CDataFile::ET_CATEGORY;
}

} // namespace

// The content is a child of this dialog and gets it as its window; rejecting the dialog aborts the
// run.
CGetMyCollectionDlgWin::CGetMyCollectionDlgWin(CDataFile* collection, int mode, QWidget* parent)
    : QDialog(parent)
{
    content = new CGetMyCollectionDlg(collection, mode, this);
}

CGetMyCollectionDlg::CGetMyCollectionDlg(CDataFile* collection, int dialogMode, QWidget* parentWindow)
    : CParserTools(parentWindow)
{
    file = collection;
    settings = collection ? collection->settings : nullptr;
    translator = settings ? settings->translator : nullptr;
    mode = dialogMode;
    window = parentWindow;

    // No Qt parent: the destructor deletes it after committing.
    script = new Script(collection, nullptr);
    script->setTypeOperation(ParserParts::colnectSection());

    buildControls(parentWindow);
    applyStyles();

    // Rejecting the dialog, which closing a visible QDialog also does, aborts the script.
    if (auto* dialog = qobject_cast<QDialog*>(window))
        connect(dialog, &QDialog::rejected, this, &CGetMyCollectionDlg::onAbort);
    connect(script, &Script::blockInterface, this, &CGetMyCollectionDlg::finishDetailSearch);
    connect(script, &Script::progress, this, &CGetMyCollectionDlg::progressSync);
    connect(script, &Script::messageSuccessful, this, &CGetMyCollectionDlg::messageSuccessful);
    connect(script, &Script::error, this, &CGetMyCollectionDlg::error);
    connect(script, &Script::checkLinks, this, &CGetMyCollectionDlg::checkLinks);

    loadScripts();
}

CGetMyCollectionDlg::~CGetMyCollectionDlg()
{
    // Every run ends with the host's end report, which applies its changes; this only catches a
    // run that never got there, so that nothing is lost or leaked.
    commitPending();
    delete script;
}

QString CGetMyCollectionDlg::t(const QString& text) const
{
    return translator ? translator->t(text) : text;
}

void CGetMyCollectionDlg::buildControls(QWidget* parentWindow)
{
    if (parentWindow) {
        parentWindow->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint);
        if (mode == ImportMode)
            parentWindow->setWindowTitle(t(QStringLiteral("Import from Colnect")));
        else if (mode == SyncMode)
            parentWindow->setWindowTitle(t(QStringLiteral("Sync with Colnect")));
        parentWindow->setFixedSize(kWidth, kHeight);
    }
    setGeometry(0, 0, kWidth, kHeight);

    const QString images = settings ? settings->resourceImagesFolder : QString();
    settingsButton = new QToolButton(this);
    settingsButton->setIcon(QIcon(images + QStringLiteral("manager.png")));
    settingsButton->setToolTip(t(QStringLiteral("Settings")));
    settingsButton->setGeometry(340, 140, 30, 25);
    connect(settingsButton, &QToolButton::clicked, this, &CGetMyCollectionDlg::slotOpenParserSet);

    progressLabel = new QLabel(QStringLiteral("0/0"), this);
    progressLabel->setAlignment(Qt::AlignCenter);
    progressLabel->setGeometry(10, 10, 540, 25);
    loginLabel = new QLabel(t(QStringLiteral("Login")), this);
    loginLabel->setGeometry(10, 70, 120, 25);
    indexLabel = new QLabel(QStringLiteral("Categories:"), this);
    indexLabel->setGeometry(200, 70, 120, 25);
    localizationLabel = new QLabel(QStringLiteral("Localization"), this);
    localizationLabel->setGeometry(380, 70, 120, 25);
    indexCombo = new QComboBox(this);
    indexCombo->setGeometry(200, 95, 170, 25);
    languageCombo = new QComboBox(this);
    languageCombo->setGeometry(380, 95, 170, 25);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setGeometry(10, 40, 540, 25);

    onlyNewBox = new QCheckBox(t(QStringLiteral("Import only new items")), this);
    wishListBox = new QCheckBox(t(QStringLiteral("Import wish list")), this);
    if (mode == SyncMode) {
        onlyNewBox->setGeometry(10, 123, 170, 25);
        onlyNewBox->hide();
        wishListBox->setGeometry(10, 123, 170, 25);
    } else {
        onlyNewBox->setGeometry(10, 123, 170, 25);
        onlyNewBox->setChecked(true);
        wishListBox->setGeometry(10, 145, 170, 25);
    }
    // onlyNew starts true in both modes. In import mode this matches the box, which starts
    // checked, and slotSetOnlyNew follows later clicks.
    onlyNew = true;
    connect(onlyNewBox, &QCheckBox::clicked, this, &CGetMyCollectionDlg::slotSetOnlyNew);

    loginEdit = new QLineEdit(this);
    loginEdit->setGeometry(10, 95, 180, 25);
    // The login last stored for this collection is filled in.
    if (file)
        loginEdit->setText(file->doc.options.value(OptionKeys::colnectLogin));

    abortButton = new QPushButton(t(QStringLiteral("Abort")), this);
    abortButton->setGeometry(470, 140, 80, 25);
    connect(abortButton, &QPushButton::clicked, this, &CGetMyCollectionDlg::onAbort);
    startButton = new QPushButton(t(QStringLiteral("Start")), this);
    startButton->setGeometry(380, 140, 80, 25);
    connect(startButton, &QPushButton::clicked, this, &CGetMyCollectionDlg::onStart);
}

void CGetMyCollectionDlg::applyStyles()
{
    // Without a style the controls keep Qt's default look.
    if (!settings || !settings->style)
        return;
    const CAppStyle* style = settings->style;
    style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
    style->setWidgetStyle(settingsButton, DLG_MANAGER, WT_BUTTON);
    for (QLabel* label : {progressLabel, loginLabel, indexLabel, localizationLabel})
        style->setWidgetStyle(label, DLG_MANAGER, WT_LABEL);
    style->setWidgetStyle(indexCombo, DLG_MANAGER, WT_COMBO);
    style->setWidgetStyle(languageCombo, DLG_MANAGER, WT_COMBO);
    progressBar->setStyleSheet(style->sheetProgress);
    style->setWidgetStyle(onlyNewBox, DLG_MANAGER, WT_CHECKBOX);
    style->setWidgetStyle(wishListBox, DLG_MANAGER, WT_CHECKBOX);
    style->setWidgetStyle(loginEdit, DLG_MANAGER, WT_EDIT);
    style->setWidgetStyle(abortButton, DLG_MANAGER, WT_CANCEL_BUTTON);
    style->setWidgetStyle(startButton, DLG_MANAGER, WT_OK_BUTTON);
}

void CGetMyCollectionDlg::loadScripts()
{
    // The old script connection goes before the clear, so emptying and refilling sends no index to
    // the script.
    indexCombo->disconnect(script);
    indexCombo->clear();
    parser = CParserTools::loadParsers(settings);
    script->setScript(parser);
    script->setTypeOperation(ParserParts::colnectSection());
    if (!parser.sections.isEmpty())
        indexCombo->addItems(script->getParserIndex());

    QString storedParser;
    QString storedIndex;
    QString storedLanguage;
    // Only the index and language of the stored choice are used; its parser part is ignored, since
    // this dialog always uses the colnect section. value() reads without inserting the key.
    CAddDlg::splitParsersName(file ? file->doc.options.value(OptionKeys::parsersName) : QString(), storedParser,
                              storedIndex, storedLanguage);
    // An empty or unlisted stored index selects the first category.
    const int position =
        storedIndex.isEmpty() ? -1 : indexCombo->findText(storedIndex, Qt::MatchExactly | Qt::MatchCaseSensitive);
    indexCombo->setCurrentIndex(position >= 0 ? position : 0);
    // Connected only now, so that restoring the choice requests nothing.
    connect(indexCombo, qOverload<int>(&QComboBox::currentIndexChanged), script,
            [this](int) { script->setFieldsColnect(indexCombo->currentText()); });
    slotParserSel(storedLanguage);
}

void CGetMyCollectionDlg::slotParserSel(QString language)
{
    // Both old connections go first, so each call leaves exactly one of each.
    languageCombo->disconnect(this);
    languageCombo->disconnect(script);
    languageCombo->clear();
    languageCombo->addItems(script->getParserLang());
    // The category is passed directly, because the index combo's change signal does not fire when
    // the restored entry is the first one.
    script->setFieldsColnect(indexCombo->currentText());
    connect(languageCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CGetMyCollectionDlg::slotParserSelLang);
    connect(languageCombo, qOverload<int>(&QComboBox::currentIndexChanged), script,
            [this](int) { script->setLang(languageCombo->currentText()); });
    // The language setters fire only when the selection moves off the first entry, which the
    // refill selected. The explicit slotParserSelLang call stores the choice either way.
    const int position = languageCombo->findText(language, Qt::MatchExactly | Qt::MatchCaseSensitive);
    languageCombo->setCurrentIndex(position >= 0 ? position : 0);
    slotParserSelLang(0);
}

void CGetMyCollectionDlg::slotParserSelLang(int)
{
    if (!file)
        return;
    // An option, not an edit: the collection is not marked modified.
    file->doc.options.insert(OptionKeys::parsersName, ParserParts::colnectSection() + QLatin1String(kSeparator)
                                                          + indexCombo->currentText() + QLatin1String(kSeparator)
                                                          + languageCombo->currentText());
}

void CGetMyCollectionDlg::setControlsEnabled(bool enabled)
{
    // The abort button is not in the list, so it stays usable while a run is under way.
    for (QWidget* w : std::initializer_list<QWidget*>{indexCombo, languageCombo, settingsButton, loginEdit,
                                                      startButton, onlyNewBox, wishListBox})
        w->setEnabled(enabled);
}

void CGetMyCollectionDlg::enableControls()
{
    // completionState goes back to 0 whenever the controls return after a refused start or an
    // error.
    completionState = 0;
    setControlsEnabled(true);
}

void CGetMyCollectionDlg::onStart()
{
    // Controls are disabled at once and are re-enabled on every path that does not start the run.
    setControlsEnabled(false);
    if (!file) {
        enableControls();
        return;
    }
    // A parser settings object without a parent is built only to read the field mapping. It is
    // deleted on every path before the run starts or the start is refused.
    auto* mapping = new CParserSettings(file, QString(), nullptr, false);
    QString linksId;
    // The first mapping row named "Links" gives the id of the field that holds the links.
    for (const dataType& row : qAsConst(mapping->dataList))
        if (row.name == QLatin1String(kLinksName)) {
            linksId = row.idName;
            break;
        }

    // A mapped field counts only when it exists and holds text; otherwise linksFieldIndex keeps
    // its earlier value.
    if (!linksId.isEmpty()) {
        const int field = file->indexByFieldID(linksId);
        if (field >= 0 && isTextField(file->doc.fields.at(field).type))
            linksFieldIndex = field;
    } else if (file->indexByFieldID(QLatin1String(kLinksId)) >= 0) {
        // There is no mapping row, but the collection has a field with id "links", so the user may
        // set the default mapping.
        const int answer = CInfoDlgWin::showCustomMessageBox(t(QStringLiteral("Question")),
                                                             t(QStringLiteral("Links field is not set!")),
                                                             t(QStringLiteral("Set Default")), settings, this,
                                                             t(QStringLiteral("Cancel")));
        // Answer 0 is the "Set Default" button. For example, a record "a[,]Links[,]x" among the
        // [#]-separated records becomes "a[,]Links[,]links". Only the first such record changes,
        // and onStart runs again to read the repaired mapping. With no such record the start goes
        // on without a links field.
        if (answer == 0) {
            QStringList records =
                file->doc.options.value(OptionKeys::parserSetting).split(QLatin1String(kSeparator), Qt::KeepEmptyParts);
            for (QString& record : records) {
                QStringList pieces = record.split(QLatin1String(kPieceSeparator), Qt::KeepEmptyParts);
                if (pieces.size() != 3 || pieces.at(1) != QLatin1String(kLinksName))
                    continue;
                // The mapping writes itself back when destroyed; the repaired records go on top.
                delete mapping;
                pieces[2] = QLatin1String(kLinksId);
                record = pieces.join(QLatin1String(kPieceSeparator));
                file->doc.options.insert(OptionKeys::parserSetting, records.join(QLatin1String(kSeparator)));
                onStart();
                return;
            }
        }
    } else if (mode == SyncMode) {
        CInfoDlgWin::showInfoMessageBox(t(QStringLiteral("Error")), t(QStringLiteral("Links field is missing!")),
                                        settings, this);
        delete mapping;
        enableControls();
        return;
    } else if (onlyNew) {
        // In import mode with only new items wanted, the user may import everything instead, which
        // unchecks the box.
        const int answer = CInfoDlgWin::showCustomMessageBox(t(QStringLiteral("Question")),
                                                             t(QStringLiteral("Links field is missing!")),
                                                             t(QStringLiteral("Continue")), settings, this,
                                                             t(QStringLiteral("Cancel")));
        if (answer != 0) {
            delete mapping;
            enableControls();
            return;
        }
        onlyNew = false;
        onlyNewBox->setChecked(false);
    }

    delete mapping;
    // Sync and only-new imports need a text links field. Without one, however the checks above
    // ended, the controls return and nothing starts.
    if (linksFieldIndex == -1 && (mode == SyncMode || onlyNew)) {
        enableControls();
        return;
    }
    // The login is stored as an option before the script starts.
    file->doc.options.insert(OptionKeys::colnectLogin, loginEdit->text());
    script->setSyncColnect(ParserParts::colnectSection(), indexCombo->currentText(), languageCombo->currentText(),
                           loginEdit->text(), wishListBox->isChecked());
}

QString CGetMyCollectionDlg::linksValue(CDataFile::slinedata* item) const
{
    // Empty when no links field is set, the item is null, the index lies beyond its values, or the
    // slot is null.
    if (!item || linksFieldIndex < 0 || linksFieldIndex >= item->values.size())
        return QString();
    const void* slot = item->values.at(linksFieldIndex);
    return slot ? *static_cast<const QString*>(slot) : QString();
}

void CGetMyCollectionDlg::checkLinks(QStringList ids)
{
    // The script's list of entry ids is answered with the ids still to fetch.
    script->setCheckedLink(entriesToFetch(ids));
}

QStringList CGetMyCollectionDlg::entriesToFetch(QStringList ids)
{
    // Example in sync mode: ids A and B, and items with keys A, X, A in collection order. Visited
    // from the last, the third item matches A and uses it up. X is not wanted and is queued for
    // deletion. The first item's A was already matched and is skipped, neither counted nor
    // deleted. Only B is left to fetch; an id whose count has not reached zero stays with all its
    // occurrences.
    if (checksLinks()) {
        // Multisets, not list searches: a collection and a list of 50,000 entries each stay
        // linear. Items are visited last first; a key counts once per list occurrence.
        QHash<QString, int> remaining;
        for (const QString& id : qAsConst(ids))
            ++remaining[id];
        QSet<QString> matched;
        const QVector<CDataFile::slinedata*>& items = file->doc.items;
        for (int i = items.size() - 1; i >= 0; --i) {
            const QString key = script->keyColnectLinks(linksValue(items.at(i)));
            if (matched.contains(key))
                continue;
            auto it = remaining.find(key);
            if (it != remaining.end()) {
                matched.insert(key);
                if (--it.value() == 0)
                    remaining.erase(it);
            } else if (mode == SyncMode) {
                // Import mode keeps unmatched items.
                pendingDeletes.insert(items.at(i));
            }
        }
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const QString& id) { return !remaining.contains(id); }),
                  ids.end());
        // keptLinks counts the links texts of every item that survives, for getFields to skip
        // entries already present.
        keptLinks.clear();
        for (CDataFile::slinedata* item : items)
            if (!pendingDeletes.contains(item))
                ++keptLinks[linksValue(item)];
    }
    // Without link checks every id is fetched.
    return ids;
}

void CGetMyCollectionDlg::finishDetailSearch(bool blocked)
{
    // A true value only blocks; false delivers one entry's details.
    if (blocked)
        return;
    const presStruct pres = script->getPres();
    parsedImages = pres.images;
    parsedValues = pres.fields;
    getFields();
}

void CGetMyCollectionDlg::getFields()
{
    // An entry whose Links value an item already holds is dropped. Since each new item is counted
    // below, a second delivery of the same entry is dropped too.
    if (checksLinks() && keptLinks.contains(parsedValues.value(QLatin1String(kLinksName)))) {
        parsedValues.clear();
        parsedImages.clear();
        return;
    }
    // The base class builds newItem with an empty key list; when none is built, the entry is
    // skipped.
    CParserTools::getFields(QString());
    if (!newItem)
        return;
    // The item is only queued; the collection gets it in commitPending. newItem is cleared so the
    // queue alone refers to it.
    pendingAdds.append(newItem);
    if (checksLinks())
        ++keptLinks[linksValue(newItem)];
    newItem = nullptr;
}

void CGetMyCollectionDlg::commitPending()
{
    // Nothing happens without a collection or with both queues empty, so a second call after
    // success changes nothing.
    if (!file || (pendingDeletes.isEmpty() && pendingAdds.isEmpty()))
        return;
    QVector<CDataFile::slinedata*>& items = file->doc.items;
    if (!pendingDeletes.isEmpty()) {
        // Deletions rebuild the list in one pass, keeping the order of the remaining items, and
        // free each deleted item's data before deleting it.
        QVector<CDataFile::slinedata*> kept;
        kept.reserve(items.size());
        for (CDataFile::slinedata* item : qAsConst(items)) {
            if (pendingDeletes.contains(item)) {
                file->freeDataLine(item);
                delete item;
            } else {
                kept.append(item);
            }
        }
        items.swap(kept);
    }
    // New items go after all existing ones, in arrival order.
    for (CDataFile::slinedata* item : qAsConst(pendingAdds))
        items.append(item);
    pendingDeletes.clear();
    pendingAdds.clear();
    // keptLinks is cleared with the queues, since its counts describe this run.
    keptLinks.clear();
}

void CGetMyCollectionDlg::slotOpenParserSet()
{
    // Its destruction stores the mapping, whichever way it was closed.
    CParserSettings dialog(file, script->getParserSel(ParserParts::colnectSection()), this, false);
    CModalSeam::exec(&dialog);
}

void CGetMyCollectionDlg::progressSync(int value, QString text)
{
    progressLabel->setText(text);
    progressBar->setValue(value);
}

void CGetMyCollectionDlg::messageSuccessful(QString)
{
    // Queued changes are applied before the window closes.
    commitPending();
    completionState = 1;
    if (window)
        window->close();
}

void CGetMyCollectionDlg::error(QString message)
{
    // After an error the controls return so another start can be made; queued changes stay queued.
    CInfoDlgWin::showInfoMessageBox(t(QStringLiteral("Error")), message, settings, this);
    enableControls();
}

void CGetMyCollectionDlg::onAbort()
{
    // Any run is stopped first; a nonzero completionState becomes -1, and one of 0 stays 0.
    script->abort();
    if (completionState != 0)
        completionState = -1;
    if (window)
        window->close();
}

void CGetMyCollectionDlg::slotSetOnlyNew(bool checked)
{
    // onStart reads this flag and may clear it.
    onlyNew = checked;
}
