#pragma once
// The wizard's window: a title panel, the area of the shown step and the navigation
// buttons. It creates every step of the step table into a list that owns them (the program:
// the first step with the window, the others once the window is up, see TStepsMade).
#include "wizard/framework/ParamPage.h"
#include "wizard/framework/StepTable.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace wizard {

// Zelvik's main window has the same class name: the wizard's lives in this namespace.
class TfmMain : public QWidget {
    Q_OBJECT
public:
    // When the steps are made: all with the window; or the first with the window and the others
    // by MakeSteps (the program's start: its first window shows the first step only). The
    // window is then made as large as the largest step of the program's table needs at the
    // standard font (StepRoom in the unit), so that the other steps do not grow it once it is
    // shown; should one need more, it grows as it does when made with the window.
    enum class TStepsMade { WithTheWindow, Later };

    // The steps of the table and the program's folder (where "X5.ini" switches the
    // X5 profile on) are given for tests; the program uses the defaults.
    explicit TfmMain(const QList<TStepInfo>& steps = StepTable(), const QString& programFolder = {},
        TStepsMade made = TStepsMade::WithTheWindow);
    ~TfmMain() override;

    void EnableNext(bool value);
    void EnablePrev(bool value);
    void EnableHome(bool value);
    void EnableSettings(bool value);
    // Acts as a click on "Далее >" when that button is enabled.
    void Next();
    // Returns to the start: the job choice comes next, the first step is shown.
    void Home();
    TParamPage* FindPageByClass(const TPageClass& pageClass) const;
    // Makes the steps not made yet, in the order of the table (every way to another step makes
    // them first).
    void MakeSteps();

    TParamPages& Pages() const { return *FPages; }
    // List position of the shown step; -1 before the first is shown.
    int PageIndex() const { return FIndex; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void AddPage(const TStepInfo& step);
    // Grows the window so that the site has at least the room given.
    void Grow(QSize need);
    void ShowPage(int index);
    void CentreButtons();
    // Fits the window, frame included, into the available area of its screen, centred.
    void PlaceWindow();
    // The scroll area the step is shown in.
    QScrollArea* Holder(const TParamPage* page) const;
    void btnNextClick();
    void btnPrevClick();
    void btnHomeClick();
    void btnMenuClick();

    QWidget* pnlSite = nullptr;
    QStackedLayout* FSiteLayout = nullptr;
    QPushButton* btnNext = nullptr;
    QToolButton* btnMenu = nullptr;
    QLabel* pnlTop = nullptr;
    QWidget* pnlBottom = nullptr;
    QFrame* bvl1 = nullptr;
    QFrame* bvl2 = nullptr;
    QPushButton* btnPrev = nullptr;
    QWidget* pnlButtons = nullptr;
    QToolButton* btnHome = nullptr;

    int FIndex = -1;
    QList<TStepInfo> FLater; // the steps to make
    bool FPlaced = false;
    bool FCheckPlaceAfterPaint = false;
    std::unique_ptr<TParamPages> FPages;
};

// The caption of the window: product name, program version, " (64-bit)" and, with the
// X5 profile on, " [X5]".
QString MainCaption(bool x5Mode);

} // namespace wizard
