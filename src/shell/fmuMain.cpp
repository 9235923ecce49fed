#include "fmuMain.h"

#include "Logo.h"
#include "LogoPicture.h"
#include "Page.h"
#include "TabControl.h"
#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/Version.h"
#include "common/settings/ControlParams.h"
#include "common/settings/Language.h"
#include "common/settings/ParamStore.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/PasteCheckEdit.h"
#include "driver/ConnectionKinds.h"
#include "driver/Driver.h"
#include "fmuAbout.h"
#include "fmuTabbedPage.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString FormName = QStringLiteral("fmMain");
constexpr int DesignWidth = 745;
constexpr int DesignHeight = 510;
// The size a first start opens at (then at most the screen's available area): the largest
// pages (the fiscal receipt operations page needs 1029 x 801 at the standard font) with the
// group list, the band, the tabs and the result panel around them. A fixed size, so that the
// start does not lay out every page to find it.
constexpr int FirstStartWidth = 1250;
constexpr int FirstStartHeight = 1000;
constexpr int ListDesignWidth = 165;
constexpr int ListMinWidth = 14;
constexpr int SplitterMinSize = 60;
constexpr int SplitterMaxSize = 200;
constexpr int ListItemHeight = 22;
constexpr int BandHeight = 41;
constexpr int InfoHeight = 86;
constexpr int PasswordMaxLength = 100;
constexpr int MaxPasteLength = 1024;
const QColor BandColor(0, 124, 176);

quint32 SystemTickCount()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<quint32>(timer.elapsed());
}

TfmMain::TTickCount& TickCountSource()
{
    static TfmMain::TTickCount source = SystemTickCount;
    return source;
}

// The page object name of a page class: "TfmFNOperation" -> "fmFNOperation".
QString PageObjectName(const TPage* page)
{
    QString name = QString::fromLatin1(page->metaObject()->className());
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    return name;
}

// Text of the password field: at most 1024 characters and an integer.
void CheckPasswordText(const QString& text)
{
    if (text.size() > MaxPasteLength)
        RaiseError(GetRes(QStringLiteral("Некорректное значение в поле \"Password\"")));
    StrToInt(text);
}

// The site of the group pages: every page fills it, shown or not, as a page aligned to its
// parent's client area does. A page is thus laid out at its full size the moment it is shown,
// also while the page shown before is still visible (a layout that shares the site among its
// visible pages would first give each half of it: a page that does not fit half the site would
// show its scroll bars for one painting pass and be painted again without them). The site
// needs what its visible pages need.
class TSiteLayout : public QLayout {
public:
    explicit TSiteLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~TSiteLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    TSiteLayout(const TSiteLayout&) = delete;
    TSiteLayout& operator=(const TSiteLayout&) = delete;

    void addItem(QLayoutItem* item) override { FItems.append(item); }
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
    }
    QSize sizeHint() const override { return Needed(&QLayoutItem::sizeHint); }
    QSize minimumSize() const override { return Needed(&QLayoutItem::minimumSize); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const QRect area = contentsRect();
        for (QLayoutItem* item : std::as_const(FItems)) {
            if (QWidget* page = item->widget())
                page->setGeometry(area); // hidden pages too
            else
                item->setGeometry(area);
        }
    }

private:
    QSize Needed(QSize (QLayoutItem::*size)() const) const
    {
        QSize needed(0, 0);
        for (const QLayoutItem* item : FItems)
            if (!item->isEmpty())
                needed = needed.expandedTo((item->*size)());
        const QMargins margins = contentsMargins();
        return needed + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }

    QList<QLayoutItem*> FItems;
};

// Reports an operation that is not a page's (the driver's settings dialog) to the result panel.
class TNotifiedOperation {
public:
    TNotifiedOperation() { PageNotifier().DoChange(ctStart); }
    ~TNotifiedOperation() { PageNotifier().DoChange(ctStop); }
    TNotifiedOperation(const TNotifiedOperation&) = delete;
    TNotifiedOperation& operator=(const TNotifiedOperation&) = delete;
};

} // namespace

void TfmMain::SetTickCount(TTickCount tickCount)
{
    TickCountSource() = tickCount ? std::move(tickCount) : TTickCount(SystemTickCount);
}

