#include "fmuMain.h"

#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/Version.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// The step that the home button and the window's first showing lead to after the start.
const TPageClass JobChoiceClass("TfmSelectWorkType");

constexpr int DesignWidth = 730;
constexpr int DesignHeight = 458;
constexpr int BottomHeight = 66;
// The room the largest step of the program's table (the work mode step) needs at the standard
// font, for a window whose steps are made later.
constexpr QSize StepRoom(730, 580);

QFrame* MakeBevel(QWidget* parent, const char* name)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

// The images of the home and settings buttons, drawn in the palette's text colour.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3C, 0x5A, 0x8C));
    draw(painter);
    return QIcon(pixmap);
}

QIcon HomeIcon()
{
    return DrawnIcon([](QPainter& p) {
        p.drawPolygon(QPolygonF({{32, 6}, {60, 32}, {52, 32}, {52, 58}, {38, 58}, {38, 42}, {26, 42}, {26, 58},
            {12, 58}, {12, 32}, {4, 32}}));
    });
}

QIcon SettingsIcon()
{
    // A gear: a disc with eight teeth, the hole cleared (drawn, not united as paths: the same
    // picture for a fraction of the work).
    return DrawnIcon([](QPainter& p) {
        p.drawEllipse(QPointF(32, 32), 20, 20);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(32, 32);
            p.rotate(i * 45);
            p.drawRect(QRectF(-6, -29, 12, 12));
            p.restore();
        }
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QPointF(32, 32), 8, 8);
    });
}

QToolButton* MakeImageButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    return button;
}

} // namespace

