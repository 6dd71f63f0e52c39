/*
 * Runs the "Add" dialog. A 200 ms timer watches the title and code edits. Once both have stayed
 * unchanged for four ticks, it passes them to the Script host for the parser, index and language
 * chosen in the three combos. Script answers through signals: searchResult fills the list row by
 * row while thumbnails download, statusMes shows a single line, blockInterface(false) leads to the
 * field mapping, and detailFailed goes back to searching. fillGeneration, filling, addRequested
 * and closed are shared by these handlers, so a fill interrupted by newer results, a double click,
 * Auto-Add or a close stops without mixing rows. The parser choice is restored from, and saved to,
 * the collection's parsersName option.
 */
#include "adddlg.h"

#include "appsettings.h"
#include "appstyle.h"
#include "dialogplacement.h"
#include "infodlg.h"
#include "modalseam.h"
#include "netwait.h"
#include "optionkeys.h"
#include "parserparts.h"
#include "parsersettings.h"
#include "script.h"
#include "translate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kWidth = 870;
constexpr int kHeight = 410;
// With kStableTicks of 4, a search fires at the fourth unchanged tick after a change is seen,
// about 800 ms after the texts stop changing.
constexpr int kTypingTickMs = 200;
constexpr int kStableTicks = 4;
// A detail page of the older kind of parser that has not answered by then never will.
constexpr int kPageTimeoutMs = 20000;
const char* const kGoodreads = "Goodreads";
// Joins the parser, index and language of the stored choice; splitParsersName splits on it.
const char* const kSeparator = "[#]";
// Typed text stays clear of the "X" button that sits inside the edit's right end.
const char* const kEditPadding = " QWidget { padding: 0px 22px 0px 0px; }";

} // namespace

// The content is made as a child of this window, so Qt deletes it with the window; the content
// reaches the window through parentWidget() for its title, size and closing.
CAddDlgWin::CAddDlgWin(CDataFile* file, CAppSettings* settings, QWidget* parent)
    : CHostDialog(parent)
{
    ASCreateWindow(this);
    content = new CAddDlg(file, settings, this);
}

void CAddDlgWin::closeEvent(QCloseEvent* event)
{
    // A close can come while the content waits for a download in a loop of its own; the modal
    // loop returns only once that wait ends, and what the wait brings must not make an item then.
    content->windowClosed();
    CHostDialog::closeEvent(event);
}

// Widgets are built, styled and placed before anything is connected. loadScripts then fills the
// combos and wires their signals. The typing timer starts only after the stored choice is
// restored.
CAddDlg::CAddDlg(CDataFile* dataFile, CAppSettings* appSettings, QWidget* parent)
    : CParserTools(parent)
{
    // The script host gets no Qt parent; the destructor deletes it.
    script = new Script(dataFile, nullptr);
    file = dataFile;
    settings = appSettings;
    translator = settings ? settings->translator : nullptr;
    setMouseTracking(true);

    buildWidgets();
    initStyle();
    placeWidgets();

    connect(autoAddButton, &QToolButton::clicked, this, &CAddDlg::OnAdd);
    connect(manualButton, &QToolButton::clicked, this, &CAddDlg::OnManual);
    connect(settingsButton, &QToolButton::clicked, this, &CAddDlg::slotOpenParserSet);
    connect(searchDiscButton, &QToolButton::clicked, this, &CAddDlg::OnSearch);
    // A clear button only empties its edit; the next tick hides the button and, with both texts
    // empty and no fill running, empties the list.
    connect(titleClearButton, &QPushButton::clicked, titleEdit, &QLineEdit::clear);
    connect(codeClearButton, &QPushButton::clicked, codeEdit, &QLineEdit::clear);
    connect(resultList, &QListWidget::itemDoubleClicked, this, &CAddDlg::OnItemDoubleClicked);
    connect(script, &Script::searchResult, this, &CAddDlg::searchResult);
    connect(script, &Script::statusMes, this, &CAddDlg::statusMes);
    // blockInterface with false is taken as the end of a detail download, see finish.
    connect(script, &Script::blockInterface, this, &CAddDlg::finish);
    connect(script, &Script::detailFailed, this, &CAddDlg::detailFailed);

    loadScripts();
    searchTimerId = startTimer(kTypingTickMs);

    // The host window keeps a title and a close button only.
    if (QWidget* window = parentWidget())
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                               | Qt::WindowCloseButtonHint);
}

