/*
 * Implements lazy view loading, the parent and child links, presentation and dismissal, and the
 * appearance states that containers drive. A parent owns its children in a vector and each child
 * points back with a plain pointer; a presenter owns what it presents, which points back the same
 * way, and the destructor clears those back pointers. Appearance runs Disappeared, Appearing,
 * Appeared, Disappearing: beginAppearanceTransition fires the will-callbacks and
 * endAppearanceTransition the did-callbacks, each passing the step on to appearanceChildren(), so
 * callers pair every begin with an end.
 */
#include "UIViewController.h"

#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIScreen.h"
#include "UIView.h"

#include <Base/Assert.h>

#include <algorithm>

UIViewController::UIViewController() = default;

// Children and the presented controller would otherwise keep pointers to a destroyed controller;
// the view is unlinked only if it still names this controller.
UIViewController::~UIViewController()
{
    for (auto& child : m_children)
        child->m_parent = nullptr;
    if (m_presented)
        m_presented->m_presenting = nullptr;
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
}

std::shared_ptr<UIView> UIViewController::view()
{
    // The flag stops a viewDidLoad that clears the view from starting a second load inside itself;
    // view() then returns null.
    if (!m_view && !m_inViewDidLoad) {
        loadView();
        // An overriding loadView that sets no view still gets a plain screen-sized view.
        if (!m_view)
            setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
        m_inViewDidLoad = true;
        viewDidLoad();
        m_inViewDidLoad = false;
    }
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(this);
}

void UIViewController::loadView() { setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds())); }

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool)
{
    m_toolbarItems = std::move(items);
    // Only a navigation controller that is the direct parent refreshes its toolbar here.
    if (auto navigationController = std::dynamic_pointer_cast<UINavigationController>(parentViewController()))
        navigationController->updateToolbarItems();
}

void UIViewController::setTitle(std::string title)
{
    // The title is copied before it is moved, so the controller and its navigation item both hold
    // it.
    m_title = title;
    navigationItem()->setTitle(std::move(title));
}

const std::shared_ptr<UINavigationItem>& UIViewController::navigationItem()
{
    // Made on first use with the current title, so a title set earlier carries over.
    if (!m_navigationItem)
        m_navigationItem = std::make_shared<UINavigationItem>(m_title);
    return m_navigationItem;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    for (auto* controller = m_parent; controller; controller = controller->m_parent) {
        // shared_from_this needs the ancestor to be owned by a std::shared_ptr.
        if (auto* navigation = dynamic_cast<UINavigationController*>(controller))
            return std::static_pointer_cast<UINavigationController>(navigation->shared_from_this());
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::parentViewController() const
{
    return m_parent ? m_parent->shared_from_this() : nullptr;
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child)
{
    // Re-adding a child of this controller does nothing, so m_children never holds it twice; a
    // child of another parent leaves that parent first.
    if (!child || child.get() == this || child->m_parent == this)
        return;
    if (child->m_parent)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = this;
}

void UIViewController::removeFromParentViewController()
{
    auto* parent = m_parent;
    if (!parent)
        return;
    // The parent's vector may hold the last owner; without this the erase would destroy the
    // controller before didMoveToParentViewController runs.
    auto keepAlive = shared_from_this();
    m_parent = nullptr;
    auto& siblings = parent->m_children;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [this](auto& child) { return child.get() == this; }),
        siblings.end());
    didMoveToParentViewController(nullptr);
}

