// SPDX-License-Identifier: GPL-3.0-or-later
// What UI Automation gets from a window, read inside the process from the
// provider objects that Qt's windows platform hands to it.
//
// Under Wine a client of UI Automation cannot read a Qt window: its COM
// client is not registered, and its flat API stops at the window element
// (a navigation to a child never returns). So the window is read the way
// UI Automation's own core reads a server: the window is asked for its
// element with WM_GETOBJECT, as a client's first request does (this is what
// starts Qt's accessibility), and the root provider is the one Qt's answer
// to that message hands on, made by the same function of the windows
// platform. From there everything goes through the COM interfaces alone:
// Navigate, GetPropertyValue, GetPatternProvider and the patterns' methods.
#pragma once

#ifdef _WIN32

#include <QtGui/private/qwindowsuiawrapper_p.h>

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Qt's provider class as its windows platform declares it, for the one
// static function through which its answer to WM_GETOBJECT makes the root
// provider. The layout is Qt 6.4's: a QObject with the accessible's id, then
// the COM interfaces; the class name read back through QObject confirms it
// before any COM call is made.
class QWindowsUiaBaseProvider : public QObject {
public:
    QWindowsUiaBaseProvider() = delete;

private:
    QAccessible::Id m_id;
};

class QWindowsUiaMainProvider : public QWindowsUiaBaseProvider,
                                public IRawElementProviderSimple,
                                public IRawElementProviderFragment,
                                public IRawElementProviderFragmentRoot {
public:
    static QWindowsUiaMainProvider* providerForAccessible(QAccessibleInterface* accessible);
};

namespace belvora::test::uia {

// A COM reference, released when it goes.
template <typename T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* taken)
        : p_(taken)
    {
    }
    Ref(const Ref& other)
        : p_(other.p_)
    {
        if (p_ != nullptr)
            p_->AddRef();
    }
    Ref& operator=(Ref other)
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref()
    {
        if (p_ != nullptr)
            p_->Release();
    }
    T* operator->() const { return p_; }
    [[nodiscard]] T* get() const { return p_; }
    T** out()
    {
        *this = Ref();
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }

    template <typename U> [[nodiscard]] Ref<U> as() const
    {
        Ref<U> other;
        if (p_ != nullptr && p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(other.out())) != S_OK)
            return {};
        return other;
    }

private:
    T* p_ = nullptr;
};

inline const char* controlTypeName(long type)
{
    switch (type) {
    case UIA_ButtonControlTypeId:
        return "Button";
    case UIA_CheckBoxControlTypeId:
        return "CheckBox";
    case UIA_ComboBoxControlTypeId:
        return "ComboBox";
    case UIA_CustomControlTypeId:
        return "Custom";
    case UIA_DocumentControlTypeId:
        return "Document";
    case UIA_EditControlTypeId:
        return "Edit";
    case UIA_GroupControlTypeId:
        return "Group";
    case UIA_ImageControlTypeId:
        return "Image";
    case UIA_ListControlTypeId:
        return "List";
    case UIA_ListItemControlTypeId:
        return "ListItem";
    case UIA_MenuControlTypeId:
        return "Menu";
    case UIA_MenuItemControlTypeId:
        return "MenuItem";
    case UIA_PaneControlTypeId:
        return "Pane";
    case UIA_ScrollBarControlTypeId:
        return "ScrollBar";
    case UIA_TabControlTypeId:
        return "Tab";
    case UIA_TabItemControlTypeId:
        return "TabItem";
    case UIA_TextControlTypeId:
        return "Text";
    case UIA_WindowControlTypeId:
        return "Window";
    case UIA_DataItemControlTypeId:
        return "DataItem";
    case UIA_TableControlTypeId:
        return "Table";
    default:
        return "Other";
    }
}

// One element of the tree, with what a screen reader reads of it.
struct Element {
    Ref<IRawElementProviderSimple> provider;
    long type = 0;
    QString name;
    QString automationId;
    bool hasValue = false; // the Value pattern
    QString value;
    bool readOnly = false;
    bool enabled = true;
    bool focused = false;
    bool offscreen = false;
    bool selectable = false; // the SelectionItem pattern
    bool selected = false;
    bool invokable = false; // the Invoke pattern
    std::vector<Element> children;

    // The last part of the automation id: the control's object name.
    [[nodiscard]] QString objectName() const { return automationId.section(u'.', -1); }
    [[nodiscard]] const char* typeName() const { return controlTypeName(type); }