CAddDlg::~CAddDlg()
{
    stopTypingTimer();
    delete script;
}

QString CAddDlg::t(const QString& text) const
{
    // Without a translator the text is shown as written.
    return translator ? translator->t(text) : text;
}

void CAddDlg::buildWidgets()
{
    // Every label text passes through t() before the label is made.
    auto label = [this](const char* text) { return new QLabel(t(QLatin1String(text)), this); };
    titleLabel = label("Title");
    titleEdit = new QLineEdit(this);
    titleClearButton = new QPushButton(QStringLiteral("X"), this);
    codeLabel = label("Code");
    codeEdit = new QLineEdit(this);
    codeClearButton = new QPushButton(QStringLiteral("X"), this);
    // NoFocus keeps the caret in the edit when an "X" is clicked. The arrow cursor replaces the
    // edit's text cursor over the button. Each button starts hidden because tick shows it only
    // while its edit holds text.
    for (QPushButton* clear : {titleClearButton, codeClearButton}) {
        clear->setFocusPolicy(Qt::NoFocus);
        clear->setCursor(Qt::ArrowCursor);
        clear->hide();
    }

    resultList = new QListWidget(this);
    // The 64 px thumbnails fit the 68 px rows that searchResult gives each result.
    resultList->setIconSize(QSize(64, 64));
    resultList->setMovement(QListView::Static);
    resultList->setSpacing(1);
    resultList->setWordWrap(true);
    resultList->setMinimumHeight(64);

    // Without settings the icon paths are the bare file names.
    const QString images = settings ? settings->resourceImagesFolder : QString();
    auto toolButton = [this, &images](const char* text, const char* icon) {
        auto* button = new QToolButton(this);
        button->setText(t(QLatin1String(text)));
        button->setIcon(QIcon(images + QLatin1String(icon)));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return button;
    };
    autoAddButton = toolButton("Auto-Add", "badd.png");
    manualButton = toolButton("Manual", "badd.png");
    searchDiscButton = toolButton("Search on disc", "badd.png");
    searchDiscButton->hide();

    infoFromLabel = label("Get info from:");
    parserCombo = new QComboBox(this);
    indexLabel = label("Search Index");
    indexCombo = new QComboBox(this);
    localizationLabel = label("Localization");
    languageCombo = new QComboBox(this);
    settingsButton = new QToolButton(this);
    settingsButton->setIcon(QIcon(images + QStringLiteral("manager.png")));
    settingsButton->setToolTip(t(QStringLiteral("Settings")));
}

void CAddDlg::initStyle()
{
    if (settings && settings->style) {
        const CAppStyle* style = settings->style;
        style->setWidgetStyle(this, DLG_MANAGER, WT_DIALOG);
        for (QToolButton* b : {autoAddButton, manualButton, searchDiscButton, settingsButton})
            style->setWidgetStyle(b, DLG_MANAGER, WT_BUTTON);
        for (QLineEdit* e : {titleEdit, codeEdit}) {
            style->setWidgetStyle(e, DLG_MANAGER, WT_EDIT);
            // The padding is appended to the sheet the style just set instead of replacing it.
            e->setStyleSheet(e->styleSheet() + QLatin1String(kEditPadding));
        }
        for (QLabel* l : {titleLabel, codeLabel, infoFromLabel, localizationLabel})
            style->setWidgetStyle(l, DLG_MANAGER, WT_LABEL);
        style->setWidgetStyle(parserCombo, DLG_MANAGER, WT_COMBO);
        style->setWidgetStyle(languageCombo, DLG_MANAGER, WT_COMBO);
        style->setWidgetStyle(resultList, DLG_MANAGER, WT_LIST);
        style->setWidgetStyle(indexLabel, DLG_MANAGER, WT_LABEL);
        style->setWidgetStyle(indexCombo, DLG_MANAGER, WT_COMBO);
        titleClearButton->setStyleSheet(style->sheetLinkButton);
        codeClearButton->setStyleSheet(style->sheetLinkButton);
    } else {
        // Without a style only the padding is set, so typed text still stays clear of the "X"
        // buttons.
        for (QLineEdit* e : {titleEdit, codeEdit})
            e->setStyleSheet(QLatin1String(kEditPadding));
    }

    dlgTitle = t(QStringLiteral("Add"));
    // Minimum and maximum are the same size, so the window cannot be resized.
    resize(kWidth, kHeight);
    if (QWidget* window = parentWidget()) {
        window->setWindowTitle(dlgTitle);
        window->setMinimumSize(kWidth, kHeight);
        window->setMaximumSize(kWidth, kHeight);
        window->resize(kWidth, kHeight);
        centreOverOwner(window);
    }
}

