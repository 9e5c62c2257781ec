/* TULO: the public C interface of the graphics library.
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

/* The sixteen palette colours (colour values 0 to 15). */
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

/* Line styles for setlinestyle(); USERBIT_LINE draws the 16-bit user pattern. */
enum tulo_line_styles { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
/* Customary line thicknesses. */
enum tulo_line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };

/* Fill patterns for setfillstyle(); USER_FILL is made only by setfillpattern(). */
enum tulo_fill_patterns {
    EMPTY_FILL = 0,      /* background colour */
    SOLID_FILL = 1,      /* fill colour */
    LINE_FILL = 2,       /* horizontal lines */
    LTSLASH_FILL = 3,    /* thin lines rising to the right */
    SLASH_FILL = 4,      /* thick lines rising to the right */
    BKSLASH_FILL = 5,    /* thick lines falling to the right */
    LTBKSLASH_FILL = 6,  /* thin lines falling to the right */
    HATCH_FILL = 7,      /* horizontal and vertical cross */
    XHATCH_FILL = 8,     /* diagonal cross */
    INTERLEAVE_FILL = 9, /* interleaved lines */
    WIDE_DOT_FILL = 10,  /* wide dots */
    CLOSE_DOT_FILL = 11, /* close dots */
    USER_FILL = 12       /* user pattern */
};