void UIViewController::presentViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated, std::function<void()> completion)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!controller || controller->m_presenting)
        return;
    // Climbs to the topmost ancestor: with B a child of A, B presenting C stores C in A. A
    // presented controller has no parent, so it presents over itself.
    UIViewController* presenter = this;
    while (presenter->m_parent)
        presenter = presenter->m_parent;
    // A controller presents one at a time: asked for a second while the first is shown, the platform
    // refuses (with a warning in the log) and nothing is shown; the completion does not run. What the
    // presented controller itself presents shows over it.
    if (presenter->m_presented)
        return;
    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    // With no animation, begin and end run back to back; a presenter that is off screen leaves the
    // presented controller Disappeared.
    if (presenter->isAppearing()) {
        controller->beginAppearanceTransition(true, animated);
        controller->endAppearanceTransition();
    }
    if (completion)
        completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // A child's presentations are made by its topmost ancestor, so a child asks the ancestor that
    // presents on its behalf, as on the platform.
    UIViewController* source = this;
    // A child that neither presents nor is presented climbs to the first ancestor that does: B
    // under A, with A presenting C, reaches A and dismisses C.
    while (!source->m_presented && !source->m_presenting && source->m_parent)
        source = source->m_parent;
    // A controller that presents dismisses what it presents; a presented one is dismissed by its
    // presenter.
    UIViewController* presenter = source->m_presented ? source : source->m_presenting;
    if (!presenter || !presenter->m_presented) {
        if (completion)
            completion();
        return;
    }
    auto dismissed = presenter->m_presented;
    // Anything the dismissed controller presents goes with it.
    if (dismissed->m_presented)
        dismissed->dismissViewControllerAnimated(animated);
    // The local `dismissed` keeps the controller alive through its disappearance callbacks once
    // the presenter drops it.
    presenter->m_presented = nullptr;
    dismissed->m_presenting = nullptr;
    if (dismissed->isAppearing()) {
        dismissed->beginAppearanceTransition(false, animated);
        dismissed->endAppearanceTransition();
    }
    if (completion)
        completion();
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    // A callback may drop the last owner of this controller.
    auto keepAlive = shared_from_this();
    if (isAppearing) {
        // A repeated begin in the same direction is ignored and not passed to children; the view
        // is loaded before viewWillAppear so the callback can use it.
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        loadViewIfNeeded();
        m_appearance = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto& child : appearanceChildren())
        child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition()
{
    auto keepAlive = shared_from_this();
    if (m_appearance == Appearance::Appearing) {
        // Layout runs before viewDidAppear so frames are settled; the did-callbacks always get
        // false for animated.
        if (m_view)
            m_view->layoutIfNeeded();
        m_appearance = Appearance::Appeared;
        viewDidAppear(false);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(false);
    } else {
        // An end with no begin pending does nothing and is not passed on.
        return;
    }
    for (auto& child : appearanceChildren())
        child->endAppearanceTransition();
}

void UIViewController::transitionChildAppearance(
    const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to, bool animated)
{
    // Both begins run before either end, so the old and new child are in their will-states
    // together.
    if (!isAppearing() || from == to)
        return;
    if (from)
        from->beginAppearanceTransition(false, animated);
    if (to)
        to->beginAppearanceTransition(true, animated);
    // While the container is still Appearing the children are left begun; their end has to come
    // from a later endAppearanceTransition.
    if (m_appearance == Appearance::Appeared) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
}

const std::any* UIViewController::associatedObject(const void* key) const
{
    auto it = m_associatedObjects.find(key);
    // The pointer is into the map and goes stale when the key is erased.
    return it == m_associatedObjects.end() ? nullptr : &it->second;
}

void UIViewController::setAssociatedObject(const void* key, std::any value)
{
    // An empty value removes the key, so associatedObject returns null rather than an empty
    // std::any.
    if (!value.has_value())
        m_associatedObjects.erase(key);
    else
        m_associatedObjects[key] = std::move(value);
}

void UIViewController::viewWillTransitionToSize(
    CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator)
{
    // Iterates a copy so a child added or removed during the callback leaves the loop intact.
    for (auto child : std::vector(m_children))
        child->viewWillTransitionToSize(size, coordinator);
    if (auto presented = m_presented)
        presented->viewWillTransitionToSize(size, coordinator);
}

void UIViewController::sendMemoryWarning(const std::shared_ptr<UIViewController>& root)
{
    if (!root)
        return;
    root->didReceiveMemoryWarning();
    // Depth first: the root, then each child's subtree, then the presented chain; a null root ends
    // each branch.
    for (auto child : std::vector(root->m_children))
        sendMemoryWarning(child);
    sendMemoryWarning(root->m_presented);
}
