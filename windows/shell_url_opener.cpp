#include "windows/shell_url_opener.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <thread>

#include "session/web_address.h"

namespace mirtok::windows {

namespace {

void openOnThisThread(const std::wstring& url) {
    // The shell's handlers may be COM objects that want an apartment of their own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&info);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

}  // namespace

void ShellUrlOpener::open(std::string_view url) {
    // The session passes on only web addresses; the wide text below needs them in ASCII.
    if (!session::isWebAddress(url)) {
        return;
    }
    std::wstring wide;
    for (const char c : url) {
        wide.push_back(static_cast<wchar_t>(c));  // ASCII, as isWebAddress made sure
    }
    // The shell may take a while to start the browser: the game does not wait for it.
    std::thread(openOnThisThread, std::move(wide)).detach();
}

}  // namespace mirtok::windows