TfmMain::TfmMain(const std::vector<TPageGroup>& groups, QWidget* parent)
    : TBaseForm(parent), FPages(std::make_unique<TPages>())
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Тест драйвера"));
    CreateControls();
    resize(DesignWidth, DesignHeight);
    RunGuarded([&] { FormCreate(groups); });
}

TfmMain::~TfmMain()
{
    edtPassword->removeEventFilter(this);
    RunGuarded([this] { SaveParams(); });
    FPage = nullptr;
    // Workers call the driver object: every one has ended before the pages and the driver go.
    RunGuarded([this] { FPages->StopWorkers(); });
    FPages.reset();
    FreeDriver();
    PageNotifier().setOnChange(nullptr);
}

void TfmMain::CreateControls()
{
    using namespace Layouting;

    MainMenu = Named(new QMenuBar(this), "MainMenu");
    QMenu* miFile = Named(MainMenu->addMenu(QStringLiteral("Файл")), "miFile");
    miShowProperties = Named(miFile->addAction(QStringLiteral("Свойства драйвера...")), "miShowProperties");
    miFile->addSeparator();
    miExit = Named(miFile->addAction(QStringLiteral("В&ыход")), "miExit");
    QMenu* miLanguage = Named(MainMenu->addMenu(QStringLiteral("Язык")), "miLanguage");
    miRussian = Named(miLanguage->addAction(QStringLiteral("Русский")), "miRussian");
    miEnglish = Named(miLanguage->addAction(QStringLiteral("English")), "miEnglish");
    auto* languages = new QActionGroup(this);
    for (QAction* item : {miRussian, miEnglish}) {
        item->setCheckable(true);
        languages->addAction(item);
    }
    miRussian->setChecked(true);
    QMenu* miHelp = Named(MainMenu->addMenu(QStringLiteral("Справка")), "miHelp");
    miAbout = Named(miHelp->addAction(QStringLiteral("О программе...")), "miAbout");

    Panel1 = Named(new QWidget(this), "Panel1");
    Panel1->setFixedHeight(BandHeight);
    Panel1->setAutoFillBackground(true);
    QPalette band = Panel1->palette();
    band.setColor(QPalette::Window, BandColor);
    Panel1->setPalette(band);
    Image1 = NewLabel(Panel1, "Image1");
    static_assert(BandHeight - 12 == LogoPicture::Height);
    Image1->setPixmap(LumidorBandLogo());
    Row {st, Image1}.margins(6).attachTo(Panel1);

    pnlMain = Named(new QWidget(this), "pnlMain");
    Splitter = Named(new QSplitter(Qt::Horizontal, pnlMain), "Splitter");
    ListBox = NewListBox(Splitter, "ListBox");
    ListBox->setMinimumWidth(ListMinWidth);
    pnlSite = Named(new QWidget(Splitter), "pnlSite");
    new TSiteLayout(pnlSite);
    Splitter->addWidget(ListBox);
    Splitter->addWidget(pnlSite);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({ListDesignWidth, DesignWidth - ListDesignWidth});

    pnlInfo = Named(new QWidget(pnlMain), "pnlInfo");
    pnlInfo->setFixedHeight(InfoHeight);
    edtResult = NewOutputEdit(pnlInfo, "edtResult");
    edtInput = NewOutputEdit(pnlInfo, "edtInput");
    edtOutput = NewOutputEdit(pnlInfo, "edtOutput");
    edtTime = NewOutputEdit(pnlInfo, "edtTime");
    edtOperator = NewOutputEdit(pnlInfo, "edtOperator");
    edtPassword = Named(new TPasteCheckEdit(pnlInfo), "edtPassword");
    edtPassword->setMaxLength(PasswordMaxLength);
    btnProperties
        = NewButton(pnlInfo, "btnProperties", QStringLiteral("Настройка свойств"), [this] { ShowProperties(true); });
    btnClose = NewButton(pnlInfo, "btnClose", QStringLiteral("Закрыть"), [this] { close(); });
    for (QPushButton* button : {btnProperties, btnClose})
        button->setMinimumWidth(button->sizeHint().width() + 12);
    for (QLineEdit* narrow : {edtTime, edtOperator, static_cast<QLineEdit*>(edtPassword)})
        narrow->setFixedWidth(90);
    Grid {
        {QStringLiteral("Результат:"), edtResult, QStringLiteral("Время:"), edtTime, btnProperties},
        {QStringLiteral("Передано:"), edtInput, QStringLiteral("Оператор:"), edtOperator, btnClose},
        {QStringLiteral("Принято:"), edtOutput, QStringLiteral("Пароль:"), edtPassword},
    }
        .stretchColumn(1)
        .margins(4)
        .spacing(3)
        .attachTo(pnlInfo);

    Column {
        Splitter,
        pnlInfo,
    }
        .margins(0)
        .spacing(0)
        .attachTo(pnlMain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(Panel1);
    layout->addWidget(pnlMain);

    Bind(ListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < GroupCount())
            ShowPage(FGroups[static_cast<size_t>(row)]);
    });
    Bind(Splitter, &QSplitter::splitterMoved, this, [this] {
        const int width = ListBox->width();
        const int allowed
            = qMax(ListBox->minimumWidth(), SplitterCanResize(width) ? qMax(width, SplitterMinSize) : SplitterMaxSize);
        if (allowed != width)
            Splitter->setSizes({allowed, Splitter->width() - allowed - Splitter->handleWidth()});
    });
    Bind(edtPassword, &QLineEdit::textChanged, this, [this] { PasswordChanged(); });
    SetNumberKeyFilter(edtPassword);
    edtPassword->installEventFilter(this);
    Bind(miShowProperties, &QAction::triggered, this, [this] { ShowProperties(false); });
    Bind(miExit, &QAction::triggered, this, [this] { close(); });
    Bind(miRussian, &QAction::triggered, this, [this] { ChooseLanguage(QStringLiteral("RU")); });
    Bind(miEnglish, &QAction::triggered, this, [this] { ChooseLanguage(QStringLiteral("EN")); });
    Bind(miAbout, &QAction::triggered, this, [this] { ShowAboutBox(this); });
}

