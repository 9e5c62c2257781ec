// Drives headless Chromium over the DevTools protocol (on a pipe: no WebSocket
// needed from node) against a served web build:
//   - the demo's canvas holds the same pixels as the desktop picture of the
//     demo (DESKTOP_PNG, its window as tulo-run saves it without a screen), and
//     Enter in the line field ends it;
//   - tests/web/web_check.c blocks in getch while the page keeps running, gets
//     keys and a click with the desktop's codes and draws where they say, reads
//     a picture bundled with it, and the picture it saves and the PDF it prints
//     are offered as downloads; its two windows are stacked under their titles
//     and the close box ends it.
//
//   node tests/web/browser_check.mjs BUILD_DIR OUT_DIR DESKTOP_PNG
//   node tests/web/browser_check.mjs --fps BUILD_DIR
//       prints the frames per second animation_fps.html reports (no checks)
//
// Needs Debian's chromium, python3 and a web build holding tulo_demo.html and
// web_check.html. OUT_DIR receives web_demo.png, a screenshot of the demo page.
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, writeFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, dirname} from 'node:path';
import {fileURLToPath} from 'node:url';

const fpsOnly = process.argv[2] === '--fps';
const [buildDir, outDir, desktopPng] = process.argv.slice(fpsOnly ? 3 : 2);
if (!fpsOnly && !desktopPng) {
  console.error('usage: node browser_check.mjs BUILD_DIR OUT_DIR DESKTOP_PNG');
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};

// The server on any free port (its first line names it), and the browser.
const server = spawn('python3', [join(root, 'tools/web/serve.py'), buildDir, '--port', '0'],
                     {stdio: ['ignore', 'pipe', 'ignore']});