void CAddDlg::placeWidgets()
{
    // Bottom-row positions come from the height, which initStyle has already set to kHeight. With
    // 410 the tool buttons start at y 350 and the combos at y 369.
    const int h = height();
    titleLabel->setGeometry(10, 5, 200, 24);
    titleEdit->setGeometry(10, 30, 420, 24);
    codeLabel->setGeometry(440, 5, 420, 24);
    // The "X" buttons below use these geometries. The title edit spans x 10 to 429, so its button
    // goes to x 429 + 1 - 22 = 408, y 32, 20 by 20 px, inside the 22 px padding that kEditPadding
    // leaves.
    codeEdit->setGeometry(440, 30, 420, 24);
    // Each "X" sits inside its edit, 22 px from the right end and 2 px below the top.
    for (auto pair : {qMakePair(titleEdit, titleClearButton), qMakePair(codeEdit, codeClearButton)})
        pair.second->setGeometry(pair.first->geometry().right() + 1 - 22, pair.first->y() + 2, 20, 20);
    resultList->setGeometry(10, 60, 850, 250);
    autoAddButton->setGeometry(10, h - 60, 120, 44);
    manualButton->setGeometry(140, h - 60, 120, 44);
    searchDiscButton->setGeometry(270, h - 60, 120, 44);
    infoFromLabel->setGeometry(275, h - 65, 120, 24);
    parserCombo->setGeometry(275, h - 41, 170, 25);
    indexLabel->setGeometry(460, h - 65, 120, 24);
    indexCombo->setGeometry(460, h - 41, 170, 25);
    localizationLabel->setGeometry(645, h - 65, 120, 24);
    languageCombo->setGeometry(645, h - 41, 170, 25);
    settingsButton->setGeometry(830, h - 41, 30, 25);
    // The clear buttons lie over their edits and must stay on top of them.
    titleClearButton->raise();
    codeClearButton->raise();
}

void CAddDlg::splitParsersName(const QString& value, QString& parser, QString& index, QString& language)
{
    // All three outputs are cleared first, so any other part count yields three empty texts. An
    // empty value splits into one empty part and lands there too.
    parser.clear();
    index.clear();
    language.clear();
    // A three-part example: "A[#]B[#]C" gives parser A, index B and language C.
    const QStringList parts = value.split(QLatin1String(kSeparator), Qt::KeepEmptyParts);
    if (parts.size() == 3) {
        parser = parts.at(0);
        index = parts.at(1);
        language = parts.at(2);
    } else if (parts.size() == 2) {
        // The older form named only Colnect's category, wrapped in eight characters before it and
        // one after.
        parser = ParserParts::colnectSection();
        const QString& first = parts.at(0);
        // For example, a first part of 12 characters yields its characters 8 to 10; one of 9 or
        // fewer yields an empty index.
        index = first.size() > 9 ? first.mid(8, first.size() - 9) : QString();
        language = parts.at(1);
    }
}

void CAddDlg::connectChoice()
{
    // Keeps the script's operation on the shown parser whenever the parser combo changes.
    // loadScripts connects this before restoring the selection, so the restore reaches the script
    // too.
    connect(parserCombo, qOverload<int>(&QComboBox::currentIndexChanged), script,
            [this](int) { script->setTypeOperation(parserCombo->currentText()); });
}

