/*
 * Defines the record a message travels in, helpers that pack two 16-bit halves into a parameter
 * and read them back, and named numbers for system messages, framework notifications, hit-test
 * answers, mouse key bits, virtual keys and short-cut modifiers. A sender fills Msg and the two
 * parameters, often through MakeLParam, and the receiver answers in Result.
 */
#pragma once
// Window messages of the framework: the message record, the message numbers the framework and
// the system use, virtual key codes, non-client hit-test answers and short-cut bits.
#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// One message as controls receive it through Perform / WndProc.
struct TMessage
{
    // Holds one of the WM_ or CM_ numbers below, or a private one; zero is WM_NULL.
    unsigned Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // The receiver's answer; the native controls treat a non-zero Result after Perform as a
    // message that was taken.
    LRESULT Result = 0;

    // Each half is masked to 16 bits, so on a 64-bit build anything above bit 31 of WParam is
    // ignored.
    std::uint16_t WParamLo() const { return std::uint16_t(WParam & 0xFFFF); }
    std::uint16_t WParamHi() const { return std::uint16_t((WParam >> 16) & 0xFFFF); }
    std::uint16_t LParamLo() const { return std::uint16_t(LParam & 0xFFFF); }
    // Shifting as unsigned keeps the result defined for a negative LParam; an LParam of -1 still
    // yields 0xFFFF.
    std::uint16_t LParamHi() const { return std::uint16_t((std::uintptr_t(LParam) >> 16) & 0xFFFF); }
};

inline LPARAM MakeLParam(int lo, int hi)
{
    // Each value is cut to its low 16 bits first, so negatives survive as two's complement and
    // values beyond 16 bits wrap: MakeLParam(-1, 2) is 0x0002FFFF, from which LParamX gives -1 and
    // LParamY gives 2.
    return LPARAM(std::uint32_t(std::uint16_t(lo)) | (std::uint32_t(std::uint16_t(hi)) << 16));
}
// Signed coordinates packed into an LParam (mouse messages).
inline int LParamX(LPARAM l) { return std::int16_t(l & 0xFFFF); }
// Going through int16_t sign-extends the half, which lets positions left of or above the control
// come back negative.
inline int LParamY(LPARAM l) { return std::int16_t((l >> 16) & 0xFFFF); }

// Window messages (the classic numbers).
enum : unsigned {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_CANCELMODE = 0x001F,
    WM_SETCURSOR = 0x0020,
    WM_WINDOWPOSCHANGED = 0x0047,
    WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085,
    WM_NCLBUTTONDOWN = 0x00A1,
    // Each FIRST/LAST pair shares its values with the first and last member of its group, so an
    // inclusive test from WM_KEYFIRST to WM_KEYLAST, or from WM_MOUSEFIRST to WM_MOUSELAST, covers
    // every key or mouse message named here.
    WM_KEYFIRST = 0x0100,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_KEYLAST = 0x0108,
    WM_TIMER = 0x0113,
    WM_MOUSEFIRST = 0x0200,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOUSELAST = 0x020A,
    WM_CAPTURECHANGED = 0x0215,
    WM_MOUSELEAVE = 0x02A3,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};

// Framework notifications (CM_BASE + n, as the original framework numbers them).
enum : unsigned {
    // Notifications start at CM_BASE, above WM_APP, so they stay apart from the system numbers;
    // the offsets have gaps, and a new notification needs an offset not used here.
    CM_BASE = 0xB000,
    CM_ACTIVATE = CM_BASE + 0,
    CM_DEACTIVATE = CM_BASE + 1,
    CM_GOTFOCUS = CM_BASE + 2,
    CM_LOSTFOCUS = CM_BASE + 3,
    CM_CANCELMODE = CM_BASE + 4,
    CM_DIALOGKEY = CM_BASE + 5,
    CM_DIALOGCHAR = CM_BASE + 6,
    CM_FOCUSCHANGED = CM_BASE + 7,
    CM_PARENTFONTCHANGED = CM_BASE + 8,
    CM_PARENTCOLORCHANGED = CM_BASE + 9,
    CM_HITTEST = CM_BASE + 10,
    CM_VISIBLECHANGED = CM_BASE + 11,
    CM_ENABLEDCHANGED = CM_BASE + 12,
    CM_COLORCHANGED = CM_BASE + 13,
    CM_FONTCHANGED = CM_BASE + 14,
    CM_CURSORCHANGED = CM_BASE + 15,
    CM_TEXTCHANGED = CM_BASE + 18,
    CM_MOUSEENTER = CM_BASE + 19,
    CM_MOUSELEAVE = CM_BASE + 20,
    CM_BUTTONPRESSED = CM_BASE + 24,
    CM_SHOWINGCHANGED = CM_BASE + 25,
    CM_ENTER = CM_BASE + 26,
    CM_EXIT = CM_BASE + 27,
    CM_RELEASE = CM_BASE + 33,
    CM_SHOWHINTCHANGED = CM_BASE + 34,
    CM_PARENTSHOWHINTCHANGED = CM_BASE + 35,
    CM_TABSTOPCHANGED = CM_BASE + 40,
    CM_CONTROLLISTCHANGE = CM_BASE + 44,
    CM_HINTSHOW = CM_BASE + 48,
    CM_INVALIDATE = CM_BASE + 52,
    CM_CONTROLCHANGE = CM_BASE + 54,
};

// Answers to WM_NCHITTEST.
enum : int {
    // The two negative answers are why this enum's underlying type is int while the others are
    // unsigned.
    HTERROR = -2,
    HTTRANSPARENT = -1,
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTSYSMENU = 3,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
    HTBORDER = 18,
};

// Key state bits in the WParam of mouse messages.
enum : unsigned {
    // The bits combine: the left button held with Shift is MK_LBUTTON | MK_SHIFT, 0x0005.
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Virtual key codes. Letters and digits are their upper-case ASCII codes.
enum : std::uint16_t {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SELECT = 0x29,
    VK_PRINT = 0x2A,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    // F1 to F12 are consecutive, so function key n is VK_F1 + n - 1.
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

// A short cut is a virtual key code plus these modifier bits.
using TShortCut = std::uint16_t;
// Every key code above fits in the low byte, below these bits, so Ctrl+S is scCtrl | 'S', 0x4053;
// modifiers add up, so Ctrl+Shift+S is 0x6053.
enum : std::uint16_t {
    scShift = 0x2000,
    scCtrl = 0x4000,
    scAlt = 0x8000,
    scNone = 0,
};
