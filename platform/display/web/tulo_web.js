// The page's side of the canvas display (display/web/web_backend.cpp), run on
// the browser's main thread: each window a canvas under a title bar with a
// close button in the page's window area, and the page's events handed to the
// module's exported tulo_web_* functions; the files the program writes are
// offered as downloads under the windows.
Module['tuloWeb'] = {
  windows: {},
  downloads: {},  // path -> {item, url}

  // Starts the frame callback that puts painted pixels on the canvases.
  init: function() {
    var frame = function() {
      Module['_tulo_web_frame']();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  },

  area: function() {
    return document.getElementById('tulo-windows') || document.body;
  },

  // Makes window `h` (hidden); false when the page has no 2D canvas.
  create: function(h, width, height, titlePtr, popup, x, y) {
    var box = document.createElement('div');
    box.className = 'tulo-window';
    box.style.display = 'none';
    if (popup) {
      // A menu: above the windows, at its place on the page.
      box.style.position = 'absolute';
      box.style.left = x + 'px';
      box.style.top = y + 'px';
      box.style.zIndex = 10;
    }
    var title = null;
    if (titlePtr) {
      var bar = document.createElement('div');
      bar.className = 'tulo-title';
      title = document.createElement('span');
      title.textContent = UTF8ToString(titlePtr);
      var close = document.createElement('button');
      close.className = 'tulo-close';
      close.textContent = '\u00d7';
      close.title = 'Close';
      close.addEventListener('click', function() { Module['_tulo_web_close'](h); });
      bar.appendChild(title);
      bar.appendChild(close);
      box.appendChild(bar);
    }
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.tabIndex = 0;
    canvas.className = 'tulo-canvas';
    canvas.dataset.window = h;
    box.appendChild(canvas);
    this.area().appendChild(box);
    var ctx = canvas.getContext('2d');
    if (!ctx) {
      box.remove();
      return 0;
    }
    this.windows[h] = {box: box, canvas: canvas, ctx: ctx, title: title};

    var point = function(e) {
      var r = canvas.getBoundingClientRect();
      var sx = r.width ? canvas.width / r.width : 1, sy = r.height ? canvas.height / r.height : 1;
      return [Math.floor((e.clientX - r.left) * sx), Math.floor((e.clientY - r.top) * sy)];
    };
    // The page numbers buttons 0 left, 1 middle, 2 right; the display 0 left, 1 right, 2 middle.
    var buttons = [0, 2, 1];
    var key = function(e, down) {
      if (ccall('tulo_web_key', 'number', ['number', 'string', 'number', 'number'],
                [h, e.code, down, e.getModifierState('NumLock') ? 1 : 0]))
        e.preventDefault();
      if (down && Array.from(e.key).length == 1 && !e.ctrlKey && !e.metaKey && !e.altKey)
        ccall('tulo_web_text', null, ['number', 'string'], [h, e.key]);
    };
    canvas.addEventListener('keydown', function(e) { key(e, 1); });
    canvas.addEventListener('keyup', function(e) { key(e, 0); });
    canvas.addEventListener('mousemove', function(e) {
      var p = point(e);
      Module['_tulo_web_mouse_move'](h, p[0], p[1]);
    });
    canvas.addEventListener('mousedown', function(e) {
      canvas.focus();
      var p = point(e);
      if (e.button < 3) Module['_tulo_web_mouse_button'](h, buttons[e.button], 1, p[0], p[1]);
      e.preventDefault();
    });
    canvas.addEventListener('mouseup', function(e) {
      var p = point(e);
      if (e.button < 3) Module['_tulo_web_mouse_button'](h, buttons[e.button], 0, p[0], p[1]);
    });
    canvas.addEventListener('wheel', function(e) {
      var p = point(e);
      Module['_tulo_web_wheel'](h, e.deltaY < 0 ? 1 : (e.deltaY > 0 ? -1 : 0), p[0], p[1]);
      e.preventDefault();
    }, {passive: false});
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    canvas.addEventListener('focus', function() { Module['_tulo_web_focus'](h, 1); });
    canvas.addEventListener('blur', function() { Module['_tulo_web_focus'](h, 0); });
    return 1;
  },

  destroy: function(h) {
    var w = this.windows[h];
    if (!w) return;
    w.box.remove();
    delete this.windows[h];
  },

  show: function(h, visible) {
    var w = this.windows[h];
    if (w) w.box.style.display = visible ? '' : 'none';
  },

  setTitle: function(h, titlePtr) {
    var w = this.windows[h];
    if (w && w.title) w.title.textContent = UTF8ToString(titlePtr);
  },

  focus: function(h) {
    var w = this.windows[h];
    if (w) w.canvas.focus();
  },

  // Offers the file at `path` (just written, in the module's file system) as a
  // download: a link in the page's download list, replaced when written again.
  offer: function(path) {
    var data;
    try {
      data = FS.readFile(path);
    } catch (e) {
      return;
    }
    var name = path.substring(path.lastIndexOf('/') + 1);
    var dot = name.lastIndexOf('.');
    var types = {bmp: 'image/bmp', png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif',
                 pdf: 'application/pdf'};
    var type = types[dot >= 0 ? name.substring(dot + 1).toLowerCase() : ''] || 'application/octet-stream';
    var list = document.getElementById('tulo-downloads');
    if (!list) {
      list = document.createElement('ul');
      list.id = 'tulo-downloads';
      document.body.appendChild(list);
    }
    var old = this.downloads[path];
    if (old) {
      URL.revokeObjectURL(old.url);
      old.item.remove();
    }
    var url = URL.createObjectURL(new Blob([new Uint8Array(data)], {type: type}));
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    link.title = path;
    item.appendChild(link);
    item.appendChild(document.createTextNode(' (' + data.length + ' bytes)'));
    list.appendChild(item);
    this.downloads[path] = {item: item, url: url};
  },

  // Puts width x height RGBA bytes at `ptr` on the canvas at (x, y). ImageData
  // takes no view of shared memory: slice copies the rectangle out.
  put: function(h, ptr, x, y, width, height) {
    var w = this.windows[h];
    if (!w) return;
    var bytes = new Uint8ClampedArray(HEAPU8.slice(ptr, ptr + width * height * 4).buffer);
    w.ctx.putImageData(new ImageData(bytes, width, height), x, y);
  },
};
