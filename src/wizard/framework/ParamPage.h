#pragma once
// The wizard's step base class, the owning list of steps and step class identities.
#include <QByteArray>
#include <QWidget>

#include <memory>
#include <vector>

class TParamPages;

// Identifies a step class by its class name. A step matches when its own class or one
// of its base classes has that name, so naming a base class finds its descendants too.
// Naming by text lets a step name a following step that lives in another unit.
class TPageClass {
public:
    TPageClass() = default;
    TPageClass(const char* className) : FName(className) { }
    template <class T> static TPageClass Of() { return TPageClass(T::staticMetaObject.className()); }

    bool isNull() const { return FName.isEmpty(); }
    const QByteArray& name() const { return FName; }
    bool Matches(const QObject* page) const;
    friend bool operator==(const TPageClass&, const TPageClass&) = default;

private:
    QByteArray FName;
};

// Base of every step: a form shown in the wizard's window. A step works in its show
// handler and its Next; Next stores the class of the following step in the controller.
class TParamPage : public QWidget {
    Q_OBJECT
public:
    explicit TParamPage(QWidget* parent = nullptr);
    ~TParamPage() override;

    TParamPages* Owner() const { return FOwner; }

    // The step that was shown when this step was entered by "Далее >".
    TParamPage* PrevPage = nullptr;

    // The show handler: runs each time the window shows the step.
    virtual void FormShow() { }
    // The window is closing.
    virtual void CloseEvent() { }
    // "Далее >": validates and does the step's work; an error keeps the window on the step.
    virtual void Next() { }
    // "< Назад" and the home button leave the step.
    virtual void Prev() { }
    virtual void Home() { }

private:
    friend class TParamPages;
    TParamPages* FOwner = nullptr;
};

// The owning list of steps, in creation order.
class TParamPages {
public:
    TParamPages() = default;
    TParamPages(const TParamPages&) = delete;
    TParamPages& operator=(const TParamPages&) = delete;
    // Frees every step, always taking the first remaining one.
    ~TParamPages();

    int Count() const { return static_cast<int>(FList.size()); }
    TParamPage* GetItem(int index) const;
    int IndexOf(const TParamPage* page) const;
    // Appends the step and takes ownership of it.
    TParamPage* Add(std::unique_ptr<TParamPage> page);
    // Takes the step out of the list and hands its ownership back.
    std::unique_ptr<TParamPage> Remove(TParamPage* page);
    // The first step whose class is the given class or derives from it; none if none.
    TParamPage* PageByClass(const TPageClass& pageClass) const;
    int IndexOfClass(const TPageClass& pageClass) const;
    // Calls CloseEvent on every step in list order.
    void CloseEvent();

private:
    std::vector<std::unique_ptr<TParamPage>> FList;
};