void TfmMain::FormCreate(const std::vector<TPageGroup>& groups)
{
    PageNotifier().setOnChange([this](TPageNotifier* sender, TChangeType change) { PagesChanged(sender, change); });
    // The pages made after the start read the copy of the settings that the start read.
    FStoreKept.emplace();
    CreatePages(groups);
    FitListBox();
    InitializePages();
    // From now on a page gets, when it is made, what the start gave the pages made by then.
    FPages->SetOnMade([this](TPage* page) { PageMade(page); });
    LoadParams();
    edtPassword->setPasteCheck(CheckPasswordText);
    SetAppTitle(windowTitle() + QStringLiteral(" кассовой техники"));
    UpdateCaption();
    UpdateLanguage();
    ShowDriverPassword();
}

void TfmMain::CreatePages(const std::vector<TPageGroup>& groups)
{
    // Every group and every page has its place in the list from the start; a page itself is
    // made when it is first needed (its group is shown, or it is looked up), or else while the
    // program waits for the user once the window is up.
    for (const TPageGroup& group : groups) {
        TfmTabbedPage* page = AddTabbedPage(group.caption);
        const int first = FPages->Count();
        // The group's tabs and sheets are made when the group is first shown or its pages are
        // made (see AddSheetsLater).
        page->AddSheetsLater(static_cast<int>(group.pages.size()));
        int tab = 0;
        for (const TPageFactory& create : group.pages)
            AddTabItem(page, tab++, create);
        const int end = FPages->Count();
        page->SetPageMaker([this, first, end] {
            for (int i = first; i < end; ++i)
                FPages->Items(i);
        });
    }
    // Qt asks to polish every new widget soon; a page is polished when it is first shown, so
    // the pages nobody looks at never pay for it.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
}

TfmTabbedPage* TfmMain::AddTabbedPage(const QString& caption)
{
    auto* group = new TfmTabbedPage(pnlSite);
    const int number = ListBox->count() + 1;
    group->setObjectName(
        number == 1 ? QStringLiteral("fmTabbedPage") : QStringLiteral("fmTabbedPage_%1").arg(number - 1));
    group->setWindowTitle(caption);
    FPages->InsertItem(group);
    group->hide();
    pnlSite->layout()->addWidget(group);
    auto* item = new QListWidgetItem(QStringLiteral("  %1. %2").arg(number, 2, 10, QLatin1Char('0')).arg(caption));
    item->setSizeHint(QSize(0, ListItemHeight));
    ListBox->addItem(item);
    FGroups.push_back(group);
    return group;
}