namespace wizard {

QString MainCaption(bool x5Mode)
{
    QString caption = QStringLiteral("Морантис ") + GetModuleVersion() + QStringLiteral(" (64-bit)");
    if (x5Mode)
        caption += QStringLiteral(" [X5]");
    return caption;
}

TfmMain::TfmMain(const QList<TStepInfo>& steps, const QString& programFolder, TStepsMade made)
    : FPages(std::make_unique<TParamPages>())
{
    setObjectName(QStringLiteral("fmMain"));
    Controller().SetMainWindow(this);
    // Only the presence of the marker file counts; its contents are never read.
    const QString folder = programFolder.isEmpty() ? GetModulePath() : programFolder;
    Controller().X5Mode = QFile::exists(QDir(folder).filePath(QStringLiteral("X5.ini")));
    setWindowTitle(MainCaption(Controller().X5Mode));
    CreateControls();

    FIndex = -1;
    if (made == TStepsMade::WithTheWindow || steps.isEmpty()) {
        for (const TStepInfo& step : steps)
            AddPage(step);
    } else {
        AddPage(steps.first());
        FLater = steps.mid(1);
        Grow(StepRoom);
    }
    Controller().CurrentPage = FPages->GetItem(0);
    PlaceWindow();
}

void TfmMain::MakeSteps()
{
    for (const TStepInfo& step : std::exchange(FLater, {}))
        AddPage(step);
}

TfmMain::~TfmMain()
{
    TController& controller = Controller();
    controller.CurrentPage = nullptr;
    // The steps go first: each stops and waits for its background work, which may use
    // the global driver object, before that object is freed.
    FPages.reset();
    wizard::FreeDriver();
    if (controller.MainWindow() == this)
        controller.SetMainWindow(nullptr);
}

void TfmMain::CreateControls()
{
    pnlTop = new QLabel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    pnlTop->setFont(titleFont);
    pnlTop->setAutoFillBackground(true);
    pnlTop->setBackgroundRole(QPalette::Base);
    pnlTop->setContentsMargins(16, 10, 16, 10);

    pnlSite = new QWidget(this);
    pnlSite->setObjectName(QStringLiteral("pnlSite"));
    FSiteLayout = new QStackedLayout(pnlSite);
    FSiteLayout->setContentsMargins(0, 0, 0, 0);

    bvl1 = MakeBevel(this, "bvl1");
    bvl2 = MakeBevel(this, "bvl2");

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(BottomHeight);

    btnHome = MakeImageButton(pnlBottom, "btnHome", HomeIcon(), QStringLiteral("Вернуться в начало"));
    btnMenu = MakeImageButton(pnlBottom, "btnMenu", SettingsIcon(), QStringLiteral("Настройки драйвера"));
    auto* tools = new QHBoxLayout(pnlBottom);
    tools->setContentsMargins(12, 0, 12, 0);
    tools->addWidget(btnHome);
    tools->addWidget(btnMenu);
    tools->addStretch();

    // The navigation buttons sit in a panel of their own, centred on every resize.
    pnlButtons = new QWidget(pnlBottom);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnPrev = new QPushButton(QStringLiteral("< Назад"), pnlButtons);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnNext = new QPushButton(QStringLiteral("Далее >"), pnlButtons);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    for (QPushButton* button : {btnPrev, btnNext})
        button->setMinimumSize(110, 32);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    pnlButtons->adjustSize();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(bvl1);
    layout->addWidget(pnlSite, 1);
    layout->addWidget(bvl2);
    layout->addWidget(pnlBottom);

    Bind(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    Bind(btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    Bind(btnHome, &QToolButton::clicked, this, [this] { btnHomeClick(); });
    Bind(btnMenu, &QToolButton::clicked, this, [this] { btnMenuClick(); });

    resize(DesignWidth, DesignHeight);
    layout->activate();
    CentreButtons();
}

void TfmMain::AddPage(const TStepInfo& step)
{
    TParamPage* page = FPages->Add(step.Create());
    page->setWindowTitle(step.Caption);
    page->setWindowFlags(Qt::Widget);
    // Each step is shown in a scroll area of its own: a step larger than the window scrolls
    // inside it, so that no step keeps the window from fitting a small screen.
    auto* holder = new QScrollArea(pnlSite);
    holder->setFrameShape(QFrame::NoFrame);
    holder->setWidgetResizable(true);
    holder->setWidget(page);
    FSiteLayout->addWidget(holder);
    page->hide();
    // The window grows to fit the largest step; the first showing keeps it within the screen.
    Grow(page->sizeHint().expandedTo(page->minimumSize()));
}

void TfmMain::Grow(QSize need)
{
    const QSize site = pnlSite->size();
    const QSize grow(std::max(0, need.width() - site.width()), std::max(0, need.height() - site.height()));
    if (!grow.isNull()) {
        resize(size() + grow);
        layout()->activate();
    }
}

QScrollArea* TfmMain::Holder(const TParamPage* page) const
{
    for (QWidget* w = page ? page->parentWidget() : nullptr; w && w != pnlSite; w = w->parentWidget())
        if (auto* holder = qobject_cast<QScrollArea*>(w))
            return holder;
    return nullptr;
}

void TfmMain::ShowPage(int index)
{
    EnableNext(true);
    EnablePrev(true);
    EnableHome(true);
    EnableSettings(true);
    TParamPage* page = FPages->GetItem(index);
    if (!page)
        return;
    if (index != FIndex) {
        TParamPage* old = FPages->GetItem(FIndex);
        FSiteLayout->setCurrentWidget(Holder(page));
        page->show();
        pnlTop->setText(page->windowTitle());
        // The step's show handler: an error is shown and the rest of the handler skipped.
        RunGuarded([page] { page->FormShow(); });
        if (old && old != page)
            old->hide();
        FIndex = index;
    }
    EnablePrev(index != 0);
}

void TfmMain::PlaceWindow()
{
    // No larger than the area: a step that needs more room scrolls.
    PlaceFramedWindow(this, minimumSizeHint());
}

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!FPlaced) {
        FPlaced = true;
        PlaceWindow();
        FCheckPlaceAfterPaint = true;
    }
    Controller().NextPageClass = JobChoiceClass;
    ShowPage(0);
}

void TfmMain::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!FCheckPlaceAfterPaint)
        return;
    FCheckPlaceAfterPaint = false;
    PlaceAgainWhenFramed(this, [this] { PlaceWindow(); });
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    FPages->CloseEvent();
    QWidget::closeEvent(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CentreButtons();
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    // "Далее >" is the default button: Enter that no control took acts as its click.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Next();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfmMain::CentreButtons()
{
    if (!pnlButtons)
        return;
    pnlButtons->move((width() - pnlButtons->width()) / 2, (BottomHeight - pnlButtons->height()) / 2);
}

void TfmMain::EnableNext(bool value)
{
    if (btnNext->isEnabled() != value)
        btnNext->setEnabled(value);
}

void TfmMain::EnablePrev(bool value)
{
    if (btnPrev->isEnabled() != value)
        btnPrev->setEnabled(value);
}

void TfmMain::EnableHome(bool value) { btnHome->setEnabled(value); }

void TfmMain::EnableSettings(bool value) { btnMenu->setEnabled(value); }

void TfmMain::Next()
{
    if (btnNext->isEnabled())
        btnNext->click();
}

void TfmMain::Home()
{
    MakeSteps();
    Controller().NextPageClass = JobChoiceClass;
    ShowPage(0);
}

TParamPage* TfmMain::FindPageByClass(const TPageClass& pageClass) const
{
    const_cast<TfmMain*>(this)->MakeSteps(); // a step looked up is made
    return FPages->PageByClass(pageClass);
}

void TfmMain::btnNextClick()
{
    MakeSteps();
    TController& controller = Controller();
    TParamPage* old = controller.CurrentPage;
    if (old)
        old->Next(); // an error ends the click here: the window stays on the step
    int index = FPages->IndexOfClass(controller.NextPageClass);
    if (index < 0)
        index = 0;
    TParamPage* page = FPages->GetItem(index);
    if (!page)
        return;
    controller.CurrentPage = page;
    page->PrevPage = old;
    ShowPage(index);
}

void TfmMain::btnPrevClick()
{
    MakeSteps();
    TController& controller = Controller();
    TParamPage* current = controller.CurrentPage;
    if (current)
        current->Prev();
    int index = current ? FPages->IndexOf(current->PrevPage) : -1;
    if (index < 0)
        index = 0;
    controller.CurrentPage = FPages->GetItem(index);
    ShowPage(index);
}

void TfmMain::btnHomeClick()
{
    MakeSteps();
    if (TParamPage* current = Controller().CurrentPage)
        current->Home();
    Controller().Home();
    Controller().CurrentPage = FPages->GetItem(0);
}

void TfmMain::btnMenuClick()
{
    TFendrix& driver = wizard::Driver();
    driver.Disconnect();
    driver.ShowProperties();
}

} // namespace wizard
