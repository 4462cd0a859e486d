// Prints, as UTF-8 lines, what the loader gives this program of its own
// resources: the strings, the menus and the dialogs' texts in the user's
// language, the German string table's first string and the data resource.
#include <windows.h>

#include <string>

namespace {

// Collects text from the Win32 resource calls and sends it out once. main sets self before the
// gathering functions run, since their loads look in that module; they append to out through line,
// and a single WriteFile at the end sends it all. A menu or dialog that can't be loaded gets a
// line saying so, and the parts after it still run.
HINSTANCE self;
std::string out;

// Asks for the size first, then converts. With length -1 the text must end in a null, which the
// size counts and which is popped again; with a given length no null is added.
std::string utf8(const wchar_t* text, int length = -1)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    if (length == -1 && !result.empty()) result.pop_back();
    return result;
}

void line(const std::string& text) { out += text + "\n"; }

void strings()
{
    for (const UINT id : {1u, 2u, 3u, 17u}) {
        wchar_t text[256];
        LoadStringW(self, id, text, 256);
        line("string " + std::to_string(id) + ": " + utf8(text));
    }
}

void menu(HMENU handle, const std::string& indent)
{
    // Items go by position because one that opens a submenu need not have a command id. A failed
    // count is -1, which ends the loop at once.
    for (int k = 0; k < GetMenuItemCount(handle); ++k) {
        wchar_t text[256] = {};
        GetMenuStringW(handle, static_cast<UINT>(k), text, 256, MF_BYPOSITION);
        line(indent + "item: " + utf8(text));
        if (HMENU sub = GetSubMenu(handle, k)) menu(sub, indent + "  ");
    }
}

void menus()
{
    for (const int id : {100, 110}) {
        HMENU handle = LoadMenuW(self, MAKEINTRESOURCEW(id));
        line("menu " + std::to_string(id) + (handle ? "" : ": none"));
        if (handle) menu(handle, "  ");
    }
}

INT_PTR CALLBACK dialog_texts(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    wchar_t text[256];
    GetWindowTextW(dialog, text, 256);
    line("  caption: " + utf8(text));
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        GetWindowTextW(control, text, 256);
        line("  control " + std::to_string(GetDlgCtrlID(control)) + ": " + utf8(text));
    }
    // Ended during initialisation, the dialog is never shown. The 0 keeps this apart from the -1
    // of a failed DialogBoxParamW.
    EndDialog(dialog, 0);
    return TRUE;
}

void dialogs()
{
    for (const int id : {200, 210}) {
        line("dialog " + std::to_string(id));
        if (DialogBoxParamW(self, MAKEINTRESOURCEW(id), nullptr, dialog_texts, 0) == -1) line("  (not shown)");
    }
}

void other_resources()
{
    // The block of strings 0 to 15, in German.
    if (HRSRC found = FindResourceExW(self, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN))) {
        const auto* block = static_cast<const WORD*>(LockResource(LoadResource(self, found)));
        // A string is its length in WORDs, then its characters without a null. With string 0
        // empty, block[0] is 0 and at is block + 1.
        const WORD* at = block + 1 + block[0]; // past string 0
        line("german string 1: " + utf8(reinterpret_cast<const wchar_t*>(at + 1), at[0]));
    }
    if (HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(10))) {
        // Converted up to a null, so the resource must hold one.
        const auto* data = static_cast<const wchar_t*>(LockResource(LoadResource(self, found)));
        line("data: " + utf8(data));
    }
}

} // namespace

int main()
{
    self = GetModuleHandleW(nullptr);
    strings();
    menus();
    dialogs();
    other_resources();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    return 0;
}