void TfmMain::AddTabItem(TfmTabbedPage* group, int tab, const TPageFactory& factory)
{
    FPages->InsertLater(factory.pageClass, [group, tab, create = factory.create] {
        // The page's widgets are built before it joins the window: it is moved in once, whole.
        TPage* page = create(nullptr);
        if (page->objectName().isEmpty())
            page->setObjectName(PageObjectName(page));
        group->PageControl()->setTabText(tab, page->windowTitle());
        group->PlacePage(group->PageControl()->widget(tab), page);
        return page;
    });
}

void TfmMain::PageMade(TPage* page)
{
    // What the start does for every page, in the same order: Initialize, the combo boxes to
    // their first item, the stored values.
    page->Initialize();
    ResetComboBoxes(page);
    if (auto store = OpenParamsForRead())
        LoadControlParams(FormName, this, *store, page);
}

void TfmMain::FitListBox()
{
    // Group names are shown whole: the list never gets narrower than the longest one.
    int longest = 0;
    for (int i = 0; i < ListBox->count(); ++i)
        longest = qMax(longest, ListBox->fontMetrics().horizontalAdvance(ListBox->item(i)->text()));
    const int width = qMax(
        ListMinWidth, longest + 2 * ListBox->frameWidth() + 12 + ListBox->verticalScrollBar()->sizeHint().width());
    ListBox->setMinimumWidth(width);
    Splitter->setSizes({qMax(ListDesignWidth, width), DesignWidth - qMax(ListDesignWidth, width)});
}

void TfmMain::InitializePages()
{
    // The pages made by now: the groups (the other pages are made later, see PageMade).
    for (int i = 0; i < FPages->Count(); ++i)
        if (FPages->Made(i))
            FPages->Items(i)->Initialize();
}

TfmTabbedPage* TfmMain::Group(int index) const
{
    return index >= 0 && index < GroupCount() ? FGroups[static_cast<size_t>(index)] : nullptr;
}