void CAddDlg::loadScripts()
{
    // Connections of an earlier load go first, so that nothing runs twice per change.
    for (QComboBox* combo : {parserCombo, languageCombo, indexCombo}) {
        combo->disconnect(this);
        combo->disconnect(script);
    }
    // Cleared only after disconnecting, so emptying the combo saves and requests nothing.
    parserCombo->clear();

    // With no parser sections the controls are disabled. This also stops tick from searching,
    // since tick checks the parser combo.
    parser = CParserTools::loadParsers(settings);
    script->setScript(parser);
    if (!parser.sections.isEmpty()) {
        enableUI();
        parserCombo->addItems(script->getParserList());
    } else {
        disableUI();
    }

    // Read through the inserting operator: the key exists from now on, possibly empty.
    const QString stored = file ? file->doc.options[OptionKeys::parsersName] : QString();
    QString parserName;
    QString index;
    QString language;
    splitParsersName(stored, parserName, index, language);
    // An empty stored value selects the first parser. A stored name not in the list gives
    // findText's -1.
    const int position = stored.isEmpty() ? 0 : parserCombo->findText(parserName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    connectChoice();
    // slotParserSel(int) is connected only after this, so restoring does not reset language and
    // index or overwrite the stored choice.
    parserCombo->setCurrentIndex(position);
    connect(parserCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, qOverload<int>(&CAddDlg::slotParserSel));
    // Restores the stored index and language, then wires the save handlers.
    slotParserSel(index, language);
}

// Called by loadScripts. It fills the language and index lists for the current parser and selects
// the stored entries, or the first ones when they are not listed. Only then does it connect
// slotParserSave and the script's language and index setters, so the restore itself saves and
// requests nothing. For the kGoodreads parser the language list stays empty here.
void CAddDlg::slotParserSel(QString sIndex, QString item)
{
    const QString parserName = parserCombo->currentText();
    script->setTypeOperation(parserName);
    languageCombo->clear();
    if (parserName != QLatin1String(kGoodreads))
        languageCombo->addItems(script->getParserLang());
    indexCombo->clear();
    indexCombo->addItems(script->getParserIndex());
    const int language = languageCombo->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    languageCombo->setCurrentIndex(language < 0 ? 0 : language);
    const int index = indexCombo->findText(sIndex, Qt::MatchExactly | Qt::MatchCaseSensitive);
    indexCombo->setCurrentIndex(index < 0 ? 0 : index);
    // The index setter is called directly because the connection that would call it does not exist
    // yet.
    script->setFieldsColnect(indexCombo->currentText());

    for (QComboBox* combo : {parserCombo, languageCombo, indexCombo})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAddDlg::slotParserSave);
    connect(languageCombo, qOverload<int>(&QComboBox::currentIndexChanged), script,
            [this](int) { script->setLang(languageCombo->currentText()); });
    connect(indexCombo, qOverload<int>(&QComboBox::currentIndexChanged), script,
            [this](int) { script->setFieldsColnect(indexCombo->currentText()); });
}

// Runs when the user picks another parser. The kGoodreads parser gets the single language ".Com";
// any other parser gets the script's languages. The first language is selected, the index combo
// shows its first entry after the refill, and the new choice is stored at once.
void CAddDlg::slotParserSel(int)
{
    const QString parserName = parserCombo->currentText();
    script->setTypeOperation(parserName);
    languageCombo->clear();
    if (parserName == QLatin1String(kGoodreads))
        languageCombo->addItem(QStringLiteral(".Com"));
    else
        languageCombo->addItems(script->getParserLang());
    indexCombo->clear();
    indexCombo->addItems(script->getParserIndex());
    languageCombo->setCurrentIndex(0);
    slotParserSave(0);
}

void CAddDlg::slotParserSave(int)
{
    // A new choice searches the same texts again at the next steady tick.
    searchedTitle.clear();
    searchedCode.clear();
    // Without a collection nothing is stored, but the cleared texts still force a new search.
    if (!file)
        return;
    // An option, not an edit: the collection is not marked modified, the value goes with the
    // next save.
    file->doc.options.insert(OptionKeys::parsersName, parserCombo->currentText() + QLatin1String(kSeparator)
                                                          + indexCombo->currentText() + QLatin1String(kSeparator)
                                                          + languageCombo->currentText());
}

void CAddDlg::timerEvent(QTimerEvent* event)
{
    // Only the typing timer's id is handled here; any other timer goes to the base class.
    if (event->timerId() == searchTimerId)
        tick();
    else
        CParserTools::timerEvent(event);
}

void CAddDlg::stopTypingTimer()
{
    // An id of -1 means no timer runs, so a second call kills nothing.
    if (searchTimerId != -1)
        killTimer(searchTimerId);
    searchTimerId = -1;
}