/* Write modes for setwritemode(); all five are raster operations of putimage(). */
enum tulo_put_ops { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

/* Text justification for settextjustify(). */
enum tulo_text_just { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };

/* Fonts for settextstyle(). */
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
/* Text directions for settextstyle(); character size 0 selects the user size. */
enum tulo_text_directions { HORIZ_DIR = 0, VERT_DIR = 1 };
#define USER_CHAR_SIZE 0

/* Special window ids: closegraph() takes the first two, getcurrentwindow() may answer the third. */
enum tulo_window_ids { WINDOW_CURRENT = -1, WINDOW_ALL = -2, WINDOW_NONE = -3 };
/* Pages per window, numbered 0 to PAGE_COUNT - 1. */
#define PAGE_COUNT 4

/* Result codes of graphresult(); grapherrormsg() gives their texts. */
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

/* Driver numbers for initgraph(); DETECT lets initgraph() choose VGA, mode VGAHI. */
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

/* Mode numbers for initgraph(), by driver. */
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

/* Second codes returned by getch() after a 0 for the special keys. */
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

typedef struct LineSettings {
    int style;        /* line style, SOLID_LINE .. USERBIT_LINE */
    unsigned pattern; /* user pattern, low 16 bits used */
    int thickness;    /* pen width in pixels */
} LineSettings;

typedef struct FillSettings {
    int pattern; /* fill pattern, EMPTY_FILL .. USER_FILL */
    int color;   /* fill colour value */
} FillSettings;

typedef struct ViewportSettings {
    int left, top, right, bottom; /* as given to setviewport() */
    int clip;                     /* non-zero: drawing is clipped to the viewport */
} ViewportSettings;

typedef struct TextSettings {
    int font;      /* DEFAULT_FONT .. BOLD_FONT */
    int direction; /* HORIZ_DIR or VERT_DIR */
    int charsize;  /* 1 to 10, or USER_CHAR_SIZE */
    int horiz;     /* LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT */
    int vert;      /* BOTTOM_TEXT, CENTER_TEXT, TOP_TEXT */
} TextSettings;

typedef struct ArcCoordinates {
    int centerX, centerY; /* centre of the last arc() */
    int startX, startY;   /* its start point */
    int endX, endY;       /* its end point */
} ArcCoordinates;

/* ---- end getter records ---- */

/* ---- windows and pages ---- */

/* Opens a window with a width x height client area, title (empty: a caption-less
   window), outer top-left corner at (left, top); makes it current and returns its
   id, or -1 on failure. closeBehaviour true: the close box ends the program. */
TULO_API int initwindow(int width, int height, const char* title TULO_DEFAULT(TULO__DEFAULT_TITLE),
                        int left TULO_DEFAULT(TULO__DEFAULT_LEFT), int top TULO_DEFAULT(TULO__DEFAULT_TOP),
                        bool doubleBuffer TULO_DEFAULT(TULO__DEFAULT_DOUBLE_BUFFER),
                        bool closeBehaviour TULO_DEFAULT(TULO__DEFAULT_CLOSE_BEHAVIOUR));
/* Opens a "Windows TULO" window sized by *driver and *mode (DETECT: VGA, VGAHI
   written back); path is not used. A driver outside 0..10 records grInvalidDriver. */
TULO_API void initgraph(int* driver, int* mode, const char* path);
/* Closes window id, the current one (WINDOW_CURRENT) or all (WINDOW_ALL); other ids do nothing. */
TULO_API void closegraph(int id TULO_DEFAULT(TULO__DEFAULT_CLOSE_ID));
/* The id of the current window, or WINDOW_NONE. */
TULO_API int getcurrentwindow(void);
/* Makes open window id current; any other id changes nothing. */
TULO_API void setcurrentwindow(int id);
/* Shows message in a box titled "Error"; a null message shows the system's text for the last error. */
TULO_API void showerrorbox(const char* message);

/* Shows the rectangle (corners in any order, maximum column and row excluded) if the active page is visible. */
TULO_API void refreshtulo(int left, int top, int right, int bottom);
/* Shows the whole active page if it is the visual page. */
TULO_API void refreshalltulo(void);
/* Turns automatic refresh after drawing on or off. */
TULO_API void setrefreshingtulo(bool value);
/* 1 if automatic refresh is on, else 0. */
TULO_API int getrefreshingtulo(void);
/* The page that drawing goes to, 0 to 3. */
TULO_API int getactivepage(void);
/* The page that the window shows, 0 to 3. */
TULO_API int getvisualpage(void);
/* Drawing goes to page (0 to 3) from now on; other values are ignored. */
TULO_API void setactivepage(int page);
/* The window shows page (0 to 3) from now on; other values are ignored. */
TULO_API void setvisualpage(int page);
/* Makes page 1 visual and page 0 active if the active page is not 0, else the reverse; repaints. */
TULO_API void swapbuffers(void);

/* ---- end windows and pages ---- */

/* ---- keyboard ---- */

/* 1 if a key is waiting, else 0; never waits. */
TULO_API int kbhit(void);
/* The next key (a signed 8-bit character), waiting for one; a special key gives 0, then its code. */
TULO_API int getch(void);

/* ---- end keyboard ---- */

/* ---- mouse ---- */

/* Each window keeps one queue of points per mouse event kind (WM_MOUSEMOVE .. WM_MOUSEWHEEL). By default a
   queue holds only the latest point of its kind; with setmousequeuestatus(kind, true) it keeps every point
   (the latest 4096). Points are client coordinates, except WM_MOUSEWHEEL's, which are screen coordinates.
   A kind outside WM_MOUSEMOVE .. WM_MOUSEWHEEL holds nothing and changes nothing. */

/* 1 if the queue of kind holds a point, else 0; never waits. */
TULO_API int ismouseclick(int kind);
/* Takes the oldest point of kind into x and y, or gives -1, -1 when there is none. */
#ifdef __cplusplus
TULO_API void getmouseclick(int kind, int& x, int& y);
#else
TULO_API void getmouseclick(int kind, int* x, int* y);
#endif
/* Empties the queue of kind. */
TULO_API void clearmouseclick(int kind);
/* The x of the last mouse position in the window's client area (0 before any mouse event). */
TULO_API int mousex(void);
/* The y of the last mouse position in the window's client area (0 before any mouse event). */
TULO_API int mousey(void);
/* keepall true: the queue of kind keeps every point (the latest 4096); false: only the latest. */
TULO_API void setmousequeuestatus(int kind, bool keepall);
/* Calls handler(x, y) on the window's own thread for every event of kind (a null handler: none); the event
   is queued as well. False for a kind outside WM_MOUSEMOVE .. WM_MOUSEWHEEL. */
TULO_API bool registermousehandler(int kind, void (*handler)(int x, int y));

/* ---- end mouse ---- */

/* ---- colours ---- */

/* The RGB value (red in the low byte) of a colour value. */
TULO_API int converttorgb(int color);
/* The palette index of the colour (r, g, b), or its RGB value marked with bits 24 and 25. */
TULO_API int COLOR(int r, int g, int b);
/* Sets the drawing colour (pen and text). */
TULO_API void setcolor(int color);
/* Sets the background colour used by later text, patterns and clearing. */
TULO_API void setbkcolor(int color);
/* The colour value last given to setcolor(). */
TULO_API int getcolor(void);
/* The colour value last given to setbkcolor(). */
TULO_API int getbkcolor(void);
/* The highest palette index, 15. */
TULO_API int getmaxcolor(void);
/* The colour value of the pixel at (x, y) of the active page, -1 outside the page or clip. */
TULO_API int getpixel(int x, int y);

/* ---- end colours ---- */

/* ---- lines and write mode ---- */

/* Sets the line style, the user pattern (for USERBIT_LINE) and the thickness. */
TULO_API void setlinestyle(int linestyle, unsigned pattern, int thickness);
/* Copies the line settings into *settings. */
TULO_API void getlinesettings(LineSettings* settings);
/* COPY_PUT or XOR_PUT for lines and figures on the active page; other values change nothing. */
TULO_API void setwritemode(int mode);

/* ---- end lines and write mode ---- */

/* ---- fills ---- */

/* Selects fill pattern EMPTY_FILL .. CLOSE_DOT_FILL in color; above USER_FILL records grError. */
TULO_API void setfillstyle(int pattern, int color);
/* Selects the 8 x 8 user pattern (8 bytes, bit 7 leftmost, 1 = fill colour) in color. */
TULO_API void setfillpattern(const char* pattern, int color);
/* Copies the 8 bytes of the user pattern into pattern. */
TULO_API void getfillpattern(char* pattern);
/* Copies the fill pattern and colour into *settings. */
TULO_API void getfillsettings(FillSettings* settings);

/* ---- end fills ---- */

/* ---- viewport, position and metrics ---- */

/* Moves the origin to (left, top) and, if clip, clips drawing to the viewport; position to (0, 0). */
TULO_API void setviewport(int left, int top, int right, int bottom, int clip);
/* Copies the viewport settings into *settings. */
TULO_API void getviewsettings(ViewportSettings* settings);
/* Sets the active page's current position. */
TULO_API void moveto(int x, int y);
/* Moves the active page's current position by (dx, dy). */
TULO_API void moverel(int dx, int dy);
/* The x of the active page's current position. */
TULO_API int getx(void);
/* The y of the active page's current position. */
TULO_API int gety(void);
/* Copies the centre and end points of the last arc() into *arc. */
TULO_API void getarccoords(ArcCoordinates* arc);
/* The largest x of the page: width - 1. */
TULO_API int getmaxx(void);
/* The largest y of the page: height - 1. */
TULO_API int getmaxy(void);
/* The widest client area that fits on the screen; needs no window. */
TULO_API int getmaxwidth(void);
/* The highest client area that fits on the screen; needs no window. */
TULO_API int getmaxheight(void);
/* The outer width of the current window. */
TULO_API int getwindowwidth(void);
/* The outer height of the current window (a caption counted). */
TULO_API int getwindowheight(void);

/* ---- end viewport, position and metrics ---- */

/* ---- defaults, driver and mode queries ---- */

/* Resets the current window's graphics state (colours, styles, viewport, pages, palette). */
TULO_API void graphdefaults(void);
/* Resets the graphics state and clears the active page; mode is not used. */
TULO_API void setgraphmode(int mode);
/* Stores VGA and VGAHI; nothing is probed; needs no window. */
TULO_API void detectgraph(int* driver, int* mode);
/* The text "EGAVGA"; needs no window. */
TULO_API char* getdrivername(void);
/* Always VGAHI (2); needs no window. */
TULO_API int getgraphmode(void);
/* Always VGAHI (2); needs no window. */
TULO_API int getmaxmode(void);
/* "<width>*<height> VGAHI" of the current window in a shared buffer that the next call overwrites. */
TULO_API char* getmodename(int mode);
/* The lowest and highest mode of driver (-1: VGA); an unknown driver gives -1, -1 and grInvalidDriver. */
TULO_API void getmoderange(int driver, int* lo, int* hi);
/* The pending result code of the current window; clears it. */
TULO_API int graphresult(void);
/* The text of a result code grInvalidDeviceNum .. grOk, else a null pointer; needs no window. */
TULO_API char* grapherrormsg(int errorcode);
/* Does nothing. */
TULO_API void restorecrtmode(void);
/* Copies the stored aspect ratio (default 10000, 10000). */
TULO_API void getaspectratio(int* x, int* y);
/* Stores an aspect ratio; no drawing uses it. */
TULO_API void setaspectratio(int x, int y);
/* Suspends the calling thread for milliseconds. */
TULO_API void delay(int milliseconds);

/* ---- end defaults, driver and mode queries ---- */

/* ---- primitives ---- */

/* A line from (x1, y1) to (x2, y2); the current position does not move. */
TULO_API void line(int x1, int y1, int x2, int y2);
/* A line from the current position to (x, y), which becomes the current position. */
TULO_API void lineto(int x, int y);
/* A line from the current position by (dx, dy), whose end becomes the current position. */
TULO_API void linerel(int dx, int dy);
/* The closed outline through the four corners. */
TULO_API void rectangle(int left, int top, int right, int bottom);
/* Connected lines through n points (x, y pairs); not closed. */
TULO_API void drawpoly(int n, const int* points);
/* A circle outline. */
TULO_API void circle(int x, int y, int radius);
/* A circular arc from start to end angle, counterclockwise; remembered for getarccoords(). */
TULO_API void arc(int x, int y, int start, int end, int radius);
/* An elliptic arc from start to end angle, counterclockwise. */
TULO_API void ellipse(int x, int y, int start, int end, int xradius, int yradius);
/* Sets one pixel, whatever the write mode. */
TULO_API void putpixel(int x, int y, int color);
/* The colour value that the page stores for color (probed at (0, 0), which is restored). */
TULO_API int getdisplaycolor(int color);

/* Fills (left, top) .. (right, bottom), right column and bottom row excluded; no outline. */
TULO_API void bar(int left, int top, int right, int bottom);
/* A filled, outlined bar with a depth edge and, if topflag, a top. */
TULO_API void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
/* A filled, outlined ellipse. */
TULO_API void fillellipse(int x, int y, int xradius, int yradius);
/* A filled, outlined polygon through n points (x, y pairs), alternate rule. */
TULO_API void fillpoly(int n, const int* points);
/* A filled, outlined circular pie slice. */
TULO_API void pieslice(int x, int y, int start, int end, int radius);
/* A filled, outlined elliptic sector. */
TULO_API void sector(int x, int y, int start, int end, int xradius, int yradius);
/* Fills the area around (x, y) up to the border colour. */
TULO_API void floodfill(int x, int y, int border);
/* Paints the viewport in the background colour; position to (0, 0). */
TULO_API void clearviewport(void);
/* Paints the whole active page in the background colour; position to the page's corner. */
TULO_API void cleardevice(void);

/* ---- end primitives ---- */

/* ---- text ---- */

/* Selects font DEFAULT_FONT .. BOLD_FONT, direction HORIZ_DIR or VERT_DIR and character size 1 to 10
   (USER_CHAR_SIZE: the factors of setusercharsize()) for all pages. Values outside these ranges draw
   in font 0, the nearest size. */
TULO_API void settextstyle(int font, int direction, int charsize);
/* Sets the user character size: width multX / divX, height multY / divY times the table size; takes
   effect with USER_CHAR_SIZE. A zero divisor gives the face's default size on that axis. */
TULO_API void setusercharsize(int multX, int divX, int multY, int divY);
/* Sets the justification of later text: horiz LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT; vert BOTTOM_TEXT,
   CENTER_TEXT (baseline on the point), TOP_TEXT. */
TULO_API void settextjustify(int horiz, int vert);
/* Copies the text settings into *settings; a null pointer does nothing (no window needed). */
TULO_API void gettextsettings(TextSettings* settings);
/* The length of text along its baseline in the current font, in pixels. */
TULO_API int textwidth(const char* text);
/* The cell height of the current font, in pixels (the same for every text). */
TULO_API int textheight(const char* text);
/* Draws text (UTF-8, or Latin-1 bytes) at the current position and moves the position past it
   (left-justified), back over it (right-justified) or not at all (centred). */
TULO_API void outtext(const char* text);
/* Draws text at (x, y) in the drawing colour on a box of the background colour; the position stays. */
TULO_API void outtextxy(int x, int y, const char* text);

/* ---- end text ---- */

/* ---- image blocks ---- */

/* An image block is a 24-byte header (type 0; width and height in pixels; bytes per pixel row; planes 1;
   bits per pixel; 32 bits that are never read) followed by the pixel rows, top row first, in the page's
   own format. A block may be copied, stored and read back: putimage() reads the pixels right behind the
   header. */

/* The bytes that getimage() writes for the rectangle (corners in any order, inclusive): 24 + one row's
   bytes x height; 0 when the block would not fit in 32 bits or cannot be made. */
TULO_API unsigned imagesize(int left, int top, int right, int bottom);
/* Copies the abs(right - left) + 1 by abs(bottom - top) + 1 area whose top-left corner is (left, top)
   into the block at bitmap, which must hold imagesize() bytes; writes nothing when imagesize() is 0. */
TULO_API void getimage(int left, int top, int right, int bottom, void* bitmap);
/* Draws the block with its top-left corner at (left, top), combined by op: COPY_PUT, XOR_PUT, OR_PUT,
   AND_PUT or NOT_PUT (the inverted block); any other op draws nothing. Refreshes the whole window. */
TULO_API void putimage(int left, int top, const void* bitmap, int op);

/* ---- end image blocks ---- */

/* ---- BMP files and DIBs ---- */

/* Handles of the image family, opaque: a graphics window, a packed DIB (a movable memory block holding a
   40-byte header, the colour table and the pixel rows, bottom row first), a device-dependent bitmap, a
   logical palette, a device context and an open file. */
typedef struct tulo_window_handle_* tulo_hwnd;
typedef void* tulo_hdib;
typedef struct tulo_bitmap_handle_* tulo_hbitmap;
typedef struct tulo_palette_handle_* tulo_hpalette;
typedef struct tulo_dc_handle_* tulo_hdc;
typedef void* tulo_hfile;

/* The 40-byte DIB header, little-endian as in BMP files. */
typedef struct tulo_dib_header {
    unsigned int biSize; /* 40 */
    int biWidth;
    int biHeight; /* positive: rows stored bottom row first */
    unsigned short biPlanes;
    unsigned short biBitCount;
    unsigned int biCompression; /* 0 uncompressed, 1 8-bit run-length, 2 4-bit run-length */
    unsigned int biSizeImage;
    int biXPelsPerMeter;
    int biYPelsPerMeter;
    unsigned int biClrUsed;
    unsigned int biClrImportant;
} tulo_dib_header;

/* Saves the rectangle (corners inclusive, clamped to the window) of the active page (active true) or the
   visual page of window hwnd (null: the current window) as a BMP file. A null filename asks for one in the
   save dialog (a chosen name without a three-letter extension gets ".BMP"); cancelling does nothing.
   The file is replaced only by a complete picture (written beside it, then renamed); a device or FIFO is
   written into. A failed save keeps the earlier file and leaves grIOerror for graphresult(). */
TULO_API void writeimagefile(const char* filename TULO_DEFAULT(0), int left TULO_DEFAULT(0), int top TULO_DEFAULT(0),
                             int right TULO_DEFAULT(2147483647), int bottom TULO_DEFAULT(2147483647),
                             bool active TULO_DEFAULT(true), tulo_hwnd hwnd TULO_DEFAULT(0));

/* A new DIB of the bitmap's picture at 1, 4, 8 or 24 bits (by the bitmap's depth), colours matched to
   palette (null: the default palette); null on failure. */
TULO_API tulo_hdib BitmapToDIB(tulo_hbitmap bitmap, tulo_hpalette palette);
/* Writes the DIB as a BMP file: 0 done, 3 DIB not lockable, 4 file not created or not wholly written
   (or the block does not hold the DIB its header describes), 20 null DIB. On failure the file keeps what
   it held: the new file is written beside it and renamed over it only when complete. */
TULO_API int SaveDIB(tulo_hdib dib, const char* filename);
/* Frees the DIB; always 0. */
TULO_API int DestroyDIB(tulo_hdib dib);
/* The colour-table bytes of a DIB header: colours x 4 (40-byte header) or x 3 (12-byte core header). */
TULO_API unsigned short PaletteSize(char* header);
/* The colours of a DIB header: biClrUsed, else 2, 16 or 256 for 1, 4 or 8 bits, else 0. */
TULO_API unsigned short DIBNumColors(char* header);
/* The DIB's header and data in memory (LockDIB) until UnlockDIB; null for a handle that is not a DIB. */
TULO_API char* LockDIB(tulo_hdib dib);
TULO_API void UnlockDIB(tulo_hdib dib);

/* Reads a BMP file (bottom-up, or top-down uncompressed) into a new DIB; shows "File not found" when it
   cannot be opened; null on failure, and at once for a FIFO or device. */
TULO_API tulo_hdib LoadDIB(const char* filename);
/* Reads a BMP file from the file's current position; null for anything but a sound bottom-up file with a
   40-byte (or longer) header, uncompressed or run-length. */
TULO_API tulo_hdib ReadDIBFile(tulo_hfile file);
/* Width and height of a DIB header. */
TULO_API int DIBWidth(char* header);
TULO_API int DIBHeight(char* header);
/* The pixel rows of a locked DIB: header + its size + PaletteSize(). */
TULO_API char* FindDIBBits(char* header);
/* A zero-filled DIB of 1, 4, 8 or 24 bits (the next depth up from bits; above 24: 4); null on failure. */
TULO_API tulo_hdib CreateDIB(unsigned long width, unsigned long height, unsigned short bits);
/* A logical palette of the DIB's colour table; null without one. */
TULO_API tulo_hpalette CreateDIBPalette(tulo_hdib dib);
/* A device-dependent bitmap of the DIB, colours through palette when given; null on failure. */
TULO_API tulo_hbitmap DIBToBitmap(tulo_hdib dib, tulo_hpalette palette);
/* The palette entries of device dc (null: the screen): 2 to the power of its depth, 256 above 8 bits. */
TULO_API int PalEntriesOnDevice(tulo_hdc dc);
/* A logical palette of the screen's system palette (the last one made is kept and returned). */
TULO_API tulo_hpalette GetSystemPalette(void);
/* A DIB block for header, completed from the bitmap, with room for its rows; null on failure. */
TULO_API tulo_hdib AllocRoomForDIB(tulo_dib_header header, tulo_hbitmap bitmap);
/* A new DIB of the DIB's picture at bits 1, 4, 8, 24 (0: the same) and compression 0, 1 (8 bits) or
   2 (4 bits); null for other formats and DIBs without a colour table. */
TULO_API tulo_hdib ChangeDIBFormat(tulo_hdib dib, unsigned short bits, unsigned long compression);
/* A DIB of the bitmap at bits 1, 4, 8 or 24 and compression 0, or bits 0 with compression 1 (8 bits) or
   2 (4 bits); colours through palette when given; null otherwise. */
TULO_API tulo_hdib ChangeBitmapFormat(tulo_hbitmap bitmap, unsigned short bits, unsigned long compression,
                                      tulo_hpalette palette);

/* ---- end BMP files and DIBs ---- */

/* ---- image files ---- */

/* A picture loaded from an image file; made by readipicture(), freed by releaseipicture(). */
typedef struct tulo_picture tulo_picture;
/* Draws the image file (BMP, JPEG, GIF, PNG, icon, cursor, Windows or enhanced metafile) stretched to fill
   (left, top) .. (right, bottom) of the active page, starting at (left, top); a null name asks in the open
   dialog. A missing, unreadable, undecodable or cut file, a FIFO or a device draws nothing and leaves
   grIOerror for graphresult(); a picture too large to be made shows "Insufficient memory to read image".
   The picture is held no larger than the rectangle needs. Refreshes the whole window. */
TULO_API void readimagefile(const char* filename, int left, int top, int right, int bottom);
/* The picture of the image file, or a null pointer when it cannot be opened, read in full or decoded (a
   picture too large to be made, or a file over 1 GiB, also shows "Insufficient memory to read image"). */
TULO_API tulo_picture* readipicture(const char* filename);
/* Frees a picture made by readipicture(); a null pointer does nothing. */
TULO_API void releaseipicture(tulo_picture* picture);

/* ---- end image files ---- */

/* ---- printing ---- */

/* Prints the rectangle (left, top)-(right, bottom), corners inclusive and clamped to the window, of the
   active page (active true) or the visual page of window hwnd (null: the current window) on one sheet,
   after the print dialog: the heading title (NULL: the window's title; "": none) at left_in, top_in
   inches from the printable corner, then the picture width_in inches wide, a quarter inch lower when
   there is a heading. The printer chosen is kept for later calls. A cancelled dialog does nothing; a job
   that cannot be printed or written leaves grIOerror for graphresult(). */
TULO_API void printimage(const char* title TULO_DEFAULT(nullptr), double width_in TULO_DEFAULT(7.0),
                         double left_in TULO_DEFAULT(0.75), double top_in TULO_DEFAULT(0.75), int left TULO_DEFAULT(0),
                         int top TULO_DEFAULT(0), int right TULO_DEFAULT(0x7FFFFFFF),
                         int bottom TULO_DEFAULT(0x7FFFFFFF), bool active TULO_DEFAULT(true),
                         tulo_hwnd hwnd TULO_DEFAULT(nullptr));

/* ---- end printing ---- */

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- text stream (C++ only) ---- */
#ifdef __cplusplus
#include <sstream>

/* The text stream: write into it with <<, then draw it with outstream() or outstreamxy(). */
extern TULO_API std::ostringstream& tuloout;
/* Draws what was written into stream from (x, y), one line per line feed (each line one text
   height lower, starting again at x), and empties the stream. */
TULO_API void outstreamxy(int x, int y, std::ostringstream& stream TULO_DEFAULT(tuloout));
/* outstreamxy() from the current position. */
TULO_API void outstream(std::ostringstream& stream TULO_DEFAULT(tuloout));
#endif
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

/* closegraph() closes every window; closegraph(id) as declared. */
#define closegraph(...) TULO__CAT(TULO__CLOSEGRAPH_, TULO__IS_EMPTY(__VA_ARGS__))(__VA_ARGS__)
#define TULO__CLOSEGRAPH_1(...) (closegraph)(TULO__DEFAULT_CLOSE_ID)
#define TULO__CLOSEGRAPH_0(...) (closegraph)(__VA_ARGS__)

/* initwindow(width, height [, title [, left [, top [, doubleBuffer [, closeBehaviour]]]]]). */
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