const served = new Promise((resolve, reject) => {
  let said = '';
  server.stdout.on('data', (chunk) => {
    said += chunk;
    const m = said.match(/127\.0\.0\.1:(\d+)/);
    if (m) resolve(m[1]);
  });
  server.on('exit', () => reject(new Error('tools/web/serve.py ended')));
  server.on('error', reject);
});
const profile = mkdtempSync(join(tmpdir(), 'tulo-chromium-'));
// Descriptor 3 carries our messages to the browser, 4 its messages to us, each ended by a NUL.
const chromium = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
  `--user-data-dir=${profile}`, '--remote-debugging-pipe', '--window-size=900,900', 'about:blank'],
  {stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe']});
// Why the browser is gone, once it is (not started, or ended).
let chromiumGone = null;
const chromiumEnded = new Promise((resolve) => {
  chromium.on('exit', (code, signal) => resolve(chromiumGone = `chromium ended (${code ?? signal})`));
  chromium.on('error', (e) => resolve(chromiumGone = `chromium: ${e.message}`));
});
for (const pipe of [chromium.stdio[3], chromium.stdio[4]]) pipe?.on('error', () => {});

// A run that hangs (a browser that never answers, a page that never loads) fails.
const watchdog = setTimeout(() => {
  console.log('FAIL the browser check did not finish within 10 minutes');
  chromium.kill();
  server.kill();
  process.exit(1);
}, 600000);

// What the pages said on their console, shown when a check failed.
const consoleLines = [];

// A function sending one command to the page and resolving with its answer.
async function devtools() {
  let next = 0;
  let pending = '';
  const waiting = new Map();
  chromium.stdio[4].on('data', (chunk) => {
    pending += chunk.toString('utf8');
    for (let end; (end = pending.indexOf('\0')) >= 0;) {
      const msg = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      if (msg.id && waiting.has(msg.id)) {
        waiting.get(msg.id)(msg);
        waiting.delete(msg.id);
      } else if (msg.method === 'Runtime.consoleAPICalled') {
        consoleLines.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (msg.method === 'Runtime.exceptionThrown') {
        consoleLines.push(msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text);
      }
    }
  });
  const ended = (why) => {
    for (const resolve of waiting.values()) resolve({error: {message: why}});
    waiting.clear();
  };
  chromiumEnded.then(ended);
  const raw = (method, params = {}, sessionId) => new Promise((resolve) => {
    if (chromiumGone) {
      resolve({error: {message: chromiumGone}});
      return;
    }
    const id = ++next;
    waiting.set(id, resolve);
    chromium.stdio[3].write(JSON.stringify({id, method, params, ...(sessionId ? {sessionId} : {})}) + '\0');
  });
  const targets = await raw('Target.getTargets');
  if (targets.error) throw new Error(targets.error.message);
  const page = targets.result.targetInfos.find((t) => t.type === 'page');
  const attached = await raw('Target.attachToTarget', {targetId: page.targetId, flatten: true});
  const session = attached.result.sessionId;
  return (method, params = {}) => raw(method, params, session);
}

async function evaluate(send, expression) {
  const r = await send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
  if (r.error) throw new Error(r.error.message);
  if (r.result && r.result.exceptionDetails) throw new Error(JSON.stringify(r.result.exceptionDetails));
  return r.result && r.result.result ? r.result.result.value : undefined;
}

// Waits until `expression` is true on the page; false after `ms`.
async function until(send, expression, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(200)) {
    if (await evaluate(send, expression)) return true;
  }
  return false;
}

// [r, g, b] of window `w`'s canvas (in page order) at (x, y).
const pixel = (w, x, y) => `(() => { const c = document.querySelectorAll('canvas.tulo-canvas')[${w}];
  return c ? Array.from(c.getContext('2d').getImageData(${x}, ${y}, 1, 1).data.slice(0, 3)) : null; })()`;
const isPixel = (w, x, y, rgb) => `JSON.stringify(${pixel(w, x, y)}) === '${JSON.stringify(rgb)}'`;

// The first canvas against the picture at `url`: its size, how many pixels
// differ and by how much at most (one colour channel).
const compareWith = (url) => `(async () => {
  const c = document.querySelector('canvas.tulo-canvas'); if (!c) return null;
  const img = new Image(); img.src = ${JSON.stringify(url)}; await img.decode();
  if (img.width != c.width || img.height != c.height)
    return {size: [c.width, c.height], expected: [img.width, img.height], differ: -1};
  const o = document.createElement('canvas'); o.width = img.width; o.height = img.height;
  const og = o.getContext('2d'); og.drawImage(img, 0, 0);
  const want = og.getImageData(0, 0, o.width, o.height).data;
  const got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let differ = 0, most = 0;
  for (let i = 0; i < got.length; i += 4) {
    const d = Math.max(Math.abs(got[i] - want[i]), Math.abs(got[i+1] - want[i+1]), Math.abs(got[i+2] - want[i+2]));
    if (d) { ++differ; most = Math.max(most, d); }
  }
  return {size: [c.width, c.height], differ, most}; })()`;

try {
  const port = await served;
  const send = await devtools();
  await send('Page.enable');
  await send('Runtime.enable');
  if (fpsOnly) {
    await send('Page.navigate', {url: `http://127.0.0.1:${port}/animation_fps.html`});
    check(await until(send, `document.title.startsWith('fps ')`, 120000), 'the animation ran');
    console.log(`browser: ${await evaluate(send, 'document.title')}`);
    throw null;
  }

  // The demo: its whole frame equals the desktop's picture of it, pixel for
  // pixel. Both draw with the same code and the same FreeType on the same font
  // file, and the canvas takes the pixels as they are (putImageData), so the
  // frame is expected to match exactly.
  await send('Page.navigate', {url: `http://127.0.0.1:${port}/tulo_demo.html`});
  const reference = `data:image/png;base64,${readFileSync(desktopPng).toString('base64')}`;
  const same = await until(send, `(${compareWith(reference)}).then((r) => r && r.differ === 0)`, 60000);
  const diff = await evaluate(send, compareWith(reference));
  check(same, `demo: the canvas shows the desktop's picture of "Grafika" (${JSON.stringify(diff)})`);
  // The page down to the line field, for the README.
  const clip = await evaluate(send, `(() => { const w = document.querySelector('.tulo-window').getBoundingClientRect();
    const f = document.getElementById('tulo-console').getBoundingClientRect();
    return {x: 0, y: 0, width: Math.ceil(Math.max(w.right, f.right) + 12), height: Math.ceil(f.bottom + 12), scale: 1};
    })()`);
  const shot = await send('Page.captureScreenshot', {format: 'png', clip});
  writeFileSync(join(outDir, 'web_demo.png'), Buffer.from(shot.result.data, 'base64'));
  // Enter in the line field ends the demo: its window goes away.
  await evaluate(send, `(() => { const f = document.getElementById('tulo-input'); f.value = '';
    f.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'})); })()`);
  check(await until(send, `document.querySelectorAll('canvas.tulo-canvas').length == 0`, 20000),
        'demo: Enter on standard input ends it and its window goes away');

  // getch: the program blocks in it; the page keeps running; keys wake it.
  await send('Page.navigate', {url: `http://127.0.0.1:${port}/web_check.html`});
  check(await until(send, `document.title === 'waiting'`, 60000), 'getch: the program waits for a key');
  await evaluate(send, `window.ticks = 0; setInterval(() => ++window.ticks, 50); 0`);
  await sleep(1500);
  check(await evaluate(send, 'window.ticks') >= 10, 'getch: the page stays responsive while the program blocks');
  check(await evaluate(send, `document.title`) === 'waiting', 'getch: the program is still blocked');
  await evaluate(send, `document.querySelector('canvas.tulo-canvas').focus()`);
  for (const [key, text, vk] of [['KeyQ', 'q', 81], ['ArrowLeft', '', 37]]) {
    await send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', key: text || key, code: key, text,
                                          windowsVirtualKeyCode: vk});
    await send('Input.dispatchKeyEvent', {type: 'keyUp', key: text || key, code: key, windowsVirtualKeyCode: vk});
  }
  check(await until(send, `document.title === 'got 113 0 75'`, 10000),
        `keys: 'q' reaches getch as 113, Left as 0 then 75 (${await evaluate(send, 'document.title')})`);
  check(await until(send, `${isPixel(0, 210, 30, [0, 0, 128])} && ${isPixel(0, 225, 30, [0, 0, 0])}`, 5000),
        `keys: then the blue square is on the canvas at (200, 20)-(220, 40) (${await evaluate(send, pixel(0, 210, 30))})`);

  // A click lands at its canvas point: the program marks it with a red square.
  await evaluate(send, `window.scrollTo(0, 0)`);
  const box = await evaluate(send, `(() => { const r = document.querySelector('canvas.tulo-canvas')
    .getBoundingClientRect(); return [r.left, r.top]; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await send('Input.dispatchMouseEvent', {type, x: box[0] + 100, y: box[1] + 60, button: 'left', clickCount: 1});
  check(await until(send, `document.title === 'click 100 60' || document.title === 'saved' ||
                           document.title === 'two windows'`, 10000), 'mouse: the click reaches it at (100, 60)');
  check(await until(send, `${isPixel(0, 100, 60, [128, 0, 0])} && ${isPixel(0, 97, 57, [128, 0, 0])} &&
                           ${isPixel(0, 108, 60, [0, 0, 0])}`, 5000),
        `mouse: then the red square is on the canvas around (100, 60) (${await evaluate(send, pixel(0, 100, 60))})`);

  // Files: a picture bundled with the program is read; what it writes is offered.
  check(await until(send, isPixel(0, 257, 107, [10, 200, 30]), 10000),
        `files: bundled.bmp, bundled with the program, read onto the canvas (${await evaluate(send, pixel(0, 257, 107))})`);
  // printimage asks on which printer first, as on the desktop: Enter takes the
  // first entry, the PDF printer (writing the file TULO_PRINT_FILE names).
  const printTitle = `Array.from(document.querySelectorAll('.tulo-title span')).some((t) => t.textContent == 'Print')`;
  check(await until(send, printTitle, 10000), 'files: printing shows the print dialog as a window');
  await evaluate(send, `Array.from(document.querySelectorAll('.tulo-window')).find((w) =>
    w.querySelector('.tulo-title span').textContent == 'Print').querySelector('canvas').focus()`);
  await sleep(300);
  await send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13});
  await send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13});
  const offered = `(async () => { const out = {};
    for (const a of document.querySelectorAll('#tulo-downloads a[download]')) {
      const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      out[a.download] = String.fromCharCode(...bytes.slice(0, 4)) + ' ' + bytes.length;
    }
    return out; })()`;
  await until(send, `document.querySelectorAll('#tulo-downloads a[download]').length >= 2`, 10000);
  const files = await evaluate(send, offered);
  check(/^BM.. (\d+)$/s.test(files['web_saved.bmp'] || '') && /^%PDF \d+$/.test(files['web_print.pdf'] || ''),
        `files: the saved picture and the printed PDF are offered as downloads (${JSON.stringify(files)})`);

  // Two windows: stacked, each under its title bar; the close box ends the program.
  check(await until(send, `document.title === 'two windows'`, 10000), 'windows: the program opens a second one');
  const windows = await evaluate(send, `Array.from(document.querySelectorAll('.tulo-window')).map((w) => {
    const r = w.getBoundingClientRect(); const c = w.querySelector('canvas').getBoundingClientRect();
    return {title: w.querySelector('.tulo-title span').textContent, top: r.top, bottom: r.bottom,
            canvasTop: c.top}; })`);
  check(windows.length == 2 && windows[0].title == 'first' && windows[1].title == 'second' &&
        windows[1].top >= windows[0].bottom && windows.every((w) => w.canvasTop > w.top),
        `windows: two, stacked, each canvas under its title (${JSON.stringify(windows)})`);
  const close = await evaluate(send, `(() => { const b = document.querySelectorAll('.tulo-close')[1]
    .getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await send('Input.dispatchMouseEvent', {type, x: close[0], y: close[1], button: 'left', clickCount: 1});
  check(await until(send, `document.title === 'ended'`, 10000), 'windows: the close box ends the program');
} catch (e) {
  if (e !== null) check(false, `browser run: ${e.stack || e}`);
} finally {
  if (failures.length) console.log(`The pages' console:\n${consoleLines.slice(-40).join('\n')}`);
  clearTimeout(watchdog);
  chromium.kill();
  server.kill();
  await sleep(300);
  rmSync(profile, {recursive: true, force: true});
}
process.exit(failures.length ? 1 : 0);