void CAddDlg::tick()
{
    // A disabled parser combo marks a download under way or no parsers loaded; the texts are then
    // neither watched nor searched.
    if (!parserCombo->isEnabled())
        return;
    const QString title = titleEdit->text();
    const QString code = codeEdit->text();
    titleClearButton->setVisible(!title.isEmpty());
    codeClearButton->setVisible(!code.isEmpty());
    // Emptying both edits empties the list, unless a fill is still adding rows.
    if (title.isEmpty() && code.isEmpty() && !filling)
        resultList->clear();

    // Counting example with kStableTicks of 4: a tick that sees a change resets the count and
    // returns. The next four unchanged ticks count 1 to 4, and the fourth starts the search. The
    // count stops growing at 1000.
    if (title == lastTitle && code == lastCode) {
        if (stableTicks <= 999)
            ++stableTicks;
    } else {
        stableTicks = 0;
        lastTitle = title;
        lastCode = code;
        return;
    }
    if (stableTicks < kStableTicks)
        return;
    // Texts already searched are not sent again; slotParserSave and detailFailed clear the
    // searched pair to allow it.
    if (title == searchedTitle && code == searchedCode)
        return;
    searchedTitle = title;
    searchedCode = code;
    // searchStarted tells a fill still running that a newer search was sent. takenWithoutSearch
    // stays true only when neither text has two characters, e.g. a one-letter title and an empty
    // code.
    searchStarted = true;
    takenWithoutSearch = true;
    if (title.size() > 1 || code.size() > 1) {
        takenWithoutSearch = false;
        // During a fill the rows already shown stay until the new results arrive.
        if (!filling)
            showLine(t(QStringLiteral("Searching online ...")));
        checkOnCurenParser(title, code);
    }
}

void CAddDlg::checkOnCurenParser(const QString& title, const QString& code)
{
    // All three combo texts go with the typed texts, so the search uses the choice shown at this
    // tick.
    script->setNameAndCode(title, code, parserCombo->currentText(), indexCombo->currentText(),
                           languageCombo->currentText());
}

void CAddDlg::windowClosed()
{
    // closed makes searchResult, statusMes, OnAdd, detailFailed, finish and getFields return at
    // once.
    closed = true;
    stopTypingTimer();
    // A fill waiting for a thumbnail stops when its wait ends.
    ++fillGeneration;
    filling = false;
    addRequested = false;
    script->endRequests();
}

void CAddDlg::showLine(const QString& text)
{
    resultList->clear();
    resultList->addItem(text);
}

void CAddDlg::clearResults()
{
    resultList->clear();
    resultIds.clear();
    resultImages.clear();
    resultTexts.clear();
    resultThumbs.clear();
}

// The ids drive the loop; where the name or image list is shorter than the ids, the rows it lacks
// are skipped.
void CAddDlg::searchResult(QStringList images, QStringList names, QStringList ids)
{
    if (closed)
        return;
    // The texts were changed to something too short to search after this search was sent: its
    // rows answer a question nobody asks any more.
    if (takenWithoutSearch) {
        clearResults();
        return;
    }
    // The number of this fill, compared after each thumbnail download.
    const quint64 generation = ++fillGeneration;
    searchStarted = false;
    resultIds = ids;
    resultImages = images;
    resultTexts = names;
    resultThumbs.clear();
    resultList->clear();
    filling = true;
    addRequested = false;

    for (int i = 0; i < ids.size(); ++i) {
        // tick sent a newer search while a thumbnail was downloading, so the fill stops. The
        // "Searching online ..." line stays if it is the only row. Otherwise the rows are replaced
        // by that line when either text is long enough.
        if (searchStarted) {
            const bool onlySearching = resultList->count() == 1
                                       && resultList->item(0)->text() == t(QStringLiteral("Searching online ..."));
            if (!onlySearching) {
                clearResults();
                if (titleEdit->text().size() > 1 || codeEdit->text().size() > 1)
                    resultList->addItem(t(QStringLiteral("Searching online ...")));
            }
            break;
        }
        // A double click during the fill ends it; the add runs after the loop.
        if (addRequested)
            break;
        if (i >= names.size() || i >= images.size())
            continue;
        // The thumbnail download lets events through: ticks, clicks and newer results run here.
        const QPixmap thumb = script->getImagePixmap(images.at(i));
        // A newer fill, an add or a close moved the number on. This fill returns without touching
        // the list or filling, which now belong to whichever moved it.
        if (generation != fillGeneration)
            return;
        // Backslashes are removed from the shown name.
        auto* row = new QListWidgetItem(QIcon(thumb), QString(names.at(i)).remove(QLatin1Char('\\')));
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        row->setSizeHint(QSize(480, 68));
        resultList->addItem(row);
        resultThumbs.append(thumb);
    }

    // A double click that came during the fill adds the row that is current when the fill ends, if
    // that row maps to a result id.
    filling = false;
    if (addRequested) {
        addRequested = false;
        const int r = resultList->currentRow();
        if (r >= 0 && r < resultIds.size())
            OnAdd();
    }
}

