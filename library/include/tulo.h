/** \file tulo.h
 * TULO: the public C interface of the graphics library.
 *
 * Every function works on the current window (see "windows and pages"), except
 * where its contract says otherwise. Calling a function that needs the current
 * window while there is none shows an error box and ends the program with
 * status 1. No function throws; failures of the graphics interface are kept
 * per window and read with graphresult().
 *
 * Colour values: 0 to 15 index the 16-entry palette, any other value is an RGB
 * colour in its low 24 bits (red in the lowest byte).
 * Coordinates: int pixels relative to the viewport's top-left corner.
 * Angles: whole degrees, 0 to the right, counterclockwise on the screen.
 */
#ifndef TULO_H
#define TULO_H

#include <stdbool.h>

/* Marks the functions that libtulo.so exports; everything else stays hidden. */
#define TULO_API __attribute__((visibility("default")))

/* ---- version ---- */
/**
 * \defgroup tulo_version Version
 * The version of the header (macros) and of the library (tulo_version()). Both come from the project's
 * version; a program can compare them to find an older library than the header it was built with.
 * \{
 */

/** The version of this header; the build checks that it agrees with the library's. */
#define TULO_VERSION_MAJOR 0 /**< major version: changes that break programs or the library's binary interface */
#define TULO_VERSION_MINOR 1 /**< minor version: additions */
#define TULO_VERSION_PATCH 0 /**< patch version: corrections */
/** One number for a version, major * 1000000 + minor * 1000 + patch, as tulo_version() answers it. */
#define TULO_VERSIONNUM(major, minor, patch) ((major)*1000000 + (minor)*1000 + (patch))
/** The version of this header as one number. */
#define TULO_VERSION TULO_VERSIONNUM(TULO_VERSION_MAJOR, TULO_VERSION_MINOR, TULO_VERSION_PATCH)
/** True when this header is at least version major.minor.patch. */
#define TULO_VERSION_ATLEAST(major, minor, patch) (TULO_VERSION >= TULO_VERSIONNUM(major, minor, patch))

/** \} */
/* ---- end version ---- */

