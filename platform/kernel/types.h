// The basic types every folder above platform/ speaks in.
//
// Sizes are fixed: LONG, DWORD, UINT, INT and BOOL are 32-bit on every build (never `long`, which is
// 64-bit here); WPARAM, LPARAM, LRESULT and the *_PTR types are pointer-sized. Narrow strings are
// UTF-8; wide strings are UTF-16 in char16_t, because record and registry sizes count 2-byte units.
#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit integer, not C++ `bool`: any non-zero value counts as true, so test it against zero
// rather than comparing with TRUE. BOOLEAN below is a single byte, and the two differ in a
// record's layout.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef float FLOAT;
typedef char CHAR;
// Not `wchar_t`, which is 32 bits wide on Linux: wide literals are written u"..." and not L"...".
typedef char16_t WCHAR;
typedef BYTE BOOLEAN;

// These are wide enough to hold a pointer; storing one in a LONG or DWORD would lose its upper
// half on a 64-bit build.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef ptrdiff_t SSIZE_T;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, because the top bit marks failure; SUCCEEDED and FAILED just test the sign.
typedef LONG HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef UINT* PUINT;

typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR* PSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;

// The programs of this suite are built with 8-bit texts unless a file asks for wide ones.
#ifdef UNICODE
typedef WCHAR TCHAR;
#define VX_TEXT(s) u##s
#else
typedef CHAR TCHAR;
#define VX_TEXT(s) s
#endif
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;
#ifndef TEXT
// The extra step through VX_TEXT lets a macro argument expand before the `u` prefix is pasted on.
// Pasting directly would turn a macro called NAME into uNAME.
#define TEXT(s) VX_TEXT(s)
#endif
#ifndef _T
#define _T(s) VX_TEXT(s)
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define PASCAL
#define CDECL
#define FAR
#define NEAR
#define STDMETHODCALLTYPE
#define UNREFERENCED_PARAMETER(p) ((void)(p))

#ifndef MAX_PATH
// Counts characters including the terminating null, as on Windows.
#define MAX_PATH 260
#endif

// Handles are opaque. Kernel handles come from a per-process table; window handles are 32-bit
// values from the desktop-wide counter, unique while the window lives.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Gives each handle type its own dummy struct, so that passing an HWND where an HDC is expected
// does not compile. The struct is just a tag; the pointer is a value to pass around, not to
// dereference.
#define VX_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  typedef struct name##__* name
VX_DECLARE_HANDLE(HWND);
VX_DECLARE_HANDLE(HINSTANCE);
VX_DECLARE_HANDLE(HKEY);
VX_DECLARE_HANDLE(HDC);
VX_DECLARE_HANDLE(HBITMAP);
VX_DECLARE_HANDLE(HBRUSH);
VX_DECLARE_HANDLE(HPEN);
VX_DECLARE_HANDLE(HFONT);
VX_DECLARE_HANDLE(HRGN);
VX_DECLARE_HANDLE(HPALETTE);
VX_DECLARE_HANDLE(HMENU);
VX_DECLARE_HANDLE(HICON);
VX_DECLARE_HANDLE(HACCEL);
VX_DECLARE_HANDLE(HRSRC);
VX_DECLARE_HANDLE(HHOOK);
VX_DECLARE_HANDLE(HMONITOR);
VX_DECLARE_HANDLE(HDWP);
VX_DECLARE_HANDLE(HENHMETAFILE);
VX_DECLARE_HANDLE(HMETAFILE);
VX_DECLARE_HANDLE(HIMAGELIST);
VX_DECLARE_HANDLE(HDROP);
// The same type as HINSTANCE, so the two mix freely, as do HCURSOR and HICON.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// A plain void pointer, so bitmaps, brushes, pens and fonts convert to it without a cast; going
// back needs one.
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Handle <-> 32-bit value, for records and profile integers that carry handles.
inline DWORD VxHandleToUlong(const void* h) { return (DWORD)(uintptr_t)h; }
// Widens with zeros, not with the sign: 0xFFFFFFFF does not come back as INVALID_HANDLE_VALUE on a
// 64-bit build.
template <class H>
inline H VxUlongToHandle(DWORD v) { return (H)(uintptr_t)v; }

// The low part comes first: MAKEWORD(0x34, 0x12) is 0x1234. Each part is masked, so excess bits do
// not spill into the other.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// MAKELONG is signed, so the DWORD cast is needed before widening: a high word of 0x8000 would
// otherwise fill the upper 32 bits with ones.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, so 0xFFFF reads as -1. LOWORD alone would give 65535 for a
// point left of the origin.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Red sits in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x332211, the reverse of the usual web
// notation.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
// Zero and negative values pass through unchanged; 5 becomes 0x80070005, which is E_ACCESSDENIED.
// The argument is evaluated more than once, so it must have no side effects.
#define HRESULT_FROM_WIN32(x) \
  ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* PPOINT;
typedef POINT* LPPOINT;

struct POINTS {
  SHORT x;
  SHORT y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* PSIZE;
typedef SIZE* LPSIZE;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* PRECT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// Two 32-bit halves that need just 4-byte alignment; join them by shifting instead of reading the
// struct through a 64-bit pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // 0 is Sunday; time.cpp fills it in but ignores it when converting back.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

union LARGE_INTEGER {
  // On a little-endian machine these halves overlay QuadPart with the low one first. HighPart is
  // signed here and unsigned in ULARGE_INTEGER.
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// The fields add up to 16 bytes with no padding.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