void TfmMain::LoadParams()
{
    ResetComboBoxes(this);
    int pageIndex = 0;
    int tabIndex = 0;
    if (auto store = OpenParamsForRead()) {
        FLoading = true;
        const auto loaded = qScopeGuard([this] { FLoading = false; });
        LoadControlParams(FormName, this, *store);
        auto read = [&store](const char* name, int& value) {
            bool ok = false;
            const int stored = store->value(QLatin1String(name)).toInt(&ok);
            if (ok)
                value = stored;
            return ok;
        };
        if (read("PageIndex", pageIndex) && (pageIndex < 0 || pageIndex >= ListBox->count()))
            pageIndex = 0;
        read("TabIndex", tabIndex);
        // Without a stored size the window opens as at a first start.
        int width = FirstStartWidth, height = FirstStartHeight, top = y(), left = x();
        read("MPWidth", width);
        read("MPHeigth", height);
        read("MPTop", top);
        read("MPLeft", left);
        // A stored size or position never takes the window past the screen's available area.
        QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
        QRect bounds(left, top, qMax(minimumWidth(), qMin(width, area.width())),
            qMax(minimumHeight(), qMin(height, area.height())));
        FitRectToScreen(bounds, area);
        resize(bounds.size());
        move(bounds.topLeft());
        int maximized = 0;
        if (read("MPMaximized", maximized) && maximized != 0) {
            PlaceWindow(); // the bounds it returns to when it is restored
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    } else {
        resize(FirstStartWidth, FirstStartHeight);
    }
    SelectGroup(pageIndex);
    SetTab(tabIndex);
}

void TfmMain::SaveParams()
{
    // A window closed before every page was made makes the others now, so that every page's
    // values are stored, as after any other start. Should one fail to be made, the pages not
    // made keep the values stored for them.
    RunGuarded([this] {
        while (FPages->MakeNext()) { }
    });
    FStoreKept.reset();
    auto store = OpenParamsForWrite();
    if (!store)
        return;
    SaveControlParams(FormName, this, *store);
    store->setValue(QStringLiteral("PageIndex"), ListBox->currentRow());
    store->setValue(QStringLiteral("TabIndex"), GetTabIndex());
    // A maximised window keeps the bounds it returns to, and a mark that it was maximised
    // (stored only then).
    const bool maximized = isMaximized();
    const QRect bounds = maximized ? normalGeometry() : QRect(pos(), size());
    store->setValue(QStringLiteral("MPWidth"), bounds.width());
    store->setValue(QStringLiteral("MPHeigth"), bounds.height());
    store->setValue(QStringLiteral("MPTop"), bounds.y());
    store->setValue(QStringLiteral("MPLeft"), bounds.x());
    if (maximized)
        store->setValue(QStringLiteral("MPMaximized"), 1);
    else
        store->remove(QStringLiteral("MPMaximized"));
    FlushParams(*store);
}

void TfmMain::SelectGroup(int index)
{
    if (index < 0 || index >= GroupCount())
        return;
    {
        const QSignalBlocker blocker(ListBox);
        ListBox->setCurrentRow(index);
    }
    ShowPage(FGroups[static_cast<size_t>(index)]);
}

void TfmMain::ShowPage(TPage* page)
{
    if (page == FPage)
        return;
    if (FPage)
        FPage->UpdateObject();
    page->show();
    page->UpdatePage();
    if (FPage)
        FPage->hide();
    FPage = page;
    UpdateListBox();
}

int TfmMain::GetTabIndex() const
{
    const TfmTabbedPage* group = Group(ListBox->currentRow());
    return group ? group->ActiveTab() : 0;
}

void TfmMain::SetTab(int index)
{
    TfmTabbedPage* group = Group(ListBox->currentRow());
    if (group && index >= 0 && index < group->TabCount())
        group->SetActiveTab(index);
}

bool TfmMain::SplitterCanResize(int newWidth) { return newWidth <= SplitterMaxSize; }

void TfmMain::UpdateListBox()
{
    if (FPage)
        ListBox->setMaximumWidth(qMax(ListBox->minimumWidth(), width() - FPage->minimumWidth() - 20));
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    UpdateListBox();
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    RunGuarded([this] { FPages->StopWorkers(); });
    TBaseForm::closeEvent(event);
}

void TfmMain::showEvent(QShowEvent* event)
{
    if (!FPlaced) {
        FPlaced = true;
        if (!isMaximized())
            PlaceWindow();
        FPrepareAfterPaint = true;
    }
    TBaseForm::showEvent(event);
}

void TfmMain::paintEvent(QPaintEvent* event)
{
    TBaseForm::paintEvent(event);
    if (FPrepareAfterPaint) {
        FPrepareAfterPaint = false;
        PlaceAgainWhenFramed(this, [this] { PlaceWindow(); });
        StartPreparingPages();
    }
}

void TfmMain::StartPreparingPages()
{
    // Once the window has been painted, the pages not made yet are made, and the pages not
    // shown yet prepared, one at a time while the program waits for the user, so that the
    // first visit of a group costs little more than any other; input is handled between two.
    auto* prepare = new QTimer(this);
    FPrepare = prepare;
    Bind(prepare, &QTimer::timeout, this, [this, prepare] {
        if (FPages->MakeNext())
            return;
        for (TfmTabbedPage* group : FGroups)
            if (group->PrepareNextPage())
                return;
        FStoreKept.reset(); // every page has read its values
        FPagesReady = true;
        prepare->stop();
        prepare->deleteLater();
    });
    if (!FPages->AnyBusy())
        prepare->start(0);
}

void TfmMain::PlaceWindow()
{
    // Whatever position was stored, the window opens centred in the screen's available area.
    PlaceFramedWindow(this, minimumSize());
}

void TfmMain::PagesChanged(TPageNotifier* sender, TChangeType changeType)
{
    try {
        // No page is made while an operation runs (it may process window messages). Whether
        // one runs is asked of the pages, not counted from the reports: an operation's start
        // and end reports need not pair (an end may be reported twice, a start inside another).
        if (FPrepare && FPages) {
            if (FPages->AnyBusy())
                FPrepare->stop();
            else if (!FPrepare->isActive())
                FPrepare->start(0);
        }
        if (changeType == ctStart) {
            sender->TakeKeptResult(); // a result kept by an operation that never ended
            FTickCount = TickCountSource()();
            for (QLineEdit* edit : {edtInput, edtOutput, edtTime, edtOperator})
                edit->clear();
            ShowResultText({});
            // An operation that starts inside another one lets the other's driver lock go
            // meanwhile, as every wait for window messages does.
            const TFendrixUnlock unlock;
            QCoreApplication::processEvents();
        } else {
            // A failure the operation kept wins over the follow-up calls it made afterwards.
            std::optional<TPageResult> result = sender->TakeKeptResult();
            if (!result) {
                const TDriverRef driver = Driver();
                result = TPageResult {driver->ResultCode(), driver->ResultCodeDescription(), driver->ECRInput(),
                    driver->ECROutput(), driver->OperatorNumber()};
            }
            edtInput->setText(result->input);
            edtOutput->setText(result->output);
            ShowResultText(QStringLiteral("(%1) %2").arg(result->code).arg(result->description));
            edtTime->setText(
                QStringLiteral("%1 %2").arg(TickCountSource()() - FTickCount).arg(GetRes(QStringLiteral("мс"))));
            edtOperator->setText(QString::number(result->operatorNumber));
            UpdateCaption();
        }
    } catch (...) {
        // The panel keeps what was written before the error.
    }
}

void TfmMain::ShowResultText(const QString& text)
{
    // A long result is read from its start, the code first; the tooltip shows it whole,
    // wrapped to the screen.
    edtResult->setText(text);
    edtResult->setCursorPosition(0);
    edtResult->setToolTip(text.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

void TfmMain::UpdateCaption()
{
    const QString base
        = QStringLiteral("Тест драйвера кассовой техники ") + GetFileVersionInfoStr() + QStringLiteral(" (64-bit)");
    const TDriverRef driver = Driver();
    QString caption = base;
    switch (driver->ConnectionType()) {
    case ConnectionKind::Serial:
        caption += QStringLiteral(" [Serial: COM%1 Baudrate %2]")
                       .arg(driver->ComNumber())
                       .arg(IntToBaudRate(driver->BaudRate()));
        break;
    case ConnectionKind::RemoteSerial:
    case ConnectionKind::RemoteSerial2:
        caption += QStringLiteral(" [DCOM:%1 COM%2 Baudrate %3]")
                       .arg(driver->ComputerName())
                       .arg(driver->ComNumber())
                       .arg(IntToBaudRate(driver->BaudRate()));
        break;
    case ConnectionKind::TCPSocket:
        caption += QStringLiteral(" [TCP: %1: %2]").arg(driver->IPAddress()).arg(driver->TCPPort());
        break;
    default: break;
    }
    setWindowTitle(caption);
}

void TfmMain::UpdateLanguage()
{
    const bool english = GetLanguage() == QLatin1String("EN");
    miEnglish->setChecked(english);
    miRussian->setChecked(!english);
}

void TfmMain::ChooseLanguage(const QString& lang)
{
    SetLanguage(lang);
    (lang == QLatin1String("EN") ? miEnglish : miRussian)->setChecked(true);
    Dialogs().message(TMsgIcon::Information, GetRes(QStringLiteral("Внимание")),
        GetRes(QStringLiteral("Для измения языка необходимо перезапустить приложение")), TMsgButtons::Ok,
        TMsgResult::Ok);
}

void TfmMain::ShowDriverPassword() { edtPassword->setText(QString::number(Driver()->Password())); }

void TfmMain::PasswordChanged()
{
    // A stored text that is not a number (the key filter lets "." through) is ignored when
    // restoring: the field then shows the driver's password and the start goes on.
    int password = 0;
    try {
        password = StrToInt(edtPassword->text());
    } catch (const EError&) {
        if (FLoading)
            return;
        throw;
    }
    Driver()->setPassword(password);
}

void TfmMain::ShowProperties(bool fromButton)
{
    const TNotifiedOperation operation;
    Driver()->ShowProperties();
    if (fromButton) {
        ShowDriverPassword();
        if (FPage)
            FPage->UpdatePage();
    }
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPassword) {
        // The paste shortcut goes to the field's checked paste before the digits filter sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            edtPassword->checkedPaste();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                RunGuarded([this] { ShowDriverPassword(); });
        }
    }
    return TBaseForm::eventFilter(watched, event);
}
