#pragma once

// A screen's controller. Its view is made the first time someone asks for it (loadView, then
// viewDidLoad). The appearance calls (viewWillAppear ... viewDidDisappear) come from the container
// that shows it: the window for its root, a navigation controller for its top controller, a page
// view controller for its page, a drawer for its centre and open side; each container passes them
// on to the children it shows (appearanceChildren). Controllers are held by std::shared_ptr and
// must be made with std::make_shared; the parent link is a plain pointer the parent clears.

#include "NSLayoutConstraint.h"
#include <Geometry/Geometry.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIBarButtonItem;
class UINavigationController;

// What a size transition offers beside the new size. The simulated screen draws no animation, so
// there is nothing to animate alongside; the type is there for the callers' signatures.
class UIViewControllerTransitionCoordinator { };
class UINavigationItem;
class UIView;

class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController();
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // Loads the view on first use.
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded() { view(); }
    void setView(std::shared_ptr<UIView>);
    // Makes the view; the platform's makes a plain view as large as the main screen.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool) { }
    virtual void viewDidAppear(bool) { }
    virtual void viewWillDisappear(bool) { }
    virtual void viewDidDisappear(bool) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void didReceiveMemoryWarning() { }
    // The screen (and with it the window) is about to take a new size. Passes the news on to the
    // children and to the presented controller, as the platform's own implementation does, so an
    // override calls this one.
    virtual void viewWillTransitionToSize(
        CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator);

    // The items a navigation controller's toolbar shows while this controller is on top.
    const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

    const std::string& title() const { return m_title; }
    // Also the navigation item's title, as on the platform.
    void setTitle(std::string);
    const std::shared_ptr<UINavigationItem>& navigationItem();
    // The nearest navigation controller among the ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;

    std::shared_ptr<UIViewController> parentViewController() const;
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(const std::shared_ptr<UIViewController>&);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController*) { }
    virtual void didMoveToParentViewController(UIViewController*) { }

    // Presentation happens over the whole screen: the controller is presented by the topmost
    // ancestor, unless that already presents one (then nothing is shown and the completion does not
    // run); a presented controller presents over itself. The completion runs at once.
    void presentViewController(
        const std::shared_ptr<UIViewController>&, bool animated, std::function<void()> completion = nullptr);
    // Dismisses what this controller presents, or this controller when it is itself presented; a child
    // asks the ancestor that presents for it.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_presented; }
    UIViewController* presentingViewController() const { return m_presenting; }

    // Whether a container moves the content of the view's scroll views clear of its bars.
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { m_automaticallyAdjustsScrollViewInsets = adjusts; }
    CGSize preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(CGSize size) { m_preferredContentSize = size; }
    const UILayoutGuide& topLayoutGuide() const { return m_topLayoutGuide; }

    // The appearance steps a container gives its child (the platform's begin/end appearance
    // transition); each is passed on to appearanceChildren().
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // Shown on screen: viewWillAppear has run and viewWillDisappear has not.
    bool isAppearing() const { return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared; }
    virtual std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const { return m_children; }
    // Whether the controller, presented, lies over the page as a sheet (a mail sheet) in a terminal's
    // drawing rather than covering it.
    virtual bool isSnapshotSheet() const { return false; }

    // Storage for additions that other code attaches to a controller, under a key of its own.
    const std::any* associatedObject(const void* key) const;
    void setAssociatedObject(const void* key, std::any value);

    // Sends didReceiveMemoryWarning to every controller in the window's tree and its presentations.
    static void sendMemoryWarning(const std::shared_ptr<UIViewController>& root);

protected:
    // A container swaps the child it shows: the old one disappears and the new one appears, when the
    // container itself is on screen.
    void transitionChildAppearance(
        const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to, bool animated);

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    std::shared_ptr<UIView> m_view;
    std::string m_title;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_toolbarItems;
    std::shared_ptr<UINavigationItem> m_navigationItem;
    UIViewController* m_parent { nullptr };
    std::vector<std::shared_ptr<UIViewController>> m_children;
    std::shared_ptr<UIViewController> m_presented;
    UIViewController* m_presenting { nullptr };
    CGSize m_preferredContentSize;
    bool m_automaticallyAdjustsScrollViewInsets { true };
    UILayoutGuide m_topLayoutGuide { "topLayoutGuide" };
    Appearance m_appearance { Appearance::Disappeared };
    bool m_inViewDidLoad { false };
    std::map<const void*, std::any> m_associatedObjects;
};
