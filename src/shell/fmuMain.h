#pragma once
// Zelvik's main window: the numbered group list, the group pages, the result panel with the
// operator password, the language menu; it owns the pages and frees the driver object.
#include "common/settings/ParamStore.h"
#include "shell/BaseForm.h"
#include "shell/PageGroup.h"
#include "shell/PageNotifier.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QSplitter;
class TPage;
class TPages;
class TPasteCheckEdit;
class TfmTabbedPage;

class TfmMain : public TBaseForm {
    Q_OBJECT
public:
    // The window with the given groups and their pages.
    explicit TfmMain(const std::vector<TPageGroup>& groups, QWidget* parent = nullptr);
    ~TfmMain() override;

    // A monotonic millisecond count, the source of the operation time (replaceable in tests).
    using TTickCount = std::function<quint32()>;
    static void SetTickCount(TTickCount tickCount);

    TPages& Pages() const { return *FPages; }
    // The group page shown (null before the first is shown).
    TPage* ShownPage() const { return FPage; }
    TfmTabbedPage* Group(int index) const;
    // True once every page has been made and prepared for its first show, which the window
    // does while it waits for the user after it was first shown.
    bool PagesReady() const { return FPagesReady; }
    int GroupCount() const { return static_cast<int>(FGroups.size()); }

    // Shows a group page in the site: the page shown so far stores its fields in the driver
    // (UpdateObject), the new one refreshes its own (UpdatePage).
    void ShowPage(TPage* page);
    // The active tab of the selected group (0 without one); SetTab selects a tab quietly.
    int GetTabIndex() const;
    void SetTab(int index);
    // A new list width is accepted only up to 200 pixels.
    static bool SplitterCanResize(int newWidth);
    void UpdateCaption();
    void UpdateLanguage();

    // Controls (object names as they are persisted).
    QMenuBar* MainMenu;
    QAction* miShowProperties;
    QAction* miExit;
    QAction* miRussian;
    QAction* miEnglish;
    QAction* miAbout;
    QWidget* Panel1;
    QLabel* Image1;
    QWidget* pnlMain;
    QSplitter* Splitter;
    QListWidget* ListBox;
    QWidget* pnlSite;
    QWidget* pnlInfo;
    QLineEdit* edtResult;
    QLineEdit* edtInput;
    QLineEdit* edtOutput;
    QLineEdit* edtTime;
    QLineEdit* edtOperator;
    TPasteCheckEdit* edtPassword;
    QPushButton* btnProperties;
    QPushButton* btnClose;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Closing the window ends every page operation: loops stop, workers are waited for.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void FormCreate(const std::vector<TPageGroup>& groups);
    void CreatePages(const std::vector<TPageGroup>& groups);
    TfmTabbedPage* AddTabbedPage(const QString& caption);
    void AddTabItem(TfmTabbedPage* group, int tab, const TPageFactory& factory);
    // A page made after the start gets what the start gives every page.
    void PageMade(TPage* page);
    void FitListBox();
    // Sizes the window to the screen's available area and centres it there.
    void PlaceWindow();
    void StartPreparingPages();
    // The result field shows the text from its start, and the whole text in its tooltip.
    void ShowResultText(const QString& text);
    void InitializePages();
    void LoadParams();
    void SaveParams();
    void SelectGroup(int index);
    void UpdateListBox();
    void PagesChanged(TPageNotifier* sender, TChangeType changeType);
    void ShowDriverPassword();
    void PasswordChanged();
    void ShowProperties(bool fromButton);
    void ChooseLanguage(const QString& lang);

    TPage* FPage = nullptr;
    std::unique_ptr<TPages> FPages;
    std::vector<TfmTabbedPage*> FGroups;
    quint32 FTickCount = 0;
    bool FLoading = false;
    bool FPlaced = false;
    bool FPrepareAfterPaint = false; // set by the first show, until the first paint
    bool FPagesReady = false;
    QPointer<QTimer> FPrepare; // makes and prepares the pages while the program waits
    std::optional<TParamsReadSharing> FStoreKept; // the settings read at start, until every page has its values
};
