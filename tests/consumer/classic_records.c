/* A program written against the classic interface: its record names and field
 * names, handed to the getters without a cast, and the palette calls. Built as
 * C99, as C11 and as C++ with warnings as errors; prints "ok" when every
 * getter filled the classic fields. */
#include <stdio.h>
#include <tulo.h>

static int fail(const char* what) {
    printf("%s\n", what);
    return 1;
}

int main(void) {
    struct linesettingstype line;
    struct fillsettingstype fill;
    struct viewporttype view;
    struct textsettingstype text;
    struct arccoordstype arcs;
    struct palettetype palette;
    struct palettetype* defaults;
    LineSettings* ours = &line; /* the classic record is our record */

    if (initwindow(200, 150) != 0) return fail("initwindow");
    setlinestyle(USERBIT_LINE, 0xF0F0u, THICK_WIDTH);
    getlinesettings(&line);
    if (line.linestyle != USERBIT_LINE || line.upattern != 0xF0F0u || line.thickness != THICK_WIDTH ||
        ours->style != USERBIT_LINE || ours->pattern != 0xF0F0u) {
        return fail("linesettingstype");
    }
    setfillstyle(HATCH_FILL, RED);
    getfillsettings(&fill);
    if (fill.pattern != HATCH_FILL || fill.color != RED) return fail("fillsettingstype");
    setviewport(5, 6, 150, 120, 1);
    getviewsettings(&view);
    if (view.left != 5 || view.top != 6 || view.right != 150 || view.bottom != 120 || view.clip != 1) {
        return fail("viewporttype");
    }
    settextstyle(SANS_SERIF_FONT, VERT_DIR, 3);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    gettextsettings(&text);
    if (text.font != SANS_SERIF_FONT || text.direction != VERT_DIR || text.charsize != 3 || text.horiz != CENTER_TEXT ||
        text.vert != TOP_TEXT) {
        return fail("textsettingstype");
    }
    arc(50, 60, 0, 90, 20);
    getarccoords(&arcs);
    if (arcs.x != 50 || arcs.y != 60 || arcs.xstart != 70 || arcs.ystart != 60 || arcs.xend != 50 || arcs.yend != 40 ||
        arcs.xstart != arcs.startX) {
        return fail("arccoordstype");
    }

    getpalette(&palette);
    if (palette.size != 16 || getpalettesize() != 16 || palette.colors[WHITE] != 0xFFFFFF) return fail("getpalette");
    setrgbpalette(BLUE, 10, 20, 30);
    getpalette(&palette);
    if (palette.colors[BLUE] != 0x1E140A) return fail("setrgbpalette");
    defaults = getdefaultpalette();
    if (defaults->size != 16 || defaults->colors[BLUE] != 0x800000) return fail("getdefaultpalette");
    setallpalette(defaults);
    if (converttorgb(BLUE) != 0x800000) return fail("setallpalette");
    setpalette(RED, BLUE);
    if (converttorgb(RED) != 0x800000) return fail("setpalette");
    closegraph();
    printf("ok\n");
    return 0;
}