    // The first element, this one included, for which `match` holds.
    [[nodiscard]] const Element* find(const std::function<bool(const Element&)>& match) const
    {
        if (match(*this))
            return this;
        for (const Element& child : children)
            if (const Element* found = child.find(match))
                return found;
        return nullptr;
    }
    [[nodiscard]] const Element* byObjectName(const QString& objectName) const
    {
        return find([&](const Element& e) { return e.objectName() == objectName; });
    }
    [[nodiscard]] const Element* byName(const QString& wanted) const
    {
        return find([&](const Element& e) { return e.name == wanted; });
    }
    void each(const std::function<void(const Element&)>& visit) const
    {
        visit(*this);
        for (const Element& child : children)
            child.each(visit);
    }

    // One line for this element: type, name, value and states.
    [[nodiscard]] QString line() const
    {
        QString out = QString::fromLatin1(typeName());
        if (!name.isEmpty())
            out += QStringLiteral(" \"%1\"").arg(name);
        if (hasValue && !value.isEmpty())
            out += QStringLiteral(" = \"%1\"")
                       .arg(QString(value)
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
                                .replace(u'\n', QStringLiteral("\\n"))
                                .left(40));
        if (hasValue && readOnly)
            out += QStringLiteral(" [read-only]");
        if (!enabled)
            out += QStringLiteral(" [disabled]");
        if (focused)
            out += QStringLiteral(" [focused]");
        if (selected)
            out += QStringLiteral(" [selected]");
        if (!objectName().isEmpty())
            out += QStringLiteral("  <%1>").arg(objectName());
        return out;
    }
    // The whole subtree, indented two spaces a level.
    [[nodiscard]] QString text(int depth = 0) const
    {
        QString out = QString(depth * 2, u' ') + line() + u'\n';
        for (const Element& child : children)
            out += child.text(depth + 1);
        return out;
    }
};

inline QString stringProperty(IRawElementProviderSimple* p, PROPERTYID id)
{
    VARIANT v;
    VariantInit(&v);
    QString out;
    if (p->GetPropertyValue(id, &v) == S_OK && v.vt == VT_BSTR && v.bstrVal != nullptr)
        out = QString::fromWCharArray(v.bstrVal, static_cast<qsizetype>(SysStringLen(v.bstrVal)));
    VariantClear(&v);
    return out;
}

inline long intProperty(IRawElementProviderSimple* p, PROPERTYID id)
{
    VARIANT v;
    VariantInit(&v);
    long out = 0;
    if (p->GetPropertyValue(id, &v) == S_OK && v.vt == VT_I4)
        out = v.lVal;
    VariantClear(&v);
    return out;
}

inline bool boolProperty(IRawElementProviderSimple* p, PROPERTYID id, bool otherwise)
{
    VARIANT v;
    VariantInit(&v);
    bool out = otherwise;
    if (p->GetPropertyValue(id, &v) == S_OK && v.vt == VT_BOOL)
        out = v.boolVal != VARIANT_FALSE;
    VariantClear(&v);
    return out;
}

template <typename Pattern> Ref<Pattern> pattern(IRawElementProviderSimple* p, PATTERNID id)
{
    Ref<IUnknown> unknown;
    if (p->GetPatternProvider(id, unknown.out()) != S_OK || !unknown)
        return {};
    return unknown.template as<Pattern>();
}

// Reads one element and, through Navigate, the elements under it.
inline Element read(const Ref<IRawElementProviderSimple>& provider, int depth = 0)
{
    Element e;
    e.provider = provider;
    IRawElementProviderSimple* p = provider.get();
    e.type = intProperty(p, UIA_ControlTypePropertyId);
    e.name = stringProperty(p, UIA_NamePropertyId);
    e.automationId = stringProperty(p, UIA_AutomationIdPropertyId);
    e.enabled = boolProperty(p, UIA_IsEnabledPropertyId, true);
    e.focused = boolProperty(p, UIA_HasKeyboardFocusPropertyId, false);
    e.offscreen = boolProperty(p, UIA_IsOffscreenPropertyId, false);
    if (const auto value = pattern<IValueProvider>(p, UIA_ValuePatternId)) {
        e.hasValue = true;
        BSTR text = nullptr;
        if (value->get_Value(&text) == S_OK && text != nullptr)
            e.value = QString::fromWCharArray(text, static_cast<qsizetype>(SysStringLen(text)));
        SysFreeString(text);
        BOOL readOnly = FALSE;
        value->get_IsReadOnly(&readOnly);
        e.readOnly = readOnly != FALSE;
    }
    if (const auto item = pattern<ISelectionItemProvider>(p, UIA_SelectionItemPatternId)) {
        e.selectable = true;
        BOOL selected = FALSE;
        item->get_IsSelected(&selected);
        e.selected = selected != FALSE;
    }
    e.invokable = static_cast<bool>(pattern<IInvokeProvider>(p, UIA_InvokePatternId));
    // A bound on the depth keeps a cycle in the tree from running forever.
    if (depth > 20)
        return e;
    const auto fragment = provider.as<IRawElementProviderFragment>();
    if (!fragment)
        return e;
    Ref<IRawElementProviderFragment> child;
    fragment->Navigate(NavigateDirection_FirstChild, child.out());
    // No list in these tests has more entries than this; a provider that
    // never ends its siblings would.
    for (int n = 0; child && n < 500; ++n) {
        e.children.push_back(read(child.as<IRawElementProviderSimple>(), depth + 1));
        Ref<IRawElementProviderFragment> next;
        child->Navigate(NavigateDirection_NextSibling, next.out());
        child = next;
    }
    return e;
}