#ifdef __cplusplus
#define TULO_DEFAULT(value) = value
extern "C" {
#else
#define TULO_DEFAULT(value)
#endif

/* The default arguments of initwindow() and closegraph(): C++ callers get them from the declarations, C
   callers from the short forms at the end of this header. */
#define TULO__DEFAULT_TITLE "Windows TULO"
#define TULO__DEFAULT_LEFT 0
#define TULO__DEFAULT_TOP 0
#define TULO__DEFAULT_DOUBLE_BUFFER false
#define TULO__DEFAULT_CLOSE_BEHAVIOUR true
#define TULO__DEFAULT_CLOSE_ID WINDOW_ALL

/* ---- constants ---- */

/**
 * The sixteen palette colours (colour values 0 to 15).
 * \ingroup tulo_colours
 */
enum tulo_colors {
    BLACK = 0,
    BLUE = 1,
    GREEN = 2,
    CYAN = 3,
    RED = 4,
    MAGENTA = 5,
    BROWN = 6,
    LIGHTGRAY = 7,
    DARKGRAY = 8,
    LIGHTBLUE = 9,
    LIGHTGREEN = 10,
    LIGHTCYAN = 11,
    LIGHTRED = 12,
    LIGHTMAGENTA = 13,
    YELLOW = 14,
    WHITE = 15
};

/**
 * Line styles for setlinestyle(); USERBIT_LINE draws the 16-bit user pattern.
 * \ingroup tulo_lines
 */
enum tulo_line_styles { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
/**
 * Customary line thicknesses.
 * \ingroup tulo_lines
 */
enum tulo_line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };

/**
 * Fill patterns for setfillstyle(); USER_FILL is made only by setfillpattern().
 * \ingroup tulo_fills
 */
enum tulo_fill_patterns {
    EMPTY_FILL = 0,      /**< background colour */
    SOLID_FILL = 1,      /**< fill colour */
    LINE_FILL = 2,       /**< horizontal lines */
    LTSLASH_FILL = 3,    /**< thin lines rising to the right */
    SLASH_FILL = 4,      /**< thick lines rising to the right */
    BKSLASH_FILL = 5,    /**< thick lines falling to the right */
    LTBKSLASH_FILL = 6,  /**< thin lines falling to the right */
    HATCH_FILL = 7,      /**< horizontal and vertical cross */
    XHATCH_FILL = 8,     /**< diagonal cross */
    INTERLEAVE_FILL = 9, /**< interleaved lines */
    WIDE_DOT_FILL = 10,  /**< wide dots */
    CLOSE_DOT_FILL = 11, /**< close dots */
    USER_FILL = 12       /* user pattern */
};

/**
 * Write modes for setwritemode(); all five are raster operations of putimage().
 * \ingroup tulo_images
 */
enum tulo_put_ops { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

/**
 * Text justification for settextjustify().
 * \ingroup tulo_text
 */
enum tulo_text_just { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };

/**
 * Fonts for settextstyle().
 * \ingroup tulo_text
 */
enum tulo_fonts {
    DEFAULT_FONT = 0,
    TRIPLEX_FONT = 1,
    SMALL_FONT = 2,
    SANS_SERIF_FONT = 3,
    GOTHIC_FONT = 4,
    SCRIPT_FONT = 5,
    SIMPLEX_FONT = 6,
    TRIPLEX_SCR_FONT = 7,
    COMPLEX_FONT = 8,
    EUROPEAN_FONT = 9,
    BOLD_FONT = 10
};
/**
 * Text directions for settextstyle(); character size 0 selects the user size.
 * \ingroup tulo_text
 */
enum tulo_text_directions { HORIZ_DIR = 0, VERT_DIR = 1 };
/** The character size of settextstyle() that selects the factors of setusercharsize(). \ingroup tulo_text */
#define USER_CHAR_SIZE 0

/**
 * Special window ids: closegraph() takes the first two, getcurrentwindow() may answer the third.
 * \ingroup tulo_windows
 */
enum tulo_window_ids { WINDOW_CURRENT = -1, WINDOW_ALL = -2, WINDOW_NONE = -3 };
/**
 * Pages per window, numbered 0 to PAGE_COUNT - 1.
 * \ingroup tulo_windows
 */
#define PAGE_COUNT 4

/**
 * Result codes of graphresult(); grapherrormsg() gives their texts.
 * \ingroup tulo_queries
 */
enum tulo_graphics_errors {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grNoScanMem = -6,
    grNoFloodMem = -7,
    grFontNotFound = -8,
    grNoFontMem = -9,
    grInvalidMode = -10,
    grError = -11,
    grIOerror = -12,
    grInvalidFont = -13,
    grInvalidFontNum = -14,
    grInvalidDeviceNum = -15
};

/**
 * Driver numbers for initgraph(); DETECT lets initgraph() choose VGA, mode VGAHI.
 * \ingroup tulo_queries
 */
enum tulo_graphics_drivers {
    DETECT = 0,
    CGA = 1,
    MCGA = 2,
    EGA = 3,
    EGA64 = 4,
    EGAMONO = 5,
    IBM8514 = 6,
    HERCMONO = 7,
    ATT400 = 8,
    VGA = 9,
    PC3270 = 10
};

/**
 * Mode numbers for initgraph(), by driver.
 * \ingroup tulo_queries
 */
enum tulo_graphics_modes {
    CGAC0 = 0,
    CGAC1 = 1,
    CGAC2 = 2,
    CGAC3 = 3,
    CGAHI = 4,
    MCGAC0 = 0,
    MCGAC1 = 1,
    MCGAC2 = 2,
    MCGAC3 = 3,
    MCGAMED = 4,
    MCGAHI = 5,
    EGALO = 0,
    EGAHI = 1,
    EGA64LO = 0,
    EGA64HI = 1,
    EGAMONOHI = 3,
    IBM8514LO = 0,
    IBM8514HI = 1,
    HERCMONOHI = 0,
    ATT400C0 = 0,
    ATT400C1 = 1,
    ATT400C2 = 2,
    ATT400C3 = 3,
    ATT400MED = 4,
    ATT400HI = 5,
    VGALO = 0,
    VGAMED = 1,
    VGAHI = 2,
    PC3270HI = 0
};

/**
 * Second codes returned by getch() after a 0 for the special keys.
 * \ingroup tulo_keyboard
 */
enum tulo_special_keys {
    KEY_HOME = 71,
    KEY_UP = 72,
    KEY_PGUP = 73,
    KEY_LEFT = 75,
    KEY_CENTER = 76,
    KEY_RIGHT = 77,
    KEY_END = 79,
    KEY_DOWN = 80,
    KEY_PGDN = 81,
    KEY_INSERT = 82,
    KEY_DELETE = 83,
    KEY_F1 = 59,
    KEY_F2 = 60,
    KEY_F3 = 61,
    KEY_F4 = 62,
    KEY_F5 = 63,
    KEY_F6 = 64,
    KEY_F7 = 65,
    KEY_F8 = 66,
    KEY_F9 = 67
};

/* Mouse event kinds for the mouse functions: the message numbers of the events. A program (or a header
   it includes first) that already defines WM_MOUSEMOVE keeps its own names. */
#ifndef WM_MOUSEMOVE
/** Mouse event kinds: what ismouseclick(), getmouseclick() and the other mouse functions take. \ingroup tulo_mouse */
enum tulo_mouse_kinds {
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
    WM_MOUSEWHEEL = 0x020A
};
#endif

/* ---- end constants ---- */

/* ---- getter records ---- */

/* Two records have a second, classic name for some fields: each such pair is one field (an unnamed union),
   so a record filled by its getter reads the same through either name. C99 has no unnamed unions: GCC and
   Clang accept them there too in a declaration marked as an extension. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define TULO__EXTENSION
#else
#define TULO__EXTENSION __extension__
#endif

/** The line settings, as getlinesettings() copies them; `linestyle` and `upattern` are the classic names of
 *  `style` and `pattern`. \ingroup tulo_lines */
TULO__EXTENSION typedef struct LineSettings {
    union {
        int style;     /**< line style, SOLID_LINE .. USERBIT_LINE */
        int linestyle; /**< the same field, by its classic name */
    };
    union {
        unsigned pattern;  /**< user pattern, low 16 bits used */
        unsigned upattern; /**< the same field, by its classic name */
    };
    int thickness; /**< pen width in pixels */
} LineSettings;

/** The fill settings, as getfillsettings() copies them. \ingroup tulo_fills */
typedef struct FillSettings {
    int pattern; /**< fill pattern, EMPTY_FILL .. USER_FILL */
    int color;   /**< fill colour value */
} FillSettings;

/** The viewport, as getviewsettings() copies it. \ingroup tulo_viewport */
typedef struct ViewportSettings {
    int left;   /**< left edge in page pixels, as given to setviewport() */
    int top;    /**< top edge in page pixels */
    int right;  /**< right edge in page pixels, inclusive */
    int bottom; /**< bottom edge in page pixels, inclusive */
    int clip;   /**< non-zero: drawing is clipped to the viewport */
} ViewportSettings;

/** The text settings, as gettextsettings() copies them. \ingroup tulo_text */
typedef struct TextSettings {
    int font;      /**< DEFAULT_FONT .. BOLD_FONT */
    int direction; /**< HORIZ_DIR or VERT_DIR */
    int charsize;  /**< 1 to 10, or USER_CHAR_SIZE */
    int horiz;     /**< LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT */
    int vert;      /**< BOTTOM_TEXT, CENTER_TEXT, TOP_TEXT */
} TextSettings;

/** Where the last arc() was drawn, as getarccoords() copies it (viewport pixels); `x`, `y`, `xstart`,
 *  `ystart`, `xend` and `yend` are the classic names of its fields. \ingroup tulo_shapes */
TULO__EXTENSION typedef struct ArcCoordinates {
    union {
        int centerX; /**< x of the centre */
        int x;       /**< the same field, by its classic name */
    };
    union {
        int centerY; /**< y of the centre */
        int y;       /**< the same field, by its classic name */
    };
    union {
        int startX; /**< x of the start point */
        int xstart; /**< the same field, by its classic name */
    };
    union {
        int startY; /**< y of the start point */
        int ystart; /**< the same field, by its classic name */
    };
    union {
        int endX; /**< x of the end point */
        int xend; /**< the same field, by its classic name */
    };
    union {
        int endY; /**< y of the end point */
        int yend; /**< the same field, by its classic name */
    };
} ArcCoordinates;

/* ---- classic record names ---- */

/** The classic name of LineSettings: `struct linesettingstype` is the same type, with the classic fields
 *  `linestyle`, `upattern` and `thickness`; getlinesettings() fills it. */
#define linesettingstype LineSettings
/** The classic name of FillSettings (fields `pattern`, `color`); getfillsettings() fills it. */
#define fillsettingstype FillSettings
/** The classic name of ViewportSettings (fields `left`, `top`, `right`, `bottom`, `clip`); getviewsettings()
 *  fills it. */
#define viewporttype ViewportSettings
/** The classic name of TextSettings (fields `font`, `direction`, `charsize`, `horiz`, `vert`);
 *  gettextsettings() fills it. */
#define textsettingstype TextSettings
/** The classic name of ArcCoordinates, with the classic fields `x`, `y`, `xstart`, `ystart`, `xend`, `yend`;
 *  getarccoords() fills it. */
#define arccoordstype ArcCoordinates

/* ---- end classic record names ---- */

/* ---- end getter records ---- */

/* ---- version of the library ---- */
/** \addtogroup tulo_version
 *  \{ */

/**
 * The version of the library the program runs with.
 * \return TULO_VERSIONNUM(major, minor, patch) of the library; compare it with TULO_VERSION, the header's
 * \nowindow
 * \anythread
 * \noerror
 *
 * \code
 * if (tulo_version() < TULO_VERSION) puts("the installed library is older than its header");
 * \endcode
 */
TULO_API int tulo_version(void);

/** \} */
/* ---- end version of the library ---- */

/* ---- windows and pages ---- */
/**
 * \defgroup tulo_windows Windows and pages
 * Opening, choosing and closing windows, and the four pages of each.
 *
 * A program opens a window with initwindow() (or initgraph()); the window it opened last is the *current
 * window*, and every drawing function works on it. setcurrentwindow() chooses another. Each window is served by
 * a thread of its own, which paints it and queues its keys and mouse events.
 *
 * Coordinates are int pixels: x to the right, y down, (0, 0) the top-left pixel of the client area, or of the
 * viewport after setviewport(); getmaxx() and getmaxy() give the largest. Angles are whole degrees, 0 to the
 * right and counterclockwise on the screen (90 is up).
 *
 * Pages: every window has PAGE_COUNT (4) pages numbered 0 to 3, each as large as the client area. Drawing goes to
 * the *active* page, the window shows the *visual* page; both are 0 at first. Drawing on a hidden page and then
 * showing it (setvisualpage(), or swapbuffers() for pages 0 and 1) makes animation without flicker.
 *
 * Without a screen (no DISPLAY, or TULO_HEADLESS=1) windows live in memory and programs run the same way.
 * \{
 */

/**
 * Opens a graphics window and makes it the current window.
 *
 * The window has a client area of \p width x \p height pixels and four pages of that size, all black. Drawing
 * goes to page 0 and the window shows page 0, unless \p doubleBuffer is true: then drawing goes to page 1 while
 * the window shows page 0, so nothing drawn appears until swapbuffers() (or setvisualpage()) shows it; a window
 * opened that way stays black until its first swap. The new window starts with the defaults of graphdefaults().
 * A window larger than the screen keeps its size (its pages and coordinates) and is placed with its caption on the
 * screen.
 *
 * **The window menu.** F10, Shift+F10 and the Menu key open the window menu in every window (these keys never
 * reach getch()); Alt+Space does too where the window manager leaves it to the window, and so does a right click
 * on the frame of a caption-less window. It offers "Save image as...", the three print sizes, and on a real
 * display Move (arrow keys, Enter keeps, Escape goes back; a hint shows while it is on), Minimize and Close.
 * \param width, height  client area in pixels, 0 to 32767 each
 * \param title  window caption (UTF-8); "" makes a window without caption, dragged by its frame
 * \param left, top  screen position of the window's outer top-left corner, in pixels
 * \param doubleBuffer  true: draw on page 1 while page 0 is shown (see above)
 * \param closeBehaviour  true: the close box ends the program with status 0 (as exit(0) does); false: the close
 *        box does nothing and the program decides when to close the window
 * \return the window's id (0, 1, 2 ... in the order windows are opened, never reused), or -1 when the window
 *         cannot be made: a side outside 0..32767, or pages that need more memory than the process can get (a
 *         message box tells which)
 * \nowindow
 * \anythread
 * \noerror
 *
 * \code
 * int big = initwindow(800, 600, "Drawing");                 // opened at (0, 0), close box ends the program
 * int anim = initwindow(320, 200, "Animation", 820, 0, true); // draws on page 1, shows page 0
 * \endcode
 */
TULO_API int initwindow(int width, int height, const char* title TULO_DEFAULT(TULO__DEFAULT_TITLE),
                        int left TULO_DEFAULT(TULO__DEFAULT_LEFT), int top TULO_DEFAULT(TULO__DEFAULT_TOP),
                        bool doubleBuffer TULO_DEFAULT(TULO__DEFAULT_DOUBLE_BUFFER),
                        bool closeBehaviour TULO_DEFAULT(TULO__DEFAULT_CLOSE_BEHAVIOUR));
/**
 * Opens a "Windows TULO" window sized by a classic driver and mode, and makes it current.
 *
 * The client size follows the pair: VGA with VGALO 640 x 200, VGAMED 640 x 350, VGAHI 640 x 480; CGA 320 x 200
 * (modes 0 to 3) or 640 x 200 (CGAHI); EGA 640 x 200 / 640 x 350; IBM8514 640 x 480 / 1024 x 768; HERCMONO
 * 720 x 348; PC3270 720 x 350. A pair that names no size opens a window without client area.
 * \param driver  in: a driver number, DETECT (0) to PC3270 (10); DETECT is replaced by VGA. Null reads as DETECT.
 * \param mode  in: the mode for that driver; with DETECT, VGAHI is written back. Null reads as mode 0.
 * \param path  not used (kept for old programs); may be null
 * \nowindow
 * \anythread
 * \seterror{grInvalidDriver for a driver outside 0..10 (the window is still opened)}
 */
TULO_API void initgraph(int* driver, int* mode, const char* path);
/**
 * Closes one window or all of them.
 *
 * The window's pages are freed; if it was the current window, there is no current window afterwards (open
 * another or call setcurrentwindow()). A getch() waiting for that window on another thread ends the program.
 * \param id  a window id from initwindow(), WINDOW_CURRENT (-1) for the current window, or WINDOW_ALL (-2, the
 *        default) for every window; any other id does nothing
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void closegraph(int id TULO_DEFAULT(TULO__DEFAULT_CLOSE_ID));
/**
 * The id of the current window.
 * \return the id, or WINDOW_NONE (-3) when no window is current
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int getcurrentwindow(void);
/**
 * Makes an open window the current one: later calls draw on it and read its keys.
 * \param id  the id of an open window; any other id changes nothing
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void setcurrentwindow(int id);
/**
 * Shows a message box titled "Error" and waits until it is closed; without a screen, prints
 * "Error: <message>" on standard error instead.
 * \param message  the text (UTF-8); null shows the system's text for the last error
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void showerrorbox(const char* message);

/**
 * Shows a rectangle of the active page at once, if the active page is the visual page.
 *
 * Needed only after setrefreshingtulo(false); otherwise every drawing call shows what it drew by itself.
 * \param left, top, right, bottom  corners in page pixels, in any order; the larger column and row are excluded
 * \window
 * \anythread
 * \noerror
 */
TULO_API void refreshtulo(int left, int top, int right, int bottom);
/**
 * Shows the whole active page at once, if it is the visual page.
 * \window
 * \anythread
 * \noerror
 */
TULO_API void refreshalltulo(void);
/**
 * Turns automatic refresh on or off.
 *
 * With refresh on (the default) each drawing call on the visual page is shown within a display frame. With it
 * off, nothing drawn is shown until refreshtulo(), refreshalltulo(), a page change, getch() or delay().
 * \param value  true: on; false: off
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setrefreshingtulo(bool value);
/**
 * Whether automatic refresh is on.
 * \return 1 if it is on, else 0
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getrefreshingtulo(void);
/**
 * The page that drawing goes to.
 * \return the page index, 0 to 3
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getactivepage(void);
/**
 * The page that the window shows.
 * \return the page index, 0 to 3
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getvisualpage(void);
/**
 * Makes later drawing go to a page.
 * \param page  0 to 3 (PAGE_COUNT - 1); other values are ignored
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * setactivepage(1); cleardevice(); draw_frame();   // draw out of sight ...
 * setvisualpage(1);                                // ... then show it whole
 * \endcode
 */
TULO_API void setactivepage(int page);
/**
 * Makes the window show a page from now on (repainted at once).
 * \param page  0 to 3 (PAGE_COUNT - 1); other values are ignored
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setvisualpage(int page);
/**
 * Swaps pages 0 and 1 for double buffering: if the active page is not 0, page 1 becomes visual and
 * page 0 active; otherwise page 0 becomes visual and page 1 active. The window is repainted.
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * initwindow(320, 200, "Bounce", 0, 0, true);             // draws on page 1, shows page 0
 * for (int x = 0; x < 300; ++x) { cleardevice(); circle(x, 100, 10); swapbuffers(); delay(10); }
 * \endcode
 */
TULO_API void swapbuffers(void);

/** \} */
/* ---- end windows and pages ---- */

/* ---- window title ---- */

/** Changes the current window's title (the caption that its frame shows).
 *  @param title the new title (UTF-8); a null pointer does nothing. A window opened caption-less keeps no
 *               caption, but takes the title. */
TULO_API void setwindowtitle(const char* title);

/* ---- end window title ---- */

/* ---- keyboard ---- */
/**
 * \defgroup tulo_keyboard Keyboard
 * Keys typed into the current window, one queue per window.
 *
 * getch() returns ordinary keys as their character; special keys arrive as two calls, 0 and then a code:
 *
 * | Key | getch() gives | | Key | getch() gives |
 * |-----|---------------|-|-----|---------------|
 * | Enter | 13 | | Up | 0, then 72 (KEY_UP) |
 * | Escape | 27 | | Down | 0, then 80 (KEY_DOWN) |
 * | Backspace | 8 | | Left | 0, then 75 (KEY_LEFT) |
 * | Tab | 9 | | Right | 0, then 77 (KEY_RIGHT) |
 * | Space | 32 | | Home / End | 0, then 71 / 79 |
 * | Ctrl+A .. Ctrl+Z | 1 .. 26 | | Page Up / Page Down | 0, then 73 / 81 |
 * | letters, digits, signs | their character | | Insert / Delete | 0, then 82 / 83 |
 * | keypad 5 (Num Lock off) | 0, then 76 (KEY_CENTER) | | F1 .. F9 | 0, then 59 .. 67 |
 *
 * Characters outside ASCII come as the bytes of the locale's character set (UTF-8: several bytes per character),
 * each a negative value, since getch() answers a signed 8-bit value.
 * \{
 */

/**
 * Whether a key is waiting in the current window's key queue; never waits.
 * \return 1 if getch() would return at once, else 0
 * \window
 * \anythread
 * \noerror
 */
TULO_API int kbhit(void);
/**
 * Takes the next key from the current window's key queue, waiting for one.
 *
 * Before it waits, the window shows what was drawn. Ordinary keys give their character, special keys give 0
 * and then, at the next call, their code (see the table above).
 * \return the character as a signed 8-bit value (-128 to 127), or 0 before a special key's code
 * \window
 * \anythread (one thread should read a window's keys)
 * \noerror
 *
 * \code
 * int c = getch();
 * if (c == 0) c = getch() + 256;   // special keys: 256 + KEY_UP and so on
 * \endcode
 */
TULO_API int getch(void);

/** \} */
/* ---- end keyboard ---- */

/* ---- mouse ---- */
/**
 * \defgroup tulo_mouse Mouse
 * Mouse events of the current window, queued per kind of event.
 *
 * Each window keeps one queue of points per kind (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
 * the same for the right (R) and middle (M) buttons, and WM_MOUSEWHEEL). A queue holds only the latest point of
 * its kind unless setmousequeuestatus(kind, true) asks for all (the latest 4096). Points are client coordinates,
 * except WM_MOUSEWHEEL's, which are screen coordinates. A kind outside WM_MOUSEMOVE .. WM_MOUSEWHEEL holds nothing
 * and changes nothing.
 * \{
 */

/**
 * Whether the queue of one mouse event kind holds a point; never waits.
 * \param kind  WM_MOUSEMOVE .. WM_MOUSEWHEEL
 * \return 1 if getmouseclick(kind, ...) would take a point, else 0 (also for an unknown kind)
 * \window
 * \anythread (cheap: polling it in a loop leaves the processor to the window)
 * \noerror
 */
TULO_API int ismouseclick(int kind);
/**
 * Takes the oldest point from the queue of one mouse event kind.
 * \param kind  WM_MOUSEMOVE .. WM_MOUSEWHEEL
 * \param x, y  receive the point (client pixels; screen pixels for WM_MOUSEWHEEL), or -1, -1 when the queue is
 *        empty. C++ passes the variables, C their addresses.
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * if (ismouseclick(WM_LBUTTONDOWN)) { getmouseclick(WM_LBUTTONDOWN, &x, &y); putpixel(x, y, RED); }  // C
 * \endcode
 */
#ifdef __cplusplus
TULO_API void getmouseclick(int kind, int& x, int& y);
#else
TULO_API void getmouseclick(int kind, int* x, int* y);
#endif
/**
 * Empties the queue of one mouse event kind.
 * \param kind  WM_MOUSEMOVE .. WM_MOUSEWHEEL; another kind does nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void clearmouseclick(int kind);
/**
 * The x of the last mouse position in the client area.
 * \return pixels from the left edge of the client area; 0 before any mouse event
 * \window
 * \anythread
 * \noerror
 */
TULO_API int mousex(void);
/**
 * The y of the last mouse position in the client area.
 * \return pixels from the top edge of the client area; 0 before any mouse event
 * \window
 * \anythread
 * \noerror
 */
TULO_API int mousey(void);
/**
 * Chooses how many points the queue of one kind keeps.
 * \param kind  WM_MOUSEMOVE .. WM_MOUSEWHEEL; another kind does nothing
 * \param keepall  true: every point (the latest 4096); false (the default): only the latest
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setmousequeuestatus(int kind, bool keepall);
/**
 * Calls a function of the program for every mouse event of one kind.
 *
 * The handler runs on the window's own thread, not the program's: it should be short and must not wait for
 * the program's thread. The event is queued as well.
 * \param kind  WM_MOUSEMOVE .. WM_MOUSEWHEEL
 * \param handler  called with the event's point; null removes the handler
 * \return true, or false for a kind outside WM_MOUSEMOVE .. WM_MOUSEWHEEL
 * \window
 * \anythread
 * \noerror
 */
TULO_API bool registermousehandler(int kind, void (*handler)(int x, int y));

/** \} */
/* ---- end mouse ---- */

/* ---- colours ---- */
/**
 * \defgroup tulo_colours Colours
 * Colour values, the palette, the drawing and background colours.
 *
 * A colour value 0 to 15 is an index into the palette of 16 colours, shared by all windows:
 *
 * | Value | Name | RGB | | Value | Name | RGB |
 * |------:|------|-----|-|------:|------|-----|
 * | 0 | BLACK | 0, 0, 0 | | 8 | DARKGRAY | 128, 128, 128 |
 * | 1 | BLUE | 0, 0, 128 | | 9 | LIGHTBLUE | 128, 128, 255 |
 * | 2 | GREEN | 0, 128, 0 | | 10 | LIGHTGREEN | 128, 255, 128 |
 * | 3 | CYAN | 0, 128, 128 | | 11 | LIGHTCYAN | 128, 255, 255 |
 * | 4 | RED | 128, 0, 0 | | 12 | LIGHTRED | 255, 128, 128 |
 * | 5 | MAGENTA | 128, 0, 128 | | 13 | LIGHTMAGENTA | 255, 128, 255 |
 * | 6 | BROWN | 128, 128, 0 | | 14 | YELLOW | 255, 255, 0 |
 * | 7 | LIGHTGRAY | 192, 192, 192 | | 15 | WHITE | 255, 255, 255 |
 *
 * Any other value is an RGB colour in its low 24 bits, red in the lowest byte: COLOR(r, g, b) makes one.
 * \{
 */

/**
 * The RGB value of a colour value.
 * \param color  a palette index 0 to 15, or an RGB colour value (as COLOR() makes)
 * \return the RGB value, red in the low byte, then green, then blue
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int converttorgb(int color);
/**
 * The colour value of an RGB colour, for any function that takes a colour.
 * \param r, g, b  red, green and blue, 0 to 255 each (only the low 8 bits are used)
 * \return the palette index (0 to 15) if the palette holds exactly that colour, else the RGB value (red in the
 *         low byte) marked with bits 24 and 25, so that it never reads as an index
 * \nowindow
 * \anythread
 * \noerror
 *
 * \code
 * setcolor(COLOR(255, 165, 0));   // orange
 * \endcode
 */
TULO_API int COLOR(int r, int g, int b);
/**
 * Sets the drawing colour: lines, outlines and text.
 * \param color  a palette index 0 to 15 or a COLOR() value
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setcolor(int color);
/**
 * Sets the background colour: the box behind outtextxy() text, the gaps of fill patterns,
 * EMPTY_FILL, and what clearviewport() and cleardevice() paint. It does not repaint the page by itself.
 * \param color  a palette index 0 to 15 or a COLOR() value
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * setbkcolor(BLUE); cleardevice();   // a blue page
 * \endcode
 */
TULO_API void setbkcolor(int color);
/**
 * The drawing colour.
 * \return the colour value last given to setcolor() (WHITE in a new window)
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getcolor(void);
/**
 * The background colour.
 * \return the colour value last given to setbkcolor() (BLACK in a new window)
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getbkcolor(void);
/**
 * The highest palette index.
 * \return 15
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getmaxcolor(void);
/**
 * The colour of one pixel of the active page.
 * \param x, y  viewport coordinates in pixels
 * \return the palette index (0 to 15) when the pixel has a palette colour, else its COLOR() value; -1 outside
 *         the page or, with clipping on, outside the viewport
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getpixel(int x, int y);

/** \} */
/* ---- end colours ---- */

/* ---- palette ---- */

/** The highest palette index, for `colors[MAXCOLORS + 1]`. */
#define MAXCOLORS 15

/** The 16-entry palette as a record. `size` is 16; `colors[i]` is the RGB value (red in the lowest byte,
 *  as converttorgb() answers) that colour value i draws. setallpalette() reads `colors` as colour values:
 *  0 to 15 name the default palette's colours, anything else is an RGB value in its low 24 bits (an RGB
 *  value 1 to 15, a very dark red, must carry the mark bits that COLOR() gives), and -1 leaves the entry
 *  as it is. */
struct palettetype {
    int size;                  /**< entries in colors: 16 */
    int colors[MAXCOLORS + 1]; /**< RGB value of each palette index */
};

/** Copies the palette into *palette.
 *  @param palette the record to fill: size 16 and the RGB value of each index (all 0 before the first window
 *                 opens); a null pointer does nothing. Needs no window. */
TULO_API void getpalette(struct palettetype* palette);
/** Changes what palette index index draws from now on, in every window; pixels already drawn keep their
 *  colour. An index outside 0 to 15 or a negative colour records grError and changes nothing.
 *  @param index the palette index, 0 to 15
 *  @param color a colour value: 0 to 15 take the default palette's colour of that index (BLUE, RED ...),
 *               any other value is an RGB value in its low 24 bits */
TULO_API void setpalette(int index, int color);
/** Sets the whole palette at once, as setpalette() for each entry.
 *  @param palette size entries (at most 16 are read) of colour values; -1 leaves an entry unchanged; a null
 *                 pointer does nothing */
TULO_API void setallpalette(const struct palettetype* palette);
/** Changes what palette index index draws from now on to the colour (red, green, blue); an index outside
 *  0 to 15 records grError and changes nothing.
 *  @param index the palette index, 0 to 15
 *  @param red the red part, 0 to 255 (its low 8 bits are used)
 *  @param green the green part, 0 to 255
 *  @param blue the blue part, 0 to 255 */
TULO_API void setrgbpalette(int index, int red, int green, int blue);
/** The number of palette entries.
 *  @return 16; needs no window */
TULO_API int getpalettesize(void);
/** The default palette, the one that graphdefaults() restores.
 *  @return a record of the calling thread, filled again at every call: size 16 and the default RGB value
 *          of each index; needs no window */
TULO_API struct palettetype* getdefaultpalette(void);

/* ---- end palette ---- */

/* ---- lines and write mode ---- */
/**
 * \defgroup tulo_lines Lines and write mode
 * How lines and outlines are drawn: style (solid, dotted, centre, dashed or a 16-bit pattern of the
 * program's own), thickness in pixels, and write mode (paint over, or XOR). The styles dash circles, arcs and
 * ellipses the way they dash lines.
 * \{
 */

/**
 * Sets the style of lines and outlines.
 * \param linestyle  SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE or USERBIT_LINE; other values draw solid
 * \param pattern  for USERBIT_LINE: 16 bits, the highest first, a set bit drawn; ignored otherwise
 * \param thickness  pen width in pixels (NORM_WIDTH 1, THICK_WIDTH 3; any width from 1 works)
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * setlinestyle(USERBIT_LINE, 0xF0F0, THICK_WIDTH);   // long dashes, 3 pixels wide
 * \endcode
 */
TULO_API void setlinestyle(int linestyle, unsigned pattern, int thickness);
/**
 * Copies the line settings.
 * \param settings  receives style, pattern and thickness; null does nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void getlinesettings(LineSettings* settings);
/**
 * Chooses how lines and outlines combine with the page.
 * \param mode  COPY_PUT (the default: paint over) or XOR_PUT (invert the colour bits, so drawing the same line
 *        twice restores the page); other values change nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setwritemode(int mode);

/** \} */
/* ---- end lines and write mode ---- */

/* ---- fills ---- */
/**
 * \defgroup tulo_fills Fills
 * The pattern and colour that bars, filled shapes and floodfill() paint with: twelve built-in
 * 8 x 8 patterns (tulo_fill_patterns) or one of the program's own. A pattern's set pixels take the fill colour,
 * the others the background colour.
 * \{
 */

/**
 * Selects the fill pattern and colour of bars, filled shapes and floodfill().
 * \param pattern  EMPTY_FILL to CLOSE_DOT_FILL; USER_FILL reselects the pattern of setfillpattern()
 * \param color  the colour of the pattern's set pixels (the others take the background colour)
 * \window
 * \anythread
 * \seterror{grError for a pattern above USER_FILL (the fill style is left as it was)}
 */
TULO_API void setfillstyle(int pattern, int color);
/**
 * Selects an 8 x 8 pattern of the program's own as the fill (USER_FILL).
 * \param pattern  8 bytes, one per row from the top; bit 7 is the leftmost pixel; a set bit takes \p color,
 *        a clear one the background colour
 * \param color  the colour of the set bits
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * const char checker[8] = {0x55, (char)0xAA, 0x55, (char)0xAA, 0x55, (char)0xAA, 0x55, (char)0xAA};
 * setfillpattern(checker, RED); bar(10, 10, 100, 100);
 * \endcode
 */
TULO_API void setfillpattern(const char* pattern, int color);
/**
 * Copies the user fill pattern.
 * \param pattern  receives the 8 bytes last given to setfillpattern()
 * \window
 * \anythread
 * \noerror
 */
TULO_API void getfillpattern(char* pattern);
/**
 * Copies the fill pattern number and colour.
 * \param settings  receives them; null does nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void getfillsettings(FillSettings* settings);

/** \} */
/* ---- end fills ---- */

/* ---- viewport, position and metrics ---- */
/**
 * \defgroup tulo_viewport Viewport, position and sizes
 * The viewport moves the origin of all coordinates and may clip drawing to a rectangle; each page
 * keeps a current position for lineto(), linerel() and outtext(); the size queries tell the page's and window's
 * sizes in pixels.
 * \{
 */

/**
 * Sets the viewport: the origin of all later coordinates and, if asked, a clip rectangle.
 * The current position moves to (0, 0) of the new viewport.
 * \param left, top  the viewport's top-left corner in page pixels: the new (0, 0)
 * \param right, bottom  its bottom-right corner, inclusive
 * \param clip  non-zero: nothing is drawn outside the viewport
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setviewport(int left, int top, int right, int bottom, int clip);
/**
 * Copies the viewport settings.
 * \param settings  receives the corners and the clip flag; null does nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void getviewsettings(ViewportSettings* settings);
/**
 * Sets the current position of the active page (where lineto() and outtext() start).
 * \param x, y  viewport coordinates in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void moveto(int x, int y);
/**
 * Moves the current position of the active page.
 * \param dx, dy  pixels to the right and down
 * \window
 * \anythread
 * \noerror
 */
TULO_API void moverel(int dx, int dy);
/**
 * The x of the active page's current position.
 * \return viewport x in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getx(void);
/**
 * The y of the active page's current position.
 * \return viewport y in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API int gety(void);
/**
 * Copies where the last arc() was drawn.
 * \param arc  receives the centre and the start and end points; null does nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void getarccoords(ArcCoordinates* arc);
/**
 * The largest x of the page.
 * \return the client width - 1
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getmaxx(void);
/**
 * The largest y of the page.
 * \return the client height - 1
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getmaxy(void);
/**
 * The widest client area that fits on the screen.
 * \return pixels
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int getmaxwidth(void);
/**
 * The highest client area that fits on the screen.
 * \return pixels
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int getmaxheight(void);
/**
 * The outer width of the current window, frame included.
 * \return pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getwindowwidth(void);
/**
 * The outer height of the current window, frame and caption included.
 * \return pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getwindowheight(void);

/** \} */
/* ---- end viewport, position and metrics ---- */

/* ---- defaults, driver and mode queries ---- */
/**
 * \defgroup tulo_queries Defaults, driver and mode queries, errors
 * Resetting the graphics state, the classic driver and mode queries (kept with fixed answers for old
 * programs), the result codes and delay().
 *
 * Errors: no function returns an error. A failure of the graphics interface stores a result code (tulo_graphics_errors)
 * in the window, which graphresult() reads and clears; each function says which code it may set. Failures of
 * files, dialogs and printing are not reported.
 * \{
 */

/**
 * Resets the current window's graphics state: colours WHITE on BLACK, the default palette,
 * solid thin lines, a solid white fill, the whole window as viewport, position (0, 0), DEFAULT_FONT at size 1,
 * left and top justification, the pages (0 visual; 0 active, or 1 for a double-buffered window), the pending
 * result code. The page's pixels stay.
 * \window
 * \anythread
 * \noerror
 */
TULO_API void graphdefaults(void);
/**
 * Resets the graphics state (graphdefaults()) and clears the active page.
 * \param mode  not used
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setgraphmode(int mode);
/**
 * Says which driver and mode initgraph() would choose.
 * \param driver  receives VGA; null is skipped
 * \param mode  receives VGAHI; null is skipped
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void detectgraph(int* driver, int* mode);
/**
 * The name of the driver.
 * \return the text "EGAVGA" (static; do not free)
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API char* getdrivername(void);
/**
 * The graphics mode.
 * \return VGAHI (2)
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int getgraphmode(void);
/**
 * The highest mode number of the driver.
 * \return VGAHI (2)
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int getmaxmode(void);
/**
 * A name for the current window's mode.
 * \param mode  not used
 * \return the text "WIDTH*HEIGHT VGAHI" of the window (such as "640*480 VGAHI") in a buffer that the next call
 *         overwrites
 * \window
 * \par Threads
 * Any thread, but the buffer is shared: copy it before another thread calls.
 * \noerror
 */
TULO_API char* getmodename(int mode);
/**
 * The lowest and highest mode of a driver.
 * \param driver  a driver number, or -1 for VGA
 * \param lo, hi  receive the range (0 and 2 for VGA); -1, -1 for an unknown driver
 * \window
 * \anythread
 * \seterror{grInvalidDriver for an unknown driver}
 */
TULO_API void getmoderange(int driver, int* lo, int* hi);
/**
 * Takes the current window's pending result code.
 * \return grOk (0) or the code of the last failure since the previous call (negative); reading it clears it
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * setfillstyle(99, RED);
 * if (graphresult() != grOk) puts(grapherrormsg(grError));   // "Graphics error"
 * \endcode
 */
TULO_API int graphresult(void);
/**
 * The text of a result code.
 * \param errorcode  grInvalidDeviceNum (-15) to grOk (0)
 * \return the text (static; do not free), or a null pointer for other codes
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API char* grapherrormsg(int errorcode);
/**
 * Does nothing; kept for old programs.
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void restorecrtmode(void);
/**
 * Copies the stored aspect ratio.
 * \param x, y  receive it (10000, 10000 unless setaspectratio() changed it)
 * \window
 * \anythread
 * \noerror
 */
TULO_API void getaspectratio(int* x, int* y);
/**
 * Stores an aspect ratio; no drawing uses it.
 * \param x, y  the ratio's two terms
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setaspectratio(int x, int y);
/**
 * Waits, after showing what was drawn on the visual page.
 * \param milliseconds  how long the calling thread sleeps; 0 or less does not wait (and 0 shows nothing)
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void delay(int milliseconds);

/** \} */
/* ---- end defaults, driver and mode queries ---- */

/* ---- primitives ---- */
/**
 * \defgroup tulo_shapes Shapes
 * Lines, outlines and pixels, in the drawing colour, line style and write mode. Any int coordinate or
 * radius works: the part of the figure that lies on the page is drawn.
 * \{
 */

/**
 * Draws a line in the drawing colour, line style and write mode; the current position stays.
 * \param x1, y1  one end, viewport pixels
 * \param x2, y2  the other end, viewport pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void line(int x1, int y1, int x2, int y2);
/**
 * Draws a line from the current position to (x, y), which becomes the current position.
 * \param x, y  the end, viewport pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void lineto(int x, int y);
/**
 * Draws a line from the current position by (dx, dy); its end becomes the current position.
 * \param dx, dy  pixels to the right and down
 * \window
 * \anythread
 * \noerror
 */
TULO_API void linerel(int dx, int dy);
/**
 * Draws the outline of a rectangle.
 * \param left, top, right, bottom  corners, viewport pixels, both corners on the outline
 * \window
 * \anythread
 * \noerror
 */
TULO_API void rectangle(int left, int top, int right, int bottom);
/**
 * Draws connected lines through points; not closed (repeat the first point to close it).
 * \param n  the number of points, 0 or more
 * \param points  2 x \p n ints: x0, y0, x1, y1 ...
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * int tri[] = {10, 90, 50, 10, 90, 90, 10, 90};
 * drawpoly(4, tri);   // a closed triangle
 * \endcode
 */
TULO_API void drawpoly(int n, const int* points);
/**
 * Draws the outline of a circle in the drawing colour and line style.
 * \param x, y  centre, viewport pixels
 * \param radius  pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void circle(int x, int y, int radius);
/**
 * Draws a circular arc counterclockwise from one angle to another; getarccoords() tells where.
 * \param x, y  centre, viewport pixels
 * \param start, end  degrees, 0 to the right, 90 up
 * \param radius  pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void arc(int x, int y, int start, int end, int radius);
/**
 * Draws an elliptic arc counterclockwise from one angle to another (0 to 360: the whole ellipse).
 * \param x, y  centre, viewport pixels
 * \param start, end  degrees, 0 to the right, 90 up
 * \param xradius, yradius  half axes in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void ellipse(int x, int y, int start, int end, int xradius, int yradius);
/**
 * Sets one pixel, whatever the write mode.
 * \param x, y  viewport pixels
 * \param color  a palette index 0 to 15 or a COLOR() value
 * \window
 * \anythread
 * \noerror
 */
TULO_API void putpixel(int x, int y, int color);
/**
 * The colour value that a page stores for a colour (probed at (0, 0), which is restored).
 * \param color  a palette index 0 to 15 or a COLOR() value
 * \return the colour value getpixel() would give for a pixel painted in \p color
 * \window
 * \anythread
 * \noerror
 */
TULO_API int getdisplaycolor(int color);

/** \} */

/**
 * \defgroup tulo_filled Filled shapes and clearing
 * Bars, filled ellipses, polygons and pie slices (filled with the fill style and outlined in the
 * drawing colour and line style), flood fill, and clearing.
 * \{
 */
/**
 * Fills a rectangle with the fill style; no outline. The right column and bottom row are not filled.
 * \param left, top, right, bottom  corners, viewport pixels
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * setfillstyle(SOLID_FILL, GREEN);
 * bar(0, 0, getmaxx() + 1, getmaxy() + 1);   // the whole page
 * \endcode
 */
TULO_API void bar(int left, int top, int right, int bottom);
/**
 * Draws a filled bar with an outline and a depth edge up and to the right.
 * \param left, top, right, bottom  the front face, viewport pixels
 * \param depth  pixels of the edge
 * \param topflag  non-zero: the top face is drawn too
 * \window
 * \anythread
 * \noerror
 */
TULO_API void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
/**
 * Draws an ellipse filled with the fill style and outlined in the drawing colour.
 * \param x, y  centre, viewport pixels
 * \param xradius, yradius  half axes in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void fillellipse(int x, int y, int xradius, int yradius);
/**
 * Draws a polygon filled with the fill style (alternate rule) and outlined.
 * \param n  the number of corners
 * \param points  2 x \p n ints: x0, y0, x1, y1 ...; closed automatically
 * \window
 * \anythread
 * \noerror
 */
TULO_API void fillpoly(int n, const int* points);
/**
 * Draws a filled and outlined circular pie slice counterclockwise from one angle to another.
 * \param x, y  centre, viewport pixels
 * \param start, end  degrees, 0 to the right, 90 up
 * \param radius  pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void pieslice(int x, int y, int start, int end, int radius);
/**
 * Draws a filled and outlined elliptic pie slice counterclockwise from one angle to another.
 * \param x, y  centre, viewport pixels
 * \param start, end  degrees, 0 to the right, 90 up
 * \param xradius, yradius  half axes in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API void sector(int x, int y, int start, int end, int xradius, int yradius);
/**
 * Fills the area around a point with the fill style, up to a border colour.
 * \param x, y  a point inside the area, viewport pixels
 * \param border  the colour that ends the fill (a palette index or a COLOR() value)
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * setcolor(YELLOW); circle(100, 100, 50);
 * setfillstyle(SOLID_FILL, BLUE); floodfill(100, 100, YELLOW);   // a blue disc, yellow rim
 * \endcode
 */
TULO_API void floodfill(int x, int y, int border);
/**
 * Paints the viewport in the background colour; the current position goes to (0, 0).
 * \window
 * \anythread
 * \noerror
 */
TULO_API void clearviewport(void);
/**
 * Paints the whole active page in the background colour; the current position goes to the page's
 * top-left corner.
 * \window
 * \anythread
 * \noerror
 */
TULO_API void cleardevice(void);

/** \} */
/* ---- end primitives ---- */

/* ---- text ---- */
/**
 * \defgroup tulo_text Text
 * Text in eleven fonts (tulo_fonts) at sizes 1 to 10, horizontal or vertical, with justification; and,
 * in C++, a text stream. Text is UTF-8 where valid and Latin-1 otherwise; fonts come from fontconfig.
 * \{
 */

/**
 * Selects the font, direction and size of later text (on all pages).
 * \param font  DEFAULT_FONT to BOLD_FONT; other values use DEFAULT_FONT
 * \param direction  HORIZ_DIR, or VERT_DIR (text going up)
 * \param charsize  1 (smallest) to 10, or USER_CHAR_SIZE for the factors of setusercharsize(); other values
 *        take the nearest size
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * settextstyle(GOTHIC_FONT, HORIZ_DIR, 4);
 * outtextxy(10, 10, "Chapter one");
 * \endcode
 */
TULO_API void settextstyle(int font, int direction, int charsize);
/**
 * Sets the factors of USER_CHAR_SIZE: the width is multX / divX and the height multY / divY
 * times the font's normal size. Takes effect with settextstyle(font, direction, USER_CHAR_SIZE).
 * \param multX, divX  width factor; divX 0 keeps the font's own width
 * \param multY, divY  height factor; divY 0 keeps the font's own height
 * \window
 * \anythread
 * \noerror
 */
TULO_API void setusercharsize(int multX, int divX, int multY, int divY);
/**
 * Chooses how later text sits on its point.
 * \param horiz  LEFT_TEXT, CENTER_TEXT or RIGHT_TEXT
 * \param vert  TOP_TEXT, CENTER_TEXT or BOTTOM_TEXT (the baseline on the point)
 * \window
 * \anythread
 * \noerror
 */
TULO_API void settextjustify(int horiz, int vert);
/**
 * Copies the text settings.
 * \param settings  receives font, direction, size and justification; null does nothing (and needs no window)
 * \window
 * \anythread
 * \noerror
 */
TULO_API void gettextsettings(TextSettings* settings);
/**
 * The width of a text in the current font and size.
 * \param text  UTF-8 (or Latin-1 bytes)
 * \return its length along the baseline in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API int textwidth(const char* text);
/**
 * The height of text in the current font and size.
 * \param text  any text (the answer does not depend on it)
 * \return the cell height in pixels
 * \window
 * \anythread
 * \noerror
 */
TULO_API int textheight(const char* text);
/**
 * Draws text at the current position and moves the position past it when left-justified (back over
 * it when right-justified; centred text leaves it).
 * \param text  UTF-8, or Latin-1 bytes where it is not valid UTF-8
 * \window
 * \anythread
 * \noerror
 */
TULO_API void outtext(const char* text);
/**
 * Draws text at a point, in the drawing colour on a box of the background colour; the current
 * position stays.
 * \param x, y  the point, placed by settextjustify(), viewport pixels
 * \param text  UTF-8, or Latin-1 bytes where it is not valid UTF-8
 * \window
 * \anythread
 * \noerror
 */
TULO_API void outtextxy(int x, int y, const char* text);

/** \} */
/* ---- end text ---- */

/* ---- image blocks ---- */
/**
 * \defgroup tulo_images Image blocks
 * Copying a rectangle of the page into memory and drawing it back, as sprites are.
 *
 * An image block is a 24-byte header (type 0; width and height in pixels; bytes per pixel row; planes 1; bits
 * per pixel; 32 bits that are never read) followed by the pixel rows, top row first, in the page's own format (32
 * bits per pixel). A block may be copied, stored and read back: putimage() reads the pixels right behind the
 * header.
 * \{
 */

/**
 * The bytes an image block of a rectangle needs.
 * \param left, top, right, bottom  corners in any order, inclusive, viewport pixels
 * \return 24 + bytes per row x height; 0 when the block would not fit in 32 bits or cannot be made
 * \window
 * \anythread
 * \noerror
 */
TULO_API unsigned imagesize(int left, int top, int right, int bottom);
/**
 * Copies a rectangle of the active page into an image block.
 * \param left, top, right, bottom  corners, inclusive; (left, top) is the block's top-left pixel
 * \param bitmap  memory of at least imagesize() bytes; nothing is written when imagesize() is 0
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * void* sprite = malloc(imagesize(0, 0, 15, 15));
 * getimage(0, 0, 15, 15, sprite); putimage(100, 50, sprite, XOR_PUT);
 * \endcode
 */
TULO_API void getimage(int left, int top, int right, int bottom, void* bitmap);
/**
 * Draws an image block with its top-left corner at a point; the whole window is refreshed.
 * \param left, top  viewport pixels
 * \param bitmap  a block that getimage() filled (or a copy of one)
 * \param op  COPY_PUT, XOR_PUT, OR_PUT, AND_PUT or NOT_PUT (the inverted block); any other op draws nothing
 * \window
 * \anythread
 * \noerror
 */
TULO_API void putimage(int left, int top, const void* bitmap, int op);

/** \} */
/* ---- end image blocks ---- */

/* ---- BMP files and DIBs ---- */
/**
 * \defgroup tulo_dib BMP files and DIBs
 * Saving a window as a BMP file, and the DIB family: device-independent bitmaps in memory (a 40-byte
 * header, the colour table and the rows, bottom row first) behind handles of their own.
 * \{
 */

/* Handles of the image family, all opaque. */
/** A graphics window, for writeimagefile() and printimage(); null means the current window. */
typedef struct tulo_window_handle_* tulo_hwnd;
/** A packed DIB: a movable memory block holding a 40-byte header, the colour table and the pixel rows, bottom
    row first (LockDIB() reaches them). */
typedef void* tulo_hdib;
/** A device-dependent bitmap. */
typedef struct tulo_bitmap_handle_* tulo_hbitmap;
/** A logical palette. */
typedef struct tulo_palette_handle_* tulo_hpalette;
/** A device context (PalEntriesOnDevice()). */
typedef struct tulo_dc_handle_* tulo_hdc;
/** An open file (ReadDIBFile()). */
typedef void* tulo_hfile;

/** The 40-byte DIB header, little-endian as in BMP files. */
typedef struct tulo_dib_header {
    unsigned int biSize;         /**< 40 */
    int biWidth;                 /**< pixels */
    int biHeight;                /**< pixels; positive: rows stored bottom row first */
    unsigned short biPlanes;     /**< 1 */
    unsigned short biBitCount;   /**< bits per pixel: 1, 4, 8, 16, 24 or 32 */
    unsigned int biCompression;  /**< 0 uncompressed, 1 8-bit run-length, 2 4-bit run-length */
    unsigned int biSizeImage;    /**< bytes of the rows (0 allowed when uncompressed) */
    int biXPelsPerMeter;         /**< horizontal resolution */
    int biYPelsPerMeter;         /**< vertical resolution */
    unsigned int biClrUsed;      /**< colours in the table; 0: all the depth allows */
    unsigned int biClrImportant; /**< colours that matter; 0: all */
} tulo_dib_header;

/**
 * Saves a rectangle of a window's page as a picture file: PNG for a name ending in ".png", JPEG (quality 90) for
 * ".jpg" and ".jpeg" (any letter case), a 24-bit BMP file for every other name.
 * \param filename  the file (replaced only once it is wholly written; a device or FIFO is written into); null
 *        asks in the save dialog (a name without a three-letter extension gets ".BMP", or ".png" when the
 *        dialog's PNG type was chosen; replacing a file of the completed name is asked first; cancelling saves
 *        nothing)
 * \param left, top, right, bottom  corners, inclusive, clamped to the window (the defaults: all of it)
 * \param active  true: the active page; false: the visual page
 * \param hwnd  the window; null: the current window
 * \window
 * \anythread
 * \par graphresult
 * grIOerror (-12) when the picture cannot be made or the file cannot be written; a cancelled dialog is no
 * error.
 *
 * \code
 * writeimagefile("drawing.bmp");                      // C++: the whole active page
 * writeimagefile("corner.bmp", 0, 0, 99, 99, true, NULL);  // C takes every argument
 * \endcode
 */
TULO_API void writeimagefile(const char* filename TULO_DEFAULT(0), int left TULO_DEFAULT(0), int top TULO_DEFAULT(0),
                             int right TULO_DEFAULT(2147483647), int bottom TULO_DEFAULT(2147483647),
                             bool active TULO_DEFAULT(true), tulo_hwnd hwnd TULO_DEFAULT(0));

/**
 * A new DIB of a bitmap's picture, at 1, 4, 8 or 24 bits by the bitmap's depth.
 * \param bitmap  the bitmap
 * \param palette  the colours to match; null: the default palette
 * \return the DIB (free it with DestroyDIB()), or null on failure
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib BitmapToDIB(tulo_hbitmap bitmap, tulo_hpalette palette);
/**
 * Writes a DIB as a BMP file.
 * \param dib  the DIB
 * \param filename  the file, replaced only once it is wholly written
 * \return 0 done; 3 the DIB cannot be locked; 4 the file was not created or not wholly written, or the block
 *         does not hold the DIB its header describes (the file keeps what it held); 20 a null DIB (no file
 *         made)
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int SaveDIB(tulo_hdib dib, const char* filename);
/**
 * Frees a DIB.
 * \param dib  the DIB; null does nothing
 * \return 0
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int DestroyDIB(tulo_hdib dib);
/**
 * The size of a DIB header's colour table.
 * \param header  a 40-byte (or 12-byte core) DIB header
 * \return bytes: colours x 4, or x 3 for a core header
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API unsigned short PaletteSize(char* header);
/**
 * The number of colours of a DIB header.
 * \param header  a DIB header
 * \return biClrUsed, else 2, 16 or 256 for 1, 4 or 8 bits, else 0
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API unsigned short DIBNumColors(char* header);
/**
 * The header and data of a DIB in memory, until UnlockDIB().
 * \param dib  the DIB
 * \return the header, followed by the colour table and the rows; null for a handle that is not a DIB
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API char* LockDIB(tulo_hdib dib);
/**
 * Ends an access that LockDIB() began.
 * \param dib  the DIB
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void UnlockDIB(tulo_hdib dib);

/**
 * Reads a BMP file into a new DIB.
 * \param filename  the file
 * \return the DIB (bottom-up, or top-down uncompressed), or null on failure, at once for a FIFO or device; a
 *         file that cannot be opened shows "File not found"
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib LoadDIB(const char* filename);
/**
 * Reads a BMP file from an open file's current position into a new DIB.
 * \param file  the open file
 * \return the DIB, or null for anything but a sound bottom-up file with a 40-byte (or longer) header,
 *         uncompressed or run-length
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib ReadDIBFile(tulo_hfile file);
/**
 * The width of a DIB header.
 * \param header  a DIB header
 * \return pixels
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int DIBWidth(char* header);
/**
 * The height of a DIB header.
 * \param header  a DIB header
 * \return pixels
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int DIBHeight(char* header);
/**
 * The pixel rows of a locked DIB.
 * \param header  what LockDIB() returned
 * \return header + its size + PaletteSize()
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API char* FindDIBBits(char* header);
/**
 * A new zero-filled DIB.
 * \param width, height  pixels
 * \param bits  1, 4, 8 or 24; other values take the next depth up (above 24: 4)
 * \return the DIB, or null on failure
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib CreateDIB(unsigned long width, unsigned long height, unsigned short bits);
/**
 * A logical palette of a DIB's colour table.
 * \param dib  the DIB
 * \return the palette, or null when the DIB has no colour table
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hpalette CreateDIBPalette(tulo_hdib dib);
/**
 * A device-dependent bitmap of a DIB.
 * \param dib  the DIB
 * \param palette  colours to map through; null: none
 * \return the bitmap, or null on failure
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hbitmap DIBToBitmap(tulo_hdib dib, tulo_hpalette palette);
/**
 * The palette entries of a device.
 * \param dc  the device; null: the screen
 * \return 2 to the power of its depth, 256 above 8 bits
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int PalEntriesOnDevice(tulo_hdc dc);
/**
 * A logical palette of the screen's system palette.
 * \return the palette (the last one made is kept and returned again)
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hpalette GetSystemPalette(void);
/**
 * A DIB block for a header, completed from a bitmap, with room for its rows.
 * \param header  the wanted format
 * \param bitmap  the bitmap whose size completes it
 * \return the DIB, or null on failure
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib AllocRoomForDIB(tulo_dib_header header, tulo_hbitmap bitmap);
/**
 * A new DIB of a DIB's picture in another format.
 * \param dib  the DIB
 * \param bits  1, 4, 8 or 24; 0 keeps the depth
 * \param compression  0 none, 1 run-length (8 bits), 2 run-length (4 bits)
 * \return the new DIB, or null for other formats and DIBs without a colour table
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib ChangeDIBFormat(tulo_hdib dib, unsigned short bits, unsigned long compression);
/**
 * A DIB of a bitmap in a given format.
 * \param bitmap  the bitmap
 * \param bits  1, 4, 8 or 24 with compression 0; or 0 with compression 1 (8 bits) or 2 (4 bits)
 * \param compression  0, 1 or 2 as above
 * \param palette  colours to map through; null: none
 * \return the DIB, or null otherwise
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_hdib ChangeBitmapFormat(tulo_hbitmap bitmap, unsigned short bits, unsigned long compression,
                                      tulo_hpalette palette);

/** \} */
/* ---- end BMP files and DIBs ---- */

/* ---- image files ---- */
/**
 * \defgroup tulo_files Picture files
 * Drawing BMP, JPEG, GIF, PNG, icon, cursor and metafile pictures onto the page.
 * \{
 */

/** A picture loaded from an image file; made by readipicture(), freed by releaseipicture(). */
typedef struct tulo_picture tulo_picture;
/**
 * Draws an image file stretched into a rectangle of the active page; the whole window is refreshed.
 *
 * BMP, JPEG, GIF, PNG, icon, cursor, Windows and enhanced metafiles, told apart by their first bytes. 1:1 is an
 * exact copy, enlarging repeats pixels, shrinking averages; transparent pixels show the page.
 * \param filename  the file; null asks in the open dialog
 * \param left, top, right, bottom  the rectangle, viewport pixels
 * \window
 * \anythread
 * \par graphresult
 * grIOerror (-12) for a missing, unreadable, undecodable or cut file, a FIFO or a device: nothing is drawn. A
 * picture too large to be made shows "Insufficient memory to read image". The picture is held no larger than
 * the rectangle needs.
 *
 * \code
 * readimagefile("photo.jpg", 0, 0, getmaxx(), getmaxy());   // fill the window
 * \endcode
 */
TULO_API void readimagefile(const char* filename, int left, int top, int right, int bottom);
/**
 * Loads an image file as a picture.
 * \param filename  the file
 * \return the picture (free it with releaseipicture()), or null when the file cannot be opened, read in full or
 *         decoded (a picture too large to be made, or a file over 1 GiB, also shows "Insufficient memory to
 *         read image")
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API tulo_picture* readipicture(const char* filename);
/**
 * Frees a picture made by readipicture().
 * \param picture  the picture; null does nothing
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void releaseipicture(tulo_picture* picture);

/** \} */
/* ---- end image files ---- */

/* ---- printing ---- */
/**
 * \defgroup tulo_printing Printing
 * Printing a window's picture on a CUPS printer or into a PDF file. TULO_PRINT_FILE=name.pdf sends
 * every print to that file.
 * \{
 */

/**
 * Prints a rectangle of a window's page on one sheet, under a heading.
 *
 * With a screen, the print dialog comes first (the printer chosen is kept for later calls; cancelling prints
 * nothing). Without one, or with TULO_PRINT_FILE set, it prints to the default printer or a PDF file.
 * \param title  the heading; null: the window's title; "": none
 * \param width_in  the picture's printed width in inches
 * \param left_in, top_in  the heading's place, inches from the printable area's top-left corner; the picture
 *        follows a quarter inch lower when there is a heading
 * \param left, top, right, bottom  the rectangle, corners inclusive, clamped to the window (default: all)
 * \param active  true: the active page; false: the visual page
 * \param hwnd  the window; null: the current window
 * \window
 * \anythread
 * \par graphresult
 * grIOerror (-12) for a job that cannot be printed or written; a cancelled dialog is no error.
 *
 * \code
 * printimage("My drawing", 4.5);   // C++: 4.5 inches wide, heading at 0.75, 0.75 inch
 * printimage("My drawing", 4.5, 0.75, 0.75, 0, 0, getmaxx(), getmaxy(), true, NULL);   // the same in C
 * \endcode
 */
TULO_API void printimage(const char* title TULO_DEFAULT(nullptr), double width_in TULO_DEFAULT(7.0),
                         double left_in TULO_DEFAULT(0.75), double top_in TULO_DEFAULT(0.75), int left TULO_DEFAULT(0),
                         int top TULO_DEFAULT(0), int right TULO_DEFAULT(0x7FFFFFFF),
                         int bottom TULO_DEFAULT(0x7FFFFFFF), bool active TULO_DEFAULT(true),
                         tulo_hwnd hwnd TULO_DEFAULT(nullptr));

/** \} */
/* ---- end printing ---- */

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- text stream (C++ only) ---- */
/** \addtogroup tulo_text
 *  \{ */
#ifdef __cplusplus
#include <sstream>

/**
 * The text stream: write into it with <<, then draw it with outstream() or outstreamxy().
 * \par Threads
 * One stream for the whole program: use it from one thread, or give each thread a std::ostringstream of its
 * own and pass that.
 */
extern TULO_API std::ostringstream& tuloout;
/**
 * Draws what was written into a text stream, one line per line feed, and empties the stream.
 * \param x, y  where the first line starts (viewport pixels); each further line one text height lower at \p x
 * \param stream  the stream; by default tuloout
 * \window
 * \anythread
 * \noerror
 *
 * \code
 * tuloout << "Score: " << score << "\nLives: " << lives;
 * outstreamxy(10, 10);
 * \endcode
 */
TULO_API void outstreamxy(int x, int y, std::ostringstream& stream TULO_DEFAULT(tuloout));
/**
 * Draws what was written into a text stream from the current position, as outstreamxy() does.
 * \param stream  the stream; by default tuloout
 * \window
 * \anythread
 * \noerror
 */
TULO_API void outstream(std::ostringstream& stream TULO_DEFAULT(tuloout));
#endif
/** \} */
/* ---- end text stream ---- */

/* ---- short forms for C ---- */
#ifndef __cplusplus
/* C has no default arguments: function-like macros give C callers the short forms that C++ callers write,
   closegraph() and initwindow(width, height) up to all seven arguments, by counting the arguments. Only the
   calls change: the functions, their types and their addresses stay as declared above, and a call with a
   wrong number of arguments is still refused by the compiler. Plain C99, no compiler extension. */

#define TULO__CAT(a, b) TULO__CAT_(a, b)
#define TULO__CAT_(a, b) a##b
#define TULO__ARG17(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, n, ...) n
/* The number of arguments, 1 to 7, or M for more; an empty list counts as 1 (see TULO__IS_EMPTY). */
#define TULO__COUNT(...) TULO__ARG17(__VA_ARGS__, M, M, M, M, M, M, M, M, M, 7, 6, 5, 4, 3, 2, 1, 0)
/* 1 if the arguments hold a comma at the top level, else 0. */
#define TULO__HAS_COMMA(...) TULO__ARG17(__VA_ARGS__, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0)
#define TULO__COMMA_IF_CALLED(...) ,
/* 1 if the argument list is empty, else 0: only an empty list makes a comma in the fourth probe alone. */
#define TULO__IS_EMPTY(...)                                                                           \
    TULO__IS_EMPTY_(TULO__HAS_COMMA(__VA_ARGS__), TULO__HAS_COMMA(TULO__COMMA_IF_CALLED __VA_ARGS__), \
                    TULO__HAS_COMMA(__VA_ARGS__()), TULO__HAS_COMMA(TULO__COMMA_IF_CALLED __VA_ARGS__()))
#define TULO__IS_EMPTY_(a, b, c, d) TULO__HAS_COMMA(TULO__PASTE5(TULO__EMPTY_CASE_, a, b, c, d))
#define TULO__PASTE5(a, b, c, d, e) a##b##c##d##e
#define TULO__EMPTY_CASE_0001 ,

/** closegraph() closes every window; closegraph(id) as declared. */
#define closegraph(...) TULO__CAT(TULO__CLOSEGRAPH_, TULO__IS_EMPTY(__VA_ARGS__))(__VA_ARGS__)
#define TULO__CLOSEGRAPH_1(...) (closegraph)(TULO__DEFAULT_CLOSE_ID)
#define TULO__CLOSEGRAPH_0(...) (closegraph)(__VA_ARGS__)

/** initwindow(width, height [, title [, left [, top [, doubleBuffer [, closeBehaviour]]]]]). */
#define initwindow(...) TULO__CAT(TULO__INITWINDOW_, TULO__COUNT(__VA_ARGS__))(__VA_ARGS__)
#define TULO__INITWINDOW_1(...) (initwindow)(__VA_ARGS__)
#define TULO__INITWINDOW_2(...)                                                                                        \
    (initwindow)(__VA_ARGS__, TULO__DEFAULT_TITLE, TULO__DEFAULT_LEFT, TULO__DEFAULT_TOP, TULO__DEFAULT_DOUBLE_BUFFER, \
                 TULO__DEFAULT_CLOSE_BEHAVIOUR)
#define TULO__INITWINDOW_3(...)                                                                   \
    (initwindow)(__VA_ARGS__, TULO__DEFAULT_LEFT, TULO__DEFAULT_TOP, TULO__DEFAULT_DOUBLE_BUFFER, \
                 TULO__DEFAULT_CLOSE_BEHAVIOUR)
#define TULO__INITWINDOW_4(...) \
    (initwindow)(__VA_ARGS__, TULO__DEFAULT_TOP, TULO__DEFAULT_DOUBLE_BUFFER, TULO__DEFAULT_CLOSE_BEHAVIOUR)
#define TULO__INITWINDOW_5(...) (initwindow)(__VA_ARGS__, TULO__DEFAULT_DOUBLE_BUFFER, TULO__DEFAULT_CLOSE_BEHAVIOUR)
#define TULO__INITWINDOW_6(...) (initwindow)(__VA_ARGS__, TULO__DEFAULT_CLOSE_BEHAVIOUR)
#define TULO__INITWINDOW_7(...) (initwindow)(__VA_ARGS__)
#define TULO__INITWINDOW_M(...) (initwindow)(__VA_ARGS__)
#endif
/* ---- end short forms for C ---- */

#endif /* TULO_H */