void CAddDlg::statusMes(QString message)
{
    // Messages are dropped when empty, after a close, or while the typed texts were too short to
    // search.
    if (message.isEmpty() || takenWithoutSearch || closed)
        return;
    showLine(t(message));
}

void CAddDlg::OnAdd()
{
    if (closed)
        return;
    // The controls stay disabled until the item arrives or detailFailed enables them. The typing
    // timer stops so that no search starts in the meantime.
    disableUI();
    stopTypingTimer();
    // A fill still adding rows would put them under the download line.
    ++fillGeneration;
    filling = false;
    const int r = resultList->currentRow();
    // With no row chosen, or one beyond the ids, Auto-Add falls back to a manual item made from
    // the typed texts.
    if (r < 0 || r >= resultIds.size()) {
        OnManual();
        return;
    }
    script->addWebId(resultIds.at(r));
    showLine(t(QStringLiteral("Downloading item info ...")));
    // Only the kGoodreads parser gets a time limit, scaled by CNetWait. When it expires a failure
    // is reported, unless an item was made by then.
    if (parserCombo->currentText() == QLatin1String(kGoodreads))
        QTimer::singleShot(CNetWait::scaled(kPageTimeoutMs), this, &CAddDlg::ppageTimeout);
}

void CAddDlg::OnItemDoubleClicked(QListWidgetItem*)
{
    // A double click during a fill only notes the wish; searchResult carries it out when its loop
    // ends.
    if (filling) {
        addRequested = true;
        return;
    }
    const int r = resultList->currentRow();
    if (r >= 0 && r < resultIds.size())
        OnAdd();
}

void CAddDlg::ppageTimeout()
{
    detailFailed(t(QStringLiteral("Unable to connect and get data!")));
}

void CAddDlg::detailFailed(const QString& message)
{
    // A resultCode of 0 or more means an item has already been made, so a late failure report,
    // such as the time limit of a page that did answer, is ignored.
    if (resultCode >= 0 || closed)
        return;
    CInfoDlgWin::showInfoMessageBox(t(QStringLiteral("Error")), message, settings, this);
    resultList->clear();
    // The same texts are searched again at the next steady tick, and the typing timer restarts if
    // OnAdd stopped it.
    searchedTitle.clear();
    searchedCode.clear();
    if (searchTimerId == -1)
        searchTimerId = startTimer(kTypingTickMs);
    enableUI();
}

void CAddDlg::finish(bool b)
{
    // true only blocks the interface; false is taken as the details being ready to map onto the
    // fields named by the chosen key list.
    if (b || closed)
        return;
    getFields(chosenKeyList());
}

void CAddDlg::dropItem()
{
    // Frees the collection data of an item made earlier but not taken, then the item itself;
    // without one nothing happens.
    if (!newItem)
        return;
    if (file)
        file->freeDataLine(newItem);
    delete newItem;
    newItem = nullptr;
}

void CAddDlg::closeWindow()
{
    // When the parent is the CAddDlgWin, closing it runs its closeEvent and so windowClosed.
    if (QWidget* window = parentWidget())
        window->close();
    else
        close();
}

void CAddDlg::getFields(QString str)
{
    if (closed)
        return;
    // Set first, so failure reports arriving from here on are ignored.
    resultCode = FoundItem;
    const presStruct pres = script->getPres();
    parsedImages = pres.images;
    parsedValues = pres.fields;
    // A second delivery replaces the first item instead of leaking it.
    dropItem();
    CParserTools::getFields(str);
    // A picture that no field of the collection takes is not missed.
    pictureFailures = picturesPlaced ? pres.imageFailures : QStringList();
    closeWindow();
    emit signalNextStep();
}

void CAddDlg::getFields()
{
    // Maps with an empty key list.
    getFields(QString());
}