// What WM_GETOBJECT with UI Automation's root object id answers at the
// window's handle: not zero when Qt hands a provider on to UI Automation.
inline LRESULT askForRoot(const QWidget& window)
{
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    return SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId));
}

// The root provider of a top-level window: the one Qt hands to UI
// Automation for it. Null, with `why` said, when there is none.
inline Ref<IRawElementProviderSimple> rootProvider(const QWidget& window, QString* why)
{
    QWindow* handle = window.windowHandle();
    QAccessibleInterface* root = handle != nullptr ? handle->accessibleRoot() : nullptr;
    if (root == nullptr) {
        *why = QStringLiteral("the window has no accessible root");
        return {};
    }
    QWindowsUiaMainProvider* provider = QWindowsUiaMainProvider::providerForAccessible(root);
    if (provider == nullptr) {
        *why = QStringLiteral("no provider");
        return {};
    }
    const QObject* object = provider;
    if (qstrcmp(object->metaObject()->className(), "QWindowsUiaMainProvider") != 0) {
        *why = QStringLiteral("not Qt's provider: ") + QLatin1String(object->metaObject()->className());
        return {};
    }
    // providerForAccessible hands over one reference.
    return Ref<IRawElementProviderSimple>(static_cast<IRawElementProviderSimple*>(provider));
}

// The element that has the keyboard focus, as the root's GetFocus says.
inline Element focusOf(const Ref<IRawElementProviderSimple>& root)
{
    const auto fragmentRoot = root.as<IRawElementProviderFragmentRoot>();
    if (!fragmentRoot)
        return {};
    Ref<IRawElementProviderFragment> focus;
    fragmentRoot->GetFocus(focus.out());
    if (!focus)
        return {};
    Element e;
    e.provider = focus.as<IRawElementProviderSimple>();
    e.type = intProperty(e.provider.get(), UIA_ControlTypePropertyId);
    e.name = stringProperty(e.provider.get(), UIA_NamePropertyId);
    e.automationId = stringProperty(e.provider.get(), UIA_AutomationIdPropertyId);
    return e;
}

// The three acts of a user through UI Automation; each returns the
// provider's HRESULT, E_NOINTERFACE when the element lacks the pattern, or
// E_POINTER for an element that was not found.
inline HRESULT select(const Element& e)
{
    if (!e.provider)
        return E_POINTER;
    const auto item = pattern<ISelectionItemProvider>(e.provider.get(), UIA_SelectionItemPatternId);
    return item ? item->Select() : E_NOINTERFACE;
}

inline HRESULT invoke(const Element& e)
{
    if (!e.provider)
        return E_POINTER;
    const auto invoker = pattern<IInvokeProvider>(e.provider.get(), UIA_InvokePatternId);
    return invoker ? invoker->Invoke() : E_NOINTERFACE;
}

inline HRESULT setValue(const Element& e, const QString& text)
{
    if (!e.provider)
        return E_POINTER;
    const auto value = pattern<IValueProvider>(e.provider.get(), UIA_ValuePatternId);
    if (!value)
        return E_NOINTERFACE;
    const std::wstring wide = text.toStdWString();
    return value->SetValue(wide.c_str());
}

// An HRESULT as it is written in the documentation, for messages.
inline std::string hresult(HRESULT hr)
{
    char out[16];
    std::snprintf(out, sizeof out, "0x%08lX", static_cast<unsigned long>(hr));
    return out;
}

} // namespace belvora::test::uia

#endif
