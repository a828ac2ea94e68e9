#include "CWnd.h"

#include "base/AutoStorageIndex.h"
#include "base/LastErrorPreserver.h"

#include <memory>
#include <unordered_map>

namespace {

struct WindowMaps {
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

// Each thread's maps live in a fiber-local slot whose callback deletes them when the
// thread ends; freeing the slot, when the module goes, runs it for every thread's maps.
// The compiler's thread_local objects cannot hold them: their storage is released before
// their destructors run.
void WINAPI DeleteWindowMaps(void* data)
{
    auto* maps = static_cast<WindowMaps*>(data);
    // Temporary wrappers only borrow their handles.
    for (auto& entry : maps->temporary)
        entry.second->m_hWnd = nullptr;
    delete maps;
}

// Set once the slot is freed at program exit or unload: a static CWnd destroyed after it
// finds no maps instead of a freed slot.
bool s_mapsSlotFreed = false;

// The slot, freed with the module's static objects.
struct WindowMapsSlot {
    ~WindowMapsSlot() { s_mapsSlotFreed = true; }
    const Util::AutoFlsIndex index{::FlsAlloc(DeleteWindowMaps)};
};

// The calling thread's maps, made on first use; null when there is no slot (any more).
WindowMaps* GetMaps()
{
    if (s_mapsSlotFreed)
        return nullptr;
    static const WindowMapsSlot slot;
    if (!slot.index.IsValid())
        return nullptr;
    if (auto* maps = static_cast<WindowMaps*>(::FlsGetValue(slot.index.Get())))
        return maps;
    auto maps = std::make_unique<WindowMaps>();
    if (!::FlsSetValue(slot.index.Get(), maps.get()))
        return nullptr;
    return maps.release();
}

}  // namespace

CWnd::~CWnd()
{
    if (m_hWnd)
        Detach();
}

BOOL CWnd::Attach(HWND window)
{
    WindowMaps* maps = GetMaps();
    if (!window || m_hWnd || !maps || maps->permanent.count(window))
        return FALSE;
    maps->permanent[window] = this;
    m_hWnd = window;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND window = m_hWnd;
    if (m_superProc) {
        if (::IsWindow(window) &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC)) == &CWnd::SubclassProc)
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
        m_superProc = nullptr;
    }
    if (WindowMaps* maps = GetMaps()) {
        auto found = maps->permanent.find(window);
        if (found != maps->permanent.end() && found->second == this)
            maps->permanent.erase(found);
    }
    m_hWnd = nullptr;
    return window;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!Attach(window))
        return FALSE;
    m_superProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    if (!m_superProc) {
        Detach();
        return FALSE;
    }
    return TRUE;
}

CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(window))
        return permanent;
    WindowMaps* maps = GetMaps();
    if (!maps)
        return nullptr;
    std::unique_ptr<CWnd>& wrapper = maps->temporary[window];
    if (!wrapper) {
        wrapper = std::make_unique<CWnd>();
        wrapper->m_hWnd = window;
    }
    return wrapper.get();
}

void CWnd::DeleteTemporaryWrappersOfDestroyedWindows()
{
    const Util::LastErrorPreserver keepLastError;
    WindowMaps* maps = GetMaps();
    if (!maps)
        return;
    for (auto entry = maps->temporary.begin(); entry != maps->temporary.end();) {
        if (::IsWindow(entry->first)) {
            ++entry;
            continue;
        }
        entry->second->m_hWnd = nullptr;  // borrowed: nothing to detach
        entry = maps->temporary.erase(entry);
    }
}

std::size_t CWnd::CountTemporaryWrappers()
{
    WindowMaps* maps = GetMaps();
    return maps ? maps->temporary.size() : 0;
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    WindowMaps* maps = GetMaps();
    if (!maps)
        return nullptr;
    auto found = maps->permanent.find(window);
    return found == maps->permanent.end() ? nullptr : found->second;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

BOOL CWnd::DestroyWindow()
{
    // WM_NCDESTROY detaches a subclassed window; a plain wrapper is detached here.
    HWND window = m_hWnd;
    if (!window)
        return FALSE;
    const bool subclassed = m_superProc != nullptr;
    const BOOL destroyed = ::DestroyWindow(window);
    if (destroyed && !subclassed && m_hWnd == window)
        Detach();
    return destroyed;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_superProc)
        return ::CallWindowProcW(m_superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

LRESULT CWnd::DispatchToWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages nest (a handler may send another one), so the outer message is put
    // back afterwards, also when a handler throws.
    class CurrentMessageScope {
    public:
        CurrentMessageScope(MSG& current, const MSG& message) : m_current(current), m_outer(current)
        {
            m_current = message;
        }
        ~CurrentMessageScope() { m_current = m_outer; }
        CurrentMessageScope(const CurrentMessageScope&) = delete;
        CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

    private:
        MSG& m_current;
        MSG m_outer;
    };
    CurrentMessageScope scope(m_currentMsg, MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
    return WindowProc(message, wParam, lParam);
}

LRESULT CALLBACK CWnd::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(window);
    if (!wnd)
        return ::DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = wnd->DispatchToWindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY && wnd->m_hWnd == window)
        wnd->Detach();
    return result;
}