void CAddDlg::OnManual()
{
    stopTypingTimer();
    // Without a collection the window stays open and nothing is made.
    if (!file)
        return;
    dropItem();
    pictureFailures.clear();
    newItem = makeDefaultItem();
    const QString title = titleEdit->text();
    const QString code = codeEdit->text();
    const QVector<CDataFile::sdtype>& fields = file->doc.fields;
    // Only text-holding fields with a value slot are filled, and only where a typed text exists. A
    // field with id "title" gets the title and one with id "id" gets the code. Every other value
    // keeps what makeDefaultItem put there.
    for (int f = 0; f < fields.size() && f < newItem->values.size(); ++f) {
        const CDataFile::EntryTypes type = CDataFile::EntryTypes(fields.at(f).type);
        const bool holdsText = type == CDataFile::ET_STRING || type == CDataFile::ET_TEXT || type == CDataFile::ET_CATEGORY;
        if (!holdsText || !newItem->values[f])
            continue;
        // For these three types the slot is read as a QString.
        QString& value = *static_cast<QString*>(newItem->values[f]);
        if (fields.at(f).fieldID == QLatin1String("title") && !title.isEmpty())
            value = title;
        else if (fields.at(f).fieldID == QLatin1String("id") && !code.isEmpty())
            value = code;
    }
    resultCode = ManualItem;
    closeWindow();
}

void CAddDlg::OnSearch()
{
    // Closes without making an item.
    resultCode = SearchOnDisc;
    closeWindow();
}

void CAddDlg::OnExit()
{
    stopTypingTimer();
    closeWindow();
}

void CAddDlg::OnHide()
{
    if (QWidget* window = parentWidget())
        window->showMinimized();
}

QString CAddDlg::getNameIdParse(int& index)
{
    // Sections are matched by name against goodreadsSection(); the first match wins.
    for (int i = 0; i < parser.sections.size(); ++i) {
        if (parser.sections.at(i).name == ParserParts::goodreadsSection()) {
            index = i;
            return parserCombo->currentText() + QLatin1Char('(') + languageCombo->currentText() + QLatin1Char(')');
        }
    }
    return QString();
}

QString CAddDlg::chosenKeyList()
{
    const QString parserName = parserCombo->currentText();
    // Any parser other than kGoodreads gets its key list from the script. The kGoodreads parser
    // takes the third part of its section, or empty when the section has fewer parts or does not
    // exist.
    if (parserName != QLatin1String(kGoodreads))
        return script->getParserSel(parserName);
    int index = -1;
    if (getNameIdParse(index).isEmpty() || index < 0)
        return QString();
    const QStringList& parts = parser.sections.at(index).parts;
    return parts.size() > 2 ? parts.at(2) : QString();
}

void CAddDlg::slotOpenParserSet()
{
    // Its destruction stores the mapping, whichever way it was closed.
    CParserSettings dialog(file, chosenKeyList(), this, false);
    CModalSeam::exec(&dialog);
}

void CAddDlg::enableUI()
{
    // The index combo and the settings button are not in this list and keep their state.
    for (QWidget* w : std::initializer_list<QWidget*>{titleEdit, codeEdit, autoAddButton, manualButton, searchDiscButton,
                                                      resultList, parserCombo, languageCombo, titleClearButton,
                                                      codeClearButton})
        w->setEnabled(true);
}

void CAddDlg::disableUI()
{
    for (QWidget* w : std::initializer_list<QWidget*>{titleEdit, codeEdit, autoAddButton, manualButton, searchDiscButton,
                                                      resultList, parserCombo, languageCombo, titleClearButton,
                                                      codeClearButton})
        w->setEnabled(false);
}

void CAddDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without a style nothing is drawn here.
    if (!settings || !settings->style)
        return;
    settings->style->drawMainDlg(painter, this, DLG_MESSAGE, false);
    settings->style->setTitleStyle(painter, DLG_MESSAGE);
}

void CAddDlg::resizeEvent(QResizeEvent* event)
{
    ASProcessResizeEvent(this, event);
}

void CAddDlg::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->pos();
    dragging = true;
    // The grab keeps move events coming while the cursor leaves the widget during a drag.
    grabMouse();
}

void CAddDlg::mouseMoveEvent(QMouseEvent* event)
{
    // The window moves by the cursor's offset from the press point. Because the widget moves with
    // the window, the press point ends under the cursor again and the next offset starts from
    // zero.
    if (!dragging || event->pos() == pressPos)
        return;
    QWidget* window = this->window();
    window->move(window->x() + event->pos().x() - pressPos.x(), window->y() + event->pos().y() - pressPos.y());
}

void CAddDlg::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
    releaseMouse();
}
